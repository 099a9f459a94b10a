// The tally's banner and the warning are drawn at the view's corner, so their motions must place
// them: a banner centred on the corner shows only its lower right quarter.
#include <gtest/gtest.h>

#include "tools/shootingdata/sample_art.h"

namespace {

TEST(ViewBanners, LieInsideTheView) {
    for (const char* name : {"text\\stageclear2\\stageclear.ssf", "system\\warning\\warning.ssf"}) {
        SCOPED_TRACE(name);
        const vgshooting::SpriteArt art = vgshooting::DrawSprite(name, 1);
        ASSERT_FALSE(art.motions.empty());
        const vgshooting::SpriteMotion& m = art.motions[0];
        EXPECT_GE(m.placeX - m.w / 2, 0);
        EXPECT_GE(m.placeY - m.h / 2, 0);
        EXPECT_LE(m.placeX + m.w / 2, 1024);
        EXPECT_LE(m.placeY + m.h / 2, 576);
    }
}

}  // namespace
