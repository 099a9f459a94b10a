// The progress screen: the rings at p = 0, the throttle, and the closed window.
#include "tests/core_app/app_fixture.h"

namespace apptest {
namespace {

TEST_F(AppTest, ProgressScreenDrawsRingsAndThrottlesTo60Ms) {
    int presents = plat::PresentCount();
    ASSERT_TRUE(ShowProgressScreen(0.0f, "update"));
    EXPECT_EQ(plat::PresentCount(), presents + 1);
    const uint32_t pink = 0xF695C2, white = 0xFFFFFF;
    const int cx = kWidth / 2, cy = kHeight / 2;
    // Radii 196, 188, 180, 172 and 164 (r = 164 at p = 0), largest first.
    struct Ring {
        int dy;
        uint32_t colour;
    } rings[] = {{-192, pink}, {-184, white}, {-176, pink}, {-168, white}, {-100, pink}, {0, pink}};
    for (const auto& ring : rings) EXPECT_EQ(Pixel(cx, cy + ring.dy), ring.colour) << ring.dy;
    EXPECT_EQ(Pixel(0, 0), white);  // outside the rings the screen is white

    ASSERT_TRUE(ShowProgressScreen(0.5f, "update"));  // within 60 ms: nothing drawn
    EXPECT_EQ(plat::PresentCount(), presents + 1);
    plat::SleepMs(60);
    ASSERT_TRUE(ShowProgressScreen(0.5f, "update"));
    EXPECT_EQ(plat::PresentCount(), presents + 2);
}

TEST_F(AppTest, ProgressScreenFadesToBlackAtTheEnd) {
    ASSERT_TRUE(ShowProgressScreen(1.0f, "update"));  // percent 101: cover at alpha 1
    EXPECT_EQ(Pixel(5, 5), 0u);
}

TEST_F(AppTest, ProgressScreenReportsAClosedWindow) {
    plat::test::RequestQuit();
    EXPECT_FALSE(ShowProgressScreen(0.2f, "update"));
}

}  // namespace
}  // namespace apptest
