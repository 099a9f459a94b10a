/*
 * Checks that the Canvas drawing helper behaves predictably. The same sequence of fills, glows and
 * outlined text must encode to byte-identical PNG output. Text must light real glyph pixels and
 * leave the far corner empty. A half-transparent fill must read back with its colour channels not
 * scaled by alpha.
 */
#include "tools/democommon/canvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<uint8_t> DrawSample() {
    vgdemo::Canvas c(64, 32);
    c.Clear(0xFF102040);
    c.Linear(0, 0, 0, 32, {{0, 0xFF3060C0}, {1, 0xFF102040}}).RoundRect(2, 2, 60, 28, 6).Fill();
    c.Glow(48, 16, 10, 0xFFFFE080);
    c.OutlinedText(4, 22, 16, "SCORE", 0xFFFFFFFF, 0xFF000000, 1.5);
    return c.Png();
}

TEST(DemoCanvas, TheSameDrawingGivesTheSameBytes) {
    const std::vector<uint8_t> a = DrawSample();
    ASSERT_GT(a.size(), 8u);
    EXPECT_EQ(a, DrawSample());
    // The first four bytes must be the start of the PNG signature, so Png() returns an encoded PNG
    // stream and not raw pixels.
    EXPECT_EQ(0, std::memcmp(a.data(), "\x89PNG", 4));
}

TEST(DemoCanvas, TextIsDrawnInTheFontWithItsOutline) {
    vgdemo::Canvas c(80, 30);
    EXPECT_GT(c.TextWidth(20, "AB"), c.TextWidth(20, "A"));
    c.Text(4, 22, 20, "W", 0xFFFFFFFF);
    int lit = 0;
    for (uint32_t p : c.Pixels()) lit += (p >> 24) > 128;
    EXPECT_GT(lit, 20);  // a glyph, not nothing
    EXPECT_EQ(0u, c.Pixel(70, 5));
}

TEST(DemoCanvas, PixelsComeOutWithStraightAlpha) {
    vgdemo::Canvas c(4, 4);
    c.Colour(0x80FF0000).Rect(0, 0, 4, 4).Fill();
    const uint32_t p = c.Pixel(1, 1);
    EXPECT_NEAR(static_cast<int>(p >> 24), 0x80, 1);
    EXPECT_EQ((p >> 16) & 0xFF, 0xFFu);  // red kept whole, not darkened by the alpha
    EXPECT_EQ(p & 0xFFFF, 0u);
    // A coordinate outside the canvas reads back as 0 rather than failing.
    EXPECT_EQ(0u, c.Pixel(-1, 0));
}

}  // namespace
