// The shooting stage command against a recording world: starting or restarting it, waiting for the
// end of the stage, the result variables and the flags it clears.
#include <string>
#include <utility>

#include "core/app/engine_seams.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "platform/plat_test.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

struct RecordingWorld {
    int created = 0, restarted = 0, stage = -1;
    int32_t state = 0;
    uint32_t clear = 0;
    bool active = false;
};
RecordingWorld g_world;

CShootingWorld* AsWorld() {
    return reinterpret_cast<CShootingWorld*>(&g_world);
}
RecordingWorld& Of(const CShootingWorld* w) {
    EXPECT_EQ(w, AsWorld());
    return g_world;
}

class ShootingStage : public CommandsTest {
protected:
    ShootingStage() {
        g_world = RecordingWorld{};
        savedEngine_ = g_EngineSeams;
        savedAdv_ = g_AdvShootingSeams;
        g_EngineSeams.createShootingWorld = [](int stage) {
            ++g_world.created;
            g_world.stage = stage;
            g_world.active = true;
            return AsWorld();
        };
        g_EngineSeams.restartShootingWorld = [](CShootingWorld* w, int stage) {
            ++Of(w).restarted;
            g_world.stage = stage;
            g_world.active = true;
            g_world.state = 0;
        };
        g_EngineSeams.isShootingWorldActive = [](const CShootingWorld* w) { return Of(w).active; };
        g_AdvShootingSeams.getState = [](const CShootingWorld* w) { return Of(w).state; };
        g_AdvShootingSeams.getClearValue = [](const CShootingWorld* w) { return Of(w).clear; };
        g_AdvShootingSeams.setActive = [](CShootingWorld* w, bool on) { Of(w).active = on; };
    }
    ~ShootingStage() override {
        g_ShootingWorld = nullptr;
        g_EngineSeams = savedEngine_;
        g_AdvShootingSeams = savedAdv_;
    }
    void EndStage(uint32_t clear) {
        g_world.state = 2;
        g_world.clear = clear;
    }

    EngineSeams savedEngine_;
    AdvShootingSeams savedAdv_;
};

// An arrow held through the hand-back (it steered the ship) is no press for the story: neither
// at once nor when a held key would repeat; let go and pressed again, it presses.
TEST_F(ShootingStage, AnArrowHeldAsTheStageHandsBackActsOnlyAfterAFreshPress) {
    Start("TOLVIMAREX 1\nWAIT 100000\n");
    Run(5);
    plat::test::SetKey(plat::key::Up, true);
    Run(3);
    EndStage(1);
    int presses = 0;
    for (int i = 0; i < 120; ++i) {
        Run(1);
        presses += h.main().input.IsPushedUp() ? 1 : 0;
    }
    EXPECT_EQ(presses, 0);
    EXPECT_NE(h.main().input.inputWord & inputbit::kUp, 0u) << "still held";
    plat::test::SetKey(plat::key::Up, false);
    Run(1);
    plat::test::SetKey(plat::key::Up, true);
    Run(1);
    EXPECT_TRUE(h.main().input.IsPushedUp());
    plat::test::SetKey(plat::key::Up, false);
}

constexpr const char* kBranching =
    "TOLVIMAREX 3\nIF _STGCLEAR = 1 THEN GOTO WON\nLOST = 1\nEND\nLABEL WON\nWON = 1\n";

TEST_F(ShootingStage, WaitsForTheEndOfTheStageAndBranchesOnItsResultTheFrameAfter) {
    g_GameData->SetScore(5000000000LL);
    g_GlobalFlag->SetHighScore(7000000001LL);
    Start(kBranching);
    h.engine()->skipMode = 1;
    h.engine()->autoMode = 1;
    Run(5);
    EXPECT_EQ(g_world.created, 1);
    EXPECT_EQ(g_world.stage, 3);
    EXPECT_EQ(h.engine()->skipMode, 0);
    EXPECT_EQ(h.engine()->autoMode, 0);
    EXPECT_EQ(g_GlobalConfig->storySkip, 1);
    EXPECT_EQ(Var("WON"), 0.0);
    EndStage(1);
    Run(1);
    EXPECT_EQ(Var("WON"), 1.0);
    EXPECT_EQ(Var("LOST"), 0.0);
    EXPECT_EQ(Var("_SCORE"), 5000000000.0);  // whole 64-bit values
    EXPECT_EQ(Var("_HISCORE"), 7000000001.0);
    EXPECT_FALSE(g_world.active);
}

// The story's flags reach the system save as the stage starts; what the stage scripts and the
// engine (a stage's clear flag) write meanwhile reaches the story when the stage hands back, and
// neither a store during the stage nor one after it undoes it.
TEST_F(ShootingStage, GlobalFlagsCrossTheHandOverBothWays) {
    for (int n : {0, 2, 60, 199}) g_GlobalFlag->SetGlobal(n, 0);
    Start("GLOBAL(0) = 1\nTOLVIMAREX 1\nA = GLOBAL(60)\nB = GLOBAL(199)\nGLOBAL(2) = 7\nDONE = 1\n");
    Run(2);
    EXPECT_EQ(g_GlobalFlag->GetGlobal(0), 1) << "the story's flag as the stage starts";
    g_GlobalFlag->SetGlobal(60, 42);  // what a stage script sets
    g_GlobalFlag->SetGlobal(199, 1);  // the engine's flag for a cleared stage
    h.engine()->StoreGlobalFlags();
    EXPECT_EQ(g_GlobalFlag->GetGlobal(60), 42) << "stored over during the stage";
    EndStage(1);
    Run(2);
    ASSERT_EQ(Var("DONE"), 1.0);
    ASSERT_NE(g_ShootingWorld, nullptr);
    EXPECT_EQ(Var("A"), 42.0);
    EXPECT_EQ(Var("B"), 1.0);
    h.engine()->StoreGlobalFlags();
    for (auto [n, v] : {std::pair{0, 1}, {2, 7}, {60, 42}, {199, 1}})
        EXPECT_EQ(g_GlobalFlag->GetGlobal(n), v) << n;
}

TEST_F(ShootingStage, ALostStageGoesOnWithTheNextLine) {
    Start(kBranching);
    Run(2);
    EndStage(0);
    Run(1);
    EXPECT_EQ(Var("LOST"), 1.0);
    EXPECT_EQ(Var("WON"), 0.0);
}

TEST_F(ShootingStage, AnActiveWorldIsNotStartedAgainAndAnIdleOneIsRestarted) {
    g_ShootingWorld = AsWorld();
    g_world.active = true;
    Start("_STGCLEAR = 9\nTOLVIMAREX 5\nA = _STGCLEAR\nTOLVIMAREX 6\nB = 1\n");
    Run(3);
    EXPECT_EQ(g_world.created + g_world.restarted, 0);
    EXPECT_EQ(Var("_STGCLEAR"), 9.0);  // untouched while it waits for the running stage
    EndStage(4);
    Run(1);
    EXPECT_EQ(Var("A"), 4.0);
    EXPECT_EQ(g_world.restarted, 1);  // the second command found the world idle
    EXPECT_EQ(g_world.stage, 6);
    EXPECT_EQ(Var("_STGCLEAR"), 0.0);
    EXPECT_EQ(Var("B"), 0.0);
}

TEST_F(ShootingStage, WithoutAShootingGameTheBoxIsShownOnceAndTheStageCountsAsNotCleared) {
    g_EngineSeams.createShootingWorld = nullptr;
    g_GameData->SetScore(1234);
    Start("TOLVIMAREX 1\nTOLVIMAREX 2\nDONE = 1\n");
    Run(3);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(Var("_STGCLEAR"), 0.0);
    EXPECT_EQ(Var("_SCORE"), 1234.0);
    EXPECT_EQ(EngineBoxes().size(), 1u);
}

}  // namespace
}  // namespace advcmd
