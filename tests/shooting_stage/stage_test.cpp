// The stage task: its coroutine, the pause menu and its answers, the hidden sequence, the rewards
// of the late stages, and a recorded stage played back from its stream.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adv/script/layout_reader.h"
#include "adv/script/system_layout.h"
#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "media/button/button_ctrl.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/graphic_dialog.h"
#include "shooting/hud/score.h"
#include "shooting/scene_change.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "tests/script_api/script_world.h"
#include "tests/shooting_stage/stand_ins.h"

namespace {

using stagetest::StandInPlayer;
using tolvimar::CGraphicDialog;
using tolvimar::CStage;

int g_titleSaves = 0;
int g_rankings = 0;
bool g_keepMusic = false;

class StageTask : public scriptworld::ScriptWorld {
protected:
    StageTask() {
        saved_ = g_StageSeams;
        g_titleSaves = 0;
        g_rankings = 0;
        g_StageSeams.createRanking = [] { ++g_rankings; };
        g_StageSeams.createTitleSave = [](bool keep) {
            ++g_titleSaves;
            g_keepMusic = keep;
        };
        plat::test::ClearMessageBoxes();
    }
    ~StageTask() override {
        for (int k : {plat::key::P, plat::key::X, plat::key::Up, plat::key::Down, plat::key::Left,
                      plat::key::Right, plat::key::Z, plat::key::LShift})
            plat::test::SetKey(k, false);
        g_StageSeams = saved_;
    }
    static CStage* Stage() {
        CStage* s = nullptr;
        ForEachTaskOfKind(CStage::kTaskKind, [&s](Task* t) {
            if (auto* st = dynamic_cast<CStage*>(t)) s = st;
        });
        return s;
    }
    static CGraphicDialog* Dialog() {
        CGraphicDialog* d = nullptr;
        ForEachTaskOfKind(CGraphicDialog::kTaskKind, [&d](Task* t) { d = static_cast<CGraphicDialog*>(t); });
        return d;
    }
    // One frame with a key pressed, then one with it released.
    void Tap(int key) {
        plat::test::SetKey(key, true);
        h.RunFrames(1);
        plat::test::SetKey(key, false);
        h.RunFrames(1);
    }
    // A stage past its 50-frame fade-in whose function counts its resumes in `f`.
    void StartedStage(int number = 1) {
        ASSERT_TRUE(Run("f = 0 function Stage" + std::to_string(number) +
                        "() while true do f = f + 1 coroutine.yield() end end"));
        new CStage(number, false);
        h.RunFrames(51);  // 50 steps of 0.02 end a hair below 0; the next lands on it
        ASSERT_EQ(M().fadeValue, 0.0f);
    }
    void PauseNow() {
        Tap(plat::key::P);
        ASSERT_EQ(M().modal, 1);
        ASSERT_NE(Dialog(), nullptr);
        h.RunFrames(CGraphicDialog::kPhaseFrames);  // the menu opens
    }
    // Decides a button of the pause menu: the dialog reports the group's decision, and the stage
    // (updated before the dialog) answers in the next frame.
    void Answer(int button) {
        CGraphicDialog* d = Dialog();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->Group(), nullptr);
        d->Group()->decided = button;
        h.RunFrames(1);
        ASSERT_EQ(M().dialogResult, button);
        h.RunFrames(1);
    }
    StageSeams saved_;
};

TEST(StageFunctions, NamesFollowTheStageNumberAndTheMode) {
    const struct {
        int number;
        const char *normal, *ex;
    } cases[] = {{1, "Stage1", "Stage1Ex"},
                 {7, "Stage7", "Stage7Ex"},
                 {8, "StageEx", "StageExEx"},
                 {9, "StageHell", "StageHellEx"},
                 {10, "Ending", "EndingEx"},
                 {11, "StaffRoll", "StaffRollEx"},
                 {12, "Congratulations", "CongratulationsEx"},
                 {21, "TestEvent1", "Stage1ex"},
                 {31, "TestEvent11", "Stage1ex"},
                 {0, "Stage1", "Stage1ex"},
                 {13, "Stage1", "Stage1ex"},
                 {32, "Stage1", "Stage1ex"},
                 {-4, "Stage1", "Stage1ex"}};
    for (const auto& c : cases) {
        EXPECT_EQ(tolvimar::StageFunctionName(c.number, false), c.normal) << c.number;
        EXPECT_EQ(tolvimar::StageFunctionName(c.number, true), c.ex) << c.number;
    }
    EXPECT_EQ(tolvimar::StageStream(19), 19);
    EXPECT_EQ(tolvimar::StageStream(20), 0);
    EXPECT_EQ(tolvimar::StageStream(-1), 0);
}

// A function that yields N times and returns ends the stage at its (N + 1)-th update.
TEST_F(StageTask, AStageEndsWhenItsFunctionReturns) {
    ASSERT_TRUE(Run("function Stage2() for i = 1, 4 do coroutine.yield() end end"));
    new CStage(2, false);
    for (int i = 0; i < 4; ++i) UpdateAllTasks();
    EXPECT_NE(Stage(), nullptr);
    UpdateAllTasks();
    EXPECT_EQ(Stage(), nullptr);
    EXPECT_EQ(g_GameData->GetStage(), 2);
    EXPECT_GE(g_GlobalFlag->GetFurthestStage(), 2);
}

// A stage the scripts do not define (a normal run past its last stage, say) starts nothing and
// never counts as reached: its first update shows one box naming the function and ends the run as
// a quit does, inside an episode and outside one.
TEST_F(StageTask, AMissingStageFunctionIsReportedOnceAndEndsTheRunAsAQuit) {
    const int furthest = g_GlobalFlag->GetFurthestStage();
    ASSERT_LT(furthest, 3);
    for (const bool episode : {true, false}) {
        SCOPED_TRACE(episode ? "episode" : "front-end");
        // The same report again within a second is counted, not shown: the second run comes later.
        if (!episode) h.RunFrames(static_cast<int>(kQuietMessageFrames) + 1);
        plat::test::ClearMessageBoxes();
        g_titleSaves = 0;
        if (!episode) {
            world_->mode = CShootingWorld::kModeFrontEnd;
            M().interpreterEnabled = 0;
        }
        new CStage(3, false);
        EXPECT_EQ(CountKind(tolvimar::CScore::kTaskKind), 0) << "no displays for a stage that never starts";
        h.RunFrames(3);
        EXPECT_EQ(Stage(), nullptr);
        ASSERT_EQ(plat::test::MessageBoxes().size(), 1u);
        const std::string box = plat::SjisToUtf8(plat::test::MessageBoxes().back().text);
        EXPECT_NE(box.find("Stage3"), std::string::npos) << box;
        EXPECT_EQ(g_GlobalFlag->GetFurthestStage(), furthest);
        EXPECT_EQ(g_GameData->GetInt(gameblock::kFurthestStage) < 3, true);
        EXPECT_EQ(M().modal, 0);
        if (episode) {
            EXPECT_EQ(world_->mode, CShootingWorld::kModeEnded);
            EXPECT_EQ(world_->stageResult, 0);
            EXPECT_EQ(M().interpreterEnabled, 1) << "the scenario goes on";
        } else {
            EXPECT_EQ(g_titleSaves, 1) << "back to the title";
        }
    }
}

// A stage that aims at the player (here its function reads where the ship is) and has made none in
// its function's first two seconds forgot StgPlayer_Create: one box names the function and the
// line it is defined at, and the stage goes on. A scene that never aims, a ship made within those
// seconds, and a ship made and then lost (between a death and the next state) are not told.
TEST_F(StageTask, AStageAimingAtAPlayerItNeverMadeIsToldOnceAndGoesOn) {
    struct Case {
        const char* what;
        const char* each;  // what the stage function does each frame
        int madeAt;        // the frame a player comes (-1: never)
        int lostAt;        // the frame it goes (-1: never)
        bool told;
    };
    const Case cases[] = {
        {"aims with no player ever", "x = StgPlayer_GetX()", -1, -1, true},
        {"a scene that never aims", "x = 0", -1, -1, false},
        {"a player made a second in", "x = StgPlayer_GetX()", 60, -1, false},
        {"a player made and lost", "x = StgPlayer_GetX()", 5, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::test::ClearMessageBoxes();
        ASSERT_TRUE(Run(std::string("f = 0\nfunction Stage1()\n  while true do\n    f = f + 1 ") + c.each +
                        "\n    coroutine.yield()\n  end\nend\n"));
        new CStage(1, false);
        StandInPlayer* player = nullptr;
        for (int frame = 0; frame < 400; ++frame) {
            if (frame == c.madeAt) {
                player = new StandInPlayer();
                world_->player = player->Handle();
            }
            if (frame == c.lostAt) {
                delete player;
                player = nullptr;
            }
            UpdateAllTasks();
        }
        ASSERT_NE(Stage(), nullptr) << "the stage goes on";
        EXPECT_GE(Value("f"), 350);
        const auto& boxes = plat::test::MessageBoxes();
        ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(
                plat::SjisToUtf8(boxes[0].text),
                "[string \"test\"]:2: Stage1 (stage 1) aims at the player but has made none: call "
                "StgPlayer_Create() first in Stage1, or the stage has no ship to play (it goes on without "
                "one)");
        }
        delete player;
        delete Stage();
    }
}

// The stage starts black and fades in over 50 frames; start values go into its stream.
TEST_F(StageTask, ConstructionFadesInRecordsTheStartValuesAndSnapshotsTheRecord) {
    g_GameData->SetLives(4);
    g_GameData->SetBombs(2);
    g_GameData->SetOptionLevel(3);
    g_GameData->SetScore(0x123456789LL);
    world_->feverFunction = "Fever";
    ASSERT_TRUE(Run("function Stage25() while true do coroutine.yield() end end"));  // stream 0
    ASSERT_TRUE(Run("function TestEvent5() while true do coroutine.yield() end end"));
    new CStage(25, false);
    EXPECT_EQ(M().fadeValue, -1.0f);
    EXPECT_EQ(M().fadeTarget, 0.0f);
    EXPECT_FLOAT_EQ(M().fadeSpeed, 0.02f);
    EXPECT_TRUE(world_->feverFunction.empty());
    EXPECT_EQ(g_LoadingFlag, 0);
    const CReplay& r = M().input.replays[0];
    EXPECT_EQ(M().input.currentStream, 0);
    EXPECT_EQ(r.GetMode(), CReplay::kRecord);
    EXPECT_EQ(r.startLives, 4);
    EXPECT_EQ(r.startBombs, 2);
    EXPECT_EQ(r.startOptionLevel, 3);
    EXPECT_EQ(r.startScore, 0x123456789LL);
    ASSERT_NE(Stage()->snapshot, nullptr);
    EXPECT_EQ(Stage()->snapshot->GetLives(), 4);
    h.RunFrames(50);
    EXPECT_LT(M().fadeValue, 0.0f);
    EXPECT_GT(M().fadeValue, -0.001f);
    h.RunFrames(1);
    EXPECT_EQ(M().fadeValue, 0.0f);
}

// P pauses whatever else goes on: during the stage's fade-in (which then holds, as a time stop and
// a shake do), a bomb's time stop or a scene of the stage's own. While the story's scenario runs a
// scene the press is held and the menu comes once it has ended; a game over drops it. A menu that
// goes away unanswered comes back. A press made inside a hit stop is not lost.
TEST_F(StageTask, PPausesAtTheFirstFrameTheGameMayAndTheMenuStaysUntilAnswered) {
    ASSERT_TRUE(Run("f = 0 function Stage1() while true do f = f + 1 coroutine.yield() end end"));
    ASSERT_EQ(M().interpreterEnabled, 0) << "the stage's own world, no scenario";
    new CStage(1, false);
    h.RunFrames(10);
    M().timeStop = 30;
    M().shakeFrames = 40;
    Tap(plat::key::P);
    ASSERT_EQ(M().modal, 1) << "during the fade-in and a time stop";
    ASSERT_NE(Dialog(), nullptr);
    const float fade = M().fadeValue;
    EXPECT_LT(fade, 0.0f);
    const double f = Value("f");
    h.RunFrames(40);
    EXPECT_EQ(M().fadeValue, fade);
    EXPECT_EQ(M().timeStop, 30);
    EXPECT_EQ(M().shakeFrames, 40);
    EXPECT_EQ(Value("f"), f);
    // The menu deleted by something else comes back while the game stays paused.
    delete Dialog();
    h.RunFrames(1);
    EXPECT_EQ(M().modal, 1);
    EXPECT_NE(Dialog(), nullptr);
    Tap(plat::key::P);
    EXPECT_EQ(M().modal, 0);
    h.RunFrames(CGraphicDialog::kPhaseFrames + 60);
    EXPECT_EQ(M().fadeValue, 0.0f) << "the fade goes on after the pause";
    EXPECT_EQ(M().timeStop, 0);

    // A scene of the stage's own pauses at once.
    world_->adventureRunning = 1;
    Tap(plat::key::P);
    EXPECT_EQ(M().modal, 1);
    Tap(plat::key::P);
    EXPECT_EQ(M().modal, 0);
    world_->adventureRunning = 0;
    h.RunFrames(CGraphicDialog::kPhaseFrames);

    // A scenario scene holds the press until it ends.
    M().interpreterEnabled = 1;
    Tap(plat::key::P);
    h.RunFrames(20);
    EXPECT_EQ(M().modal, 0);
    EXPECT_EQ(Dialog(), nullptr);
    M().interpreterEnabled = 0;
    h.RunFrames(1);
    EXPECT_EQ(M().modal, 1);
    EXPECT_NE(Dialog(), nullptr);
    Tap(plat::key::P);
    h.RunFrames(CGraphicDialog::kPhaseFrames);

    // A game over drops a held press.
    M().interpreterEnabled = 1;
    Tap(plat::key::P);
    world_->gameOver = 1;
    h.RunFrames(1);
    M().interpreterEnabled = 0;
    world_->gameOver = 0;
    h.RunFrames(5);
    EXPECT_EQ(M().modal, 0);
    EXPECT_EQ(Dialog(), nullptr);

    // A tap made and let go inside a hit stop (a death's, in which nothing updates) pauses once
    // the game goes on, and so does the P that answers the menu.
    M().hitStop = 20;
    Tap(plat::key::P);
    h.RunFrames(5);
    EXPECT_EQ(M().modal, 0);
    h.RunFrames(20);
    EXPECT_EQ(M().modal, 1);
    EXPECT_NE(Dialog(), nullptr);
    M().hitStop = 20;
    Tap(plat::key::P);
    h.RunFrames(20);
    EXPECT_EQ(M().modal, 0);
}

// Pausing stops the coroutine and the stream; P again closes the menu and goes on.
// A pause early in the fade-in: the menu is drawn above the held fade (and the pause's own
// darkening), whole from its first frame; under the fade it was nearly black.
TEST_F(StageTask, ThePauseMenuStandsAboveTheFade) {
    ASSERT_TRUE(Run("function Stage1() while true do coroutine.yield() end end"));
    new CStage(1, false);
    h.RunFrames(2);
    ASSERT_LT(M().fadeValue, -0.9f);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(M().mainSurface);
    // Pixels of the menu's corner of the screen brighter than a quarter.
    auto lit = [s] {
        plat::FinishPresent();
        int n = 0;
        for (int y = int(CStage::kPanelY); y < int(CStage::kPanelY) + 260; ++y)
            for (int x = int(CStage::kPanelX); x < int(CStage::kPanelX) + 260; ++x) {
                const uint32_t p = s->pixels[y * s->stride + x];
                n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 0x40;
            }
        return n;
    };
    h.RunFrames(1);
    const int before = lit();
    Tap(plat::key::P);
    ASSERT_EQ(M().modal, 1);
    h.RunFrames(1);
    EXPECT_LT(M().fadeValue, -0.9f) << "the fade holds";
    EXPECT_GT(lit(), before + 2000) << "the menu over the fade";
}

TEST_F(StageTask, PauseStopsTheStageAndPAgainResumesIt) {
    StartedStage();
    const double before = Value("f");
    PauseNow();
    EXPECT_TRUE(M().input.CurrentStream().disabled);
    const int runs = M().input.CurrentStream().RunCount();
    h.RunFrames(20);
    EXPECT_EQ(Value("f"), before);  // not even in the frame of the press
    EXPECT_EQ(M().input.CurrentStream().RunCount(), runs);
    Tap(plat::key::P);
    EXPECT_EQ(M().modal, 0);
    EXPECT_FALSE(M().input.CurrentStream().disabled);
    EXPECT_EQ(Value("f"), before + 2);  // the frame of the press and the next
    h.RunFrames(CGraphicDialog::kPhaseFrames);
    EXPECT_EQ(Dialog(), nullptr);
}

// The three answers of the pause menu (and cancel, which resumes).
TEST_F(StageTask, ResumeAnswersLockTheInputAndGoOn) {
    for (const bool byCancel : {false, true}) {
        StartedStage();
        PauseNow();
        const double before = Value("f");
        if (byCancel) {
            Tap(plat::key::X);
        } else {
            Answer(0);
        }
        EXPECT_EQ(M().modal, 0) << byCancel;
        EXPECT_GT(M().input.lockCounter, 0) << byCancel;
        EXPECT_FALSE(M().input.CurrentStream().disabled);
        h.RunFrames(2);
        EXPECT_GT(Value("f"), before) << byCancel;
        EXPECT_NE(Stage(), nullptr);
        h.RunFrames(CGraphicDialog::kPhaseFrames);
        EXPECT_EQ(Dialog(), nullptr);
        delete Stage();
        CStage::ClearStageTasks();
        h.RunFrames(1);
    }
}

// Retry: the same record object takes the snapshot's values, a new stage records from an empty
// stream, and the stage's tasks are gone.
TEST_F(StageTask, RetryRestoresTheSnapshotIntoTheSameRecord) {
    g_GameData->SetLives(3);
    g_GameData->SetScore(500);
    StartedStage(4);
    CGameData* record = g_GameData;
    const uint8_t* block = g_GameData->block();
    g_GameData->SetLives(1);
    g_GameData->SetScore(99999);
    auto* stray = new StandInPlayer;  // kind 3: one of the stage's tasks
    (void)stray;
    CStage* old = Stage();
    PauseNow();
    Answer(1);
    EXPECT_EQ(g_GameData, record);
    EXPECT_EQ(g_GameData->block(), block);
    EXPECT_EQ(g_GameData->GetLives(), 3);
    EXPECT_EQ(g_GameData->GetScore(), 500);
    EXPECT_EQ(M().modal, 0);
    CStage* fresh = Stage();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->number, 4);
    EXPECT_EQ(fresh->replay, 0);
    EXPECT_EQ(CountKind(CStage::kTaskKind), 1);
    EXPECT_EQ(CountKind(3), 0);
    EXPECT_EQ(CountKind(CGraphicDialog::kTaskKind), 0);
    EXPECT_EQ(M().input.replays[4].RunCount(), 0);
    EXPECT_EQ(M().input.replays[4].startScore, 500);
    EXPECT_LT(M().fadeValue, -0.9f);  // black again, fading in
}

// Quit during an episode hands it back with result 0; outside one the title hand-over follows.
TEST_F(StageTask, QuitEndsTheEpisodeOrHandsOverToTheTitle) {
    StartedStage();
    world_->stageSelectRun = 1;
    PauseNow();
    Answer(2);
    EXPECT_EQ(Stage(), nullptr);
    EXPECT_EQ(world_->mode, CShootingWorld::kModeEnded);
    EXPECT_EQ(world_->stageResult, 0);
    EXPECT_EQ(M().interpreterEnabled, 1);
    EXPECT_EQ(M().modal, 0);
    EXPECT_EQ(world_->stageSelectRun, 1);
    EXPECT_EQ(CountKind(tolvimar::CScore::kTaskKind), 0);
    EXPECT_EQ(g_titleSaves, 0);

    M().interpreterEnabled = 0;
    StartedStage();
    PauseNow();
    Answer(2);
    EXPECT_EQ(Stage(), nullptr);
    EXPECT_EQ(g_titleSaves, 1);
    EXPECT_TRUE(g_keepMusic);
    EXPECT_EQ(world_->stageSelectRun, 0);
    EXPECT_EQ(CountKind(tolvimar::CScore::kTaskKind), 0);
}

// The menu's three buttons reach resume, retry and quit; the layout places the panel and its
// buttons, and what it leaves out stands at the fixed places.
TEST_F(StageTask, PauseMenuFollowsTheLayoutsPauseElement) {
    CLayoutDocument doc;
    ASSERT_TRUE(
        doc.Parse("<dialog><pause file=\"system\\pause\\pause02.png\" x=\"100\" y=\"80\">"
                  "<resume normal=\"system\\pause\\quit.png\" over=\"system\\pause\\quit_on.png\" "
                  "x=\"150\" y=\"120\"/><quit normal=\"system\\pause\\resume.png\" x=\"150\" y=\"300\"/>"
                  "</pause></dialog>"));
    const AdvPauseMenuLayout layout = ReadSystemLayout(doc).pauseMenu;
    ASSERT_TRUE(layout.present);
    EXPECT_EQ(layout.file, "system\\pause\\pause02.png");
    EXPECT_EQ(layout.x, 100);
    EXPECT_TRUE(layout.buttons[0].present);
    EXPECT_FALSE(layout.buttons[1].present);
    EXPECT_EQ(layout.buttons[2].y, 300);

    const AdvPauseMenuLayout saved = g_PauseMenuLayout;
    for (const bool fromLayout : {false, true}) {
        g_PauseMenuLayout = fromLayout ? layout : AdvPauseMenuLayout{};
        StartedStage();
        PauseNow();
        CSpriteButtonCtrl* group = Dialog()->Group();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->background.loaded);
        EXPECT_NE(group->background.name.find(fromLayout ? "pause02" : "pause01"), std::string::npos)
            << group->background.name;
        for (int i = 0; i < 3; ++i) ASSERT_NE(group->Button(i), nullptr) << i;
        EXPECT_EQ(group->positionX, fromLayout ? 100.0f : CStage::kPanelX);
        // Button places are the group's, whose origin is the panel.
        EXPECT_EQ(group->Button(0)->x, fromLayout ? 150.0f : 40.0f);
        EXPECT_EQ(group->Button(1)->x, 40.0f);  // retry: not in the layout
        EXPECT_EQ(group->Button(2)->x, fromLayout ? 150.0f : 40.0f);
        Answer(0);
        EXPECT_EQ(M().modal, 0);
        delete Stage();
        CStage::ClearStageTasks();
        h.RunFrames(1);
    }
    g_PauseMenuLayout = saved;
}

// Cancel while a replay is watched ends the stage at once (also in a pause): the stream stops, the
// ranking screen and the wipe follow.
TEST_F(StageTask, CancelStopsAWatchedReplayEvenWhilePaused) {
    for (const bool paused : {false, true}) {
        ASSERT_TRUE(Run("function Stage6() while true do coroutine.yield() end end"));
        new CStage(6, true);
        EXPECT_EQ(M().input.replays[6].GetMode(), CReplay::kPlay);
        h.RunFrames(51);
        if (paused) PauseNow();
        const int wipes = CountKind(CSceneChange::kTaskKind);
        plat::test::SetKey(plat::key::X, true);
        h.RunFrames(1);
        plat::test::SetKey(plat::key::X, false);
        EXPECT_EQ(Stage(), nullptr) << paused;
        EXPECT_EQ(M().input.replays[6].GetMode(), CReplay::kOff);
        EXPECT_EQ(g_rankings, paused ? 2 : 1);
        EXPECT_GT(CountKind(CSceneChange::kTaskKind), wipes);
        EXPECT_EQ(CountKind(tolvimar::CScore::kTaskKind), 0);
        EXPECT_EQ(M().modal, 0);
        h.RunFrames(100);
    }
    // While recording, cancel is play input.
    StartedStage();
    Tap(plat::key::X);
    EXPECT_NE(Stage(), nullptr);
}

// Only while paused; a wrong class starts over; entering it twice switches invincibility off.
TEST_F(StageTask, HiddenSequenceTogglesInvincibilityWhilePaused) {
    auto* player = new StandInPlayer;
    world_->player = player->Handle();
    StartedStage();
    const std::map<int, int> keyOf = {
        {8, plat::key::Up}, {2, plat::key::Down}, {4, plat::key::Left}, {6, plat::key::Right}};
    auto enter = [&](int upTo) {
        for (int i = 0; i < upTo; ++i) Tap(keyOf.at(CStage::kHiddenSequence[i]));
    };
    enter(CStage::kHiddenCodes);  // not paused: nothing
    EXPECT_EQ(world_->invincible, 0);
    PauseNow();
    enter(4);
    Tap(plat::key::Right);  // the fifth code is left: start over
    enter(CStage::kHiddenCodes - 1);
    EXPECT_EQ(world_->invincible, 0);
    Tap(plat::key::Right);  // not the last code: start over
    enter(CStage::kHiddenCodes);
    EXPECT_EQ(world_->invincible, 1);
    EXPECT_EQ(g_GameData->GetLives(), 20);
    EXPECT_EQ(player->bombs, 10);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kHiddenSequenceUses), 1);
    EXPECT_EQ(M().modal, 1);  // the menu is still up
    enter(CStage::kHiddenCodes);
    EXPECT_EQ(world_->invincible, 0);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kHiddenSequenceUses), 2);
}

// The medals of the ending: character, mode and difficulty, the score brackets each by itself,
// and the clean-run medals.
TEST_F(StageTask, EndingRewardsTheRunsMedals) {
    ASSERT_TRUE(
        Run("function Ending() end function EndingEx() end function StageEx() end function StageHell() end"));
    const struct {
        int ex, difficulty, type;
        int64_t score;
        int bombsUsed, misses;
        std::vector<int> owned, notOwned;
    } cases[] = {
        {1, 3, 2, 60000000, 0, 1, {34, 14, 39, 40, 16, 17, 18}, {30, 33, 41, 42, 19, 43}},
        {0, 2, 0, 5000, 2, 0, {30, 12, 19}, {39, 16, 34}},
        {0, 4, 1, 250000000, 1, 1, {32, 13, 39, 40, 41, 42}, {16, 19}},
    };
    for (const auto& c : cases) {
        for (int m = 0; m < 100; ++m) g_GlobalFlag->SetMedal(m, 0);
        g_GameData->SetExMode(c.ex);
        g_GameData->SetDifficulty(c.difficulty);
        g_GameData->SetScore(c.score);
        g_GameData->SetInt(gameblock::kBombsUsed, c.bombsUsed);
        g_GameData->SetInt(gameblock::kMisses, c.misses);
        world_->playerType = c.type;
        delete new CStage(10, false);
        for (int m : c.owned) EXPECT_EQ(g_GlobalFlag->GetMedal(m), 2) << "medal " << m;
        for (int m : c.notOwned) EXPECT_EQ(g_GlobalFlag->GetMedal(m), 0) << "medal " << m;
        EXPECT_EQ(g_GlobalFlag->GetGlobal(201 + c.type), 1);
    }
    // With the four characters' medals owned, medal 43 too.
    for (int m = 12; m <= 15; ++m) g_GlobalFlag->SetMedal(m, 1);
    delete new CStage(10, false);
    EXPECT_EQ(g_GlobalFlag->GetMedal(43), 2);
    delete new CStage(8, false);
    EXPECT_EQ(g_GlobalFlag->GetGlobal(199), 1);
    delete new CStage(9, false);
    EXPECT_EQ(g_GlobalFlag->GetGlobal(200), 1);
}

}  // namespace
