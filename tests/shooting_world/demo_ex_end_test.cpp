// The demo's EX stages end soon after their guardian falls: the tally shows, the screen goes black
// and the tally leaves, with no long stretch of empty field while the tally waits for a fade its
// stage never starts (it then starts one itself, 1800 frames in). The stages run in the demo's own
// data and scripts; the ship cannot be hit and the test brings each phase of the guardian down.
#include <gtest/gtest.h>

#include "core/app/cmain.h"
#include "core/input/replay.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/plat_test.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/hud/message_window.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"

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

template <typename T>
T* Find() {
    T* found = nullptr;
    ForEachTask([&found](Task* t) {
        if (!found) found = dynamic_cast<T*>(t);
    });
    return found;
}

class DemoExEnd : public testing::Test {
protected:
    DemoExEnd() : h(1280, 720) {}
    ~DemoExEnd() override {
        plat::test::SetKey(plat::key::Z, false);
        ShutdownTaskSystem();
        delete g_ShootingWorld;
    }
    vgtest::AdvHarness h;
};

TEST_F(DemoExEnd, EachStageEndsSoonAfterItsGuardianFalls) {
    // The demo from its scene before the shooting game, until the story has handed over.
    ASSERT_TRUE(h.StartDemo("SHOOTING"));
    for (int frame = 0; frame < 1200 && !Find<CStage>(); ++frame) {
        plat::test::SetKey(plat::key::Z, frame % 30 == 0);
        ASSERT_EQ(h.RunFrames(1), 1);
    }
    ASSERT_NE(Find<CStage>(), nullptr) << "the story never handed over";
    ASSERT_NE(g_ShootingWorld, nullptr);
    CMain& m = h.main();
    for (int stage : {1, 2}) {
        SCOPED_TRACE(stage);
        ForEachTask([](Task* t) {
            if (dynamic_cast<CStage*>(t)) delete t;
        });
        CStage::ClearStageTasks();
        g_ShootingWorld->ReleaseStageSprites();
        KillTasksOfKind(tolvimar::CMessageText::kTaskKind);
        h.RunFrames(2);
        if (m.input.CurrentStream().GetMode() == CReplay::kRecord) m.input.CurrentStream().Finish();
        g_GameData->SetExMode(1);
        new CStage(stage, false);
        g_ShootingWorld->invincible = true;
        plat::test::SetKey(plat::key::Z, true);

        int fellAt = -1, blackAt = -1, fought = 0;
        for (int frame = 0; frame < kFallWithin + kEndWithin && blackAt < 0; ++frame) {
            ASSERT_EQ(h.RunFrames(1), 1);
            if (fellAt < 0) {
                if (auto* boss = Find<tolvimar::CBossEnemy>(); boss && ++fought % kPhaseFrames == 0)
                    boss->Kill();
                if (Find<tolvimar::CStageClear>()) fellAt = frame;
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

}  // namespace
