// Key codes, key bindings, pad bits, analogue scaling and the wheel.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/input/input_state.h"
#include "platform/input/keycodes.h"
#include "platform/plat_test.h"

namespace {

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
        bool alias = code == 0x2B || code == 0xA0 || code == 0xB7;
        EXPECT_LE(owners[code], alias ? 2 : 1) << std::hex << code;
    }
    EXPECT_EQ(owners[0x2C], 1);
}

TEST(KeyCodeTable, NamesForScriptsAreCaseInsensitiveAndAcceptHex) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"Z", 0x2C},   {"z", 0x2C},       {"space", 0x39}, {"RETURN", 0x1C}, {"Enter", 0x1C},
        {"F12", 0x58}, {"numpad8", 0x48}, {"up", 0xC8},    {"0x2c", 0x2C},   {"0xFF", 0xFF},
        {"0x00", 0},   {"0x100", 0},      {"0xZZ", 0},     {"ZZ", 0},        {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(plat::detail::KeyCodeFromName(c.name), c.code) << c.name;
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { plat::detail::ResetInput(); }
    void TearDown() override { plat::detail::ResetInput(); }
};

TEST_F(InputTest, OnlyBoundKeysAndDirectionKeysSetPadBits) {
    plat::BindKeysToPadBit(16, {plat::key::Z, plat::key::Space, plat::key::Return});
    plat::BindKeysToPadBit(32, {plat::key::X, plat::key::Escape});
    struct Case {
        int key;
        uint32_t bits;
    };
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
        plat::test::SetKey(c.key, false);
    }
}

TEST_F(InputTest, RebindingReplacesKeysAndExtraKeysAreIgnored) {
    plat::BindKeysToPadBit(16, {plat::key::Z});
    plat::BindKeysToPadBit(16, {plat::key::X, 0x2E, 0x2F, 0x30, plat::key::Space});  // fifth ignored
    plat::test::SetKey(plat::key::Z, true);
    EXPECT_EQ(plat::GetPadState(false), 0u);
    plat::test::SetKey(plat::key::Z, false);
    plat::test::SetKey(0x30, true);
    EXPECT_EQ(plat::GetPadState(false), 16u);
    plat::test::SetKey(0x30, false);
    plat::test::SetKey(plat::key::Space, true);
    EXPECT_EQ(plat::GetPadState(false), 0u);
    plat::BindKeysToPadBit(16, {});
    plat::test::SetKey(plat::key::X, true);
    EXPECT_EQ(plat::GetPadState(false), 0u);
}

TEST_F(InputTest, PadButtonNGivesBitSixteenShiftedByNMinusOne) {
    struct Case {
        int button;
        uint32_t bit;
    };
    const Case cases[] = {{1, 0x10}, {2, 0x20}, {3, 0x40}, {4, 0x80}, {10, 0x2000}, {28, 0x80000000u}};
    for (const Case& c : cases) {
        plat::test::SetPadButton(c.button, true);
        EXPECT_EQ(plat::GetPadState(true), c.bit) << c.button;
        EXPECT_EQ(plat::GetPadState(false), 0u) << "keyboard-only ignores the pad";
        plat::test::SetPadButton(c.button, false);
    }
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
    plat::test::SetPadDirections(plat::pad::Left | plat::pad::Down);
    EXPECT_EQ(plat::GetPadState(true), plat::pad::Left | plat::pad::Down);
}

TEST_F(InputTest, AnalogueAxesScaleToPlusMinusThousandAndNeedAPad) {
    int x = 7, y = 7;
    EXPECT_FALSE(plat::GetPadAnalog(&x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    struct Case {
        int raw;
        int scaled;
    };
    const Case cases[] = {{0, 0},       {32767, 1000}, {-32768, -1000}, {-32767, -1000},
                          {16384, 500}, {-3277, -100}, {3276, 99},      {33, 1}};
    for (const Case& c : cases) {
        plat::test::SetPadStick(c.raw, -c.raw);
        ASSERT_TRUE(plat::GetPadAnalog(&x, &y));
        EXPECT_EQ(x, c.scaled) << c.raw;
        EXPECT_EQ(y, plat::detail::ScaleAxis(-c.raw)) << c.raw;
    }
    plat::test::SetPadConnected(false);
    EXPECT_FALSE(plat::GetPadAnalog(&x, &y));
}

TEST_F(InputTest, WheelAccumulatesUntilTakenThenStartsAtZero) {
    plat::test::TurnWheel(1.0f);
    plat::test::TurnWheel(0.5f);
    plat::test::TurnWheel(-2.0f);
    EXPECT_FLOAT_EQ(plat::TakeWheel(), -0.5f);
    EXPECT_FLOAT_EQ(plat::TakeWheel(), 0.0f);
    plat::test::TurnWheel(3.0f);
    EXPECT_FLOAT_EQ(plat::TakeWheel(), 3.0f);
}

TEST_F(InputTest, TextInputKeepsWholeDoubleByteCharactersAndEditingCodes) {
    plat::detail::SetTextInputActive(false);
    plat::test::TypeText("off");
    plat::test::SetKey(plat::key::Return, true);
    plat::test::SetKey(plat::key::Return, false);
    EXPECT_EQ(plat::detail::TakeTextInput(), "") << "text input off: nothing is kept";
    plat::detail::SetTextInputActive(true);
    plat::test::TypeText("a\xe6\x97\xa5");  // UTF-8 of the kanji for "day"
    plat::test::SetKey(plat::key::Return, true);
    plat::test::SetKey(plat::key::Return, true);  // held: no second code
    const int editing[] = {plat::key::Escape, 0x0E, 0xD3, plat::key::Left,
                           plat::key::Right,  0xC7, 0xCF, plat::key::Z};
    for (int k : editing) plat::test::SetKey(k, true);
    EXPECT_EQ(plat::detail::TakeTextInput(), std::string("a\x93\xfa\x0d\x1b\x08\x10\x1d\x1c\x1a\x19"));
    // The buffer is bounded and never ends inside a double-byte character.
    plat::detail::AppendText(std::string(4095, 'x'));
    plat::detail::AppendText("\x93\xfa");
    std::string t = plat::detail::TakeTextInput();
    EXPECT_EQ(t.size(), 4095u);
    plat::detail::AppendText(std::string(4094, 'x') + "\x93\xfa" + "y");
    t = plat::detail::TakeTextInput();
    EXPECT_EQ(t.size(), 4096u);
    EXPECT_EQ(t.substr(4094), "\x93\xfa");
}

}  // namespace
