#include "shooting/stage.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>

#include "adv/script/system_layout.h"
#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/file/file_preload.h"
#include "core/input/p_key.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound_objects.h"
#include "platform/plat.h"
#include "shooting/graphic_dialog.h"
#include "shooting/scene_change.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"
#include "shooting/world_seams.h"

namespace tolvimar {

namespace {

constexpr int kPreloadKey = 99;
constexpr int kInputLockFrames = 30;
constexpr int kMusicPauseStage = 5;
constexpr int kPauseVoice = 38;
constexpr int kHiddenVoice = 0;
constexpr float kWipeSpeed = 24.0f;

// The kinds a stage's end deletes, in this order. Kinds 0, 1, 2, 4, 5, 34 and 45 stay.
constexpr int32_t kStageKinds[] = {3,  6,  7,  10, 11, 22, 23, 24, 25, 26, 8,  12, 13, 14,
                                   15, 9,  16, 17, 18, 19, 20, 21, 27, 28, 29, 30, 31, 44,
                                   32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};

// The pause menu's button places on the panel (the group's coordinates) when the layout places none.
constexpr float kPauseButtonX = 40.0f, kPauseButtonY = 60.0f, kPauseButtonStep = 70.0f;

void ToggleStageMusic(int number) {
    if (number != kMusicPauseStage) return;
    if (CSoundObjects* s = MainSounds()) s->bgm.TogglePause();
}

void PlayVoice(int slot) {
    if (!g_ShootingWorld) return;
    if (CSound* v = g_ShootingWorld->Voice(slot)) v->Play(false, 0);
}

// The input class of this frame for the hidden sequence (0: none), first that holds.
int InputClass(const CInput& in) {
    if (in.IsPushedCancel()) return 11;
    if (in.IsPushedDecide()) return 10;
    if (in.IsPushedRight()) return 6;
    if (in.IsPushedLeft()) return 4;
    if (in.IsDownOnChange()) return 2;
    if (in.IsUpOnChange()) return 8;
    return 0;
}

// Frames of a stage's function within which it may make the player after it has begun to aim.
constexpr int32_t kNoPlayerGraceFrames = 120;

bool InterpreterRuns() {
    return g_Main && g_Main->interpreterEnabled;
}

void RaiseFurthestStage(int number) {
    if (g_GlobalFlag && g_GlobalFlag->GetFurthestStage() < number) g_GlobalFlag->SetFurthestStage(number);
    if (g_GameData && g_GameData->GetInt(gameblock::kFurthestStage) < number)
        g_GameData->SetInt(gameblock::kFurthestStage, number);
}

}  // namespace

const char* const kPauseButtonPictures[6] = {"system\\pause\\resume.png", "system\\pause\\resume_on.png",
                                             "system\\pause\\retry.png",  "system\\pause\\retry_on.png",
                                             "system\\pause\\quit.png",   "system\\pause\\quit_on.png"};

const int CStage::kHiddenSequence[kHiddenCodes + 1] = {8, 8, 2, 2, 4, 6, 4, 6, 2, 8, 0};

std::string StageFunctionName(int n, bool ex) {
    static const char* const kNames[] = {"Stage1",    "Stage2", "Stage3",    "Stage4",
                                         "Stage5",    "Stage6", "Stage7",    "StageEx",
                                         "StageHell", "Ending", "StaffRoll", "Congratulations"};
    if (n >= 1 && n <= 12) return std::string(kNames[n - 1]) + (ex ? "Ex" : "");
    if (n >= 21 && n <= 31 && !ex) return "TestEvent" + std::to_string(n - 20);
    return ex ? "Stage1ex" : "Stage1";
}

bool StageScriptMissing(int n, bool ex) {
    const CShootingWorld* world = g_ShootingWorld;
    const CLua* lua = world && world->scriptsLoaded ? world->Lua() : nullptr;
    return lua && !lua->IsScriptFunction(StageFunctionName(n, ex));
}

int LastScriptedStageUpTo(int n, bool ex) {
    for (int s = std::min(n, 12); s >= 1; --s)
        if (!StageScriptMissing(s, ex)) return s;
    return 0;
}

int StageStream(int n) {
    return n >= 0 && n < kReplayStreams ? n : 0;
}

CStage::CStage(int n, bool playBack) : number(n), replay(playBack ? 1 : 0) {
    kind = kTaskKind;
    pPressesSeen = PKeyPresses();
    SetPriority(kPriority);
    CShootingWorld* world = g_ShootingWorld;
    if (g_Main) {
        g_Main->fadeValue = -1.0f;
        g_Main->fadeTarget = 0.0f;
        g_Main->fadeSpeed = 0.02f;
    }
    SetLoadingFlag(true);
    if (world) {
        world->PreloadResources();
        world->PreloadResources2();
        world->LoadPlayerResources();
        world->LoadPlayerBombResources();
    }
    if (g_Main && g_Main->physicsWorld) g_Main->physicsWorld->SetGravity(b2Vec2(-5.0f, 10.0f));
    if (g_GameData) g_GameData->SetInt(gameblock::kBonusValue, 100);
    if (world) {
        world->feverFunction.clear();
        world->playerSought = 0;
    }
    // A stage the scripts do not define starts nothing: its first update reports it and ends the
    // run, and it never counts as reached.
    if (StageScriptMissing(n, g_GameData && g_GameData->GetExMode())) {
        SetLoadingFlag(false);
        return;
    }

    const int stream = StageStream(n);
    if (g_Main && g_GameData) {
        CInput& in = g_Main->input;
        in.currentStream = stream;
        CReplay& r = in.replays[stream];
        CGameData& d = *g_GameData;
        if (!replay) {
            r.Clear();
            r.StartRecording();
            r.startOptionLevel = d.GetOptionLevel();
            r.startLives = d.GetLives();
            r.startBombs = d.GetBombs();
            in.SetReplayStartScore(stream, d.GetScore());
        } else {
            // A stream's start values are held when it is read; held again here, whatever set them.
            using Start = ReplayStartValues;
            d.SetOptionLevel(std::clamp(r.startOptionLevel, 0, Start::kMaxOptionLevel));
            d.SetBombs(std::clamp(r.startBombs, 0, Start::kMaxBombs));
            d.SetLives(std::clamp(r.startLives, 0, Start::kMaxLives));
            d.SetScore(std::clamp<int64_t>(r.startScore, 0, Start::kMaxScore));
            r.StartPlayback();
        }
    }
    if (g_GameData && g_GameData->GetExMode()) {
        StartScriptEx(n);
    } else {
        StartScript(n);
    }
    if (g_StageSeams.createHud) g_StageSeams.createHud();
    if (g_GameData) g_GameData->SetStage(n);
    RaiseFurthestStage(n);
    SetLoadingFlag(false);
    if (world) {
        world->exGrazeCount = 0;
        world->feverRunning = 0;
    }
    GiveRewards();
    if (g_GameData) snapshot.reset(g_GameData->Clone());
}

CStage::~CStage() {
    thread_.reset();
    if (g_Main) g_Main->modal = g_Main->screenHeld = 0;
}

void CStage::EndWithoutScript() {
    const bool ex = g_GameData && g_GameData->GetExMode();
    ShowFatalError("ステージ %d の関数 %s がスクリプトにありません", number,
                   StageFunctionName(number, ex).c_str());
    if (replay) {
        EndWatchedReplay();
    } else {
        Quit();
    }
}

void CStage::StartScript(int n) {
    thread_.reset(CScriptCoroutine::Create(g_ShootingWorld ? g_ShootingWorld->Lua() : nullptr,
                                           StageFunctionName(n, false).c_str()));
}

void CStage::StartScriptEx(int n) {
    thread_.reset(CScriptCoroutine::Create(g_ShootingWorld ? g_ShootingWorld->Lua() : nullptr,
                                           StageFunctionName(n, true).c_str()));
}

void CStage::ClearStageTasks() {
    for (int32_t k : kStageKinds) KillTasksOfKind(k);
    // Of kind 4 the stages and their banners stay; a boss warning goes with the stage.
    ForEachTaskOfKind(kTaskKind, [](Task* t) {
        if (dynamic_cast<CWarning*>(t)) delete t;
    });
}

// Medals are awarded only when not yet owned.
void CStage::GiveRewards() {
    if (!g_GlobalFlag || !g_GameData || !g_ShootingWorld) return;
    CGlobalFlag& flags = *g_GlobalFlag;
    const CGameData& d = *g_GameData;
    if (number == 8) flags.SetGlobal(199, 1);
    if (number == 9) flags.SetGlobal(200, 1);
    if (number != 10) return;
    const int type = g_ShootingWorld->playerType;
    if (type >= 0 && type < CShootingWorld::kPlayerTypes) {
        AwardMedal(12 + type);
        flags.SetGlobal(201 + type, 1);
    }
    const int difficulty = d.GetDifficulty();
    if (difficulty >= 2 && difficulty <= 4) AwardMedal((d.GetExMode() ? 33 : 30) + difficulty - 2);
    if (flags.HasMedal(12) && flags.HasMedal(13) && flags.HasMedal(14) && flags.HasMedal(15)) AwardMedal(43);
    // Each bracket by itself.
    const int64_t score = d.GetScore();
    if (score > 9999999) AwardMedal(39);
    if (score > 49999999) AwardMedal(40);
    if (score > 99999999) AwardMedal(41);
    if (score > 199999999) AwardMedal(42);
    if (d.GetInt(gameblock::kBombsUsed) == 0) AwardMedal(16);
    if (d.GetInt(gameblock::kOptionsTaken) == 0) AwardMedal(17);
    if (d.GetInt(gameblock::kContinues) == 0) AwardMedal(18);
    if (d.GetInt(gameblock::kMisses) == 0) AwardMedal(19);
}

void CStage::Update() {
    if (!g_Main) return;
    CMain& m = *g_Main;
    CShootingWorld* world = g_ShootingWorld;
    ++frame;
    if (StopWatchedReplay()) return;
    if (!m.modal) m.screenHeld = 0;  // a pause ended by another task (a game over) holds nothing

    // A press of P while the game cannot pause yet is held until it can (a game over drops it): a
    // bomb's time stop, a fade, a banner or a line of the stage's own message box pause at once,
    // a scene of the story's scenario once it has ended.
    // A press while the stage's updates were skipped (a hit stop) counts as well.
    const bool pPressed = PKeyPresses() != pPressesSeen;
    pPressesSeen = PKeyPresses();
    if (pPressed && m.modal) {
        m.modal = m.screenHeld = 0;
        m.input.CurrentStream().disabled = true;
        Unpause();
    } else if (pPressed) {
        pauseRequested = 1;
    }
    if (!world || world->gameOver) pauseRequested = 0;
    if (pauseRequested && !m.modal && !InterpreterRuns()) {
        pauseRequested = 0;
        m.modal = m.screenHeld = 1;
        m.input.CurrentStream().disabled = true;
        Pause();
    }

    if (m.modal) {
        // The menu stays until it is answered: one that went away by any other way comes back.
        if (!pauseDialog) OpenPauseMenu();
        if (!InterpreterRuns()) {
            // Cancel (keyboard, right button, pad) answers as resume does.
            const int answer = m.input.IsPushedCancel() && m.dialogResult == -1 ? 0 : m.dialogResult;
            if (answer == 1) return Retry();
            if (answer == 2) return Quit();
            if (answer == 0) {
                Resume();
            }
        }
        if (m.modal) {
            StepHiddenSequence();
            return;
        }
    }

    // P is the pause key: its press paused or unpaused the stage and is no press of play, which a
    // line of the stage's message would take as decide, in a recording and its playback alike.
    if (m.input.inputWord & ~m.input.prevInputWord & inputbit::kP) m.input.prevInputWord |= inputbit::kP;

    if (m.timeStop > 0 || !world || world->adventureRunning || world->gameOver || InterpreterRuns() ||
        !world->scriptsLoaded)
        return;
    if (StageScriptMissing(number, g_GameData && g_GameData->GetExMode())) return EndWithoutScript();
    if (!thread_) return EndAfterFunction(false);
    TaskHandle self = Handle();
    const bool yielded = thread_->Resume();
    if (!self) return;  // its own script ended the stage
    if (!yielded) return EndAfterFunction(thread_->Returned());
    TellIfPlayerNeverMade();
}

void CStage::TellIfPlayerNeverMade() {
    const CShootingWorld* world = g_ShootingWorld;
    if (playerMadeOrTold_ || !world) return;
    if (world->player) {
        playerMadeOrTold_ = 1;
        return;
    }
    if (++framesWithoutPlayer_ < kNoPlayerGraceFrames || !world->playerSought) return;
    playerMadeOrTold_ = 1;
    const std::string function = StageFunctionName(number, g_GameData && g_GameData->GetExMode());
    const std::string place = world->Lua() ? world->Lua()->ScriptFunctionPlace(function) : "";
    ShowFatalError(
        "%s%s (stage %d) aims at the player but has made none: call StgPlayer_Create() first in %s, or the "
        "stage has no ship to play (it goes on without one)",
        place.empty() ? "" : (place + " ").c_str(), function.c_str(), number, function.c_str());
}

void CStage::EndAfterFunction(bool returned) {
    CShootingWorld* world = g_ShootingWorld;
    if (!world || world->stageClearRunning || world->gameOver) {
        delete this;
        return;
    }
    const bool ex = g_GameData && g_GameData->GetExMode();
    const bool episode = world->mode == CShootingWorld::kModeRunning;
    if (returned) {
        ShowFatalError(
            "%s (stage %d) returned without calling Shooting_StageClear(): the stage is given up "
            "and %s",
            StageFunctionName(number, ex).c_str(), number,
            episode ? "the story goes on after TOLVIMAREX" : "the game goes back to the title");
    } else if (!thread_) {
        ShowFatalError("%s (stage %d) could not be started: the stage is given up",
                       StageFunctionName(number, ex).c_str(), number);
    }
    if (replay) return EndWatchedReplay();
    g_Main->modal = g_Main->screenHeld = 0;
    g_Main->input.CurrentStream().disabled = false;
    ClearStageTasks();
    world->ReleaseStageSprites();
    ReleasePreloadedFiles(kPreloadKey);
    if (episode) {
        if (g_GlobalFlag) g_GlobalFlag->Save();
        world->EndEpisodeGameOver(number);  // _STGCLEAR: the stage before; the interpreter runs again
    } else {
        world->stageSelectRun = 0;
        if (g_StageSeams.createTitleSave) g_StageSeams.createTitleSave(false);
    }
    delete this;
}

bool CStage::StopWatchedReplay() {
    CMain& m = *g_Main;
    CReplay& stream = m.input.CurrentStream();
    if (!(m.input.rawWord & inputbit::kCancel) || stream.GetMode() != CReplay::kPlay) return false;
    EndWatchedReplay();
    return true;
}

void CStage::EndWatchedReplay() {
    CReplay& stream = g_Main->input.CurrentStream();
    ClearStageTasks();
    if (g_ShootingWorld) g_ShootingWorld->ReleaseStageSprites();
    stream.FlushRun();
    stream.Stop();
    if (g_StageSeams.createRanking) g_StageSeams.createRanking();
    new CSceneChange(kWipeSpeed, g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kStar) : nullptr);
    delete this;
}

void CStage::Pause() {
    const CInput& in = g_Main->input;
    pausedWord_ = in.inputWord;
    pausedPrevWord_ = in.prevInputWord;
    pausedPad_ = in.padWord;
    pausedPrevPad_ = in.prevPadWord;
    PlayVoice(kPauseVoice);
    hiddenPosition = 0;
    ToggleStageMusic(number);
    OpenPauseMenu();
}

// The panel and the three buttons as the system layout places them (button places are the
// panel's); what it leaves out stands at the fixed places.
void CStage::OpenPauseMenu() {
    const AdvPauseMenuLayout& layout = g_PauseMenuLayout;
    const bool placed = layout.present && !layout.file.empty();
    const float x = placed ? static_cast<float>(layout.x) : kPanelX;
    const float y = placed ? static_cast<float>(layout.y) : kPanelY;
    auto* dialog = new CGraphicDialog(placed ? layout.file : "system\\pause\\pause01.png", x, y);
    if (!dialog) return;
    pauseDialog = dialog->Handle();
    for (size_t i = 0; i < 3; ++i) {
        const AdvLayoutButton& b = layout.buttons[i];
        if (layout.present && b.present && !b.normal.empty()) {
            dialog->AddButton(b.normal, b.over.empty() ? b.normal : b.over, b.x, b.y);
            continue;
        }
        dialog->AddButton(kPauseButtonPictures[2 * i], kPauseButtonPictures[2 * i + 1],
                          static_cast<int>(kPauseButtonX),
                          static_cast<int>(kPauseButtonY + kPauseButtonStep * static_cast<float>(i)));
    }
    // Above any fade or darkening of the screen, and readable from its first frame: the menu
    // shows whole at once instead of fading in over its opening frames.
    if (CSpriteButtonCtrl* group = dialog->Group()) {
        group->SetPriority(kMenuPriority);
        group->fadeIn = 0;
        group->alpha = 1.0f;
        for (int i = 0; i < dialog->buttonCount; ++i) {
            if (CButton* button = group->Button(i)) {
                button->appearing = 0;
                button->alpha = 1.0f;
            }
        }
    }
}

// The rest of this frame sees the pause frame's words, as a playback sees them in the frame that
// follows the recorded one; the unpausing press itself never reaches play.
void CStage::RestorePausedInput() {
    CInput& in = g_Main->input;
    in.inputWord = pausedWord_;
    in.prevInputWord = pausedPrevWord_;
    in.padWord = pausedPad_;
    in.prevPadWord = pausedPrevPad_;
}

void CStage::Unpause() {
    if (auto* dialog = pauseDialog.As<CGraphicDialog>()) dialog->Close();
    ToggleStageMusic(number);
    RestorePausedInput();
    g_Main->input.CurrentStream().disabled = false;
}

void CStage::Resume() {
    CMain& m = *g_Main;
    m.modal = m.screenHeld = 0;
    if (auto* dialog = pauseDialog.As<CGraphicDialog>()) dialog->Close();
    // The press that chose resume stays out of play: the pause frame's words go on, then 30 locked
    // (empty) frames.
    m.input.lockCounter = kInputLockFrames;
    RestorePausedInput();
    ToggleStageMusic(number);
    m.input.CurrentStream().disabled = false;
}

// The record is restored in place, so whatever points into it stays valid.
void CStage::Retry() {
    g_Main->modal = g_Main->screenHeld = 0;
    ReleasePreloadedFiles(kPreloadKey);
    if (g_ShootingWorld) g_ShootingWorld->ReleaseStageSprites();
    ClearStageTasks();
    if (g_GameData && snapshot) g_GameData->AssignFrom(*snapshot);
    g_Main->input.CurrentStream().disabled = false;
    const int n = number;
    const bool again = replay != 0;
    delete this;
    new CStage(n, again);
}

void CStage::Quit() {
    g_Main->modal = g_Main->screenHeld = 0;
    CShootingWorld* world = g_ShootingWorld;
    g_Main->input.CurrentStream().disabled = false;
    if (world && world->mode == CShootingWorld::kModeRunning) {
        ClearStageTasks();
        world->ReleaseStageSprites();
        ReleasePreloadedFiles(kPreloadKey);
        world->EndEpisodeQuit();  // _STGCLEAR stays 0; the interpreter runs again
        delete this;
        return;
    }
    ReleasePreloadedFiles(kPreloadKey);
    if (world) {
        world->ReleaseStageSprites();
        world->stageSelectRun = 0;
    }
    ClearStageTasks();
    if (g_StageSeams.createTitleSave) g_StageSeams.createTitleSave(true);
    delete this;
}

void CStage::StepHiddenSequence() {
    const int cls = InputClass(g_Main->input);
    if (cls == 0) return;
    if (cls != kHiddenSequence[hiddenPosition]) {
        hiddenPosition = 0;
        return;
    }
    ++hiddenPosition;
    if (kHiddenSequence[hiddenPosition] != 0) return;
    hiddenPosition = 0;
    CShootingWorld* world = g_ShootingWorld;
    if (!world || !world->player) return;
    PlayVoice(kHiddenVoice);
    world->invincible = world->invincible ? 0 : 1;
    if (g_GameData) {
        g_GameData->SetInt(gameblock::kHiddenSequenceUses,
                           g_GameData->GetInt(gameblock::kHiddenSequenceUses) + 1);
        g_GameData->SetLives(20);
    }
    if (auto* player = dynamic_cast<IShootingPlayer*>(world->player.Get())) player->SetBombs(10);
}

// The paused field is dimmed under the pause menu. The world's skip label ("text\textskip.png",
// the story sequences' skip mark) is not blinked over it: nothing skips while the game is paused,
// and the menu says what the keys do.
void CStage::Draw() {
    if (!g_Main || !g_Main->modal) return;
    FadeScreen(plat::MakeColor(0, 0, 0), 0.5f);
}

namespace {

struct Installer {
    Installer() {
        g_ShootingSeams.createStage = [](int n, bool playBack) { return new CStage(n, playBack) != nullptr; };
    }
};
const Installer g_installer;

}  // namespace

}  // namespace tolvimar
