// The demo's story handed over to its shooting game, for the tests that play the demo's stages in
// its own data and scripts.
#pragma once

#include <gtest/gtest.h>

#include "platform/plat_test.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/task_scan.h"

namespace vgtest {

// Starts the demo at its scene before the shooting game and turns the story's pages with Z until
// it has handed over to the first stage (a test failure when it never does).
inline void ToTheDemoShootingGame(AdvHarness& h) {
    ASSERT_TRUE(h.StartDemo("SHOOTING"));
    for (int frame = 0; frame < 1200 && !FirstTask<tolvimar::CStage>(); ++frame) {
        plat::test::SetKey(plat::key::Z, frame % 30 == 0);
        ASSERT_EQ(h.RunFrames(1), 1);
    }
    plat::test::SetKey(plat::key::Z, false);
    ASSERT_NE(FirstTask<tolvimar::CStage>(), nullptr) << "the story never handed over";
    ASSERT_NE(g_ShootingWorld, nullptr);
}

}  // namespace vgtest
