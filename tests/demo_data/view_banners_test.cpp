// The game over's, the tally's and the warning's banners are drawn at the view's corner, so their
// motions must place them: a banner centred on the corner shows only its lower right quarter.
#include <gtest/gtest.h>

#include "tools/shootingdata/sample_art.h"

namespace {

TEST(ViewBanners, LieInsideTheView) {
    for (const char* name : {"text\\stageclear2\\stageclear.ssf", "system\\warning\\warning.ssf",
                             "system\\gameover\\gameover.ssf"}) {
        SCOPED_TRACE(name);
        const vgshooting::SpriteArt art = vgshooting::DrawSprite(name, 4);
        ASSERT_EQ(art.motions.size(), 4u);
        for (const vgshooting::SpriteMotion& m : art.motions) {
            EXPECT_GE(m.placeX - m.w / 2, 0);
            EXPECT_GE(m.placeY - m.h / 2, 0);
            EXPECT_LE(m.placeX + m.w / 2, 1024);
            EXPECT_LE(m.placeY + m.h / 2, 576);
        }
    }
}

}  // namespace
