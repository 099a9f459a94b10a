// The frame timer on a fake clock whose sleep advances time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/util/frame_timer.h"

namespace {

class FakeClock : public IFrameClock {
public:
    explicit FakeClock(uint32_t start) : now(start) {}
    uint32_t Now() override { return now; }
    void Sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    uint32_t now;
    std::vector<uint32_t> sleeps;
};

TEST(CFrameTimer, IdleFramesAt60LastSixteenOrSeventeenAndSumToOneSecond) {
    // Also across the 32-bit wrap of the clock.
    for (uint32_t start : {1000u, 0xFFFFFE00u}) {
        FakeClock clock(start);
        CFrameTimer timer(&clock);
        timer.Reset();
        EXPECT_EQ(timer.period, 1092266u);
        std::vector<uint32_t> ends;
        for (int i = 0; i < 61; ++i) {
            timer.Wait();
            EXPECT_FALSE(timer.late);
            ends.push_back(clock.now);
        }
        for (size_t i = 1; i < ends.size(); ++i) {
            uint32_t gap = ends[i] - ends[i - 1];
            EXPECT_TRUE(gap == 16 || gap == 17) << gap;
        }
        EXPECT_EQ(ends.back() - ends.front(), 1000u) << start;
    }
}

TEST(CFrameTimer, LateFramesAndCatchUp) {
    // The first frame after Reset lasts 16 ms; the clock is `overMs` past its deadline at Wait.
    struct Case {
        uint32_t overMs;
        bool late;
        int framesWithoutSleep;  // following idle frames that run at once to catch up
    } cases[] = {
        {0, false, 0}, {10, false, 0},  {40, false, 2},  {47, false, 2},
        {48, true, 2}, {249, true, 14}, {250, false, 0}, {300, false, 0},  // the schedule restarts from now
    };
    for (const auto& c : cases) {
        FakeClock clock(5000);
        CFrameTimer timer(&clock);
        timer.Reset();
        clock.now += 16 + c.overMs;
        timer.Wait();
        EXPECT_EQ(timer.late, c.late) << c.overMs;
        EXPECT_TRUE(clock.sleeps.empty()) << c.overMs;
        int frames = 0;
        while (clock.sleeps.empty() && frames < 100) {
            timer.Wait();
            if (clock.sleeps.empty()) ++frames;
        }
        EXPECT_EQ(frames, c.framesWithoutSleep) << c.overMs;
        EXPECT_FALSE(timer.late) << c.overMs;
        if (c.overMs >= 250) {
            EXPECT_EQ(clock.sleeps[0], 17u);  // a full frame after the restart
        }
    }
}

TEST(CFrameTimer, GetFpsMeasuresAfterSixteenFrames) {
    FakeClock clock(0xFFFFFF00u);
    CFrameTimer timer(&clock);
    timer.Reset();
    for (int i = 1; i <= 200; ++i) {
        timer.Wait();
        EXPECT_EQ(timer.GetFps(), i < 16 ? 0u : 60u) << i;
    }
    EXPECT_GE(timer.sampleIndex, 32u);
    EXPECT_LT(timer.sampleIndex, 64u);

    // A steady 30 Hz clock measures 30.
    timer.SetFps(30);
    EXPECT_EQ(timer.period, 65536000u / 30);
    for (int i = 0; i < 40; ++i) timer.Wait();
    EXPECT_EQ(timer.GetFps(), 30u);
}

TEST(CFrameTimer, ZeroOrNegativeFpsNeverSleepsNorMarksLate) {
    for (int32_t fps : {0, -1, -60}) {
        FakeClock clock(100);
        CFrameTimer timer(&clock);
        timer.Reset();
        timer.SetFps(fps);
        EXPECT_EQ(timer.fps, 0u);
        EXPECT_EQ(timer.period, 1092266u);  // kept
        for (int i = 0; i < 20; ++i) {
            clock.now += 100;
            timer.Wait();
            EXPECT_FALSE(timer.late);
        }
        EXPECT_TRUE(clock.sleeps.empty()) << fps;
        EXPECT_EQ(timer.GetFps(), 10u);  // measured all the same: 100 ms per frame
    }
}

}  // namespace
