// The demo's own data holds every character's prologue: the first two characters' movies play
// until skipped, the other two's scenario labels show their page until it is read and end with
// PLAYEND; each then opens the map of stage 1, and no file is reported missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/task/task.h"
#include "frontend/slots/prologue.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "platform/video/movie.h"
#include "shooting/adventure.h"
#include "shooting/scenery/handovers.h"
#include "shooting/world.h"
#include "tests/support/adv_harness.h"
#include "tests/support/task_scan.h"

namespace {

using tolvimar::CAdvSystem;
using tolvimar::CFullmap;
using tolvimar::CPrologue;

TEST(DemoPrologues, EveryCharactersPrologueIsInTheDemoDataAndEndsInTheMap) {
    vgtest::AdvHarness h(1280, 720);
    ASSERT_TRUE(h.StartDemo());
    CMain& m = h.main();
    m.interpreterEnabled = 0;  // as in the front-end
    auto world = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{false, false});
    world->PreloadResources();
    const auto tap = [&h] {
        plat::test::SetKey(plat::key::Z, true);
        h.RunFrames(1);
        plat::test::SetKey(plat::key::Z, false);
        h.RunFrames(1);
    };
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        world->playerType = type;
        CPrologue* prologue = CPrologue::Start();
        ASSERT_NE(prologue, nullptr);
        if (type < 2) {
            EXPECT_TRUE(prologue->movie.loaded);
            EXPECT_EQ(plat::MovieState(prologue->movie.CurrentImage()), 1) << "the movie plays";
        } else {
            EXPECT_EQ(vgtest::CountTasks<CAdvSystem>(), 1);
        }
        h.RunFrames(40);
        ASSERT_EQ(vgtest::AllTasks<CPrologue>().size(), 1u) << "the prologue waits for the player";
        for (int i = 0; i < 300 && !vgtest::AllTasks<CPrologue>().empty(); ++i) {
            if (i % 10 == 0) tap();
            h.RunFrames(1);
        }
        EXPECT_TRUE(vgtest::AllTasks<CPrologue>().empty());
        EXPECT_EQ(vgtest::CountTasks<CAdvSystem>(), 0);
        EXPECT_TRUE(FindTaskOfKind(CFullmap::kTaskKind)) << "the map of stage 1";
        KillTasksOfKind(CFullmap::kTaskKind);
        m.fadeValue = m.fadeTarget = 0.0f;
    }
    for (const std::string& box : h.Boxes()) EXPECT_EQ(box, reinterpret_cast<const char*>(u8"フォント読込失敗"));
    world.reset();
    ShutdownTaskSystem();
}

}  // namespace
