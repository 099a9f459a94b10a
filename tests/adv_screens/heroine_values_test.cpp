// The heroines' values the gauge and the meter share: the scaling at the start and on every
// update, the box and star timers they start, the values held to 1 (with no lower limit), and the
// box slide in and out.
#include <gtest/gtest.h>

#include "adv/screens/widgets/heroine_values.h"
#include "tests/adv_screens/picture_fixture.h"

namespace {

class HeroineValuesTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
    }
    void Set(const char* name, double v) { h.engine()->SetVariable(name, v); }
};

TEST_F(HeroineValuesTest, BoxSlidesInOverItsFirst60FramesAndOutOverItsLast60) {
    // m = (T - 199)(320 - T) / 2 in, (61 - T)(60 - T) / 2 out, as shares of 240 in 1830.
    const struct {
        int t, x;
    } rows[] = {
        {320, 240},  // the first frame: all the way out
        {319, 232},  // 240 - 60 x 240 / 1830 = 232.13
        {290, 60},   // 240 - 1365 x 240 / 1830 = 60.98
        {261, 0},    // 240 - 1829 x 240 / 1830 = 0.13
        {260, 0},  {150, 0}, {60, 0},
        {59, 0},     // 1 x 240 / 1830
        {30, 60},    // 465 x 240 / 1830 = 60.98
        {1, 232},    // 1770 x 240 / 1830 = 232.13
        {0, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(CHeroineValues::BoxSlide(r.t), r.x) << r.t;
}

TEST_F(HeroineValuesTest, ValuesStartLowSoTheFirstUpdateShowsEveryNonZeroOne) {
    Set("J_ORIHANE", 20);  // 0.4 at the start, 0.5 on the update
    Set("K_TAMIRE", 60);   // 1.2 at the start (kept), held to 1 on the update
    Set("K_ORIHANE", 0);
    Set("J_TAMIRE", -8);   // no lower limit: -0.16, then -0.2
    CHeroineValues v;
    v.Start();
    EXPECT_FLOAT_EQ(v.values[0], 0.4f);
    EXPECT_FLOAT_EQ(v.values[2], -0.16f);
    EXPECT_FLOAT_EQ(v.values[3], 1.2f);
    v.Watch();
    EXPECT_FLOAT_EQ(v.values[0], 0.5f);
    EXPECT_EQ(v.values[1], 0.0f);
    EXPECT_FLOAT_EQ(v.values[2], -0.2f);
    EXPECT_EQ(v.values[3], 1.0f);
    EXPECT_EQ(v.boxTimers[0], 320);
    EXPECT_EQ(v.boxTimers[1], 320);
    EXPECT_EQ(v.starTimers[0], 240);
    EXPECT_EQ(v.starTimers[1], 0) << "an unchanged value starts no stars";

    // Nothing changes: the timers run down. A value above 40 is over 1 on every read, so its
    // heroine's box and stars start again each update.
    for (int i = 0; i < 10; ++i) {
        v.CountDown();
        v.Watch();
    }
    EXPECT_EQ(v.boxTimers[0], 310);
    EXPECT_EQ(v.starTimers[0], 230);
    EXPECT_EQ(v.boxTimers[1], 320);
    EXPECT_EQ(v.starTimers[3], 240);
    EXPECT_EQ(v.starTimers[2], 230);
}

}  // namespace
