// Number figures from digit pictures: counting, text, pen positions with groups, the minus sign,
// scales and alpha.
#include <climits>
#include <map>

#include "media/figure/figure.h"
#include "tests/media_surface/media_fixture.h"

namespace {

using mediatest::MediaTest;

// Digit d is a 8 x 12 picture of the colour 0xFF(10d+5)4080.
uint32_t DigitColour(int d) {
    return 0xFF004080u | uint32_t(10 * d + 5) << 16;
}

TEST(FigureCount, TextCountsByTwentyFiveTwentySevenths) {
    const struct {
        int32_t from, to;
        std::vector<std::string> texts;  // the text of each draw after SetValue(to)
    } cases[] = {
        {0, 100, {"0", "8", "15", "21", "27", "32"}},
        {0, -50, {"0", "-4", "-8", "-11", "-14", "-16"}},
        {100, 0, {"100", "92", "85", "79", "73", "68"}},
        {INT32_MAX, -1, {"2147483647"}},  // the difference does not wrap
        {7, 7, {"7", "7"}},
    };
    for (const auto& c : cases) {
        CFigure f;
        f.visible = true;  // no pictures: only the text is followed
        f.value = c.from;
        f.SetValue(c.to);
        for (size_t i = 0; i < c.texts.size(); ++i) {
            f.Draw(0, 0);
            EXPECT_EQ(f.text, c.texts[i]) << c.from << " -> " << c.to << ", draw " << i;
        }
    }
}

TEST(FigureCount, ReachesTheValueAndStaysThere) {
    CFigure f;
    f.visible = true;
    f.SetValue(100);
    int draws = 0;
    do {
        f.Draw(0, 0);
        ++draws;
    } while (f.text != "100" && draws < 1000);
    EXPECT_EQ(draws, 61);
    // The rest shrinks toward zero (it may settle on a tiny subnormal) and never flips sign.
    for (int i = 0; i < 2000; ++i) {
        f.Draw(0, 0);
        ASSERT_EQ(f.text, "100") << i;
    }
    EXPECT_LE(f.remainder, 0.0f);
    EXPECT_GT(f.remainder, -1e-30f);
}

TEST(FigureCount, InvisibleFigureDoesNotCount) {
    CFigure f;
    f.SetValue(100);
    f.Draw(0, 0);
    EXPECT_EQ(f.text, "100");
    EXPECT_EQ(f.remainder, -100.0f);
}

class FigureDrawTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        for (int d = 0; d < 10; ++d)
            WritePicture("num\\n" + std::to_string(d) + ".png", 8, 12,
                         [d](int, int) { return DigitColour(d); });
        figure_.Load("num\\n");
        figure_.rightX = 200;
        figure_.spacing = 2;  // 10 pixels a digit, so no two digits overlap
        plat::test::ClearMessageBoxes();
    }
    // Left edges of the digits drawn on row y, from the left: (x, digit).
    std::vector<std::pair<int, int>> Row(int y) const {
        std::vector<std::pair<int, int>> out;
        std::map<uint32_t, int> digitOf;
        for (int d = 0; d < 10; ++d) digitOf[DigitColour(d)] = d;
        uint32_t last = kBackground;
        for (int x = 0; x < kTargetW; ++x) {
            uint32_t p = At(x, y);
            if (p != last && digitOf.count(p)) out.emplace_back(x, digitOf[p]);
            last = p;
        }
        return out;
    }
    CFigure figure_;
};

TEST_F(FigureDrawTest, DigitsStepLeftFromTheRightEdgeWithGroupGaps) {
    figure_.alpha = 256;  // alpha / 256 = 1: the colours come through unblended
    figure_.groupSize = 3;
    figure_.groupGap = 8;
    figure_.offsetX = 3;
    figure_.offsetY = 20;
    figure_.offsetY2 = 5;
    figure_.SetValue(1234567);
    figure_.remainder = 0;
    figure_.Draw(-3, 10);
    std::vector<std::pair<int, int>> want = {{124, 1}, {142, 2}, {152, 3}, {162, 4},
                                             {180, 5}, {190, 6}, {200, 7}};
    EXPECT_EQ(Row(35), want);
    EXPECT_EQ(Row(34), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(Row(46), want);
}

TEST_F(FigureDrawTest, MinusTakesThePictureOfTheDigitToItsRight) {
    figure_.alpha = 256;
    figure_.SetValue(-120);
    figure_.remainder = 0;
    figure_.Draw(0, 0);
    EXPECT_EQ(Row(0), (std::vector<std::pair<int, int>>{{170, 1}, {180, 1}, {190, 2}, {200, 0}}));
    EXPECT_TRUE(plat::test::MessageBoxes().empty());
}

TEST_F(FigureDrawTest, ScalesInWholePercentAndAFirstDigitScale) {
    figure_.alpha = 256;
    figure_.scale = 1.509f;  // drawn at 150 %, but the pen steps by the scale itself
    figure_.firstDigitScaled = true;
    figure_.firstDigitScale = 0.5f;
    figure_.SetValue(38);
    figure_.remainder = 0;
    figure_.Draw(0, 50);
    // '8' at 150 %: 12 x 18 centred on the 8 x 12 box at (200, 50) -> (198, 47).
    // The pen steps 10 x 1.509 to 184.91; '3' at 50 %: 4 x 6 -> int(184 + 2) = 186, y 53.
    EXPECT_EQ(Row(47), (std::vector<std::pair<int, int>>{{198, 8}}));
    EXPECT_EQ(Row(53), (std::vector<std::pair<int, int>>{{186, 3}, {198, 8}}));
    EXPECT_FALSE(Drawn(190, 53));
    EXPECT_FALSE(Drawn(197, 47));
    EXPECT_TRUE(Drawn(209, 64));
    EXPECT_FALSE(Drawn(210, 64));
}

TEST_F(FigureDrawTest, AlphaIsTakenOverTwoHundredFiftySix) {
    figure_.SetValue(5);
    figure_.Draw(0, 0);
    EXPECT_EQ(g_BlendMode, 0);
    EXPECT_EQ(g_BlendAlpha, 254);  // 255 / 256 x 255, truncated
    figure_.visible = false;
    ClearTarget();
    figure_.Draw(0, 0);
    EXPECT_TRUE(Row(0).empty());
}

TEST_F(MediaTest, FigureWithMissingDigitsStillLoadsVisible) {
    WritePicture("part\\d3.png", 8, 12, [](int, int) { return DigitColour(3); });
    CFigure f;
    f.Load("part\\d");
    EXPECT_TRUE(f.visible);
    EXPECT_EQ(plat::test::MessageBoxes().size(), 9u);
    EXPECT_TRUE(f.digits[3].loaded);
    f.alpha = 256;
    f.rightX = 50;
    f.SetValue(33);
    f.remainder = 0;
    f.Draw(0, 0);  // the missing 0 picture draws nothing; the 3s are there
    EXPECT_TRUE(Drawn(50, 0));
    EXPECT_TRUE(Drawn(44, 0));
}

}  // namespace
