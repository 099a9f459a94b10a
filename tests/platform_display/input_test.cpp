// Key codes, key bindings, pad bits, analogue scaling and the wheel.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/input/input_state.h"
#include "platform/input/keycodes.h"
#include "platform/plat_test.h"

namespace {

// Scancodes map to the codes the game reads. SDL_SCANCODE_UNKNOWN, SDL_NUM_SCANCODES (one past the
// last) and -1 all give 0.
TEST(KeyCodeTable, ScancodesGiveTheCodesTheGameReads) {
    struct Case {
        int scancode;
        int code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},   {SDL_SCANCODE_P, 0x19},    {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_LCTRL, 0x1D},    {SDL_SCANCODE_H, 0x23},    {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_Z, 0x2C},        {SDL_SCANCODE_X, 0x2D},    {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_SPACE, 0x39},    {SDL_SCANCODE_F4, 0x3E},   {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_RCTRL, 0x9D},    {SDL_SCANCODE_UP, 0xC8},   {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_2, 0x50},     {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_6, 0x4D},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_A, 0x1E},    {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_0, 0x0B},        {SDL_SCANCODE_F11, 0x57},  {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_UNKNOWN, 0},     {SDL_NUM_SCANCODES, 0},    {-1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::detail::ScancodeToKeyCode(c.scancode), c.code) << c.scancode;
}

// Counts, for each code from 1 to 255, how many scancodes map to it; a code of 0 means unmapped
// and is not counted.
TEST(KeyCodeTable, EveryMappedScancodeHasADistinctCodeExceptAliases) {
    // A code may serve two scancodes only for keys that are one key on the keyboards we know.
    int owners[256] = {};
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        int code = plat::detail::ScancodeToKeyCode(sc);
        ASSERT_GE(code, 0);
        ASSERT_LE(code, 255);
        if (code) ++owners[code];
    }
    for (int code = 1; code < 256; ++code) {
        // Only these three codes may have two scancodes; every other code has at most one.
        bool alias = code == 0x2B || code == 0xA0 || code == 0xB7;
        EXPECT_LE(owners[code], alias ? 2 : 1) << std::hex << code;
    }
    // Z's code has exactly one scancode.
    EXPECT_EQ(owners[0x2C], 1);
}

TEST(KeyCodeTable, NamesForScriptsAreCaseInsensitiveAndAcceptHex) {
    struct Case {
        const char* name;
        int code;
    };
    // Names are case-insensitive, with aliases such as Enter for RETURN. A 0x hex name from 0x01
    // to 0xFF is taken as the code itself. Out-of-range, malformed, unknown and empty names give
    // 0.
    const Case cases[] = {
        {"Z", 0x2C},   {"z", 0x2C},       {"space", 0x39}, {"RETURN", 0x1C}, {"Enter", 0x1C},
        {"F12", 0x58}, {"numpad8", 0x48}, {"up", 0xC8},    {"0x2c", 0x2C},   {"0xFF", 0xFF},
        {"0x00", 0},   {"0x100", 0},      {"0xZZ", 0},     {"ZZ", 0},        {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(plat::detail::KeyCodeFromName(c.name), c.code) << c.name;
}

class InputTest : public ::testing::Test {
protected:
    // Input state lasts beyond a single test, so it is reset before and after each one to keep
    // bindings and held keys from carrying over.
    void SetUp() override { plat::detail::ResetInput(); }
    void TearDown() override { plat::detail::ResetInput(); }
};

TEST_F(InputTest, OnlyBoundKeysAndDirectionKeysSetPadBits) {
    // Two bindings are made; direction keys need none.
    plat::BindKeysToPadBit(16, {plat::key::Z, plat::key::Space, plat::key::Return});
    plat::BindKeysToPadBit(32, {plat::key::X, plat::key::Escape});
    struct Case {
        int key;
        uint32_t bits;
    };
    // Arrows and numpad 8, 2, 4 and 6 give Up 8, Down 1, Left 2 and Right 4, and unbound keys give
    // 0. GetPadState(false) gives the same bits here, since no pad is involved.
    const Case cases[] = {
        {plat::key::Z, 16},           {plat::key::Space, 16},
        {plat::key::Return, 16},      {plat::key::X, 32},
        {plat::key::Escape, 32},      {plat::key::Up, 8},
        {plat::key::Down, 1},         {plat::key::Left, 2},
        {plat::key::Right, 4},        {plat::key::Numpad8, 8},
        {plat::key::Numpad2, 1},      {plat::key::Numpad4, 2},
        {plat::key::Numpad6, 4},      {plat::key::H, 0},
        {plat::key::LShift, 0},       {0x2E /* C */, 0},
        {0x9C /* numpad enter */, 0},
    };
    for (const Case& c : cases) {
        plat::test::SetKey(c.key, true);
        EXPECT_EQ(plat::GetPadState(true), c.bits) << std::hex << c.key;
        EXPECT_EQ(plat::GetPadState(false), c.bits) << std::hex << c.key;
        // Released so that only one key is down in each case.
        plat::test::SetKey(c.key, false);
    }
}

TEST_F(InputTest, RebindingReplacesKeysAndExtraKeysAreIgnored) {
    plat::BindKeysToPadBit(16, {plat::key::Z});
    // Binding bit 16 again replaces Z, and only the first four keys listed are kept.
    plat::BindKeysToPadBit(16, {plat::key::X, 0x2E, 0x2F, 0x30, plat::key::Space});  // fifth ignored
    plat::test::SetKey(plat::key::Z, true);
    EXPECT_EQ(plat::GetPadState(false), 0u);
    plat::test::SetKey(plat::key::Z, false);
    plat::test::SetKey(0x30, true);
    EXPECT_EQ(plat::GetPadState(false), 16u);
    plat::test::SetKey(0x30, false);
    // Space is left held, but it is unbound, so the checks below see only X.
    plat::test::SetKey(plat::key::Space, true);
    EXPECT_EQ(plat::GetPadState(false), 0u);
    // An empty list leaves bit 16 with no keys.
    plat::BindKeysToPadBit(16, {});
    plat::test::SetKey(plat::key::X, true);
    EXPECT_EQ(plat::GetPadState(false), 0u);
}

TEST_F(InputTest, PadButtonNGivesBitSixteenShiftedByNMinusOne) {
    struct Case {
        int button;
        uint32_t bit;
    };
    // Button N gives 0x10 << (N-1). For example, button 10 gives 0x10 << 9 = 0x2000, and button 28
    // gives the top bit 0x80000000.
    const Case cases[] = {{1, 0x10}, {2, 0x20}, {3, 0x40}, {4, 0x80}, {10, 0x2000}, {28, 0x80000000u}};
    for (const Case& c : cases) {
        plat::test::SetPadButton(c.button, true);
        EXPECT_EQ(plat::GetPadState(true), c.bit) << c.button;
        EXPECT_EQ(plat::GetPadState(false), 0u) << "keyboard-only ignores the pad";
        plat::test::SetPadButton(c.button, false);
    }
    // Outside 1..28 a button has no bit, so pressing 29 sets nothing.
    EXPECT_EQ(plat::pad::ButtonBit(0), 0u);
    EXPECT_EQ(plat::pad::ButtonBit(29), 0u);
    plat::test::SetPadButton(29, true);
    EXPECT_EQ(plat::GetPadState(true), 0u);
}

TEST_F(InputTest, StickGivesDirectionsBeyondThirtyFivePercentAndDpadAlways) {
    struct Case {
        int x, y;
        uint32_t dirs;
    };
    // The threshold is 35% of 32767, which is 11468.45: 11468 stays inside and 11469 counts. Each
    // axis is judged on its own, so 20000,-20000 gives Right and Up.
    const Case cases[] = {
        {0, 0, 0},
        {11468, 0, 0},
        {11469, 0, plat::pad::Right},
        {-32768, 0, plat::pad::Left},
        {0, 32767, plat::pad::Down},
        {0, -11469, plat::pad::Up},
        {-3000, 3000, 0},
        {20000, -20000, plat::pad::Right | plat::pad::Up},
    };
    for (const Case& c : cases) {
        plat::test::SetPadStick(c.x, c.y);
        EXPECT_EQ(plat::GetPadState(true), c.dirs) << c.x << "," << c.y;
    }
    plat::test::SetPadStick(0, 0);
    // D-pad directions are reported as given, with no threshold.
    plat::test::SetPadDirections(plat::pad::Left | plat::pad::Down);
    EXPECT_EQ(plat::GetPadState(true), plat::pad::Left | plat::pad::Down);
}

TEST_F(InputTest, AnalogueAxesScaleToPlusMinusThousandAndNeedAPad) {
    int x = 7, y = 7;
    // With no pad, GetPadAnalog returns false and sets both outputs to 0 over their earlier 7.
    EXPECT_FALSE(plat::GetPadAnalog(&x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    struct Case {
        int raw;
        int scaled;
    };
    // The expected values fit raw*1000/32767 truncated toward zero. 16384 gives 500.02, so 500.
    // 3276 gives 99.98, so 99. -3277 gives -100.01, so -100. 33 gives 1.007, so 1. -32768 gives
    // -1000.03, so -1000.
    const Case cases[] = {{0, 0},       {32767, 1000}, {-32768, -1000}, {-32767, -1000},
                          {16384, 500}, {-3277, -100}, {3276, 99},      {33, 1}};
    for (const Case& c : cases) {
        // The y axis gets the negated raw value and is checked against ScaleAxis itself.
        plat::test::SetPadStick(c.raw, -c.raw);
        ASSERT_TRUE(plat::GetPadAnalog(&x, &y));
        EXPECT_EQ(x, c.scaled) << c.raw;
        EXPECT_EQ(y, plat::detail::ScaleAxis(-c.raw)) << c.raw;
    }
    // A disconnected pad makes GetPadAnalog fail again.
    plat::test::SetPadConnected(false);
    EXPECT_FALSE(plat::GetPadAnalog(&x, &y));
}

TEST_F(InputTest, WheelAccumulatesUntilTakenThenStartsAtZero) {
    plat::test::TurnWheel(1.0f);
    plat::test::TurnWheel(0.5f);
    plat::test::TurnWheel(-2.0f);
    // 1 + 0.5 - 2 = -0.5, and taking it empties the total.
    EXPECT_FLOAT_EQ(plat::TakeWheel(), -0.5f);
    EXPECT_FLOAT_EQ(plat::TakeWheel(), 0.0f);
    plat::test::TurnWheel(3.0f);
    EXPECT_FLOAT_EQ(plat::TakeWheel(), 3.0f);
}

TEST_F(InputTest, TextInputKeepsWholeDoubleByteCharactersAndEditingCodes) {
    // With text input off, typing and RETURN leave nothing behind.
    plat::detail::SetTextInputActive(false);
    plat::test::TypeText("off");
    plat::test::SetKey(plat::key::Return, true);
    plat::test::SetKey(plat::key::Return, false);
    EXPECT_EQ(plat::detail::TakeTextInput(), "") << "text input off: nothing is kept";
    plat::detail::SetTextInputActive(true);
    plat::test::TypeText("a\xe6\x97\xa5");  // UTF-8 of the kanji for "day"
    plat::test::SetKey(plat::key::Return, true);
    plat::test::SetKey(plat::key::Return, true);  // held: no second code
    // Each of the first seven keys adds one control byte, in the order pressed; Z adds none.
    const int editing[] = {plat::key::Escape, 0x0E, 0xD3, plat::key::Left,
                           plat::key::Right,  0xC7, 0xCF, plat::key::Z};
    for (int k : editing) plat::test::SetKey(k, true);
    // Expected: 'a', the two bytes the character is kept as, one byte for RETURN, then the seven
    // editing bytes.
    EXPECT_EQ(plat::detail::TakeTextInput(), std::string("a\x93\xfa\x0d\x1b\x08\x10\x1d\x1c\x1a\x19"));
    // The buffer is bounded and never ends inside a double-byte character.
    plat::detail::AppendText(std::string(4095, 'x'));
    plat::detail::AppendText("\x93\xfa");
    std::string t = plat::detail::TakeTextInput();
    EXPECT_EQ(t.size(), 4095u);
    // 4094 + 2 = 4096 fits exactly, and the trailing y is dropped.
    plat::detail::AppendText(std::string(4094, 'x') + "\x93\xfa" + "y");
    t = plat::detail::TakeTextInput();
    EXPECT_EQ(t.size(), 4096u);
    EXPECT_EQ(t.substr(4094), "\x93\xfa");
}

// What the game reads after a pump, as words: "Z" and "X" for those keys, "L"/"R" for mouse
// buttons, "b3" for pad button 3, "U"/"D" for the d-pad, "@x,y" for the pointer when asked.
std::string Seen(bool withPointer = false) {
    // Key states for all 256 codes.
    uint8_t keys[256];
    plat::GetKeyStates(keys);
    const uint32_t pad = plat::detail::PadBits(plat::detail::Pad());
    std::string out;
    auto add = [&out](bool on, const std::string& word) {
        // Words are joined by single spaces, with none leading.
        if (on) out += (out.empty() ? "" : " ") + word;
    };
    add(keys[plat::key::Z], "Z");
    add(keys[plat::key::X], "X");
    add(plat::GetMouseButtons() & plat::MouseLeft, "L");
    add(plat::GetMouseButtons() & plat::MouseRight, "R");
    add(pad & plat::pad::ButtonBit(3), "b3");
    add(pad & plat::pad::Up, "U");
    add(pad & plat::pad::Down, "D");
    if (withPointer) {
        int x = 0, y = 0;
        plat::GetMousePosition(&x, &y);
        add(true, "@" + std::to_string(x) + "," + std::to_string(y));
    }
    return out;
}

// Changes written as words: "Z+" / "Z-" a key, "L+" / "L-" a mouse button, "b3+" / "b3-" a pad
// button, "dU" / "dD" / "d" the d-pad's directions, "@x,y" a move of the pointer.
plat::detail::InputChange Change(const std::string& w) {
    using K = plat::detail::InputChange::Kind;
    plat::detail::InputChange c;
    // A trailing '+' marks a press; any other ending is a release.
    const bool down = w.back() == '+';
    if (w[0] == '@') {
        c.kind = K::MouseMove;
        // stoi stops at the comma, so "@5,6" gives x 5, and y is parsed from just after the comma.
        c.x = std::stoi(w.substr(1));
        c.y = std::stoi(w.substr(w.find(',') + 1));
    } else if (w[0] == 'd') {
        c.kind = K::PadDirs;
        // A 'd' word sets every direction it names and clears the rest, so "d" alone releases them
        // all.
        c.code = (w.find('U') != std::string::npos ? plat::pad::Up : 0) |
                 (w.find('D') != std::string::npos ? plat::pad::Down : 0);
    } else if (w[0] == 'b') {
        c.kind = K::PadButton;
        // Only one digit is read: "b3" gives button 3.
        c.code = w[1] - '0';
    } else if (w[0] == 'L' || w[0] == 'R') {
        c.kind = K::MouseButton;
        c.code = w[0] == 'L' ? plat::MouseLeft : plat::MouseRight;
    } else {
        c.kind = K::Key;
        // Any other word is a key: Z if it starts with Z, otherwise X.
        c.code = w[0] == 'Z' ? plat::key::Z : plat::key::X;
    }
    c.down = down;
    return c;
}

// Presses and releases that come between two pumps: each press is seen at the next pump and its
// release at the one after, an input's own changes in the order they came, other inputs going on
// meanwhile; a click is seen where it was made.
TEST_F(InputTest, EveryPressBetweenTwoPumpsIsSeenAndReleasedAtTheNext) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // changes queued before the first pump
        std::vector<std::string> seen;    // what each pump then shows
        bool pointer = false;
    };
    // Worked case, "double click": the queue holds L+, L-, L+, L-, R+. Pump 1 shows the first
    // press together with R. Pump 2 shows its release with R still held. Pump 3 shows the second
    // press and pump 4 its release. In "click where it was made", the pointer is reported at 5,6
    // together with the press, then at each later move in turn.
    const Case cases[] = {
        {"key tap", {"Z+", "Z-"}, {"Z", "", ""}},
        {"mouse click", {"L+", "L-"}, {"L", ""}},
        {"pad button tap", {"b3+", "b3-"}, {"b3", ""}},
        {"d-pad tap", {"dU", "d"}, {"U", ""}},
        {"two taps of one key", {"Z+", "Z-", "Z+", "Z-"}, {"Z", "", "Z", ""}},
        {"taps of every device at once", {"Z+", "L+", "b3+", "Z-", "L-", "b3-"}, {"Z L b3", ""}},
        {"a second key goes on beside a tap", {"Z+", "Z-", "X+"}, {"Z X", "X"}},
        {"press held over the pump", {"Z+"}, {"Z", "Z"}},
        {"a repeated press is no second press", {"Z+", "Z+", "Z-"}, {"Z", ""}},
        {"d-pad up then down", {"dU", "dD", "d"}, {"U", "D", ""}},
        {"click where it was made", {"@5,6", "L+", "@7,8", "L-", "@9,9"}, {"L @5,6", "@7,8", "@9,9"}, true},
        {"a second button where it was pressed", {"@5,6", "L+", "@7,8", "R+"}, {"L @5,6", "L R @7,8"}, true},
        {"a second button after a waiting move",
         {"@1,1", "L+", "L-", "@7,8", "R+", "R-"},
         {"L @1,1", "@1,1", "R @7,8", "@7,8"},
         true},
        {"double click", {"L+", "L-", "L+", "L-", "R+"}, {"L R", "R", "L R", "R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from cleared input and an empty queue.
        plat::detail::ResetInput();
        for (const std::string& w : c.before) plat::detail::QueueInput(Change(w));
        for (const std::string& expected : c.seen) {
            // Each apply stands for one pump.
            plat::detail::ApplyQueuedInput();
            EXPECT_EQ(Seen(c.pointer), expected);
        }
        // After the listed pumps, every queued change has been applied.
        EXPECT_EQ(plat::detail::QueuedInputCount(), 0u);
    }
}

// A key held while the game takes no input (a load, a box) cannot pile up changes without end:
// past the bound the oldest are applied and the state still ends as the last change left it.
TEST_F(InputTest, QueuedChangesAreBoundedAndEndInTheLastState) {
    // 2*kMaxQueuedInput alternating presses and releases, twice what the queue may hold.
    for (size_t i = 0; i < plat::detail::kMaxQueuedInput * 2; ++i)
        plat::detail::QueueInput(Change(i % 2 ? "Z-" : "Z+"));
    // The queue never grows past its bound; the oldest changes are applied instead.
    EXPECT_LE(plat::detail::QueuedInputCount(), plat::detail::kMaxQueuedInput);
    plat::detail::QueueInput(Change("Z+"));
    // Up to kMaxQueuedInput+2 applies, stopping as soon as the queue is empty; the cap keeps a
    // queue that never drains from looping forever.
    for (int i = 0; i < int(plat::detail::kMaxQueuedInput) + 2 && plat::detail::QueuedInputCount(); ++i)
        plat::detail::ApplyQueuedInput();
    EXPECT_EQ(plat::detail::QueuedInputCount(), 0u);
    // Z ends held, as the last queued change left it.
    EXPECT_EQ(Seen(), "Z");
}

}  // namespace
