// The System_, Screen_ and Input_ families against the application object, the system save
// record, the physics world and the task list.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "core/app/cmain.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "shooting/script_context.h"
#include "shooting/stage_seams.h"
#include "shooting/worker.h"
#include "tests/script_api/script_world.h"

namespace {

using scriptworld::ScriptWorld;

class SystemFunctions : public ScriptWorld {
protected:
    SystemFunctions() { saved_ = g_StageSeams; }
    ~SystemFunctions() override {
        g_StageSeams = saved_;
        g_FadeSpeed = 0.02f;
    }
    StageSeams saved_;
};

// Each fade function from the same start (level 0.5, target 0.5, speed 0.3; default speed
// 0.05) leaves (level, target, speed).
TEST_F(SystemFunctions, ScreenFunctionsSetTheFadeTriple) {
    const struct {
        const char* call;
        float value, target, speed;
    } cases[] = {
        {"Screen_Black()", -1.0f, -1.0f, 0.3f},
        {"Screen_White()", 1.0f, 1.0f, 0.3f},
        {"Screen_BlackIn()", 0.5f, 0.0f, 0.05f},
        {"Screen_WhiteIn()", 0.5f, 0.0f, 0.05f},
        {"Screen_BlackOut()", 0.5f, -1.0f, 0.05f},
        {"Screen_WhiteOut()", 0.5f, 1.0f, 0.05f},
        {"Screen_Flash(0.1)", 1.0f, 0.0f, 0.1f},
        {"Screen_Flash(0)", 1.0f, 0.0f, 0.0f},
        {"Screen_ReverseFlash(-0.25)", 0.5f, 1.0f, -0.25f},
        {"Screen_SetSpeed(0.7)", 0.5f, 0.5f, 0.3f},  // the running fade keeps its speed
    };
    for (const auto& c : cases) {
        g_FadeSpeed = 0.05f;
        M().fadeValue = M().fadeTarget = 0.5f;
        M().fadeSpeed = 0.3f;
        ASSERT_TRUE(Run(c.call));
        EXPECT_FLOAT_EQ(M().fadeValue, c.value) << c.call;
        EXPECT_FLOAT_EQ(M().fadeTarget, c.target) << c.call;
        EXPECT_FLOAT_EQ(M().fadeSpeed, c.speed) << c.call;
    }
    EXPECT_FLOAT_EQ(static_cast<float>(Value("Screen_GetSpeed()")), 0.7f);
}

// The frame loop moves the level: from white back to clear, and a flash of speed 0 stays white.
TEST_F(SystemFunctions, FadesRunInTheFrameLoop) {
    ASSERT_TRUE(Run("Screen_SetSpeed(0.25) Screen_White() Screen_BlackIn()"));
    h.RunFrames(2);
    EXPECT_FLOAT_EQ(M().fadeValue, 0.5f);
    h.RunFrames(2);
    EXPECT_FLOAT_EQ(M().fadeValue, 0.0f);
    ASSERT_TRUE(Run("Screen_Flash(0)"));
    h.RunFrames(10);
    EXPECT_FLOAT_EQ(M().fadeValue, 1.0f);
}

TEST_F(SystemFunctions, QuakeSetsStrengthAndFramesAndAddQuakeOnlyAdds) {
    M().shakeAmplitude = 3;
    ASSERT_TRUE(Run("Screen_Quake(20.9)"));
    EXPECT_EQ(M().shakeFrames, 20);
    EXPECT_EQ(M().shakeAmplitude, 8);
    M().shakeAmplitude = 5;
    ASSERT_TRUE(Run("Screen_AddQuake(7.5)"));
    EXPECT_EQ(M().shakeFrames, 27);
    EXPECT_EQ(M().shakeAmplitude, 5);
    ASSERT_TRUE(Run("Screen_AddQuake(3e9)"));  // saturates instead of wrapping
    EXPECT_EQ(M().shakeFrames, 2147483647);
}

TEST_F(SystemFunctions, GlobalFlagBytesKeepEightBitsAndReadSigned) {
    const struct {
        double stored, read;
    } cases[] = {{200, -56}, {256, 0}, {-1, -1}, {127, 127}, {383, 127}, {-129, 127}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Run("System_SetGlobalFlag(3, " + std::to_string(c.stored) + ")"));
        EXPECT_EQ(Value("System_GetGlobalFlag(3)"), c.read) << c.stored;
        EXPECT_EQ(M().globalFlag.GetGlobal(3), static_cast<int8_t>(c.read));
    }
    // Outside the 256 bytes: nothing is written, 0 is read.
    ASSERT_TRUE(Run("System_SetGlobalFlag(256, 5) System_SetGlobalFlag(-1, 5)"));
    EXPECT_EQ(Value("System_GetGlobalFlag(256)"), 0.0);
    EXPECT_EQ(Value("System_GetGlobalFlag(-1)"), 0.0);
    EXPECT_EQ(M().globalFlag.GetGlobal(255), 0);
    EXPECT_EQ(M().globalFlag.GetGlobal(0), 0);
}

std::vector<int> g_awarded;

TEST_F(SystemFunctions, GetMedalAwardsOnlyUnownedMedalsOfTheTable) {
    M().globalFlag.SetMedal(5, 1);
    ASSERT_TRUE(Run("System_GetMedal(5) System_GetMedal(6) System_GetMedal(-1) System_GetMedal(50) "
                    "System_GetMedal(120)"));
    EXPECT_EQ(M().globalFlag.GetMedal(5), 1);   // owned: unchanged
    EXPECT_EQ(M().globalFlag.GetMedal(6), 2);   // owned and new
    EXPECT_EQ(M().globalFlag.GetMedal(50), 0);  // beyond the table's 46 medals: refused
    // With the banner seam: owned numbers never reach it, nor any number outside 0..45.
    g_awarded.clear();
    g_StageSeams.awardMedal = [](int medal) { g_awarded.push_back(medal); };
    ASSERT_TRUE(Run("System_GetMedal(5) System_GetMedal(7) System_GetMedal(-3) System_GetMedal(46) "
                    "System_GetMedal(120)"));
    EXPECT_EQ(g_awarded, (std::vector<int>{7}));
}

TEST_F(SystemFunctions, DrawLoadedSleepsOnlyWhenItChangesTheFlag) {
    g_LoadingFlag = 0;
    const uint32_t t0 = plat::Ticks();
    ASSERT_TRUE(Run("System_StartDrawLoaded() System_StartDrawLoaded()"));
    EXPECT_EQ(g_LoadingFlag, 1);
    EXPECT_EQ(plat::Ticks() - t0, 100u);
    ASSERT_TRUE(Run("System_StopDrawLoaded() System_StopDrawLoaded()"));
    EXPECT_EQ(g_LoadingFlag, 0);
    EXPECT_EQ(plat::Ticks() - t0, 200u);
}

// A script that waits for a frame between the two would hold the frame loop for good: the yield is
// reported by the function's name and the loading stretch ends there; the script goes on.
TEST_F(SystemFunctions, AYieldInsideTheLoadingStretchIsReportedAndEndsIt) {
    g_LoadingFlag = 0;
    ASSERT_TRUE(
        Run("n = 0 function Loader() System_StartDrawLoaded() coroutine.yield() n = 1 "
            "System_StopDrawLoaded() coroutine.yield() end System_CreateThread('Loader')"));
    const size_t boxes = h.Boxes().size();
    h.RunFrames(1);
    EXPECT_EQ(g_LoadingFlag, 0);
    ASSERT_EQ(h.Boxes().size(), boxes + 1);
    EXPECT_EQ(
        h.Boxes().back().rfind("Loader: the script waited for a frame between System_StartDrawLoaded", 0), 0u)
        << h.Boxes().back();
    h.RunFrames(2);
    EXPECT_EQ(Value("n"), 1.0);
    EXPECT_EQ(h.Boxes().size(), boxes + 1);
}

// The worker resumes once a frame, stands still while paused or in a time stop, and is gone
// after its function returns; a name that is no function ends it on its first update.
TEST_F(SystemFunctions, WorkerResumesOncePerRunningFrameAndEndsWithItsFunction) {
    ASSERT_TRUE(
        Run("n = 0 function Count() for i = 1, 5 do n = n + 1 coroutine.yield() end end "
            "System_CreateThread('Count')"));
    ASSERT_EQ(CountKind(tolvimar::CWorker::kTaskKind), 1);
    UpdateAllTasks();
    UpdateAllTasks();
    EXPECT_EQ(Value("n"), 2.0);
    M().modal = 1;
    UpdateAllTasks();
    M().modal = 0;
    M().timeStop = 3;
    UpdateAllTasks();
    M().timeStop = 0;
    EXPECT_EQ(Value("n"), 2.0);
    for (int i = 0; i < 3; ++i) UpdateAllTasks();
    EXPECT_EQ(Value("n"), 5.0);
    EXPECT_EQ(CountKind(tolvimar::CWorker::kTaskKind), 1);
    UpdateAllTasks();  // the function returns
    EXPECT_EQ(CountKind(tolvimar::CWorker::kTaskKind), 0);

    ASSERT_TRUE(Run("System_CreateThread('NoSuchFunction')"));
    UpdateAllTasks();
    EXPECT_EQ(CountKind(tolvimar::CWorker::kTaskKind), 0);
}

struct InfoCall {
    int slot, motion, x, y;
};
std::vector<InfoCall> g_infos;

TEST_F(SystemFunctions, CreateInfoPassesTheSlotAndTruncatedPlaceAndSkipsEmptySlots) {
    g_infos.clear();
    g_StageSeams.createSpecialInfo = [](int slot, int motion, int x, int y) -> Task* {
        g_infos.push_back({slot, motion, x, y});
        return nullptr;
    };
    const int slot = static_cast<int>(Value("Sprite_Load('effects\\\\smoke\\\\smoke1.ssf')"));
    ASSERT_GE(slot, 0);
    const std::string s = std::to_string(slot);
    ASSERT_TRUE(Run("System_CreateInfo(" + s + ", 2, 100.7, 40) System_CreateInfo(" + s +
                    ", 1, 900, 50) System_CreateInfo(99, 0, 0, 0) System_CreateInfo(-1, 0, 0, 0)"));
    g_StageSeams.createSpecialInfo = nullptr;
    ASSERT_EQ(g_infos.size(), 2u);
    EXPECT_EQ(g_infos[0].slot, slot);
    EXPECT_EQ(g_infos[0].motion, 2);
    EXPECT_EQ(g_infos[0].x, 100);
    EXPECT_EQ(g_infos[1].x, 900);
    EXPECT_EQ(g_infos[1].y, 50);
}

TEST_F(SystemFunctions, TimerExitLogGravityFeverAndTheSkipKey) {
    M().scriptTimer = 55;
    ASSERT_TRUE(Run("System_ResetTimer() System_StartTimer()"));
    EXPECT_EQ(M().scriptTimer, 0);
    h.RunFrames(3);
    EXPECT_EQ(M().scriptTimer, 3);
    ASSERT_TRUE(Run("System_StopTimer()"));
    h.RunFrames(2);
    EXPECT_EQ(M().scriptTimer, 3);

    ASSERT_TRUE(Run("System_LogOut('a') System_LogOut(12)"));
    EXPECT_EQ(M().logText.substr(M().logText.size() - 3), "a12");
    EXPECT_EQ(Value("System_GetSystemTimer()"), static_cast<double>(plat::Ticks()));
    EXPECT_EQ(Value("System_GetLoadTask()"), 0.0);

    b2World physics(b2Vec2(-5.0f, 10.0f));  // the frame loop's world exists only in Run
    M().physicsWorld = &physics;
    ASSERT_TRUE(Run("System_SetGravity(1.5, -2)"));
    EXPECT_EQ(M().physicsWorld->GetGravity().x, 1.5f);
    EXPECT_EQ(M().physicsWorld->GetGravity().y, -2.0f);
    ASSERT_TRUE(Run("System_SetDefaultGravity()"));
    EXPECT_EQ(M().physicsWorld->GetGravity().x, -0.5f);
    EXPECT_EQ(M().physicsWorld->GetGravity().y, 10.0f);
    M().physicsWorld = nullptr;

    ASSERT_TRUE(Run("System_SetFeverFunction('Fever')"));
    EXPECT_EQ(world_->feverFunction, "Fever");
    world_->gameOver = 1;
    EXPECT_EQ(Value("System_GetGameoverFlag()"), 1.0);
    world_->gameOver = 0;
    EXPECT_EQ(Value("System_GetGameoverFlag()"), 0.0);

    EXPECT_EQ(Value("System_GetCacheLoadWait()"), 0.0);
    EXPECT_EQ(M().loadingFrames, 1);
    ASSERT_TRUE(Run("System_PreloadSurface('a.png') System_PreloadSprite('effects\\\\smoke\\\\smoke1.ssf')"));

    M().input.inputWord = inputbit::kSkip;
    EXPECT_EQ(Value("Input_IsSkip()"), 1.0);
    M().input.inputWord = inputbit::kDecide;
    EXPECT_EQ(Value("Input_IsSkip()"), 0.0);

    ASSERT_TRUE(Run("System_Exit()"));
    EXPECT_EQ(M().quitRequest, 1);
}

}  // namespace
