/*
 * Runs the picture gallery, the scene gallery and the picture viewer as tasks that delete
 * themselves from Update. CGalleryScreen holds what both galleries share: the bar sprite, the
 * thumbnail grid made in its constructor and filled by Furnish, and a state that goes from
 * browsing to opening to showing and back, or to leaving on cancel. Opening a picture creates a
 * CPictureReplaySub, and the gallery waits until no viewer task remains. Opening a scene starts a
 * CAdv, and the gallery waits until the world reports no adventure running. Leaving waits for the
 * fade, creates the title and deletes the screen.
 */
#include "frontend/galleries/galleries.h"

#include <algorithm>

#include "adv/screens/thumbnail_select.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/file/file_preload.h"
#include "core/lua/lua_host.h"
#include "core/save/global_flag.h"
#include "core/util/fastmath.h"
#include "frontend/common/screen_helpers.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound_objects.h"
#include "media/surface.h"
#include "platform/plat.h"
#include "shooting/adventure.h"
#include "shooting/scene_change.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr const char* kPictureBar = "System\\PictureReplay\\bar\\bar.ssf";
constexpr const char* kSceneBar = "System\\SceneReplay\\bar\\bar.ssf";
constexpr const char* kPictureShadow = "system\\picturereplay\\shadow.png";
constexpr const char* kSceneShadow = "system\\scenereplay\\shadow.png";
constexpr const char* kAlphaMark = "(a)";

void CreateTitle() {
    if (g_StageSeams.createTitle) g_StageSeams.createTitle(true);
}

bool AdventureRunning() {
    return g_ShootingWorld && g_ShootingWorld->adventureRunning;
}

}  // namespace

// ---------------------------------------------------------------- both galleries

CGalleryScreen::CGalleryScreen(const char* barSprite) {
    // The flag is lowered later, either by Furnish when it fails or by the derived constructor
    // after Furnish.
    SetLoadingFlag(true);
    if (g_Main) {
        g_Main->SetScreenBlack();
        g_Main->FadeToClear(kFadeSpeed);
    }
    new CMenuBack();
    PlayMusic();
    bar.Load(true, false, true, false, barSprite);
    if (CThumbnailSelect* grid = MakeGrid(kGridStepX, kGridStepY, kGridX, kGridY)) {
        grid->columns = kGridColumns;
        grid->rows = kGridRows;
        if (CSpriteButtonCtrl* control = grid->Control()) {
            control->ScrollMode() = 0;
            // The keys and the pad move a focus over the cells (the first press shows it on the
            // first cell), as the mouse points at them.
            control->KeyboardFocus() = 1;
        }
    }
}

bool CGalleryScreen::Furnish(const char* shadowPicture, void (*addCells)(CThumbnailSelect&)) {
    CLayoutDocument layout;
    // Without a layout the grid stays empty and unplaced. The false result tells the scene gallery
    // to skip its preloads.
    if (!g_Main || !layout.Load(g_Main->GetSettingFilePath())) {
        SetLoadingFlag(false);
        return false;
    }
    if (CThumbnailSelect* grid = Grid()) {
        // Placement comes from the "cgmode" element when the layout has one; otherwise the grid
        // keeps the steps and origin set in the constructor.
        if (const TiXmlElement* places = layout.Top("cgmode")) PlaceGrid(places, *grid);
        grid->shadowPicture = shadowPicture;
        // Cells must exist before BuildPage lays out the page.
        addCells(*grid);
        grid->LoadShadow();
        // The sounds belong to the world, so without a world the control keeps whatever sounds it
        // had.
        if (CSpriteButtonCtrl* control = grid->Control(); control && g_ShootingWorld) {
            control->SetCursorSound(&g_ShootingWorld->Sound(WorldSound::kOver));
            control->SetDecideSound(&g_ShootingWorld->Sound(WorldSound::kClick));
            control->SetCloseSound(&g_ShootingWorld->Sound(WorldSound::kCancel));
        }
        grid->BuildPage();
    }
    return true;
}

void CGalleryScreen::PlayMusic() {
    if (CSoundObjects* s = MainSounds()) s->bgm.Play(kMusic, true, 0);
}

void CGalleryScreen::Wipe(float speed) {
    new CSceneChange(speed, WorldSpriteOrNull(WorldSprite::kStar));
}

void CGalleryScreen::Browse() {
    // After a viewer or scene closes, the bar slides back one step per frame until it reaches 0.
    if (barOffset > 0.0f) barOffset -= 1.0f;
    if (g_Main && g_Main->input.IsPushedCancel()) {
        state = kLeaving;
        g_Main->FadeToBlack(kFadeSpeed);
        PlayWorldSound(WorldSound::kCancel);
        return;
    }
    const CThumbnailSelect* grid = Grid();
    // A negative value means no choice, and the screen keeps browsing.
    chosen = grid ? grid->TakeChoice() : -1;
    if (chosen >= 0) state = kOpening;
}

void CGalleryScreen::SlideBarOut() {
    if (barOffset < kBarSlide) barOffset += 1.0f;
}

void CGalleryScreen::Draw() {
    // The bar's y is 8 minus the slide, so SlideBarOut lifts it by up to kBarSlide.
    bar.Draw(frameCounter, 0, 8 - int(barOffset), 1.0f, 1.0f, 1.0f, 0.0f, 0);
    DrawCellFocus();
}

// ---------------------------------------------------------------- the picture gallery

CPictureReplay::CPictureReplay() : CGalleryScreen(kPictureBar) {
    Furnish(kPictureShadow, AddCells);
    SetLoadingFlag(false);
    barOffset = 0.0f;
}

CPictureReplay::~CPictureReplay() {
    KillOthersOfKind(kMenuBackdropKind);
}

void CPictureReplay::AddCells(CThumbnailSelect& grid) {
    const CGlobalFlag* flags = g_GlobalFlag;
    if (!flags) return;
    const bool all = ShowAll();
    // Every entry up to the highest recorded one, and within the table, gets exactly one cell,
    // open or locked. This keeps a cell's index equal to its entry number, which `chosen` relies
    // on.
    for (int entry = 0; entry <= flags->galleryHighest() && entry < CGlobalFlag::kGalleryEntries; ++entry) {
        // An entry without pictures has nothing to open, show-all or not.
        const bool open =
            flags->galleryEntry(entry).count > 0 && (all || flags->IsGalleryImageSeen(entry, 0));
        if (open)
            grid.AddEntry("", MovieThumbnailPath(flags->GetGalleryEntryName(entry)), true);
        else
            grid.AddEntry("", kLockedPicture, false);
    }
}

void CPictureReplay::Update() {
    ++frameCounter;
    CThumbnailSelect* grid = Grid();
    switch (state) {
        case kBrowsing:
            Browse();
            break;
        case kOpening: {
            Wipe(kOpenWipeSpeed);
            // The grid stays suspended while the viewer runs and resumes in kShowing once no
            // viewer task remains.
            if (grid) grid->Suspend();
            auto* viewer = new CPictureReplaySub();
            if (viewer && g_GlobalFlag) {
                // `chosen` is used as an entry index, matching the cell order that AddCells built.
                const int count = g_GlobalFlag->galleryEntry(chosen).count;
                for (int image = 0; image < count; ++image)
                    viewer->AddPicture(g_GlobalFlag->GetGalleryImagePath(chosen, image));
            }
            state = kShowing;
            break;
        }
        case kShowing:
            SlideBarOut();
            // The viewer deletes itself on cancel, and its disappearance is what ends the showing
            // state.
            if (!FindTaskOfKind(kViewerKind)) {
                state = kBrowsing;
                Wipe(kOpenWipeSpeed);
                if (grid) grid->Resume();
            }
            break;
        default:
            // Any other state is leaving: nothing happens until ClosedOnBlack returns true. After
            // delete this, no member may be touched, so break follows at once.
            if (!ClosedOnBlack()) break;
            CreateTitle();
            delete this;
            break;
    }
}

// ---------------------------------------------------------------- the scene gallery

CSceneReplay::CSceneReplay() : CGalleryScreen(kSceneBar) {
    if (Furnish(kSceneShadow, AddCells)) {
        // Actor sprite files are preloaded only when Furnish succeeded; otherwise Furnish has
        // already lowered the loading flag.
        for (const char* profile : kActorProfiles) PreloadSpriteFiles(profile);
        SetLoadingFlag(false);
    }
    barOffset = 0.0f;
}

CSceneReplay::~CSceneReplay() {
    ReleasePreloadedFiles(kPreloadKey);
    KillOthersOfKind(kMenuBackdropKind);
}

void CSceneReplay::AddCells(CThumbnailSelect& grid) {
    const CGlobalFlag* flags = g_GlobalFlag;
    if (!flags) return;
    const bool all = ShowAll();
    for (int scene = 0; scene < flags->sceneCount() && scene < CGlobalFlag::kSceneEntries; ++scene) {
        // One cell per scene, so the cell index is the scene number that GetSceneName later
        // receives.
        if (all || flags->IsSceneSeen(scene))
            grid.AddEntry("", ThumbnailPath(flags->GetSceneThumbnailName(scene)), true);
        else
            grid.AddEntry("", kLockedPicture, false);
    }
}

bool CSceneReplay::PlayableLabel(const std::string& label) {
    const CLua* lua = g_ShootingWorld ? g_ShootingWorld->Lua() : nullptr;
    // A label is playable only when the world's Lua state has a script function of that name;
    // without a world, nothing is.
    return lua && lua->IsScriptFunction(label);
}

void CSceneReplay::Update() {
    ++frameCounter;
    CThumbnailSelect* grid = Grid();
    CSpriteButtonCtrl* control = grid ? grid->Control() : nullptr;
    switch (state) {
        case kBrowsing:
            Browse();
            break;
        case kOpening: {
            const std::string label = g_GlobalFlag ? g_GlobalFlag->GetSceneName(chosen) : std::string();
            if (!PlayableLabel(label)) {
                // Refused: the choice is forgotten and the grid takes input again.
                PlayWorldSound(WorldSound::kCancel);
                if (grid) grid->Resume();
                state = kBrowsing;
                break;
            }
            Wipe(kOpenWipeSpeed);
            // While the adventure runs, the grid's control is hidden and suspended, and its
            // decided id and latch are cleared so the decision just taken is not read again on
            // return.
            if (control) control->hidden = 1;
            new CAdv(label.c_str(), true);
            if (control) {
                control->DecidedId() = -1;
                control->DecidedLatch() = 0;
            }
            state = kShowing;
            if (control) control->Suspended() = 1;
            break;
        }
        case kShowing:
            SlideBarOut();
            // On return from the scene, the control is shown again, the screen fades back in and
            // the gallery music is restarted before input resumes.
            if (!AdventureRunning()) {
                state = kBrowsing;
                if (control) control->hidden = 0;
                if (g_Main) g_Main->FadeToClear(kFadeSpeed);
                PlayMusic();
                if (control) control->Suspended() = 0;
            }
            break;
        default:
            if (!g_Main || g_Main->fadeValue != -1.0f) break;
            // Before the title is created, the stage preload set, this gallery's own preloads and
            // the world's stage sprites are released.
            ReleasePreloadedFiles(kStagePreloadKey);
            ReleasePreloadedFiles(kPreloadKey);
            if (g_ShootingWorld) g_ShootingWorld->ReleaseStageSprites();
            CreateTitle();
            delete this;
            break;
    }
}

// ---------------------------------------------------------------- the viewer

CPictureReplaySub::CPictureReplaySub() {
    if (g_ShootingWorld) number.sprite = &g_ShootingWorld->Sprite(WorldSprite::kScoreDigits);
    number.digitWidth = 16;
    // The page number is right-aligned kNumberInset pixels from the screen's right edge and starts
    // at 1 for the first picture.
    number.rightX = (g_Main ? g_Main->screenWidth : 0) - kNumberInset;
    number.offsetY = kNumberY;
    number.SetValue(1);
}

CPictureReplaySub::~CPictureReplaySub() {
    outgoing.reset();
    picture.reset();
}

std::unique_ptr<CSprite> CPictureReplaySub::Load(const std::string& path, bool loop) {
    auto sprite = std::make_unique<CSprite>();
    sprite->Load(true, false, loop, path.find(kAlphaMark) != std::string::npos, path.c_str());
    sprite->centred = 1;
    return sprite;
}

void CPictureReplaySub::AddPicture(const std::string& path) {
    // Only the first path is loaded at once, and it loops. Later pictures are loaded without
    // looping when they are reached.
    if (images.empty()) picture = Load(path, true);
    images.push_back(path);
}

void CPictureReplaySub::Update() {
    if (!g_Main) return;
    ++frameCounter;
    previous = current;
    const CInput& input = g_Main->input;
    if (input.IsPushedLeft())
        --current;
    else if (input.IsPushedRight())
        ++current;
    // Decide and P advance in addition to right, so right and decide in the same frame move two
    // pictures.
    if (input.IsPushedDecide() || input.IsPushedP()) ++current;
    if (input.IsPushedCancel()) {
        new CSceneChange(kCancelWipeSpeed, WorldSpriteOrNull(WorldSprite::kStar));
        // The picture gallery notices this deletion because it no longer finds a viewer task.
        delete this;
        return;
    }
    const int32_t count = PictureCount();
    // The index wraps both ways: with 3 pictures, right from 2 gives 0 and left from 0 gives 2.
    if (current > count - 1) current = 0;
    if (current < 0) current = count > 0 ? count - 1 : 0;
    if (current != previous) {
        // The old picture is kept at full alpha and fades by 0.05 a frame, about 20 frames, drawn
        // over the new one.
        outgoing = std::move(picture);
        outgoingAlpha = 1.0f;
        picture = Load(images[size_t(current)], false);
        number.SetValue(current + 1);
    }
    if (outgoingAlpha > 0.0f) outgoingAlpha = float(double(outgoingAlpha) - 0.05);
    // alpha rises by kFadeStep with no upper stop; Draw clamps it to 1.
    if (alpha < 1.0f) alpha += kFadeStep;
}

void CPictureReplaySub::Draw() {
    DrawVeil();
    if (!g_Main) return;
    const int w = g_Main->screenWidth, h = g_Main->screenHeight;
    if (picture) picture->Draw(frameCounter, w / 2, h / 2, std::min(alpha, 1.0f), 1.0f, 1.0f, 0.0f, 0);
    if (outgoing)
        outgoing->Draw(frameCounter, int(w * 0.5), int(h * 0.5), std::max(outgoingAlpha, 0.0f), 1.0f, 1.0f,
                       0.0f, 0);
    // The number is hidden only when there is exactly one picture.
    if (PictureCount() != 1) number.Draw(0, 0);
}

// ---------------------------------------------------------------- ways in

std::vector<std::string> GalleryScreenFiles() {
    std::vector<std::string> files = {
        kPictureBar,           kSceneBar, kPictureShadow, kSceneShadow, CGalleryScreen::kLockedPicture,
        CGalleryScreen::kMusic};
    for (const char* profile : CSceneReplay::kActorProfiles) files.emplace_back(profile);
    return files;
}

void OpenPictureGallery() {
    // The screen is not kept here; it deletes itself from Update when the player leaves.
    new CPictureReplay();
}

void OpenSceneGallery() {
    new CSceneReplay();
}

}  // namespace tolvimar
