// The demo's story pictures where the engine places them: the shop's page slash between its two
// figures, the money panels and the system menu opaque (nothing of the scene through them) with the
// days-left card's columns left clear, the ribbon's bow clear of the name plate, the medal coins
// wider than the titles written across them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gfx/image.h"
#include "tests/support/test_support.h"

namespace {

namespace sfs = std::filesystem;

plat::gfx::DecodedImage StoryPicture(const std::string& relative) {
    const std::string png =
        vgtest::ReadBytes((sfs::path(VG_SOURCE_DIR) / "demo" / "data" / relative).string());
    auto picture = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    EXPECT_TRUE(picture.ok()) << relative;
    return picture.ok() ? std::move(picture.value) : plat::gfx::DecodedImage{};
}

uint32_t StoryPixel(const plat::gfx::DecodedImage& image, int x, int y) {
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

// How many pixels of the area pass the test.
template <typename Test>
int StoryCount(const plat::gfx::DecodedImage& image, int x1, int x2, int y1, int y2, Test test) {
    int n = 0;
    for (int y = y1; y < y2 && y < image.height; ++y)
        for (int x = x1; x < x2 && x < image.width; ++x) n += test(StoryPixel(image, x, y));
    return n;
}

bool Light(uint32_t p) {
    return (p >> 16 & 255) > 0xC0 && (p >> 8 & 255) > 0xC0 && (p & 255) > 0xC0;
}
uint32_t Alpha(uint32_t p) {
    return p >> 24;
}

// The shop's page figures are 16 x 24 from (278, 113) and (302, 113): the slash stands in the gap
// between them, not above them.
TEST(DemoStoryLayout, ShopSlashStandsBetweenThePageFigures) {
    const auto shop = StoryPicture("Parts/item/itemshop.png");
    ASSERT_EQ(shop.width, 1280);
    EXPECT_GT(StoryCount(shop, 290, 306, 113, 137, Light), 10) << "the slash";
    EXPECT_EQ(StoryCount(shop, 270, 326, 80, 113, Light), 0) << "nothing above the figures";
}

// The panels let nothing of the scene through; the large one leaves its first 40 columns clear,
// where the engine hangs the days-left card (64 left of the panel, 100 wide) and its number.
TEST(DemoStoryLayout, PanelsAreOpaqueAndClearOfTheDaysLeftCard) {
    const auto opaque = [](uint32_t p) { return Alpha(p) == 255; };
    const auto clear = [](uint32_t p) { return Alpha(p) == 0; };
    const auto money = StoryPicture("Parts/money/status_money_nocalendar.png");
    ASSERT_EQ(money.width, 330);
    EXPECT_EQ(StoryCount(money, 0, 40, 0, money.height, clear), 40 * money.height);
    EXPECT_EQ(StoryCount(money, 40, 330, 0, money.height, opaque), 290 * money.height);
    for (const char* name : {"Parts/money/status_money2.png", "slots/sysmenu.png"}) {
        const auto p = StoryPicture(name);
        EXPECT_EQ(StoryCount(p, 0, p.width, 0, p.height, opaque), p.width * p.height) << name;
    }
}

// The endings show the bow with its knot (the middle of (112..148, 18..70)) at (640, 328), the
// message window's name plate from (672, 437): the bow ends above the plate's top.
TEST(DemoStoryLayout, RibbonBowEndsAboveTheNamePlate) {
    for (const char* name : {"demo/choice/bow_left.png", "demo/choice/bow_right.png"}) {
        const auto bow = StoryPicture(name);
        ASSERT_GT(bow.height, 0) << name;
        const int plateTop = 437 - (328 - 44);
        EXPECT_GT(StoryCount(bow, 0, bow.width, 0, plateTop, [](uint32_t p) { return Alpha(p) > 0; }), 1000);
        EXPECT_EQ(
            StoryCount(bow, 0, bow.width, plateTop, bow.height, [](uint32_t p) { return Alpha(p) > 0; }), 0)
            << name;
    }
}

// The medal grid writes each title at 16 pixels across the coin's middle: the longest,
// 「はじめての選択」, is seven full-width characters (112 pixels and its edge).
TEST(DemoStoryLayout, MedalCoinsAreWiderThanTheirTitles) {
    for (const char* name : {"demo/extras/medal_on.png", "demo/extras/medal_off.png"}) {
        const auto coin = StoryPicture(name);
        ASSERT_GT(coin.height, 0) << name;
        const int row = coin.height / 2;
        EXPECT_GE(StoryCount(coin, 0, coin.width, row, row + 1, [](uint32_t p) { return Alpha(p) == 255; }),
                  7 * 16 + 8)
            << name;
    }
}

}  // namespace
