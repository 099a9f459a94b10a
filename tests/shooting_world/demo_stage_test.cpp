// The demo's stages as a player sees them, in the demo's own data and scripts: the EX stages end
// soon after their guardian falls (the tally shows, the screen goes black and the tally leaves,
// with no long stretch of empty field while the tally waits for a fade its stage never starts: it
// then starts one itself, 1800 frames in), and the stage's message window leaves the HUD's bomb
// row uncovered (translucent, it let the icons show through it).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/app/cmain.h"
#include "core/input/replay.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/gfx/image.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/hud/message_window.h"
#include "shooting/hud/score.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/demo_shooting.h"
#include "tests/support/task_scan.h"

namespace {

using tolvimar::CStage;

// The frames from the guardian's fall to the tally's leaving (the screen fully black): the tally's
// rows count for 600 and slide out by 1200; a stage that ends itself blacks out well before the
// tally's own fade (1800 + 60).
constexpr int kEndWithin = 900;
// The frames each EX stage may take until its guardian's last phase has fallen.
constexpr int kFallWithin = 3000;
// The frames a phase of the guardian is fought before the test brings it down.
constexpr int kPhaseFrames = 60;

using vgtest::FirstTask;

class DemoStage : public testing::Test {
protected:
    DemoStage() : h(1280, 720) {}
    ~DemoStage() override {
        plat::test::SetKey(plat::key::Z, false);
        ShutdownTaskSystem();
        delete g_ShootingWorld;
    }
    // The running stage and what it made go; the stage starts afresh, recorded, the ship unhittable.
    void StartStage(int stage, bool ex) {
        vgtest::DeleteTasks<CStage>();
        CStage::ClearStageTasks();
        g_ShootingWorld->ReleaseStageSprites();
        KillTasksOfKind(tolvimar::CMessageText::kTaskKind);
        h.RunFrames(2);
        CReplay& stream = h.main().input.CurrentStream();
        if (stream.GetMode() == CReplay::kRecord) stream.Finish();
        g_GameData->SetExMode(ex ? 1 : 0);
        new CStage(stage, false);
        g_ShootingWorld->invincible = true;
    }
    // The pixels of a rectangle of the screen after only the tasks of the kinds are drawn, in turn,
    // over black.
    std::vector<uint32_t> DrawnAlone(std::initializer_list<int32_t> kinds, int left, int top, int right,
                                     int bottom) {
        plat::gfx::Surface* black = plat::gfx::LookupSurfaceForWriting(h.main().mainSurface);
        for (int y = 0; y < black->height; ++y)
            for (int x = 0; x < black->width; ++x) black->pixels[y * black->stride + x] = 0xFF000000u;
        plat::SetRenderTarget(h.main().mainSurface);
        for (int32_t kind : kinds) DrawTasksOfKind(kind);
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(h.main().mainSurface);  // finishes the queue
        std::vector<uint32_t> pixels;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) pixels.push_back(s->pixels[y * s->stride + x] & 0xFFFFFFu);
        return pixels;
    }
    vgtest::AdvHarness h;
};

TEST_F(DemoStage, EachExStageEndsSoonAfterItsGuardianFalls) {
    vgtest::ToTheDemoShootingGame(h);
    ASSERT_FALSE(HasFatalFailure());
    CMain& m = h.main();
    for (int stage : {1, 2}) {
        SCOPED_TRACE(stage);
        StartStage(stage, true);
        plat::test::SetKey(plat::key::Z, true);
        int fellAt = -1, blackAt = -1, fought = 0;
        for (int frame = 0; frame < kFallWithin + kEndWithin && blackAt < 0; ++frame) {
            ASSERT_EQ(h.RunFrames(1), 1);
            if (fellAt < 0) {
                if (auto* boss = FirstTask<tolvimar::CBossEnemy>(); boss && ++fought % kPhaseFrames == 0)
                    boss->Kill();
                if (FirstTask<tolvimar::CStageClear>()) fellAt = frame;
            } else if (m.fadeValue == -1.0f) {
                blackAt = frame;
            }
        }
        plat::test::SetKey(plat::key::Z, false);
        ASSERT_GE(fellAt, 0) << "the guardian never fell";
        ASSERT_GE(blackAt, 0) << "the stage never went black";
        EXPECT_LE(blackAt - fellAt, kEndWithin) << "frames from the guardian's fall to the black screen";
    }
}

// The second stage's navigator talks in the message window, which lies over the bottom-left of
// the field where the HUD's bomb row stands: the row's pixels are the same drawn alone and with
// the open window drawn after it, and the row's icons are there to be seen.
TEST_F(DemoStage, TheMessageWindowLeavesTheBombRowUncovered) {
    vgtest::ToTheDemoShootingGame(h);
    ASSERT_FALSE(HasFatalFailure());
    StartStage(2, false);
    int open = 0;
    for (int frame = 0; frame < 600 && open < 30; ++frame) {
        ASSERT_EQ(h.RunFrames(1), 1);
        const auto* window = FirstTask<tolvimar::CMessageWindow>();
        open += window && window->state == tolvimar::kOpen;
    }
    ASSERT_EQ(open, 30) << "the window never opened";
    auto* bombs = FirstTask<tolvimar::CPlayerBomb>();
    ASSERT_NE(bombs, nullptr);
    ASSERT_GE(bombs->Shown(), 1);
    // The row's icons, from the row's corner to the last icon's far edge.
    const int left = bombs->x, top = bombs->y, right = left + bombs->Shown() * tolvimar::CPlayerBomb::kStep,
              bottom = top + tolvimar::CPlayerBomb::kStep;
    const std::vector<uint32_t> row =
        DrawnAlone({tolvimar::CPlayerBomb::kTaskKind}, left, top, right, bottom);
    const std::vector<uint32_t> underWindow = DrawnAlone(
        {tolvimar::CPlayerBomb::kTaskKind, tolvimar::CMessageWindow::kTaskKind}, left, top, right, bottom);
    EXPECT_GT(std::count_if(row.begin(), row.end(), [](uint32_t p) { return p != 0; }), 100)
        << "no icons drawn";
    int covered = 0;
    for (size_t i = 0; i < row.size(); ++i) covered += row[i] != underWindow[i];
    EXPECT_EQ(covered, 0) << "pixels of the bomb row the window draws over";
}

}  // namespace
