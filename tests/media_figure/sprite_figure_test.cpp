// Number figures drawn with a sprite's digit motions: counting with the clamp, the one-draw
// rest of SetValueNow, pen positions, the minus and plus motions, pop, fade.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "media/figure/sprite_figure.h"
#include "media/sprite.h"
#include "tests/media_surface/media_fixture.h"

namespace {

struct DrawCall {
    int motion, x, y;
    float alpha, scale;
};

// Records what would be drawn instead of drawing a sprite.
class RecordingFigure : public CSpriteFigure {
public:
    std::vector<DrawCall> calls;
    std::vector<int> Motions() const {
        std::vector<int> m;
        for (const DrawCall& c : calls) m.push_back(c.motion);
        return m;
    }
    std::vector<int> Xs() const {
        std::vector<int> m;
        for (const DrawCall& c : calls) m.push_back(c.x);
        return m;
    }

protected:
    void DrawMotion(int motion, int x, int y, float drawAlpha, float drawScale) override {
        calls.push_back({motion, x, y, drawAlpha, drawScale});
    }
};

TEST(SpriteFigure, CountingTable) {
    const struct {
        int64_t from;
        bool now;  // SetValueNow rather than SetValue
        int64_t to;
        bool sign;
        std::vector<std::string> texts;
    } cases[] = {
        {0, false, 5000000, false, {"4000000", "4074075"}},  // the rest is clamped to a million
        {5000000, false, 0, false, {"1000000", "925925"}},
        {0, false, 100, false, {"0", "8", "15"}},
        {0, true, 42, false, {"41", "42", "42"}},  // one draw at value - 1
        {0, true, -42, false, {"-43", "-42"}},
        {0, false, 500, true, {"500", "500"}},  // no counting in sign mode
        {0, true, 42, true, {"42", "42"}},
        // The difference across the whole range neither wraps nor overflows: clamped.
        {INT64_MAX, false, INT64_MIN, false, {"-9223372036853775808"}},
        {INT64_MIN, false, INT64_MAX, false, {"9223372036853775807"}},
    };
    for (const auto& c : cases) {
        RecordingFigure f;
        f.value = c.from;
        f.signMode = c.sign;
        if (c.now)
            f.SetValueNow(c.to);
        else
            f.SetValue(c.to);
        EXPECT_EQ(f.value, c.to);
        for (size_t i = 0; i < c.texts.size(); ++i) {
            f.Draw(0, 0);
            EXPECT_EQ(f.text, c.texts[i]) << c.from << " -> " << c.to << ", draw " << i;
        }
    }
}

TEST(SpriteFigure, DigitsStepByTheDigitWidthWithGroupsAndSelectTheirMotions) {
    RecordingFigure f;
    f.rightX = 300;
    f.groupSize = 3;
    f.groupGap = 8;
    f.scale = 0.5f;
    f.offsetX = 4;
    f.offsetY = 10;
    f.offsetY2 = 1;
    f.alpha = 51;
    f.SetValueNow(1234567);
    f.remainder = 0;
    f.Draw(-4, 5);
    EXPECT_EQ(f.Motions(), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
    // Steps of (16 - 2) x 0.5 = 7, and a gap of 8 x 0.5 = 4 after the 3rd and 6th digit.
    EXPECT_EQ(f.Xs(), (std::vector<int>{300, 293, 286, 275, 268, 261, 250}));
    for (const DrawCall& c : f.calls) {
        EXPECT_EQ(c.y, 16);
        EXPECT_FLOAT_EQ(c.alpha, 0.2f);
        EXPECT_FLOAT_EQ(c.scale, 0.5f);
    }
}

TEST(SpriteFigure, MinusAndPlusMotions) {
    RecordingFigure f;
    f.rightX = 100;
    f.SetValueNow(-305);
    f.remainder = 0;
    f.Draw(0, 0);
    EXPECT_EQ(f.Motions(), (std::vector<int>{5, 0, 3, CSpriteFigure::kMinusMotion}));

    const struct {
        int64_t value;
        std::vector<int> motions;
    } signs[] = {{12, {2, 1, CSpriteFigure::kPlusMotion}}, {0, {0}}, {-3, {3, CSpriteFigure::kMinusMotion}}};
    for (const auto& s : signs) {
        RecordingFigure g;
        g.signMode = true;
        g.rightX = 100;
        g.SetValue(s.value);
        g.Draw(0, 0);
        EXPECT_EQ(g.Motions(), s.motions) << s.value;
        if (s.value > 0) {
            EXPECT_EQ(g.calls.back().x, 100 - 2 * 14);
        }  // at the pen after the digits
    }
}

TEST(SpriteFigure, PopSwellsEachCharacterWhileTheCounterRunsDown) {
    RecordingFigure f;
    f.SetValueNow(888);
    f.remainder = 0;
    f.firstDigitScaled = true;
    f.firstDigitScale = 2.0f;
    f.popCounter = 16;
    f.Draw(0, 0);
    ASSERT_EQ(f.calls.size(), 3u);
    const int counters[] = {16, 15, 14};
    const float base[] = {1.0f, 1.0f, 2.0f};  // the leftmost digit has its own scale
    for (int i = 0; i < 3; ++i) {
        float h = 1.0f - counters[i] / 30.0f;
        EXPECT_FLOAT_EQ(f.calls[i].scale, base[i] * (1.0f + 2.0f * h * (1.0f - h))) << i;
    }
    EXPECT_EQ(f.popCounter, 13);
    EXPECT_NEAR(f.calls[1].scale, 1.5f, 0.01f);  // the peak is near the middle of the count

    f.calls.clear();
    f.popCounter = 1;  // runs out after the first character
    f.Draw(0, 0);
    EXPECT_FLOAT_EQ(f.calls[1].scale, 1.0f);
    EXPECT_EQ(f.popCounter, 0);
}

// An owner that counts in its update and draws with DrawStill sees, frame by frame, what a
// figure counting as it draws shows; drawing twice, or not at all, changes nothing.
TEST(SpriteFigure, AdvanceAndDrawStillShowWhatCountingDrawsShow) {
    RecordingFigure drawn, still;
    for (RecordingFigure* f : {&drawn, &still}) {
        f->SetValue(250);
        f->popCounter = 7;
    }
    for (int frame = 0; frame < 6; ++frame) {
        drawn.calls.clear();
        drawn.Draw(0, 0);
        still.calls.clear();
        still.DrawStill(0, 0);
        const std::vector<DrawCall> once = still.calls;
        still.DrawStill(0, 0);
        ASSERT_EQ(still.calls.size(), 2 * once.size()) << frame;
        ASSERT_EQ(once.size(), drawn.calls.size()) << frame;
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(once[i].motion, drawn.calls[i].motion) << frame;
            EXPECT_EQ(once[i].x, drawn.calls[i].x) << frame;
            EXPECT_FLOAT_EQ(once[i].scale, drawn.calls[i].scale) << frame;
            EXPECT_EQ(still.calls[once.size() + i].motion, once[i].motion) << frame;
            EXPECT_FLOAT_EQ(still.calls[once.size() + i].scale, once[i].scale) << frame;
        }
        EXPECT_EQ(still.ShownText(), drawn.text) << frame;
        still.Advance();
        EXPECT_EQ(still.popCounter, drawn.popCounter) << frame;
        EXPECT_EQ(still.remainder, drawn.remainder) << frame;
    }
    EXPECT_EQ(drawn.text, "80");  // 250 - 250 x 0.926^5 (170.2, truncated): still counting
}

TEST(SpriteFigure, FadeStepsOnlyWhenOnAndHidesBelowZero) {
    RecordingFigure f;
    f.alpha = 5;
    f.alphaStep = -2;
    f.StepFade();
    EXPECT_EQ(f.alpha, 5);
    f.fade = true;
    f.StepFade();
    f.StepFade();
    EXPECT_EQ(f.alpha, 1);
    EXPECT_TRUE(f.visible);
    f.StepFade();
    EXPECT_EQ(f.alpha, 0);
    EXPECT_FALSE(f.visible);
    f.SetValue(7);
    f.Draw(0, 0);
    EXPECT_TRUE(f.calls.empty());
}

}  // namespace

namespace {

using mediatest::MediaTest;

// With a real picture sprite (which has no motions, so every digit is the same picture) the
// figure draws it at each pen position.
TEST_F(MediaTest, SpriteFigureDrawsItsSpriteAtEachPenPosition) {
    WritePicture("dot.png", 4, 4, [](int, int) { return 0xFFFF0000u; });
    CSprite sprite;
    ASSERT_TRUE(sprite.Load(false, false, false, false, "dot.png"));
    CSpriteFigure f;
    f.sprite = &sprite;
    f.rightX = 100;
    f.SetValueNow(12);
    f.remainder = 0;
    f.Draw(0, 20);
    for (int x : {100, 103, 86, 89}) EXPECT_TRUE(Drawn(x, 20)) << x;
    for (int x : {99, 104, 85, 90}) EXPECT_FALSE(Drawn(x, 20)) << x;
}

}  // namespace
