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

// A disabled button is neither hovered nor clicked; a released one is neither updated nor drawn
// until loaded again; a button can take a picture composed at run time.
TEST_F(PlainButtons, DisabledReleasedAndComposedButtons) {
    CPlainButton b(50, 50, 0, "se\\cursor.wav", "se\\decide.wav", "b\\red.png", "help");
    b.disabled = 1;
    Mouse(100, 60);
    Frame();
    EXPECT_FALSE(b.Update(0, 0));
    Mouse(100, 60, plat::MouseLeft);
    Frame();
    EXPECT_FALSE(b.Update(0, 0));
    EXPECT_EQ(b.hover, 0);
    EXPECT_FALSE(Heard(b.hoverSound));
    EXPECT_FALSE(Heard(b.decideSound));
    b.disabled = 0;
    Mouse(100, 60);
    Frame();
    b.Update(0, 0);
    Mouse(100, 60, plat::MouseLeft);
    Frame();
    EXPECT_TRUE(b.Update(0, 0));

    b.Release();
    b.forcedHover = b.forcedPress = 1;
    EXPECT_FALSE(b.Update(0, 0));
    EXPECT_FALSE(b.normalImage.loaded);
    plat::SetRenderTarget(target_);  // the frames drew into the main surface
    b.Draw(0, 0);
    EXPECT_EQ(At(60, 60), kBackground);

    // A picture made at run time: green with a blue square, copied into the button.
    CSurface card;
    ASSERT_TRUE(card.MakeTarget(40, 30));
    CSurface green, blue;
    Solid("b\\sq.png", 10, 10, kBlue);
    ASSERT_TRUE(green.Load(false, false, true, "b\\green.png"));
    ASSERT_TRUE(blue.Load(false, false, true, "b\\sq.png"));
    {
        CDrawIntoSurface into(card);
        green.Draw(0, 0, 1.0f, kBlendNormal);
        blue.Draw(5, 5, 1.0f, kBlendNormal);
    }
    CPlainButton composed;
    composed.LoadFromSurface(card, 200, 100, 2, "", "", "");
    card.Release();  // the button keeps its own copy
    EXPECT_EQ(composed.normalImage.width, 40);
    plat::SetRenderTarget(target_);
    composed.Draw(0, 0);
    EXPECT_EQ(At(201, 101), kGreen);
    EXPECT_EQ(At(207, 107), kBlue);
    Mouse(220, 115);
    Frame();
    composed.Update(0, 0);
    EXPECT_EQ(composed.hover, 1);

    CPlainButton empty;
    empty.LoadFromSurface(card, 0, 0, 2, "", "", "");
    EXPECT_EQ(empty.active, 0);
}

// The tip takes the button's tip size and colour in the game's font; without them the label's own.
TEST_F(PlainButtons, TipTextTakesTheTipSizeAndColour) {
    CPlainButton b(10, 10, 0, "", "", "b\\red.png", "");
    b.label.fontSize = 18;
    b.label.SetColor(0x00112233u);
    b.SetTipText("a");
    EXPECT_EQ(b.label.fontSize, 18);
    EXPECT_EQ(b.label.textColor, 0x00112233u);
    EXPECT_EQ(b.label.fontFace, kButtonLabelFace);
    b.tipSize = 26;
    b.tipColor = 0x00010203u;
    b.SetTipText("b");
    EXPECT_EQ(b.label.fontSize, 26);
    EXPECT_EQ(b.label.textColor, 0x00010203u);
    b.tipSize = 300;  // outside 1..255: the size stays
    b.SetTipText("c");
    EXPECT_EQ(b.label.fontSize, 26);
    EXPECT_EQ(b.labelText, "c");
}

}  // namespace
}  // namespace buttontest
