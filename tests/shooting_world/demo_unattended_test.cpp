// The demo's shooting episode played by no one: once the story has handed over, a player who
// keeps the fire button down and one who presses nothing at all both see every stage they reach
// end, by its tally or by the game over, the navigator's lines in the second stage go on by
// themselves, and the story takes the result back, within a bounded number of frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/actors/game_over.h"
#include "shooting/hud/message_window.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"

namespace {

// The episode's two stages, their tallies or game over and the navigator's lines (ten seconds
// each for an idle player) fit in this many frames.
constexpr int kBoundFrames = 12000;

template <typename T>
bool Present() {
    bool found = false;
    ForEachTask([&found](Task* t) { found = found || dynamic_cast<T*>(t) != nullptr; });
    return found;
}

// What one unattended run saw.
struct Unattended {
    std::vector<int> stages;  // each stage as it started
    std::vector<std::string> ends;  // how each ended: "tally" or "game over"
    bool lineShown = false, lineGone = false;
    int endedAt = -1;  // the frame the story took the result back
    double cleared = -1;
};

Unattended PlayUnattended(bool fireHeld) {
    Unattended run;
    vgtest::AdvHarness h(1280, 720);
    if (!h.StartDemo("SHOOTING")) {
        ADD_FAILURE() << "the demo's scenario did not start";
        return run;
    }
    // The story's pages are turned with Z until the first stage starts.
    int frame = 0;
    for (; frame < 1200 && !Present<tolvimar::CStage>(); ++frame) {
        plat::test::SetKey(plat::key::Z, frame % 30 == 0);
        h.RunFrames(1);
    }
    plat::test::SetKey(plat::key::Z, fireHeld);
    int stage = 0;
    bool tally = false, gameOver = false, line = false;
    for (; frame < kBoundFrames; ++frame) {
        if (h.RunFrames(1) != 1) break;
        const int now = Present<tolvimar::CStage>() && g_GameData ? g_GameData->GetStage() : stage;
        if (now != stage) run.stages.push_back(stage = now);
        const bool tallyNow = Present<tolvimar::CStageClear>(), gameOverNow = Present<tolvimar::CGameOver>();
        if (tallyNow && !tally) run.ends.push_back("tally");
        if (gameOverNow && !gameOver) run.ends.push_back("game over");
        tally = tallyNow;
        gameOver = gameOverNow;
        const bool lineNow = Present<tolvimar::CMessageText>();
        run.lineShown |= lineNow;
        run.lineGone |= line && !lineNow;
        line = lineNow;
        if (g_ShootingWorld && g_ShootingWorld->mode == CShootingWorld::kModeEnded && h.main().interpreterEnabled) {
            run.endedAt = frame;
            break;
        }
    }
    plat::test::SetKey(plat::key::Z, false);
    run.cleared = h.engine()->GetVariable("_STGCLEAR");
    plat::Options.startLabel.clear();
    ShutdownTaskSystem();
    delete g_ShootingWorld;
    return run;
}

TEST(DemoUnattended, AFireHeldAndAnIdlePlayerSeeTheEpisodeEnd) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "fire held" : "idle");
        const Unattended run = PlayUnattended(held);
        ASSERT_GE(run.endedAt, 0) << "the story never took the result back";
        ASSERT_FALSE(run.stages.empty());
        EXPECT_EQ(run.stages.front(), 1);
        // Each stage reached ended by its tally or the game over, and the last by the game over
        // unless both were cleared.
        EXPECT_EQ(run.ends.size(), run.stages.size());
        ASSERT_FALSE(run.ends.empty());
        EXPECT_EQ(run.ends.back() == "tally", run.cleared == 2.0);
        // The second stage's lines went on by themselves.
        if (run.stages.back() == 2) {
            EXPECT_TRUE(run.lineShown);
            EXPECT_TRUE(run.lineGone);
        }
        std::printf("%s: stages %zu, %s, the story back at frame %d\n", held ? "fire held" : "idle",
                    run.stages.size(), run.ends.back().c_str(), run.endedAt);
    }
}

}  // namespace
