// Button groups driven by scripted keys, pad and mouse through the frame loop: pointing, focus,
// decisions, closing, repeat decide, sliders, scrolling and the sounds each step plays.
#include "tests/media_button/button_fixture.h"

namespace buttontest {
namespace {

using Groups = ButtonTest;

// Two buttons one above the other: slot 0 at (100, 100), slot 1 at (100, 200), each 100 x 40.
CSpriteButtonCtrl* TwoButtons(CSpriteButtonCtrl* g) {
    g->AddButton(0, "b\\red.png", "b\\green.png", 100, 100, true);
    g->AddButton(1, "b\\red.png", "b\\green.png", 100, 200, true);
    return g;
}

TEST_F(Groups, MousePointsAndDecidesOnlyAfterTheFirstThirtyFrames) {
    CSpriteButtonCtrl* g = TwoButtons(NewGroup());
    TaskHandle group = g->Handle();
    Mouse(150, 220);
    Frame();
    EXPECT_EQ(g->pointed, 1);
    EXPECT_EQ(g->Button(1)->state, CButton::kOver);
    EXPECT_EQ(g->Button(0)->state, CButton::kNormal);
    EXPECT_EQ(main_->mouseCursor.mode, CMouseCursor::kHand);
    EXPECT_TRUE(Heard(cursor));
    Frames(10);
    EXPECT_FALSE(Heard(cursor));  // staying on the button plays nothing more

    Mouse(150, 220, plat::MouseLeft);  // a click in frame 12 is ignored
    Frame();
    Mouse(150, 220);
    Frames(19);
    EXPECT_EQ(g->decided, -1);
    EXPECT_FALSE(Heard(decide));
    ASSERT_EQ(g->frameCounter, 31);  // the next frame is the 32nd

    Mouse(150, 220, plat::MouseLeft);
    Frame();
    EXPECT_EQ(g->decided, 1);
    EXPECT_TRUE(Heard(decide));
    EXPECT_EQ(g->done, 1);
    EXPECT_EQ(main_->input.lockCounter, 30);
    EXPECT_FLOAT_EQ(g->decidedY, 200.0f);
    EXPECT_EQ(g->Button(0), nullptr);  // let go, fading out
    CButton* chosen = g->Button(1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->state, CButton::kDecided);
    EXPECT_TRUE(group) << "the group lives on while its buttons fade";
}

// Close on decide: the other buttons fade out over 30 frames, the decided one fades by 0.02 a
// frame and dies with the group 50 frames after the decision.
TEST_F(Groups, DecisionClosesTheGroupOnItsTimeline) {
    CSpriteButtonCtrl* g = TwoButtons(NewGroup());
    TaskHandle group = g->Handle();
    TaskHandle other = g->Button(0)->Handle();
    TaskHandle chosen = g->Button(1)->Handle();
    Mouse(150, 220);
    Frames(31);
    Mouse(150, 220, plat::MouseLeft);
    Frame();
    ASSERT_EQ(g->decided, 1);  // the buttons' effects count from this frame on
    Frames(28);
    EXPECT_TRUE(other);
    Frame();
    EXPECT_FALSE(other);
    EXPECT_NEAR(chosen.As<CButton>()->alpha, 1.0f - 30 * 0.02f, 1e-4);
    Frames(20);
    EXPECT_TRUE(group);
    EXPECT_TRUE(chosen);
    Frame();
    EXPECT_FALSE(group);
    EXPECT_FALSE(chosen);
}

TEST_F(Groups, CloseAllFadesEverythingOutWithTheCloseSound) {
    CSpriteButtonCtrl* g = TwoButtons(NewGroup());
    TaskHandle group = g->Handle();
    TaskHandle b0 = g->Button(0)->Handle();
    Frames(20);
    g->CloseAll();
    EXPECT_TRUE(Heard(close));
    EXPECT_EQ(g->Button(0), nullptr);
    Frames(30);
    EXPECT_FALSE(b0);
    EXPECT_TRUE(group);
    Frames(20);
    EXPECT_FALSE(group);
}

// Keys and pad move the focus the same way, bounded by the filled slots: the first press shows it
// on the first button (up as down does), the next ones move it.
TEST_F(Groups, KeysAndPadMoveTheFocusWithinTheFilledSlots) {
    struct Case {
        const char* name;
        std::function<void(bool)> down, up;
    };
    const Case cases[] = {
        {"keys", [](bool on) { plat::test::SetKey(plat::key::Down, on); },
         [](bool on) { plat::test::SetKey(plat::key::Up, on); }},
        {"pad", [](bool on) { plat::test::SetPadDirections(on ? plat::pad::Down : 0); },
         [](bool on) { plat::test::SetPadDirections(on ? plat::pad::Up : 0); }},
    };
    plat::test::SetPadConnected(true);
    for (const Case& c : cases) {
        CSpriteButtonCtrl* g = TwoButtons(NewGroup());
        Frame();
        Silence();
        std::vector<int> focus;
        for (auto* press : {&c.down, &c.down, &c.down, &c.up, &c.up, &c.up}) {
            (*press)(true);
            Frame();
            (*press)(false);
            Frame();
            focus.push_back(g->focus);
        }
        EXPECT_EQ(focus, (std::vector<int>{0, 1, 1, 0, 0, 0})) << c.name;
        EXPECT_EQ(g->keyboardMode, 1) << c.name;
        EXPECT_EQ(g->pointed, 0) << c.name;
        EXPECT_EQ(g->Button(0)->state, CButton::kOver) << c.name;
        EXPECT_TRUE(Heard(cursor)) << c.name;
        // Moving the mouse gives pointing back to it.
        Mouse(5, 5);
        Frame();
        EXPECT_EQ(g->focus, -1) << c.name;
        EXPECT_EQ(g->pointed, -1) << c.name;
        EXPECT_EQ(g->Button(0)->state, CButton::kNormal) << c.name;
        Mouse(0, 0);
        delete g;
    }
}

// A lit button without an over picture is drawn pressed a few pixels up and left; the keys still
// move along the row by the buttons' resting places, both ways (a pressed one read as a row above
// its neighbours, so left from it found nothing).
TEST_F(Groups, KeysWalkARowOfPictureButtonsBothWays) {
    CSpriteButtonCtrl* g = NewGroup();
    for (int i = 0; i < 3; ++i) g->AddButton1(i, "b\\red.png", 100 + 150 * i, 100, true, false);
    Frame();
    std::vector<int> focus;
    for (int key : {plat::key::Right, plat::key::Right, plat::key::Right, plat::key::Left, plat::key::Left,
                    plat::key::Right}) {
        Tap(key);
        Frames(3);  // the lit button settles into its pressed place
        focus.push_back(g->focus);
    }
    EXPECT_EQ(focus, (std::vector<int>{0, 1, 2, 1, 0, 1}));
    EXPECT_GT(g->Button(1)->pressShiftY, 0.0f) << "drawn pressed in";
}

TEST_F(Groups, FocusNeverPassesTheLastSlotOfAFullGroup) {
    auto* g = new CSpriteButtonCtrl(true);
    EXPECT_EQ(g->kind, 2);
    for (int i = 0; i < CSpriteButtonCtrl::kSlots; ++i) g->AddButton1(i, "b\\red.png", 0, i * 2, true, false);
    Frame();
    Tap(plat::key::Down);  // shows the focus on the first
    ASSERT_EQ(g->focus, 0);
    g->focus = CSpriteButtonCtrl::kSlots - 1;
    Tap(plat::key::Down);
    EXPECT_EQ(g->focus, CSpriteButtonCtrl::kSlots - 1);
    EXPECT_EQ(g->pointed, CSpriteButtonCtrl::kSlots - 1);
}

TEST_F(Groups, KeyDecisionsOnDisabledButtonsAreRefused) {
    CSpriteButtonCtrl* g = NewGroup();
    g->AddButton(0, "b\\red.png", "b\\green.png", 100, 100, false);
    g->closeOnDecide = 0;
    Mouse(150, 120);
    Frames(40);
    EXPECT_EQ(g->pointed, -1);  // never hit by the mouse
    Mouse(0, 0);
    Frame();
    g->focus = 1;
    Tap(plat::key::Up);  // onto slot 0 by the keyboard
    ASSERT_EQ(g->pointed, 0);
    Tap(plat::key::Z);
    EXPECT_EQ(g->decided, -1);
    EXPECT_FALSE(Heard(decide));
}

// Repeat decide reports the decision for one frame and keeps the group open; the P key decides too.
TEST_F(Groups, RepeatDecideReportsForOneFrame) {
    CSpriteButtonCtrl* g = TwoButtons(NewGroup());
    g->repeatDecide = 1;
    Mouse(150, 120);
    Frames(31);
    Tap(plat::key::Z);  // the first key press only shows the focus, on the first button
    ASSERT_EQ(g->focus, 0);
    EXPECT_EQ(g->decided, -1);
    for (int key : {plat::key::Z, plat::key::P}) {
        Silence();
        plat::test::SetKey(key, true);
        Frame();
        EXPECT_EQ(g->decided, 0) << key;
        EXPECT_TRUE(Heard(decide)) << key;
        plat::test::SetKey(key, false);
        Frame();
        EXPECT_EQ(g->decided, -1) << key;
        EXPECT_EQ(g->closing, 0);
        Frames(30);  // the input lock
    }
    EXPECT_NE(g->Button(1), nullptr);
}

// The latch keeps a decision for the owner after the one-frame report has passed, also for a
// group that stays open; while suspended the group takes no decision. The owner's names for the
// flags are the group's own members.
TEST_F(Groups, TheDecidedLatchHoldsADecisionUntilTheOwnerTakesIt) {
    CSpriteButtonCtrl* g = TwoButtons(NewGroup());
    g->OneFrameReport() = 1;
    g->CloseAfterDecide() = 0;
    EXPECT_EQ(g->repeatDecide, 1);
    EXPECT_EQ(g->closeOnDecide, 0);
    Mouse(150, 120);
    Frames(31);
    EXPECT_EQ(g->DecidedLatch(), 0);
    Mouse(150, 120, plat::MouseLeft);
    Frame();
    EXPECT_EQ(g->DecidedId(), 0);
    EXPECT_EQ(g->DecidedLatch(), 1);
    Mouse(150, 120);
    Frames(3);
    EXPECT_EQ(g->DecidedId(), -1);
    EXPECT_EQ(g->DecidedLatch(), 1) << "kept until the owner clears it";
    g->DecidedLatch() = 0;

    g->Suspended() = 1;
    EXPECT_EQ(g->frozen, 1);
    Frames(30);
    Mouse(150, 220, plat::MouseLeft);
    Frame();
    EXPECT_EQ(g->decidedLatch, 0);
    EXPECT_EQ(g->decided, -1);
    g->Suspended() = 0;
    Mouse(150, 220);
    Frame();
    Mouse(150, 220, plat::MouseLeft);
    Frame();
    EXPECT_EQ(g->decided, 1);
    EXPECT_EQ(g->decidedLatch, 1);
    EXPECT_EQ(g->closing, 0);
}

// Holding right over a pointed slider raises the focused slider by 1 a frame up to its maximum;
// a click on a slider sets it from the mouse.
TEST_F(Groups, SlidersFollowHeldArrowsAndClicks) {
    CSpriteButtonCtrl* g = NewGroup();
    CButton* s = g->AddVolumeButton2(0, "b\\red.png", "b\\knob.png", 100, 100, true);
    EXPECT_EQ(g->hasSliders, 1);
    s->SetValue(95);
    Mouse(150, 120);
    Frames(31);
    Silence();
    Mouse(125, 120, plat::MouseLeft);
    Frame();
    EXPECT_EQ(s->GetValue(), 25);
    EXPECT_TRUE(Heard(decide));
    EXPECT_EQ(g->decided, -1);  // a slider is set, never decided
    Mouse(125, 120);
    Frame();
    Tap(plat::key::Z);  // the first key press shows the focus on the slider
    s->SetValue(95);
    ASSERT_EQ(g->pointed, 0);
    g->focus = 0;
    plat::test::SetKey(plat::key::Right, true);
    std::vector<float> values;
    for (int i = 0; i < 7; ++i) {
        Frame();
        values.push_back(static_cast<CSliderButton*>(s)->value);
    }
    EXPECT_EQ(values, (std::vector<float>{96, 97, 98, 99, 100, 100, 100}));
}

// Scrolling springs back from above the top: 60, 50, 41.7, 34.7. A list shorter than the screen
// settles at the top instead of being thrown between the two limits.
TEST_F(Groups, ScrollSpringsBackAndShortListsStayStill) {
    CSpriteButtonCtrl* g = NewGroup();
    g->scrollable = 1;
    for (int i = 0; i < 20; ++i) g->AddButton(i, "b\\red.png", "", 100, 100 + i * 50, true);
    g->scrollY = 60;
    Mouse(5, 5);
    std::vector<float> ys;
    for (int i = 0; i < 3; ++i) {
        Frame();
        ys.push_back(g->scrollY);
    }
    EXPECT_NEAR(ys[0], 50.0f, 1e-4);
    EXPECT_NEAR(ys[1], 41.6667f, 1e-3);
    EXPECT_NEAR(ys[2], 34.7222f, 1e-3);

    // The wheel (which also sets the down bit) and the down key push the list up.
    Frames(30);
    EXPECT_EQ(main_->mouseCursor.mode, CMouseCursor::kScroll);
    g->scrollY = 0;
    plat::test::TurnWheel(-1);
    Frame();
    EXPECT_NEAR(g->scrollY, -24.0f, 1e-4);
    Tap(plat::key::Down);
    EXPECT_LT(g->scrollY, -24.0f - 8.0f);

    CSpriteButtonCtrl* shortList = NewGroup();
    shortList->scrollable = 1;
    shortList->AddButton(0, "b\\red.png", "", 100, 100, true);
    shortList->scrollY = 0;
    Frames(5);
    EXPECT_EQ(shortList->scrollY, 0.0f);
}

// Dragging the list with the button held follows the mouse.
TEST_F(Groups, DraggingAScrollableListMovesIt) {
    CSpriteButtonCtrl* g = NewGroup();
    g->scrollable = 1;
    for (int i = 0; i < 20; ++i) g->AddButton(i, "b\\red.png", "", 300, 100 + i * 50, true);
    Mouse(50, 300);
    Frames(31);
    Mouse(50, 300, plat::MouseLeft);
    Frame();
    EXPECT_EQ(g->scrollDragging, 1);
    EXPECT_EQ(main_->mouseCursor.mode, CMouseCursor::kGrab);
    Mouse(50, 280, plat::MouseLeft);
    Frame();
    EXPECT_LT(g->scrollY, -10.0f);
    Mouse(50, 280);
    Frame();
    EXPECT_EQ(g->scrollDragging, 0);
}

// Buttons that a group let go of finish their fade after the group is gone; a hidden group
// neither updates nor draws; a frozen one draws.
TEST_F(Groups, ButtonsOutliveTheirGroupAndHiddenGroupsStayStill) {
    CSpriteButtonCtrl* g = TwoButtons(NewGroup());
    g->positionX = 40;
    Frames(20);
    TaskHandle b0 = g->Button(0)->Handle();
    g->CloseAll();
    delete g;
    Frames(5);
    ASSERT_TRUE(b0);
    EXPECT_FLOAT_EQ(b0.As<CButton>()->GetX(), 140.0f);
    Frames(30);
    EXPECT_FALSE(b0);

    CSpriteButtonCtrl* h = TwoButtons(NewGroup());
    h->hidden = 1;
    Frames(3);
    EXPECT_EQ(h->frameCounter, 0);
    EXPECT_EQ(h->Button(0)->effectCounter, 0);
    h->hidden = 0;
    h->frozen = 1;
    Frames(3);
    EXPECT_EQ(h->Button(0)->effectCounter, 0);
    EXPECT_EQ(Pixel(150, 120), kRed & 0xFFFFFFu);
}

}  // namespace
}  // namespace buttontest
