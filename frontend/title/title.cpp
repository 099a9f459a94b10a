/*
 * Runs the title as one task. The constructor resets the shooting world's run, loads the title's
 * pictures and sound and starts the movie or the music. Update walks from the prompt through
 * button menus built as separate control tasks and takes each decision once. It then fades to
 * black, calls the screen hook for the chosen entry and deletes itself; a long idle prompt fades
 * into attract movies instead. Two button sequences are tracked on every frame, whatever the
 * state. The tutorial and gohan tasks play an adventure and reopen the title.
 */
#include "frontend/title/title.h"

#include <algorithm>
#include <set>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/file/cfile.h"
#include "core/file/file_preload.h"
#include "core/input/input.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "frontend/common/screen_helpers.h"
#include "frontend/galleries/galleries.h"
#include "frontend/ranking/ranking_screen.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "shooting/adventure.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

// Screen hooks per menu entry. A null hook makes its entry unreachable, so deciding it only
// rebuilds the same menu.
TitleDestinations g_TitleDestinations;
// Outlives each title task, so every attract round carries on the 0..3 cycle where the last one
// stopped.
int32_t g_AttractCycle = 0;

// Entry order matters: 0 and 1 set the EX mode and open the save slots, 2 and 3 open the extra and
// bonus menus, 4 quits.
const CTitle::MenuButton CTitle::kMainMenuButtons[kMainButtons] = {
    {"menu_15_OLMODE.png", "menu_15_OLMODE_over.png"}, {"menu_16_EXMODE.png", "menu_16_EXMODE_over.png"},
    {"menu_03_extra.png", "menu_03_extra_over.png"},   {"MENU_13_OMAKE.png", "MENU_13_OMAKE_over.png"},
    {"menu_05_exit.png", "menu_05_exit_over.png"},
};
// Same order as the extra hooks in DestinationOf; deciding entry 3 also turns file preloading off.
const CTitle::MenuButton CTitle::kExtraMenuButtons[kExtraButtons] = {
    {"MENU_09_STAGESELECT.PNG", "MENU_09_STAGESELECT_OVER.PNG"},
    {"menu_06_ranking.png", "menu_06_ranking_over.png"},
    {"MENU_08_MEDALHOLDER.png", "MENU_08_MEDALHOLDER_OVER.png"},
    {"menu_02_option.png", "menu_02_option_over.png"},
};
const CTitle::MenuButton CTitle::kBonusMenuButtons[kBonusButtons] = {
    {"MENU_14_TUTO.png", "MENU_14_TUTO_OVER.png"},
    {"MENU_11_CGMODE.png", "MENU_11_CGMODE_OVER.png"},
    {"MENU_12_SCENE.png", "MENU_12_SCENE_OVER.png"},
    {"MENU_10_GOHAN.png", "MENU_10_GOHAN_OVER.png"},
};
const char* const CTitle::kStageMovies[9] = {
    "movie\\tolv1.ogv", "movie\\tolv2.ogv", "movie\\tolv3.ogv",  "movie\\tolv4.ogv",    "movie\\tolv5.ogv",
    "movie\\tolv6.ogv", "movie\\tolv7.ogv", "movie\\tolvex.ogv", "movie\\tolvhell.ogv",
};
// Up, up, down, down, left, right, left, right, cancel, decide, cancel, decide.
const int32_t CTitle::kFirstSequence[kSequenceSteps + 1] = {8, 8, 2, 2, 4, 6, 4, 6, 11, 10, 11, 10, 0};
// Decide, decide, left, left, right, right, up, down, up, down, cancel, cancel.
const int32_t CTitle::kSecondSequence[kSequenceSteps + 1] = {10, 10, 4, 4, 6, 6, 8, 2, 8, 2, 11, 11, 0};

namespace {

constexpr int32_t kPreloadKey = 0;
constexpr int32_t kUnusedKinds[] = {32, 33};

CSound* WorldSoundOrNull(WorldSound which) {
    return g_ShootingWorld ? &g_ShootingWorld->Sound(which) : nullptr;
}

// Full black is a fade value of exactly -1, the value the constructor starts from.
bool Black() {
    return g_Main && g_Main->fadeValue == -1.0f;
}

// Only sets the target and the speed; the fade itself moves elsewhere.
void FadeIn(float speed) {
    if (!g_Main) return;
    g_Main->fadeSpeed = speed;
    g_Main->fadeTarget = 0.0f;
}

using Destination = void (*)();

// The screen each menu entry opens; null for the entries the title handles itself.
Destination DestinationOf(CTitle::Menu menu, int32_t entry) {
    const TitleDestinations& d = g_TitleDestinations;
    switch (menu) {
        case CTitle::kMain:
            // Normal and EX both open the save slots; extra, bonus and exit have no hook.
            return entry <= 1 ? d.saveSlots : nullptr;
        case CTitle::kExtra: {
            const Destination table[] = {d.stageSelect, d.ranking, d.medalHolder, d.option};
            return entry >= 0 && entry < 4 ? table[entry] : nullptr;
        }
        case CTitle::kBonus: {
            const Destination table[] = {d.tutorial, d.pictureGallery, d.sceneGallery, d.gohan};
            return entry >= 0 && entry < 4 ? table[entry] : nullptr;
        }
    }
    return nullptr;
}

// Whether a decided entry can be followed now: entries that open a screen need it filled.
bool Reachable(CTitle::Menu menu, int32_t entry) {
    if (menu == CTitle::kMain && entry >= 2) return true;  // extra, bonus, exit
    return DestinationOf(menu, entry) != nullptr;
}

}  // namespace

CTitle::CTitle(bool keepMusic) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    if (g_ShootingWorld && g_ShootingWorld->Lua()) g_ShootingWorld->Lua()->CollectGarbage();
    frame = 0;
    state = kPrompt;
    SetLoadingFlag(true);
    if (g_ShootingWorld) {
        g_ShootingWorld->PreloadResources();
        g_ShootingWorld->PreloadResources2();
        // The run is reset and stage objects are freed every time the title opens, including on
        // return from another screen.
        g_ShootingWorld->ResetRun();
        g_ShootingWorld->FreeStageObjects();
    }
    sprite.Load(true, false, true, false, kSpriteFile);
    picture.Load(false, false, true, kPictureFile);
    startSound.Load(kStartSoundFile);
    SetLoadingFlag(false);
    if (CSoundObjects* s = MainSounds()) {
        s->bgm.currentName.clear();
        // With keepMusic the playing track fades out and neither movie nor music starts. Otherwise
        // the track is released and the movie starts, or failing that the music, if its file
        // exists.
        if (keepMusic)
            s->bgm.Current().FadeTo(0.0f);
        else
            s->bgm.Current().Release();
    }
    // The title movie is optional: without its file the title picture shows, with no box.
    if (!keepMusic && FileExists((g_DataFolder + kMovieFile).c_str())) {
        movie.Load(false, true, true, kMovieFile);
    } else if (CSoundObjects* s = MainSounds();
               !keepMusic && s && FileExists((g_DataFolder + kMusicFile).c_str())) {
        s->bgm.Play(kMusicFile, true, kMusicLoop);
    }
    if (g_Main) {
        g_Main->fadeValue = -1.0f;
        FadeIn(kFadeInSpeed);
    }
    sequenceProgress = 0;
    // Menu buttons go below this corner, 40 apart, so the main menu's five lie at y 290 to 450.
    menuX = 50;
    menuY = 250;
}

CTitle::~CTitle() {
    ReleasePreloadedFiles(kPreloadKey);
    for (int32_t k : kUnusedKinds) KillTasksOfKind(k);
}

CSpriteButtonCtrl* CTitle::Control() const {
    for (const TaskHandle& h : menus)
        if (auto* c = h.As<CSpriteButtonCtrl>()) return c;
    return nullptr;
}

// Codes follow a numeric keypad: 8 up, 2 down, 4 left, 6 right, with 10 for decide and 11 for
// cancel. Left, right, decide and cancel count only on a fresh press; up and down count on any
// change of the word while they are held. Later checks win: up held while decide is pressed gives
// 10. 0 means nothing counted.
int32_t CTitle::InputClass(uint32_t word, uint32_t previous) {
    const uint32_t pressed = (word ^ previous) & word;
    const bool changed = word != previous;
    int32_t c = 0;
    if (changed && (word & inputbit::kUp)) c = 8;
    if (changed && (word & inputbit::kDown)) c = 2;
    if (pressed & inputbit::kLeft) c = 4;
    if (pressed & inputbit::kRight) c = 6;
    if (pressed & inputbit::kDecide) c = 10;
    if (pressed & inputbit::kCancel) c = 11;
    return c;
}

std::string CTitle::AttractMovie(int32_t cycle) {
    // Cycles 0 and 2 are fixed movies; 1 and 3 pick at random among the first furthest stage
    // movies, capped at index 8. Example: furthest 3 gives index 0, 1 or 2, and no record or
    // furthest 0 gives index 0.
    if (cycle == 0) return kOpeningMovie;
    if (cycle == 2) return kHardcoreMovie;
    const int32_t furthest = g_GameData ? g_GameData->GetInt(gameblock::kFurthestStage) : 0;
    uint32_t index = 0;
    if (furthest > 0 && g_Main) index = std::min<uint32_t>(g_Main->random.Next() % uint32_t(furthest), 8u);
    return kStageMovies[index];
}

std::string CTitle::NextAttractMovie() {
    // Tries at most four turns of the cycle, advancing it on each, and returns the first movie
    // whose file exists. Each missing name is logged once per process; an empty name means none of
    // the four was found.
    static std::set<std::string> logged;
    for (int turn = 0; turn < 4; ++turn) {
        const std::string name = AttractMovie(g_AttractCycle);
        g_AttractCycle = (g_AttractCycle + 1) % 4;
        const std::string path = g_DataFolder + name;
        if (FileExists(path.c_str())) return name;
        if (logged.insert(name).second)
            plat::ErrorLog("title: the attract movie %s is missing and is passed over",
                           ShownPath(path).c_str());
    }
    return std::string();
}

void CTitle::StepSequences() {
    if (!g_Main) return;
    const int32_t c = InputClass(g_Main->input.inputWord, g_Main->input.prevInputWord);
    // Frames with nothing counted leave the progress as it is.
    if (c == 0) return;
    // Both sequences share one counter, so an input matching either one's step at the current
    // position advances it.
    const int32_t at = std::clamp(sequenceProgress, 0, kSequenceSteps);
    if (c == kFirstSequence[at]) {
        sequenceProgress = at + 1;
        // At the terminator the first sequence toggles view-all, which makes the stage select
        // offer every stage, and sets global flags 201 to 203. The counter then rests at 12, where
        // any input fails both tables and resets it.
        if (kFirstSequence[sequenceProgress] != 0) return;
        PlayWorldSound(WorldSound::kCrash);
        if (g_GlobalConfig) g_GlobalConfig->viewAll = g_GlobalConfig->viewAll ? 0 : 1;
        for (int flag : {201, 202, 203}) g_Main->globalFlag.SetGlobal(flag, 1);
    } else if (c == kSecondSequence[at]) {
        sequenceProgress = at + 1;
        // The second sequence only plays the sound.
        if (kSecondSequence[sequenceProgress] == 0) PlayWorldSound(WorldSound::kCrash);
    } else {
        sequenceProgress = 0;
    }
}

void CTitle::BuildMenu(Menu which, int32_t next) {
    // A new control task is made on each build, and its handle replaces the menu's earlier one.
    auto* control = new CSpriteButtonCtrl(false);
    control->SetCursorSound(WorldSoundOrNull(WorldSound::kOver));
    control->SetDecideSound(WorldSoundOrNull(WorldSound::kClick));
    control->SetCloseSound(WorldSoundOrNull(WorldSound::kCancel));
    const MenuButton* table = which == kMain    ? kMainMenuButtons
                              : which == kExtra ? kExtraMenuButtons
                                                : kBonusMenuButtons;
    const int count = which == kMain ? kMainButtons : which == kExtra ? kExtraButtons : kBonusButtons;
    const std::string folder = kButtonFolder;
    for (int i = 0; i < count; ++i)
        control->AddButton(i, folder + table[i].normal, folder + table[i].over, menuX, menuY + 40 * (i + 1),
                           true);
    menus[which] = control->Handle();
    state = next;
}

int32_t CTitle::TakeDecision(Menu which) {
    auto* control = menus[which].As<CSpriteButtonCtrl>();
    // The latch is cleared so each decision is taken once. chosen keeps it for the leave states,
    // which act only after the fade.
    if (!control || control->decided == -1 || !control->decidedLatch) return -1;
    control->decidedLatch = 0;
    chosen = control->decided;
    if (g_StageSeams.createClickBurst)
        g_StageSeams.createClickBurst(control->decidedX, control->decidedY, control->decidedWidth,
                                      control->decidedHeight);
    return chosen;
}

void CTitle::FadeOut(int32_t next) {
    if (g_Main) g_Main->FadeToBlack(kFadeOutSpeed);
    state = next;
}

// A null hook returns false and the title stays. Otherwise the hook creates the next screen first,
// then the title deletes itself, so callers must return without touching members.
bool CTitle::Leave(void (*destination)()) {
    if (!destination) return false;
    destination();
    delete this;
    return true;
}

void CTitle::Update() {
    ++frame;
    // Sequences step on every frame, even during the first kMenuInputFrames, when menu input is
    // ignored and the sprite does not step.
    StepSequences();
    if (frame < kMenuInputFrames || !g_Main) return;
    CInput& in = g_Main->input;
    switch (state) {
        case kPrompt:
            // An idle prompt past kAttractFrames fades out to the attract movies.
            if (frame > kAttractFrames) {
                FadeOut(kAttract);
                return;
            }
            if (in.IsPushedDecideAny()) {
                startSound.Play(false, 0);
                state = kBuildMain;
            }
            break;
        case kBuildMain:
            BuildMenu(kMain, kMainMenu);
            break;
        case kMainMenu: {
            const int32_t entry = TakeDecision(kMain);
            if (entry >= 0) {
                if (!Reachable(kMain, entry)) {
                    state = kBuildMain;  // nothing to open yet: the same menu again
                } else if (entry <= 1) {
                    // Normal or EX is stored before the fade. Exit shares kLeaveMain and is told
                    // apart there by chosen.
                    if (g_GameData) g_GameData->SetExMode(entry);
                    FadeOut(kLeaveMain);
                    return;
                } else if (entry == 2) {
                    state = kBuildExtra;
                } else if (entry == 3) {
                    state = kBuildBonus;
                } else {
                    FadeOut(kLeaveMain);
                    return;
                }
            } else if (in.IsPushedCancel()) {
                // Cancel closes the main buttons and returns to the prompt with frame 0, so input
                // waits again and the attract countdown restarts.
                if (auto* c = menus[kMain].As<CSpriteButtonCtrl>()) c->CloseAll();
                state = kPrompt;
                frame = 0;
            }
            break;
        }
        case kBuildExtra:
            BuildMenu(kExtra, kExtraMenu);
            break;
        case kExtraMenu: {
            const int32_t entry = TakeDecision(kExtra);
            if (entry >= 0) {
                if (!Reachable(kExtra, entry)) {
                    state = kBuildExtra;
                } else {
                    if (entry == 3) g_FilePreloadEnabled = 0;  // stays off for the rest of the run
                    FadeOut(kLeaveExtra);
                    return;
                }
            } else if (in.IsPushedCancel()) {
                if (auto* c = menus[kExtra].As<CSpriteButtonCtrl>()) c->CloseAll();
                state = kBuildMain;
            }
            break;
        }
        case kLeaveExtra:
            if (Black()) {
                // Only the option screen is entered with a fade back in already under way.
                if (chosen == 3) FadeIn(kFadeInSpeed);
                if (Leave(DestinationOf(kExtra, chosen))) return;
            }
            break;
        case kBuildBonus:
            BuildMenu(kBonus, kBonusMenu);
            break;
        case kBonusMenu: {
            const int32_t entry = TakeDecision(kBonus);
            if (entry >= 0) {
                if (!Reachable(kBonus, entry)) {
                    state = kBuildBonus;
                } else {
                    FadeOut(kLeaveBonus);
                    return;
                }
            } else if (in.IsPushedCancel()) {
                if (auto* c = menus[kBonus].As<CSpriteButtonCtrl>()) c->CloseAll();
                state = kBuildMain;
            }
            break;
        }
        case kLeaveBonus:
            if (Black() && Leave(DestinationOf(kBonus, chosen))) return;
            break;
        case kLeaveMain:
            if (Black()) {
                // Exit asks the main loop to quit instead of calling a hook.
                if (chosen == 4) {
                    g_Main->quitRequest = 1;
                    delete this;
                    return;
                }
                if (Leave(DestinationOf(kMain, chosen))) return;
            }
            break;
        case kAttract:
            // Decide while the title fades out returns to the prompt and fades back in.
            if (in.IsPushedDecideAny()) {
                FadeIn(kFadeInSpeed);
                state = kPrompt;
                frame = 0;
                return;
            }
            if (Black()) {
                const std::string name = NextAttractMovie();
                if (name.empty()) {
                    // No movie to show: the title comes back in with its prompt.
                    FadeIn(kFadeInSpeed);
                    state = kPrompt;
                    frame = 0;
                    return;
                }
                new COpening(name);
                delete this;
                return;
            }
            break;
        default:
            break;
    }
    // Reached only through break, so frames that leave the title or return early skip the sprite
    // step.
    sprite.SetMotion(0);
    sprite.Step(0.0f, 0.0f, frame, 1.0f, 1.0f, 0.0f);
}

void CTitle::Draw() {
    if (movie.loaded)
        movie.Draw(0.0f, 0.0f, 1.0f, kBlendNormal);
    else if (picture.loaded)
        picture.Draw(0.0f, 0.0f, 1.0f, kBlendNormal);
    if (state == kPrompt && frame > 0) {
        sprite.SetMotion(1);
        sprite.Draw(frame, 512, 450, 1.0f, 1.0f, 1.0f, 0.0f, kBlendNormal);
    }
}

// ---- the tutorial and gohan sequences ----

CTutorial::CTutorial() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    SetLoadingFlag(true);
    // Update waits while the adventure runs, then reopens the title keeping the music. Without a
    // shooting world it does so on the first update.
    new CAdv("tutorial", true);
    SetLoadingFlag(false);
}

void CTutorial::Update() {
    ++frame;
    if (g_ShootingWorld && g_ShootingWorld->adventureRunning) return;
    OpenTitle(true);
    delete this;
}

CGohan::CGohan() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // Same as the tutorial, but without the loading flag around creating the adventure.
    new CAdv("gohan", true);
}

void CGohan::Update() {
    ++frame;
    if (g_ShootingWorld && g_ShootingWorld->adventureRunning) return;
    OpenTitle(true);
    delete this;
}

void OpenTitle(bool keepMusic) {
    new CTitle(keepMusic);
}

std::vector<std::string> TitleScreenFiles() {
    // The sprite, the picture, the start sound and both pictures of all 13 buttons: 29 names. The
    // movie and music files are not among them.
    std::vector<std::string> files = {CTitle::kSpriteFile, CTitle::kPictureFile, CTitle::kStartSoundFile};
    for (const auto& [table, count] : {std::pair{CTitle::kMainMenuButtons, CTitle::kMainButtons},
                                       std::pair{CTitle::kExtraMenuButtons, CTitle::kExtraButtons},
                                       std::pair{CTitle::kBonusMenuButtons, CTitle::kBonusButtons}})
        for (int i = 0; i < count; ++i)
            for (const char* name : {table[i].normal, table[i].over})
                files.push_back(std::string(CTitle::kButtonFolder) + name);
    return files;
}

namespace {

struct Installer {
    // Runs while this file's statics are initialized; the capture-free lambdas convert to plain
    // function pointers. The save slot, stage select, medal holder and option hooks are not set
    // here.
    Installer() {
        g_StageSeams.createTitle = OpenTitle;
        g_TitleDestinations.ranking = OpenRankingScreen;
        g_TitleDestinations.pictureGallery = OpenPictureGallery;
        g_TitleDestinations.sceneGallery = OpenSceneGallery;
        g_TitleDestinations.tutorial = [] { new CTutorial(); };
        g_TitleDestinations.gohan = [] { new CGohan(); };
    }
};
const Installer g_installer;

}  // namespace

}  // namespace tolvimar

// Named by the layer's link options, so every program that links the front-end keeps the title.
extern "C" const int vg_frontend_title_installed = 1;
