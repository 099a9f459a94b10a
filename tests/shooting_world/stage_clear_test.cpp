// The stage-clear tally: its bonuses, the score added once at frame 600, the stage medal, what
// follows once the screen is black (scenario, title, ranking board, next stage, world map, end of
// the game) and the fade it starts itself when a script never fades out; the boss life gauge.
#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/folders.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/lua/lua_host.h"
#include "shooting/hud/fever.h"
#include "shooting/hud/score.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/stage.h"
#include "shooting/stage_flow.h"
#include "shooting/stage_seams.h"
#include "shooting/world_seams.h"
#include "tests/support/shooting_stage_fixture.h"
#include "tests/support/standing_player.h"

namespace {

using stagetest::StageTest;
using tolvimar::CBossLife;
using tolvimar::CStageClear;

// A player with 2 bombs and option level 1.
class ClearStockPlayer : public vgtest::StandingPlayer {
public:
    ClearStockPlayer(int b, int o) : StandingPlayer(0, 0) {
        kind = 1;
        bombs = b;
        options = o;
    }
};

struct Handed {
    std::vector<std::string> calls;
};
Handed g_handed;

class Tally : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        savedSeams_ = g_StageSeams;
        g_handed = {};
        g_StageSeams.awardMedal = [](int medal) {
            g_handed.calls.push_back("medal " + std::to_string(medal));
            g_GlobalFlag->SetMedal(medal, 2);
        };
        g_StageSeams.createTitleSave = [](bool) { g_handed.calls.push_back("title"); };
        g_StageSeams.createRanking = [] { g_handed.calls.push_back("ranking"); };
        g_StageSeams.createThankYou = [] { g_handed.calls.push_back("thank you"); };
        g_StageSeams.createFullmap = [](int s) { g_handed.calls.push_back("map " + std::to_string(s)); };
        savedCreateStage = g_ShootingSeams.createStage;
        g_ShootingSeams.createStage = [](int s, bool) {
            g_handed.calls.push_back("stage " + std::to_string(s));
            return true;
        };
        for (int m = 0; m < 100; ++m) g_GlobalFlag->SetMedal(m, 0);
        g_GameData->SetScore(0);
        g_GlobalFlag->SetHighScore(0);
        g_GameData->SetDifficulty(3);
        g_GameData->SetLives(3);
        world->mode = 0;  // a run of the shooting game's own front-end
        // Every stage counts as scripted unless a test loads stage functions of its own.
        savedScriptsLoaded_ = world->scriptsLoaded;
        world->scriptsLoaded = 0;
        Main().fadeValue = Main().fadeTarget = 0.0f;
        Main().fadeSpeed = 0.0f;
        Main().fadeTimedCount = 0;
    }
    void TearDown() override {
        world->scriptsLoaded = savedScriptsLoaded_;
        g_StageSeams = savedSeams_;
        g_ShootingSeams.createStage = savedCreateStage;
        Main().input.CurrentStream().playback = false;
        Main().fadeValue = Main().fadeTarget = 0.0f;
        StageTest::TearDown();
    }
    // A stage in play: its displays, a player and the tally.
    CStageClear* ClearStage(int stage, bool show = true) {
        g_GameData->SetStage(stage);
        hud = tolvimar::CreateStageHud(*world);
        player = new ClearStockPlayer(2, 1);
        world->player = player->Handle();
        return new CStageClear(show);
    }
    void Black() { Main().fadeValue = -1.0f; }

    bool (*savedCreateStage)(int, bool) = nullptr;
    tolvimar::StageHud hud;
    ClearStockPlayer* player = nullptr;
    StageSeams savedSeams_;
    uint8_t savedScriptsLoaded_ = 0;
};

TEST_F(Tally, BonusesAreFiveThousandAPieceScaledByTheDifficulty) {
    const struct {
        int difficulty;
        int bombs, lives, options;
    } cases[] = {{2, 5000, 7500, 2500}, {3, 10000, 15000, 5000}, {4, 20000, 30000, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        g_GameData->SetDifficulty(c.difficulty);
        CStageClear* t = ClearStage(3);
        EXPECT_EQ(t->bombsLeft, 2);
        EXPECT_EQ(t->livesLeft, 3);
        EXPECT_EQ(t->optionsHeld, 1);
        EXPECT_EQ(t->bombsBonus, c.bombs);
        EXPECT_EQ(t->livesBonus, c.lives);
        EXPECT_EQ(t->optionsBonus, c.options);
        EXPECT_EQ(t->total, c.bombs + c.lives + c.options);
        EXPECT_EQ(t->totalFigure.value, t->total);
        KillTasksOfKind(CStageClear::kTaskKind);
        KillTasksOfKind(1);
    }
    // Without a player nothing is counted; without the show flag nothing is tallied either.
    g_GameData->SetStage(3);
    auto* empty = new CStageClear(true);
    EXPECT_EQ(empty->total, 0);
    delete empty;
    player = new ClearStockPlayer(2, 1);
    world->player = player->Handle();
    auto* quiet = new CStageClear(false);
    EXPECT_EQ(quiet->total, 0);
    delete quiet;
}

TEST_F(Tally, NextStageTable) {
    const struct {
        int stage, difficulty;
        bool medals;
        int next;
    } cases[] = {{1, 3, false, 2},   {6, 2, false, 7},  {7, 2, false, 10}, {7, 3, false, 8},
                 {7, 4, false, 8},   {8, 3, false, 10}, {8, 4, false, 9},  {9, 2, false, 10},
                 {10, 3, false, 11}, {11, 4, false, 0}, {11, 3, true, 12}, {12, 3, true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(tolvimar::NextStageAfter(c.stage, c.difficulty, c.medals), c.next)
            << c.stage << " on " << c.difficulty;
}

TEST_F(Tally, AddsTheTotalOnceAtFrameSixHundredThenOpensTheMapOnBlack) {
    g_GameData->SetScore(1000);
    CStageClear* t = ClearStage(3);
    EXPECT_EQ(world->stageClearRunning, 1);
    EXPECT_EQ(g_handed.calls, std::vector<std::string>{"medal 5"});
    const TaskHandle tally = t->Handle();
    const int64_t before = hud.score->Score();
    Updates(599);
    EXPECT_EQ(hud.score->Score(), before);
    EXPECT_LT(t->x1, 0.001f);  // 299 steps of 1/1.1 from 1024
    EXPECT_GT(t->x1, 0.0f);
    UpdateAllTasks();
    EXPECT_EQ(hud.score->Score(), before + 30000);
    EXPECT_EQ(t->totalFigure.value, 0);
    EXPECT_EQ(t->x1, 1.0f);
    EXPECT_EQ(t->x2, -1.0f);
    Updates(599);  // frame 1199: the rows have slid out
    EXPECT_EQ(t->x1, 1.0f + 4 * 400);
    EXPECT_EQ(t->x2, -1.0f - 4 * 400);
    EXPECT_NEAR(t->pictureAlpha, -1.0f, 1e-3);
    EXPECT_EQ(hud.score->Score(), before + 30000);

    Black();
    UpdateAllTasks();
    EXPECT_FALSE(tally);
    EXPECT_EQ(world->stageClearRunning, 0);
    EXPECT_EQ(g_handed.calls, (std::vector<std::string>{"medal 5", "map 4"}));
    EXPECT_EQ(g_GameData->GetStage(), 4);
    EXPECT_EQ(g_GameData->GetScore(), 31000);
    EXPECT_EQ(g_GlobalFlag->GetHighScore(), 31000);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kCarriedBombs), 2);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kCarriedOptionLevel), 1);
    EXPECT_EQ(Count<tolvimar::CScore>(), 0);  // the stage's tasks are gone
}

TEST_F(Tally, ABlackScreenBeforeFrameSixHundredLeavesWithoutTheBonus) {
    CStageClear* t = ClearStage(2);
    const TaskHandle tally = t->Handle();
    Updates(100);
    Black();
    UpdateAllTasks();
    EXPECT_FALSE(tally);
    EXPECT_EQ(g_GameData->GetScore(), 0);
    EXPECT_EQ(g_handed.calls, (std::vector<std::string>{"medal 4", "map 3"}));
}

TEST_F(Tally, WhatFollowsTheBlackScreen) {
    const struct {
        const char* what;
        int stage, difficulty;
        bool replay, stageSelect, medals12To15;
        std::vector<std::string> calls;
        int stageAfter;
    } cases[] = {
        {"next stage through the map", 5, 3, false, false, false, {"medal 7", "map 6"}, 6},
        {"stage 7 on easy skips to 10", 7, 2, false, false, false, {"medal 9", "stage 10"}, 10},
        {"stage 11 without medals 12-15 ends the game", 11, 3, false, false, false, {"thank you"}, 13},
        {"stage 11 with them goes on", 11, 3, false, false, true, {"stage 12"}, 12},
        {"stage 12 ends the game", 12, 3, false, false, true, {"thank you"}, 13},
        {"a single stage goes to the title", 4, 3, false, true, false, {"medal 6", "title"}, 4},
        {"a replay ends at the ranking board without a medal", 4, 3, true, false, false, {"ranking"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_handed = {};
        for (int m = 0; m < 100; ++m) g_GlobalFlag->SetMedal(m, c.medals12To15 && m >= 12 && m <= 15 ? 1 : 0);
        g_GameData->SetDifficulty(c.difficulty);
        world->stageSelectRun = c.stageSelect;
        Main().input.CurrentStream().playback = c.replay;
        Main().fadeValue = 0.0f;
        ClearStage(c.stage, false);
        UpdateAllTasks();
        Black();
        UpdateAllTasks();
        EXPECT_EQ(Count<CStageClear>(), 0);
        EXPECT_EQ(g_handed.calls, c.calls);
        EXPECT_EQ(g_GameData->GetStage(), c.stageAfter);
        EXPECT_EQ(world->mode, 0);
    }
}

// Scripts that hold fewer stages than the game: a clear after which no stage on the run's way is
// scripted completes the run as the game's last stage does (high score kept, the record finished,
// the thank-you screen); a missing stage with a scripted one after it is still started (its start
// reports it); an episode of the scenario goes on to its own last stage whatever the scripts hold.
TEST_F(Tally, ScriptsThatEndEarlyEndTheRunAtTheirLast) {
    const struct {
        const char* what;
        const char* scripts;
        int stage, difficulty, mode;
        std::vector<std::string> calls;
        int stageAfter;
    } cases[] = {
        {"stage 2 of 1-2 completes the run", "Stage1 Stage2", 2, 3, 0, {"medal 4", "thank you"}, 13},
        {"stage 1 of 1-2 goes on", "Stage1 Stage2", 1, 3, 0, {"medal 3", "map 2"}, 2},
        {"a gap before stage 3 goes on into it", "Stage1 Stage3", 1, 3, 0, {"medal 3", "map 2"}, 2},
        {"stage 7 on normal, only 10 after it: 8 is started",
         "Stage7 Ending",
         7,
         3,
         0,
         {"medal 9", "map 8"},
         8},
        {"stage 7 on easy goes to the ending", "Stage7 Ending", 7, 2, 0, {"medal 9", "stage 10"}, 10},
        {"stage 7 with nothing after it completes the run", "Stage7", 7, 3, 0, {"medal 9", "thank you"}, 13},
        {"an episode goes on past the scripts", "Stage1", 1, 3, 1, {"medal 3", "map 2"}, 2},
    };
    lua_State* L = world->Lua()->State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 12; ++n) {
            const std::string name = tolvimar::StageFunctionName(n, false);
            lua_pushnil(L);
            lua_setglobal(L, name.c_str());
            if (std::string(" ").append(c.scripts).append(" ").find(" " + name + " ") == std::string::npos)
                continue;
            const std::string chunk = "function " + name + "() end";
            ASSERT_TRUE(world->Lua()->DoBuffer(chunk.data(), chunk.size(), "stages"));
        }
        world->scriptsLoaded = 1;
        world->mode = c.mode;
        world->targetStage = 5;
        g_handed = {};
        for (int m = 0; m < 100; ++m) g_GlobalFlag->SetMedal(m, 0);
        g_GameData->SetDifficulty(c.difficulty);
        g_GlobalFlag->SetHighScore(0);
        Main().fadeValue = 0.0f;
        ClearStage(c.stage, false);
        auto* score = world->score.As<tolvimar::CScore>();
        ASSERT_NE(score, nullptr);
        score->AddScore(777);
        const int64_t shown = score->Score();
        UpdateAllTasks();
        Black();
        UpdateAllTasks();
        EXPECT_EQ(g_handed.calls, c.calls);
        EXPECT_EQ(g_GameData->GetStage(), c.stageAfter);
        EXPECT_EQ(g_GlobalFlag->GetHighScore(), shown) << "the high score is kept";
    }
    world->mode = 0;
}

// A stage script that moves on by itself (Shooting_NextStage) past the last stage the front-end's
// scripts hold completes the run as the last stage's tally does: the run's score and the high score
// kept, the slot saved as finished, the thank-you screen; a single stage of the stage select goes
// to the title, a replay to the ranking board. A scripted stage after a gap, and any stage of a
// scenario's episode, is still opened on the world map (its start reports a missing function).
TEST_F(Tally, NextStagePastTheScriptsEndsTheRunAsItsLastTallyDoes) {
    const struct {
        const char* what;
        const char* scripts;
        int stage, mode;
        bool stageSelect, replay;
        std::vector<std::string> calls;
        int stageAfter;
    } cases[] = {
        {"stage 2 of 1-2 completes the run", "Stage1 Stage2", 2, 0, false, false, {"thank you"}, 13},
        {"stage 1 of 1-2 goes on", "Stage1 Stage2", 1, 0, false, false, {"map 2"}, 2},
        {"a gap before stage 3 goes on into it", "Stage1 Stage3", 1, 0, false, false, {"map 2"}, 2},
        {"a single stage goes to the title", "Stage1", 1, 0, true, false, {"title"}, 2},
        {"a replay ends at the ranking board", "Stage1", 1, 0, false, true, {"ranking"}, 2},
        {"an episode goes on past the scripts", "Stage1", 1, 1, false, false, {"map 2"}, 2},
    };
    g_GlobalConfig->saveSlot = 4;
    lua_State* L = world->Lua()->State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 12; ++n) {
            const std::string name = tolvimar::StageFunctionName(n, false);
            lua_pushnil(L);
            lua_setglobal(L, name.c_str());
            if (std::string(" ").append(c.scripts).append(" ").find(" " + name + " ") == std::string::npos)
                continue;
            const std::string chunk = "function " + name + "() end";
            ASSERT_TRUE(world->Lua()->DoBuffer(chunk.data(), chunk.size(), "stages"));
        }
        world->scriptsLoaded = 1;
        world->mode = c.mode;
        world->targetStage = 5;
        world->stageSelectRun = c.stageSelect;
        Main().input.CurrentStream().playback = c.replay;
        g_handed = {};
        g_GameData->SetScore(0);
        g_GlobalFlag->SetHighScore(0);
        g_GameData->SetStage(c.stage);
        hud = tolvimar::CreateStageHud(*world);
        ASSERT_NE(hud.score, nullptr);
        hud.score->AddScore(4321);
        const int64_t shown = hud.score->Score();
        tolvimar::GoToNextStage();
        EXPECT_EQ(g_handed.calls, c.calls);
        EXPECT_EQ(g_GameData->GetStage(), c.stageAfter);
        EXPECT_EQ(g_GlobalFlag->GetHighScore(), c.replay ? 0 : shown) << "the high score is kept, not a replay's";
        EXPECT_EQ(world->score.As<tolvimar::CScore>(), nullptr) << "the stage's displays are gone";
        if (c.stageAfter == 13) {
            EXPECT_EQ(g_GameData->GetScore(), shown) << "the run's score is kept";
            CGameData stored;
            ASSERT_TRUE(stored.LoadSlotData(CGameData::SlotFileName(4)));
            EXPECT_EQ(stored.GetStage(), 13) << "the slot is saved as finished";
        }
    }
    world->mode = 0;
    world->stageSelectRun = 0;
}

// Inside a scenario episode the game record is the scenario's: an earlier stage of the episode
// must not write it over the shooting game's own slot; the system save is still written.
TEST_F(Tally, AnEpisodesEarlierStageLeavesTheShootingSlotAloneButWritesTheSystemSave) {
    auto disk = [](std::string p) {
        for (char& c : p)
            if (c == '\\') c = '/';
        return std::filesystem::path(p);
    };
    const std::filesystem::path slot = disk(g_SaveFolder + "slot005.vstrgl");
    // The engine names folders without regard to case; on disk the save folder is spelt as made.
    const std::filesystem::path system = slot.parent_path() / disk(g_GlobalFlag->filePath()).filename();
    g_GlobalConfig->saveSlot = 5;
    g_GlobalFlag->setSavingFlag(1);
    const struct {
        const char* what;
        int mode;
        bool slotWritten;
    } cases[] = {
        {"a run of the shooting game's own front-end", 0, true},
        {"stage 2 of a scenario episode that ends at stage 3", CShootingWorld::kModeRunning, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(slot);
        std::filesystem::remove(system);
        g_handed = {};
        world->mode = c.mode;
        world->targetStage = 3;
        Main().fadeValue = 0.0f;
        ClearStage(2, false);
        UpdateAllTasks();
        Black();
        UpdateAllTasks();
        EXPECT_EQ(Count<CStageClear>(), 0);
        ASSERT_FALSE(g_handed.calls.empty());
        EXPECT_EQ(g_handed.calls.back(), "map 3");
        EXPECT_EQ(std::filesystem::exists(slot), c.slotWritten);
        EXPECT_TRUE(std::filesystem::exists(system));
    }
}

TEST_F(Tally, TheEpisodesLastStageHandsItsScoreBackToTheScenario) {
    world->mode = CShootingWorld::kModeRunning;
    world->targetStage = 2;
    Main().interpreterEnabled = 0;
    ClearStage(2);
    g_GlobalFlag->SetHighScore(0);
    hud.score->AddScore(123456);
    Updates(600);
    Black();
    UpdateAllTasks();
    EXPECT_EQ(Count<CStageClear>(), 0);
    EXPECT_EQ(world->mode, CShootingWorld::kModeEnded);
    EXPECT_EQ(world->stageResult, 2);
    EXPECT_EQ(Main().interpreterEnabled, 1);
    EXPECT_EQ(g_GameData->GetScore(), 123456 + 30000);
    EXPECT_EQ(g_GlobalFlag->GetHighScore(), 123456 + 30000);
    EXPECT_EQ(g_GameData->GetStage(), 2);
    EXPECT_EQ(g_handed.calls, std::vector<std::string>{"medal 4"});
}

TEST_F(Tally, DeletesARunningFeverAndFadesOutItselfWhenNoScriptDoes) {
    tolvimar::CCombo::StartFever();
    ASSERT_TRUE(world->fever);
    CStageClear* t = ClearStage(1);
    EXPECT_FALSE(world->fever);
    EXPECT_EQ(world->feverRunning, 0);
    Updates(1799);
    EXPECT_EQ(Main().fadeTimedCount, 0);
    UpdateAllTasks();
    EXPECT_EQ(Main().fadeTimedCount, CStageClear::kTimeoutFadeFrames);
    EXPECT_EQ(Main().fadeTo, -1.0f);
    EXPECT_EQ(t->frame, 1800u);

    // A fade the stage script began is left to run.
    KillTasksOfKind(CStageClear::kTaskKind);
    Main().fadeTimedCount = 0;
    Main().FadeToBlack(0.01f);
    t = new CStageClear(false);
    Updates(1800);
    EXPECT_EQ(Main().fadeTimedCount, 0);
}

// Under the pause menu nothing of the tally moves, its counting figures neither: a paused tally
// goes on showing what the same tally unpaused shows.
TEST_F(Tally, HoldsStillUnderAModalScreen) {
    CStageClear* t = ClearStage(1);
    Main().modal = 1;
    Black();
    Updates(10);
    EXPECT_EQ(t->frame, 0u);
    EXPECT_EQ(Count<CStageClear>(), 1);
    Main().modal = 0;
    Main().fadeValue = 0.0f;
    Updates(410);  // the rows and the total are counting
    const std::string lives = t->livesBonusFigure.ShownText(), total = t->totalFigure.ShownText();
    Main().modal = 1;
    Updates(40);
    EXPECT_EQ(t->frame, 410u);
    EXPECT_EQ(t->livesBonusFigure.ShownText(), lives);
    EXPECT_EQ(t->totalFigure.ShownText(), total);
    Main().modal = 0;
}

TEST_F(Tally, DrawsTheRowsOnceTheySlideIn) {
    CStageClear* t = ClearStage(1);
    Updates(300);
    ClearScreen();
    DrawAllTasks();
    uint64_t early = 0;
    for (int y = 150; y < 500; y += 4)
        for (int x = 0; x < 1024; x += 4) early += Pixel(x, y) != 0;
    Updates(400);
    ASSERT_EQ(t->x1, 1.0f);
    ClearScreen();
    DrawAllTasks();
    // Row 1's label, its icon and the total's label stand where the rows come to rest.
    uint64_t late = 0;
    for (int y = 150; y < 500; y += 4)
        for (int x = 0; x < 1024; x += 4) late += Pixel(x, y) != 0;
    EXPECT_GT(late, early);
    EXPECT_NE(Pixel(400 - 1 + 4, 150 + 4), 0u);  // the lives label at (399, 150)
    EXPECT_NE(Pixel(400 + 1 + 4, 250 + 4), 0u);  // the bombs label at (401, 250)
    EXPECT_NE(Pixel(400 - 1 + 4, 450 + 4), 0u);  // the total label at (399, 450)
}

// ---- the boss gauge ----

TEST_F(Tally, BossGaugeWidthsStayWithinThePictureAndAboveZero) {
    auto* g = new CBossLife("boss\\lifebar\\bosslifebar01.png", 100, 20);
    ASSERT_TRUE(g->framePicture.loaded && g->gauge.loaded && g->gauge02.loaded);
    const int w = g->gauge.width;
    g->appearance = 1.0f;
    const struct {
        float value, maximum;
        int width;
    } cases[] = {{1000, 1000, w}, {500, 1000, w / 2}, {0, 1000, 0}, {-300, 1000, 0},
                 {2000, 1000, w}, {10, 0, 0},         {10, -5, 0}};
    for (const auto& c : cases) {
        g->value[2] = c.value;
        g->maximum[2] = c.maximum;
        EXPECT_EQ(g->SegmentWidth(2), c.width) << c.value << "/" << c.maximum;
    }
    g->value = {1000, 1000, 1000};
    g->maximum = {1000, 1000, 1000};
    g->appearance = 0.0f;
    Updates(50);
    EXPECT_EQ(g->SegmentWidth(0), static_cast<int>(w * g->appearance));
    EXPECT_GT(g->SegmentWidth(0), 0);
    EXPECT_LT(g->SegmentWidth(0), w);
    Updates(60);
    EXPECT_EQ(g->SegmentWidth(0), g->gauge02.width);
}

TEST_F(Tally, BossGaugeShakesWhenHitAndSlidesAwayWhenClosed) {
    auto* g = new CBossLife("boss\\lifebar\\bosslifebar01.png", 100, 20);
    const TaskHandle gauge = g->Handle();
    g->appearance = 1.0f;
    g->TakeHit(10);
    CRand copy = Main().random;
    UpdateAllTasks();
    EXPECT_EQ(g->hit, 0);
    EXPECT_EQ(g->shownHit, 1);
    const uint32_t r1 = copy.Next(), r2 = copy.Next();
    EXPECT_EQ(Main().random.Next(), copy.Next());  // two visual draws in the update, no more
    copy = Main().random;
    ClearScreen();
    DrawAllTasks();
    EXPECT_EQ(Main().random.Next(), copy.Next()) << "drawing draws nothing";
    const int dx = int(r1 & 15) - 8, dy = int(r2 & 15) - 8;
    EXPECT_NE(Pixel(100 + dx + 1, 20 + dy + 1), 0u);  // the frame, shaken
    // The hit is shown once: the next update without a hit calms the gauge, drawn or not.
    UpdateAllTasks();
    EXPECT_EQ(g->shownHit, 0);
    EXPECT_EQ(g->shakeX, 0);

    g->closing = 1;
    Updates(1004);  // y 20 -> 1024
    EXPECT_TRUE(gauge);
    UpdateAllTasks();
    EXPECT_FALSE(gauge);
}

}  // namespace
