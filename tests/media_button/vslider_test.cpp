// The vertical slider: knob length, keys, dragging, the value and its guards, drawing.
#include "media/button/vslider.h"
#include "tests/media_button/button_fixture.h"

namespace buttontest {
namespace {

class VSlider : public ButtonTest {
protected:
    void SetUp() override {
        ButtonTest::SetUp();
        Solid("system\\slider\\vslider_u.png", 10, 4, kRed);
        Solid("system\\slider\\vslider_l.png", 10, 4, kBlue);
        Solid("system\\slider\\vslider_m.png", 10, 2, kGreen);
    }
    // A 20 x 300 track at (100, 50).
    static void Place(CvSlider& s, int lines) {
        s.trackX = 100;
        s.trackTop = 50;
        s.trackWidth = 20;
        s.trackHeight = 300;
        s.lineCount = lines;
        s.knobCentreY = 50;
    }
};

TEST_F(VSlider, KnobLengthAndValueAreGuarded) {
    CvSlider s;
    struct Case {
        int height, lines, length;
    };
    for (const Case& c : {Case{300, 100, 30}, Case{300, 5, 300}, Case{300, 10000, 16}, Case{300, 0, 300},
                          Case{10, 1000, 10}, Case{0, 100, 0}}) {
        s.trackHeight = c.height;
        s.lineCount = c.lines;
        EXPECT_EQ(s.KnobLength(), c.length) << c.height << " " << c.lines;
    }
    Place(s, 100);
    s.knobCentreY = 50 + 15;
    EXPECT_EQ(s.GetValue(), 0);
    s.knobCentreY = 350 - 15;
    EXPECT_EQ(s.GetValue(), 100);
    s.knobCentreY = 200;
    EXPECT_EQ(s.GetValue(), 50);
    // The knob fills the track: no line to scroll to, and no division by zero.
    Place(s, 5);
    s.knobCentreY = 200;
    EXPECT_EQ(s.GetValue(), 0);
}

TEST_F(VSlider, KeysMoveTheKnobAndClicksOnTheTrackDragIt) {
    CvSlider s;
    Place(s, 100);
    Frame();
    s.Update(0, 0);
    EXPECT_EQ(s.knobCentreY, 65);  // clamped into the track
    plat::test::SetKey(plat::key::Down, true);
    std::vector<int> ys;
    for (int i = 0; i < 3; ++i) {
        Frame();
        s.Update(0, 0);
        ys.push_back(s.knobCentreY);
    }
    plat::test::SetKey(plat::key::Down, false);
    EXPECT_EQ(ys, (std::vector<int>{69, 73, 77}));

    // Beside the track: no drag. On it: the knob jumps to the mouse and follows while held.
    Mouse(130, 200, plat::MouseLeft);
    Frame();
    s.Update(0, 0);
    EXPECT_FALSE(s.dragging);
    Mouse(130, 200);
    Frame();
    Mouse(110, 200, plat::MouseLeft);
    Frame();
    s.Update(0, 0);
    EXPECT_TRUE(s.dragging);
    EXPECT_EQ(s.knobCentreY, 200);
    EXPECT_EQ(main_->mouseCursor.mode, CMouseCursor::kHand);
    Mouse(300, 400, plat::MouseLeft);  // dragged far below: clamped
    Frame();
    s.Update(0, 0);
    EXPECT_EQ(s.knobCentreY, 335);
    Mouse(300, 400);
    Frame();
    s.Update(0, 0);
    EXPECT_FALSE(s.dragging);

    CvSlider none;
    Place(none, 0);  // a count of 0 steps like 1
    plat::test::SetKey(plat::key::Up, true);
    Frame();
    none.Update(0, 0);
    EXPECT_EQ(none.knobCentreY, 200);
}

TEST_F(VSlider, DrawsTheThreePartKnob) {
    CvSlider s;
    Place(s, 100);
    s.knobCentreY = 200;  // knob 185..215
    s.drawX = 100;
    s.Draw(0, 0);
    EXPECT_EQ(At(110, 186), kRed);
    EXPECT_EQ(At(110, 200), kGreen);
    EXPECT_EQ(At(110, 213), kBlue);
    EXPECT_EQ(At(110, 183), kBackground);
    EXPECT_EQ(At(110, 216), kBackground);
    s.bounce = 11;
    ClearTarget();
    s.Draw(0, 0);
    EXPECT_EQ(At(110, 196), kRed);
    EXPECT_FLOAT_EQ(s.bounce, 11 * 0.9090909f);
}

// Over a range of lines the knob chooses between its first and last line; the line count follows
// the range at every update, and the knob can be sent to the last line.
TEST_F(VSlider, RangeUpdatesMapTheKnobOntoTheirLines) {
    CvSlider s;
    Place(s, 999);
    s.rangeFirst = 5;
    s.rangeLast = 45;
    s.Update(0, 0, 12);
    EXPECT_EQ(s.lineCount, 40);
    EXPECT_EQ(s.page, 12);
    EXPECT_EQ(s.GetValue(), 5);
    s.MoveToLast();
    EXPECT_EQ(s.GetValue(), 45);
    s.rangeLast = 5;  // an empty range counts one line, which the whole knob covers
    s.Update(0, 0, 12);
    EXPECT_EQ(s.lineCount, 1);
    EXPECT_EQ(s.KnobLength(), 300);
    EXPECT_EQ(s.GetValue(), 5);
    // Held down with 40 lines on the 300-pixel track: 300 / 40 + 1 = 8 pixels per update.
    s.rangeLast = 45;
    s.knobCentreY = 50;
    s.Update(0, 0, 12);
    const int top = s.knobCentreY;
    plat::test::SetKey(plat::key::Down, true);
    Frame();
    s.Update(0, 0, 12);
    plat::test::SetKey(plat::key::Down, false);
    EXPECT_EQ(s.knobCentreY, top + 8);
}

// A short range (fewer than 20 lines) with a page in view: the line count alone would give a knob
// filling the track, which could never move; the knob shows the page's share instead, so the
// knob reaches every line of the range, held keys move it, and the bare update keeps the old knob.
TEST_F(VSlider, ShortRangeWithAPageInViewStillScrolls) {
    CvSlider s;
    Place(s, 999);
    s.rangeFirst = 0;
    s.rangeLast = 8;
    s.Update(0, 0, 23);
    EXPECT_EQ(s.KnobLength(), 300 * 23 / 31);
    EXPECT_EQ(s.GetValue(), 0);
    s.MoveToLast();
    EXPECT_EQ(s.GetValue(), 8);
    plat::test::SetKey(plat::key::Up, true);
    Frame();
    s.Update(0, 0, 23);
    plat::test::SetKey(plat::key::Up, false);
    EXPECT_LT(s.GetValue(), 8);
    CvSlider bare;
    Place(bare, 999);
    bare.lineCount = 8;
    bare.Update(0, 0);
    EXPECT_EQ(bare.KnobLength(), 300);
}

}  // namespace
}  // namespace buttontest
