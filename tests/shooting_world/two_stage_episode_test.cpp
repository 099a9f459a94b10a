// A two-stage episode played by the real stage task against the scenario engine: each stage builds
// its scenery, the first shows the boss warning, its tally hands over through the world map to the
// second stage, whose tally hands the cleared episode back to the scenario.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/lua/lua_host.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "platform/plat.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/scenery/handovers.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage.h"
#include "shooting/world.h"
#include "shooting/world_seams.h"
#include "tests/support/adv_harness.h"
#include "tests/support/sample_data.h"

namespace {

constexpr const char* kScript = R"(
local function wait(n) for i = 1, n do coroutine.yield() end end
preloaded = {}
function PreloadStage2() preloaded[#preloaded + 1] = 2 coroutine.yield() end
local function scenery(far, near)
  BackGround_SetScrollSpeed(-3, 0, 0)
  BackGround_LoadPicture2(far, 0, 0, 8)
  BackGround_LoadPicture(near, 0, 400, 2, 2, 2)
end
local function clear()
  Shooting_StageClear()
  wait(640)
  Screen_BlackOut()
  while true do coroutine.yield() end
end
function Stage1()
  scenery("system\\back2.png", "system\\back3.png")
  wait(20)
  Shooting_Warning()
  wait(240)
  clear()
end
function Stage2()
  scenery("system\\back3.png", "system\\back2.png")
  wait(20)
  clear()
end
)";

template <typename T>
int Count() {
    int n = 0;
    ForEachTask([&n](Task* t) {
        if (dynamic_cast<T*>(t)) ++n;
    });
    return n;
}

class TwoStageEpisode : public ::testing::Test {
protected:
    TwoStageEpisode() : h(1024, 576) {
        saved_ = g_ShootingSeams;
        vgtest::WriteSampleData(h);
        h.WriteDataFile("scripts\\script.x", kScript);
        plat::InvalidatePathCache();
    }
    ~TwoStageEpisode() override {
        ShutdownTaskSystem();
        delete g_ShootingWorld;
        g_ShootingSeams = saved_;
    }
    double Var(const char* name) const { return h.engine()->GetVariable(name); }
    // Runs frames until the condition holds (at most `limit`); whether it held.
    template <typename F>
    bool RunUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            h.RunFrames(1);
        }
        return done();
    }
    static tolvimar::CStage* Stage() {
        tolvimar::CStage* stage = nullptr;
        ForEachTask([&stage](Task* t) {
            if (auto* s = dynamic_cast<tolvimar::CStage*>(t)) stage = s;
        });
        return stage;
    }

    vgtest::AdvHarness h;
    ShootingSeams saved_;
};

TEST_F(TwoStageEpisode, PlaysThroughWithSceneryAWarningAndTheMapBetween) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("TOLVIMAREX 2\nDONE = 1\n")));
    ASSERT_TRUE(RunUntil([] { return Count<tolvimar::CWarning>() == 1; }, 200));
    ASSERT_NE(Stage(), nullptr);
    EXPECT_EQ(Stage()->number, 1);
    EXPECT_EQ(g_ShootingWorld->warningShown, 1);
    EXPECT_EQ(Count<tolvimar::CStageBackground>(), 2);

    // The tally of stage 1 hands over to the world map walking to stage 2.
    ASSERT_TRUE(RunUntil([] { return Count<tolvimar::CFullmap2>() == 1; }, 1200));
    EXPECT_EQ(Count<tolvimar::CStageBackground>(), 0) << "the scenery went with the stage";
    EXPECT_EQ(Count<tolvimar::CWarning>(), 0);
    EXPECT_EQ(g_ShootingWorld->warningShown, 0);
    EXPECT_EQ(g_GameData->GetStage(), 2);
    EXPECT_EQ(g_GameData->GetFurthestStage(), 2);
    EXPECT_EQ(Var("DONE"), 0.0);

    ASSERT_TRUE(RunUntil([] { return Stage() != nullptr; }, 400));
    EXPECT_EQ(Stage()->number, 2);
    lua_State* L = g_ShootingWorld->Lua()->State();
    lua_getglobal(L, "preloaded");
    EXPECT_EQ(lua_objlen(L, -1), 1u) << "the map ran stage 2's preload";
    lua_pop(L, 1);
    ASSERT_TRUE(RunUntil([] { return Count<tolvimar::CStageBackground>() == 2; }, 60));

    // The tally of the episode's last stage hands the result back to the scenario.
    ASSERT_TRUE(RunUntil([this] { return Var("DONE") == 1.0; }, 1200));
    EXPECT_EQ(Var("_STGCLEAR"), 2.0);
    EXPECT_EQ(g_ShootingWorld->mode, CShootingWorld::kModeEnded);
    EXPECT_EQ(Count<tolvimar::CStageBackground>(), 0);
}

}  // namespace
