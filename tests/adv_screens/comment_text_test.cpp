// Scrolling comment lines: heights and sizes from the application's random numbers in their
// order, the screens too low for the clear band, the step to the left and the end of a line.
#include <gtest/gtest.h>

#include <string>

#include "adv/screens/niko_niko_text.h"
#include "adv/screens/screen_hooks.h"
#include "core/util/random.h"
#include "platform/gfx/raster.h"
#include "platform/plat.h"
#include "platform/text/font.h"
#include "tests/adv_screens/screens_fixture.h"

namespace {

using vgtest::ScreensTest;

CNikoNikoText* NewLine(const std::string& text) {
    return dynamic_cast<CNikoNikoText*>(g_AdvScreenFactories.createCommentText(text));
}

TEST_F(ScreensTest, CommentLinesTakeHeightThenSizeFromTheRandomNumbers) {
    Start();
    h.main().random.Seed(20240611);
    CRand expected;
    expected.Seed(20240611);
    CNikoNikoText* first = NewLine("abc");
    CNikoNikoText* second = NewLine("def");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (CNikoNikoText* line : {first, second}) {
        const uint32_t r1 = expected.Next(), r2 = expected.Next();
        EXPECT_EQ(line->y, float(r1 % (vgtest::AdvHarness::kHeight - 256)));
        EXPECT_EQ(line->text.fontSize, int((r2 & 31) | 32));
        EXPECT_EQ(line->x, float(vgtest::AdvHarness::kWidth));
        EXPECT_EQ(line->kind, kCommentTextKind);
        EXPECT_EQ(line->GetPriority(), 3190.0f);
        EXPECT_EQ(line->text.edge, 1);
        EXPECT_EQ(line->text.edgeColor, 0u);
    }
}

// A screen no taller than the clear band puts every line at the top, and draws no number for it.
TEST_F(ScreensTest, CommentLinesOnALowScreenRunAtTheTop) {
    Start();
    for (int height : {256, 200, 0}) {
        h.main().screenHeight = height;
        h.main().random.Seed(7);
        CRand expected;
        expected.Seed(7);
        CNikoNikoText* line = NewLine("low");
        EXPECT_EQ(line->y, 0.0f) << height;
        EXPECT_EQ(line->text.fontSize, int((expected.Next() & 31) | 32)) << height;
        delete line;
    }
    h.main().screenHeight = vgtest::AdvHarness::kHeight;
}

// 8 pixels a frame to the left; the line goes in the update that takes x below -2 x width.
TEST_F(ScreensTest, CommentLineEndsOnceTwiceItsWidthOffTheLeftEdge) {
    Start();
    CNikoNikoText* line = NewLine("Comment");
    ASSERT_NE(line, nullptr);
    const int width = line->width;
    ASSERT_GT(width, 0);
    EXPECT_EQ(width, plat::GetTextWidth("Comment", 7, line->text.font));
    // x after n updates is 640 - 8n; the last live one is the largest n with 640 - 8n >= -2w.
    const int lastLive = (vgtest::AdvHarness::kWidth + 2 * width) / 8;
    TaskHandle handle = line->Handle();
    for (int n = 1; n <= lastLive; ++n) {
        line->Update();
        ASSERT_TRUE(handle) << n;
        ASSERT_EQ(line->x, float(vgtest::AdvHarness::kWidth - 8 * n));
    }
    EXPECT_EQ(line->frameCounter, lastLive);
    line->Update();
    EXPECT_FALSE(handle);
}

// The whole line at once, white with its black edge, at its place.
TEST_F(ScreensTest, CommentLineDrawsWhollyAtItsPlace) {
    Start();
    CNikoNikoText* line = NewLine("MMMM");
    line->x = 100;
    line->y = 50;
    plat::SetRenderTarget(h.main().mainSurface);
    plat::SetClearColor(0, 0, 128);
    plat::ClearTarget();
    line->Draw();
    int white = 0, black = 0, outside = 0;
    const int size = line->text.fontSize;
    for (int y = 40; y < 60 + size * 2; ++y)
        for (int x = 90; x < 110 + line->width; ++x) {
            const uint32_t p = Pixel(x, y);
            const bool inside = x >= 98 && x < 102 + line->width && y >= 48 && y < 52 + size * 2;
            if (!inside && p != 0x000080) ++outside;
            if (p == 0xFFFFFF) ++white;
            if (p == 0x000000) ++black;
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(black, 20) << "the edge";
    EXPECT_EQ(outside, 0);
}

}  // namespace
