// The input word over scripted devices: repeat, roles, stick, wheel, lock, focus, mouse and
// the replay stream; and the cursor shapes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/input/input.h"
#include "platform/plat_test.h"

namespace {

using namespace inputbit;

// Every device released and the window focused before and after each test.
class InputWord : public ::testing::Test {
protected:
    // The scripted device state outlives each test, so every test starts from nothing held, no pad
    // connected, no wheel turn left over and the window focused.
    void SetUp() override { Release(); }
    // The shooting query is cleared too, so the ShootingActive hook set by one test does not reach
    // tests that run after it.
    void TearDown() override {
        Release();
        SetShootingActiveQuery(nullptr);
    }
    // Every key a test presses must be listed here, or it stays held into the next case and the
    // next test.
    static void Release() {
        for (int code : {plat::key::Down, plat::key::Up, plat::key::Z, plat::key::X, plat::key::P,
                         plat::key::H, plat::key::LShift, plat::key::RControl}) {
            plat::test::SetKey(code, false);
        }
        for (int b = 1; b <= 6; ++b) plat::test::SetPadButton(b, false);
        plat::test::SetPadStick(0, 0);
        plat::test::SetPadConnected(false);
        plat::test::SetMouse(0, 0, 0);
        plat::TakeWheel();
        plat::test::SetWindowActive(true);
    }
    // XOR keeps the bits that changed since the last update, and AND with the current word keeps
    // those that turned on. For example, prev 0b01 and now 0b11 give 0b10 ^ ... = 0b10: bit 2 is a
    // press, bit 1 only held.
    static bool Pressed(const CInput& in, uint32_t bit) {
        return ((in.inputWord ^ in.prevInputWord) & in.inputWord & bit) != 0;
    }
};

// Held down reads as a press on frame 1, then again on frame 53 and every second frame after. With
// Z also held there is no repeat at all.
TEST_F(InputWord, HeldDirectionRepeatsEverySecondFrameAfterItsDelay) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::vector<int> presses;  // frames (1-based) on which bit 1 is pressed
    } cases[] = {
        {"down held", {plat::key::Down}, {1, 53, 55, 57, 59}},
        {"down with Z never repeats", {plat::key::Down, plat::key::Z}, {1}},
    };
    // Each case gets a fresh CInput, so its repeat count starts at zero, and Release clears the
    // keys before the next case.
    for (const auto& c : cases) {
        CInput input;
        for (int k : c.keys) plat::test::SetKey(k, true);
        std::vector<int> presses;
        for (int frame = 1; frame <= 60; ++frame) {
            input.Update();
            // A repeat counts only if the bit turns on again, so the word must drop the bit
            // between repeats for Pressed to see it.
            if (Pressed(input, kDown)) presses.push_back(frame);
        }
        EXPECT_EQ(presses, c.presses) << c.what;
        Release();
    }
}

// shotMask and bombMask choose which pad button decides and which cancels: with 16 and 32, button
// 1 gives kDecide, and swapping them also moves Z to kCancel. Per the two stick cases, the
// threshold lies between 3000 and 4000, near a tenth of 32768. 4000 to the right and 4000 negative
// Y give kRight and kUp.
TEST_F(InputWord, PadRolesStickAndKeysSetTheirBits) {
    struct Case {
        const char* what;
        uint32_t shot, bomb;
        std::vector<int> buttons;
        std::vector<int> keys;
        int stickX, stickY;
        uint32_t word;
    } cases[] = {
        {"button 1 shoots", 16, 32, {1}, {}, 0, 0, kDecide},
        {"button 2 bombs", 16, 32, {2}, {}, 0, 0, kCancel},
        {"button 3 rapid, 4 skip (its own bit stays)", 16, 32, {3, 4}, {}, 0, 0, kRapid | kSkip | 0x80},
        {"swapped roles: button 1", 32, 16, {1}, {}, 0, 0, kCancel},
        {"swapped roles: button 2", 32, 16, {2}, {}, 0, 0, kDecide},
        {"swapped roles move Z too", 32, 16, {}, {plat::key::Z}, 0, 0, kCancel},
        {"X bombs", 16, 32, {}, {plat::key::X}, 0, 0, kCancel},
        {"shift and P", 16, 32, {}, {plat::key::LShift, plat::key::P}, 0, 0, kSkip | kP},
        {"right ctrl", 16, 32, {}, {plat::key::RControl}, 0, 0, kSkip},
        {"stick fully left", 16, 32, {}, {}, -32768, 0, kLeft},
        {"stick fully down", 16, 32, {}, {}, 0, 32767, kDown},
        {"stick under a tenth", 16, 32, {}, {}, 3000, -3000, 0},
        {"stick past a tenth", 16, 32, {}, {}, 4000, -4000, kRight | kUp},
    };
    for (const auto& c : cases) {
        CInput input;
        input.shotMask = c.shot;
        input.bombMask = c.bomb;
        // The pad is connected again in each case because Release disconnects it.
        plat::test::SetPadConnected(true);
        for (int b : c.buttons) plat::test::SetPadButton(b, true);
        for (int k : c.keys) plat::test::SetKey(k, true);
        plat::test::SetPadStick(c.stickX, c.stickY);
        input.Update();
        EXPECT_EQ(input.inputWord, c.word) << c.what;
        Release();
    }
}

// With padEnabled off, a connected pad with button 1 and the stick fully left changes neither
// inputType nor the word, while Z still decides.
TEST_F(InputWord, PadOffIgnoresThePadButNotTheKeys) {
    CInput input;
    input.padEnabled = false;
    plat::test::SetPadConnected(true);
    plat::test::SetPadButton(1, true);
    plat::test::SetPadStick(-32768, 0);
    input.Update();
    EXPECT_EQ(input.inputType, CInput::kInputTypeKeyboard);
    EXPECT_EQ(input.inputWord, 0u);
    plat::test::SetKey(plat::key::Z, true);
    input.Update();
    EXPECT_EQ(input.inputWord, kDecide);
}

// The flag sits at file scope because SetShootingActiveQuery takes a plain function pointer, which
// TearDown resets to nullptr.
bool g_shooting = false;
bool ShootingActive() {
    return g_shooting;
}

// A negative wheel turn gives kDown and a positive one kUp. IsPushedDecideEx also fires for the
// turn towards the user, but only in the adventure, and for skip, but only while shooting.
TEST_F(InputWord, WheelAndDecideExFollowTheGameThatRuns) {
    SetShootingActiveQuery(ShootingActive);
    struct Case {
        const char* what;
        bool shooting;
        float wheel;
        bool shift;
        uint32_t word;
        bool decideEx;
    } cases[] = {
        {"wheel towards the user in the adventure", false, -1, false, kDown, true},
        {"wheel away in the adventure", false, 2, false, kUp, false},
        {"wheel towards the user while shooting", true, -1, false, kDown, false},
        {"skip held while shooting", true, 0, true, kSkip, true},
        {"skip held in the adventure", false, 0, true, kSkip, false},
    };
    for (const auto& c : cases) {
        g_shooting = c.shooting;
        CInput input;
        plat::test::TurnWheel(c.wheel);
        plat::test::SetKey(plat::key::LShift, c.shift);
        input.Update();
        EXPECT_EQ(input.inputWord, c.word) << c.what;
        // The raw wheel amount is kept as turned, whatever word it produced.
        EXPECT_FLOAT_EQ(input.wheel, c.wheel) << c.what;
        EXPECT_EQ(input.IsPushedDecideEx(), c.decideEx) << c.what;
        Release();
    }
}

// A lock of 30 frames empties inputWord and padWord for exactly 30 updates, while rawWord still
// shows the held Z.
TEST_F(InputWord, LockSwallowsInputForItsFramesAndKeepsTheRawWord) {
    CInput input;
    input.lockCounter = 30;
    plat::test::SetKey(plat::key::Z, true);
    int silent = 0;
    for (int i = 0; i < 30; ++i) {
        input.Update();
        silent += input.inputWord == 0 && input.padWord == 0 && input.rawWord == kDecide;
    }
    EXPECT_EQ(silent, 30);
    // Held through the lock, Z is held afterwards but no new press until it is let go.
    input.Update();
    // On the 31st update Z shows as held, but it is not a new press, because it was never let go.
    EXPECT_EQ(input.inputWord, kDecide);
    EXPECT_FALSE(input.IsPushedDecide());
    // Z has to be let go for one update and pressed again before it counts as a push.
    plat::test::SetKey(plat::key::Z, false);
    input.Update();
    plat::test::SetKey(plat::key::Z, true);
    input.Update();
    EXPECT_TRUE(input.IsPushedDecide());
}

// What is held when a screen changes has acted already: held keys, pad buttons and mouse buttons
// read as held, never as pressed (a held direction does not repeat either), until they are let go;
// what was not held then presses as ever.
TEST_F(InputWord, WhatIsHeldAcrossAScreenChangeActsOnlyAfterAFreshPress) {
    // Release runs only around the whole test, so each case lets go of its own hold at its end.
    plat::test::SetPadConnected(true);
    struct Case {
        const char* what;
        std::function<void(bool)> hold;
        uint32_t bit;
    };
    const Case cases[] = {
        {"up arrow", [](bool on) { plat::test::SetKey(plat::key::Up, on); }, kUp},
        {"pad down", [](bool on) { plat::test::SetPadDirections(on ? plat::pad::Down : 0); }, kDown},
        {"pad button 1", [](bool on) { plat::test::SetPadButton(1, on); }, kDecide},
        {"left mouse button", [](bool on) { plat::test::SetMouse(0, 0, on ? plat::MouseLeft : 0); }, kDecide},
    };
    for (const Case& c : cases) {
        CInput input;
        c.hold(true);
        input.Update();
        ASSERT_NE(input.inputWord & c.bit, 0u) << c.what;
        // Right after HoldUntilReleased, the same frame must no longer read as a press of the held
        // bit.
        input.HoldUntilReleased();
        EXPECT_FALSE(((input.inputWord ^ input.prevInputWord) & input.inputWord & c.bit) != 0) << c.what;
        int presses = 0;
        // 120 frames is well past the 52-frame repeat delay seen above, so a held direction that
        // repeated would show here.
        for (int i = 0; i < 120; ++i) {
            input.Update();
            EXPECT_NE(input.inputWord & c.bit, 0u) << c.what << " still held";
            presses += ((input.inputWord ^ input.prevInputWord) & input.inputWord & c.bit) != 0;
        }
        EXPECT_EQ(presses, 0) << c.what;
        // Another key pressed meanwhile presses at once.
        plat::test::SetKey(plat::key::X, true);
        input.Update();
        EXPECT_TRUE(input.IsPushedCancel()) << c.what;
        plat::test::SetKey(plat::key::X, false);
        // One update with the hold let go is enough for the next hold to count as a fresh press.
        c.hold(false);
        input.Update();
        c.hold(true);
        input.Update();
        EXPECT_TRUE(((input.inputWord ^ input.prevInputWord) & input.inputWord & c.bit) != 0) << c.what;
        // This case's hold is let go so that the next case starts with nothing held.
        c.hold(false);
        input.Update();
    }
}

// One group's focus: hidden while the player is on the mouse, shown (and the press spent) at the
// first update on the keys, then steered; the mouse moving hides it again, and so does Hide.
TEST_F(InputWord, KeyFocusShowsOnTheFirstPressAndGoesWithTheMouse) {
    // step applies an action, runs one update and returns what Track reports for that frame. key
    // builds such an action for one key.
    CInput input;
    CKeyFocus focus;
    const auto step = [&](const std::function<void()>& act) {
        act();
        input.Update();
        return focus.Track(input);
    };
    const auto key = [](int code, bool on) { return [=] { plat::test::SetKey(code, on); }; };
    // Before any key is pressed, the focus counts the player as on the mouse.
    EXPECT_EQ(step([] {}), CKeyFocus::kMouse);
    // The first key press shows the focus and is reported as kShown, so the press is spent on
    // showing it.
    EXPECT_EQ(step(key(plat::key::Z, true)), CKeyFocus::kShown);
    EXPECT_TRUE(focus.Shown());
    EXPECT_EQ(step(key(plat::key::Z, false)), CKeyFocus::kKeys);
    EXPECT_EQ(step(key(plat::key::Up, true)), CKeyFocus::kKeys);
    // Moving the mouse from (0,0) to (30,40) gives the player back to the mouse and hides the
    // focus.
    EXPECT_EQ(step([] { plat::test::SetMouse(30, 40, 0); }), CKeyFocus::kMouse);
    EXPECT_FALSE(focus.Shown());
    // Up is let go while the mouse is in use: a release is no press, so the state stays kMouse.
    EXPECT_EQ(step(key(plat::key::Up, false)), CKeyFocus::kMouse) << "a key let go is no press";
    EXPECT_EQ(step(key(plat::key::M, true)), CKeyFocus::kShown) << "the menu key is a key of the player's";
    // After Hide, the next update reports kShown again, even though M is being let go in that same
    // step.
    focus.Hide();
    EXPECT_EQ(step(key(plat::key::M, false)), CKeyFocus::kShown);
}

// currentStream 5 makes replays[5] the stream Update passes each word through. Three updates with
// focus record kDecide, then three without focus record 0.
TEST_F(InputWord, FocusLossGivesZeroUnlessTheStreamPlaysBack) {
    CInput input;
    input.currentStream = 5;
    input.replays[5].StartRecording();
    plat::test::SetKey(plat::key::Z, true);
    for (int i = 0; i < 3; ++i) input.Update();
    plat::test::SetWindowActive(false);
    for (int i = 0; i < 3; ++i) input.Update();
    EXPECT_EQ(input.inputWord, 0u);
    EXPECT_EQ(input.rawWord, kDecide);
    // Finish drops the last of the six recorded frames, which leaves kDecide x3 followed by 0 x2.
    input.replays[5].Finish();

    // Playback gives back exactly those five stored words, even though the window still has no
    // focus.
    input.replays[5].StartPlayback();
    std::vector<uint32_t> played;
    for (int i = 0; i < 5; ++i) {
        input.Update();
        played.push_back(input.inputWord);
    }
    // The recorded words play although the window has no focus.
    EXPECT_EQ(played, (std::vector<uint32_t>{kDecide, kDecide, kDecide, 0, 0}));
    // The five stored frames are used up, so the live word passes again, and with focus back the
    // held Z reads as kDecide.
    plat::test::SetWindowActive(true);
    input.Update();
    EXPECT_EQ(input.inputWord, kDecide);
}

// The game position is (window - present offset) / presentScale, truncated: (500-100)/0.8 = 500
// and (101-100)/0.8 = 1.25, which gives 1. mouseMove is the previous game position minus the new
// one, starting from 0: 0-500 = -500, then 500-1 = 499.
TEST_F(InputWord, MouseMapsThroughThePresentAndButtonsDecideAndCancel) {
    CInput input;
    input.presentX = 100;
    input.presentY = 60;
    input.presentScale = 0.8f;
    struct Step {
        int x, y, buttons;
        int gx, gy, moveX, moveY;
        uint32_t word;
        bool h;
    } steps[] = {
        {500, 300, plat::MouseLeft, 500, 300, -500, -300, kDecide, false},
        {101, 61, plat::MouseRight, 1, 1, 499, 299, kCancel, true},
        {100, 60, plat::MouseMiddle, 0, 0, 1, 1, 0, false},
    };
    // The left button gives kDecide and the right gives kCancel, while the middle button gives no
    // bit but still shows in mouseButtons. H is read through IsPushedH on its own.
    for (const auto& s : steps) {
        plat::test::SetMouse(s.x, s.y, s.buttons);
        plat::test::SetKey(plat::key::H, s.h);
        input.Update();
        EXPECT_EQ(input.mouseX, s.gx);
        EXPECT_EQ(input.mouseY, s.gy);
        EXPECT_EQ(input.mouseMoveX, s.moveX);
        EXPECT_EQ(input.mouseMoveY, s.moveY);
        EXPECT_EQ(input.inputWord, s.word);
        EXPECT_EQ(input.mouseButtons, s.buttons);
        EXPECT_EQ(input.IsPushedH(), s.h);
    }
}

// Whether the keys (or a pad) or the mouse gave the last input: a new press of a direction,
// decide or cancel on the keys or the pad counts for the keys; the mouse moved or a mouse button
// newly pressed counts for the mouse; a key only held, skip and P change nothing.
TEST_F(InputWord, KeysInUseFollowsTheDeviceOfTheLastPress) {
    // keysInUse is 1 for the keys or the pad and 0 for the mouse. It changes only on a new press
    // or on mouse motion, so "down still held" after the mouse moved stays 0.
    CInput input;
    plat::test::SetPadConnected(true);
    struct Step {
        const char* what;
        std::function<void()> act;
        uint8_t keysInUse;
    };
    const Step steps[] = {
        {"nothing yet", [] {}, 0},
        {"down pressed", [] { plat::test::SetKey(plat::key::Down, true); }, 1},
        {"the mouse moves", [] { plat::test::SetMouse(10, 10, 0); }, 0},
        {"down still held", [] {}, 0},
        {"down let go", [] { plat::test::SetKey(plat::key::Down, false); }, 0},
        {"Z pressed", [] { plat::test::SetKey(plat::key::Z, true); }, 1},
        {"the left button pressed where it was", [] { plat::test::SetMouse(10, 10, plat::MouseLeft); }, 0},
        {"Z let go and the button too",
         [] {
             plat::test::SetKey(plat::key::Z, false);
             plat::test::SetMouse(10, 10, 0);
         },
         0},
        {"shift and P pressed",
         [] {
             plat::test::SetKey(plat::key::LShift, true);
             plat::test::SetKey(plat::key::P, true);
         },
         0},
        {"the pad's cancel", [] { plat::test::SetPadButton(2, true); }, 1},
        {"the right button", [] { plat::test::SetMouse(10, 10, plat::MouseRight); }, 0},
        {"the pad's stick", [] { plat::test::SetPadStick(0, 32000); }, 1},
    };
    // The steps share one CInput and build on each other, so each expected value depends on the
    // steps before it.
    for (const Step& s : steps) {
        s.act();
        input.Update();
        EXPECT_EQ(input.keysInUse, s.keysInUse) << s.what;
    }
}

// Out-of-range indexes are dropped without touching any stream: -1, 20 and 1000 change nothing, 0
// and 19 are set, and stream 1 keeps its 0.
TEST_F(InputWord, ReplayStartScoreIgnoresIndexesOutsideTheStreams) {
    CInput input;
    for (int i : {-1, 0, 19, 20, 1000}) input.SetReplayStartScore(i, 1000 + i);
    EXPECT_EQ(input.replays[0].startScore, 1000);
    EXPECT_EQ(input.replays[19].startScore, 1019);
    EXPECT_EQ(input.replays[1].startScore, 0);
}

// Mode 2 gives a hand and mode 3 a scroll cursor. Modes 1 and 7 keep the last shape, and mode 1
// shows the cursor again. Mode 0 hides the cursor but keeps its shape, and repeating 0 keeps it
// hidden.
TEST(MouseCursor, ModesSetShapesOrHide) {
    CMouseCursor cursor;
    EXPECT_EQ(plat::GetCursorShape(), plat::CursorShape::Arrow);
    plat::ShowCursor(true);
    struct Case {
        int mode;
        plat::CursorShape shape;
        bool shown;
    } cases[] = {
        {2, plat::CursorShape::Hand, true},   {3, plat::CursorShape::Scroll, true},
        {1, plat::CursorShape::Scroll, true}, {4, plat::CursorShape::Grab, true},
        {7, plat::CursorShape::Grab, true},   {0, plat::CursorShape::Grab, false},
        {1, plat::CursorShape::Grab, true},  // shown again once the widget asks for no hiding
        {0, plat::CursorShape::Grab, false},  {0, plat::CursorShape::Grab, false},
        {2, plat::CursorShape::Hand, true},
    };
    for (const auto& c : cases) {
        cursor.mode = c.mode;
        cursor.ApplyShape();
        EXPECT_EQ(plat::GetCursorShape(), c.shape) << c.mode;
        EXPECT_EQ(plat::IsCursorShown(), c.shown) << c.mode;
    }
    // The cursor is shown again so that later tests do not start with it hidden.
    plat::ShowCursor(true);
}

}  // namespace
