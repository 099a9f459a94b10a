// Plain buttons: levels and scales by effect kind, forced flags, input delay, click and sounds.
#include "media/button/plain_button.h"
#include "tests/media_button/button_fixture.h"

namespace buttontest {
namespace {

using PlainButtons = ButtonTest;

// Level (or scale) after each update: while hovered for `hovered` updates, then after leaving.
TEST_F(PlainButtons, EffectLevelsAndScalesFollowTheirFactors) {
    struct Case {
        int kind;
        bool selected;
        int hovered, after;
        bool scale;
        std::vector<int> expect;
    };
    const Case cases[] = {
        {0, false, 2, 4, false, {229, 229, 205, 183, 164, 147}},
        {2, false, 2, 7, true, {107, 107, 106, 105, 104, 103, 102, 101, 100}},
        {4, false, 1, 3, false, {231, 210, 190, 172}},
        {1, true, 0, 3, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CPlainButton b(50, 50, c.kind, "se\\cursor.wav", "se\\decide.wav", "b\\red.png", "help");
        b.selected = c.selected;
        std::vector<int> got;
        for (int i = 0; i < c.hovered + c.after; ++i) {
            Mouse(i < c.hovered ? 100 : 5, i < c.hovered ? 60 : 5);
            Frame();
            b.Update(0, 0);
            got.push_back(c.scale ? b.scaleX : b.level);
        }
        EXPECT_EQ(got, c.expect) << "kind " << c.kind;
    }
}

// A selected button is never hovered: it clicks only through the forced flags, and kind 1 keeps
// its level at 232 from full.
TEST_F(PlainButtons, SelectedButtonsClickOnlyWhenForced) {
    CPlainButton b(50, 50, 1, "se\\cursor.wav", "se\\decide.wav", "b\\red.png", "help");
    b.selected = 1;
    b.level = 255;
    Mouse(100, 60, plat::MouseLeft);
    Frame();
    EXPECT_FALSE(b.Update(0, 0));
    EXPECT_EQ(b.level, 232);
    EXPECT_EQ(b.Update(0, 0), false);
    EXPECT_EQ(b.level, 232);
    b.forcedHover = b.forcedPress = 1;
    EXPECT_TRUE(b.Update(0, 0));
    b.inputDelay = 2;
    EXPECT_FALSE(b.Update(0, 0));
    EXPECT_FALSE(b.Update(0, 0));
    EXPECT_TRUE(b.Update(0, 0));
    CPlainButton idle;
    EXPECT_FALSE(idle.Update(0, 0));  // inactive until loaded
}

TEST_F(PlainButtons, HoverAndClickPlayTheirSoundsOnce) {
    CPlainButton b(50, 50, 0, "se\\cursor.wav", "se\\decide.wav", "b\\red.png", "help");
    b.extraY = 10;  // the owner's scroll
    Mouse(100, 65);
    Frame();
    EXPECT_FALSE(b.Update(20, 0));
    EXPECT_TRUE(Heard(b.hoverSound));
    EXPECT_EQ(main_->mouseCursor.mode, CMouseCursor::kHand);
    Frames(5);
    EXPECT_FALSE(b.Update(20, 0));
    EXPECT_FALSE(Heard(b.hoverSound));
    Mouse(100, 65, plat::MouseLeft);
    Frame();
    EXPECT_TRUE(b.Update(20, 0));
    EXPECT_TRUE(Heard(b.decideSound));
    Frame();
    EXPECT_FALSE(b.Update(20, 0));  // held, not pressed again
    Mouse(69, 65);                  // left edge is outside (strict)
    Frame();
    b.Update(20, 0);
    EXPECT_EQ(b.hover, 0);
}

TEST_F(PlainButtons, TipLabelShowsWhileHovered) {
    CPlainButton b(10, 10, 3, "", "", "b\\red.png", "help");
    b.labelX = 10;
    b.labelY = 60;
    b.SetTipText("Tip");
    const auto marks = [&] {
        int n = 0;
        for (int y = 60; y < 100; ++y)
            for (int x = 10; x < 80; ++x) n += Drawn(x, y);
        return n;
    };
    b.Draw(0, 0);
    EXPECT_EQ(marks(), 0);
    Mouse(50, 20);
    Frame();
    plat::SetRenderTarget(target_);  // the frame drew into the main surface
    b.Update(0, 0);
    for (int i = 0; i < 10; ++i) b.Draw(0, 0);  // each glyph fades in over its first draws
    EXPECT_GT(marks(), 10);
    EXPECT_EQ(b.helpText, "help");
}

TEST_F(PlainButtons, DrawsByKind) {
    Solid("b\\glow.png", 100, 40, 0xFFFFFFFFu);
    CPlainButton zero(10, 10, 0, "", "", "b\\red.png", "b\\glow.png", "");
    zero.Draw(0, 0);
    EXPECT_EQ(At(20, 20), kRed);  // level 0: no glow
    zero.level = 255;
    zero.Draw(0, 0);
    EXPECT_EQ(At(20, 20), 0xFFFFFFFFu);

    ClearTarget();
    CPlainButton zoom(150, 10, 2, "", "", "b\\green.png", "");
    zoom.scaleX = zoom.scaleY = 110;
    zoom.Draw(0, 0);
    EXPECT_EQ(At(146, 20), kGreen);  // grown 5 pixels to the left of its place
    EXPECT_EQ(At(143, 20), kBackground);
}

}  // namespace
}  // namespace buttontest
