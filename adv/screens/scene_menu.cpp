#include "adv/screens/scene_menu.h"

#include <algorithm>

#include "adv/screens/screen_hooks.h"
#include "adv/screens/thumbnail_select.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/global_flag.h"

namespace {
void AddSceneEntries(CThumbnailSelect& grid) {
    const CGlobalFlag& flags = g_Main->globalFlag;
    const bool all = CGridScreen::ShowAll();
    const int count = std::min(flags.sceneCount(), CGlobalFlag::kSceneEntries);
    for (int entry = 0; entry < count; ++entry) {
        if (all || flags.IsSceneSeen(entry))
            grid.AddEntry("", CGridScreen::ThumbnailPath(flags.GetSceneThumbnailName(entry)), true);
        else
            grid.AddEntry("", CGridScreen::kEmptyThumbnail, false);
    }
    grid.LoadShadow();
}

// Hands the chosen scene to the engine (which runs 60 draw-only frames and jumps into it).
void StartScene(int32_t returnLine, int entry) {
    if (CAdvScript* engine = AdvEngine())
        engine->EnterSceneReplay(returnLine, g_Main->globalFlag.GetSceneName(entry));
}
}  // namespace

// ---------------------------------------------------------------- the fixed menu

CSceneReplaySystem::CSceneReplaySystem(int32_t line) : returnLine(line) {
    if (!g_Main) return;
    HoldAndFadeIn();
    CThumbnailSelect* grid = MakeGrid(kColumnStep, kRowStep, kOriginX, kOriginY);
    if (!grid) return;
    // This menu's buttons make no sound.
    AddSceneEntries(*grid);
    grid->BuildPage();
}

void CSceneReplaySystem::Update() {
    if (!g_Main) return;
    ++frameCounter;
    switch (state) {
        case kBrowsing:
            Browse(true);
            break;
        case kStarting:
            // The engine fades out in draw-only frames and leaves the fade at black going clear;
            // the menu holds it black until it has gone.
            StartScene(returnLine, chosen);
            state = kClosing;
            FadeOutAndDropGrid();
            break;
        default:
            if (ClosedOnBlack()) {
                const CAdvScript* engine = AdvEngine();
                if (engine && engine->sceneReplay) g_Main->FadeToClear(kFadeSpeed);
                delete this;
            }
            break;
    }
}

// ---------------------------------------------------------------- the laid-out menu

CSceneSystem2::CSceneSystem2(int32_t line) : returnLine(line) {
    CThumbnailSelect* grid = MakeLaidOutGrid("scenemode");
    if (!grid) return;
    AddSceneEntries(*grid);
    grid->UseSystemSounds();
    // The settings file is the player's: a page outside 0 .. last shows the nearest page.
    grid->currentPage = g_GlobalConfig ? g_GlobalConfig->sceneReplayPage : 0;
    grid->BuildPage();
}

void CSceneSystem2::StorePage() const {
    const CThumbnailSelect* grid = Grid();
    if (grid && g_GlobalConfig) g_GlobalConfig->sceneReplayPage = grid->currentPage;
}

void CSceneSystem2::Close() {
    StorePage();
    delete this;
}

void CSceneSystem2::Update() {
    if (!g_Main) return;
    ++frameCounter;
    if (state == kBrowsing) {
        Browse(false);  // the page buttons (100 and up) are the grid's own
        ShareKeysWithStoryButtons();
        return;
    }
    // The engine forgets this menu as it starts the scene; the menu deletes itself, once.
    StartScene(returnLine, chosen);
    g_Main->FadeToClear(kFadeSpeed);
    StorePage();
    delete this;
}
