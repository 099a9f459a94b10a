// Text-input objects: the byte limit, editing keys, Enter and Escape, and the typed-text source.
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/input/input_state.h"
#include "platform/plat_test_display.h"
#include "platform/text/text_input.h"

namespace {

using namespace plat::detail;

std::string Keys(std::initializer_list<char> codes) {
    return std::string(codes);
}

// The byte limit here is 16. Nine two-byte characters make 18 bytes, so only eight fit. In "double
// at 15", fifteen letters plus あ would take 17 bytes, so あ is dropped while the single-byte p
// still fits as byte 16. Six two-byte katakana (12 bytes) leave room for only four of the five
// typed digits.
TEST(TextInput, LimitCountsShiftJisBytesAndNeverSplitsACharacter) {
    struct Case {
        const char* name;
        std::string preset, typed;
        std::string want;
    } cases[] = {
        {"20 single", "", "abcdefghijklmnopqrst", "abcdefghijklmnop"},
        {"9 double", "", "あいうえおかきくけ", "あいうえおかきく"},
        {"double at 15", "", "abcdefghijklmnoあp", "abcdefghijklmnop"},
        {"half-width kana is one byte", "", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀ"},
        {"preset cut at a boundary", "abcdefghijklmnoあ", "", "abcdefghijklmno"},
        {"preset then typed", "トルヴマニア", "12345", "トルヴマニア1234"},
        {"trail byte 0x5C kept whole", "", "ソソソソソソソソソ", "ソソソソソソソソ"},
        {"controls and tab ignored", "",
         "a\tb\x01"
         "c",
         "abc"},
    };
    for (const auto& c : cases) {
        // The arguments are the byte limit and whether Escape may cancel, as the third test passes
        // c.cancel in that place.
        int h = plat::TextInputCreate(16, true);
        ASSERT_GT(h, 0);
        // The preset is cut to the limit too: its two-byte あ would straddle bytes 16 and 17, so it
        // is removed whole.
        plat::TextInputSetText(h, c.preset);
        // Text fed before activation would reach no input, so activation comes first.
        plat::TextInputActivate(h);
        TextInputFeed(c.typed);
        EXPECT_EQ(plat::TextInputGetText(h), c.want) << c.name;
        // Whatever a case expects, the text must never exceed the 16-byte limit.
        EXPECT_LE(plat::TextInputGetText(h).size(), 16u);
        plat::TextInputDelete(h);
    }
}

// The cursor counts bytes, not characters. After "aあb" it sits at byte 4; Left jumps over b to
// byte 3, and Backspace removes both bytes of あ, leaving "ab" with the cursor at 1. The last case
// shows that editing keys on empty text change nothing.
TEST(TextInput, EditingKeysMoveByWholeCharacters) {
    struct Case {
        std::string input;
        std::string want;
        int cursor;
    } cases[] = {
        {"abc" + Keys({kTextLeft, kTextLeft, kTextBackspace}), "bc", 0},
        {"aあb" + Keys({kTextLeft, kTextBackspace}), "ab", 1},
        {"aあb" + Keys({kTextHome, kTextRight, kTextDelete}), "ab", 1},
        {"aあb" + Keys({kTextHome, kTextDelete, kTextEnd}) + "x", "あbx", 4},
        {"ab" + Keys({kTextHome}) + "ソ", "ソab", 2},
        {Keys({kTextBackspace, kTextDelete, kTextLeft}) + "z", "z", 1},
    };
    for (const auto& c : cases) {
        int h = plat::TextInputCreate(16, true);
        plat::TextInputActivate(h);
        TextInputFeed(c.input);
        EXPECT_EQ(plat::TextInputGetText(h), c.want);
        EXPECT_EQ(plat::TextInputCursor(h), c.cursor) << c.want;
        plat::TextInputDelete(h);
    }
}

// State 1 means Enter finished the input and 2 means Escape cancelled it. Text after either key is
// not taken. When cancel is not allowed, Escape is ignored and typing goes on, which gives state
// 0. The character filter drops what it does not allow instead of refusing the whole string.
TEST(TextInput, EnterFinishesAndEscapeCancelsWhenAllowed) {
    struct Case {
        bool cancel;
        plat::TextInputChars chars;
        std::string typed;
        int state;
        std::string text;
    } cases[] = {
        {true, plat::TextInputChars::Any, "ab\rcd", 1, "ab"},
        {true, plat::TextInputChars::Any,
         "ab\x1b"
         "cd",
         2, "ab"},
        {false, plat::TextInputChars::Any,
         "ab\x1b"
         "cd",
         0, "abcd"},
        {false, plat::TextInputChars::Digits, "a1あ2", 0, "12"},
        {false, plat::TextInputChars::SingleByte, "a1あ2", 0, "a12"},
        {false, plat::TextInputChars::DoubleByte, "a1あ2", 0, "あ"},
    };
    for (const auto& c : cases) {
        int h = plat::TextInputCreate(16, c.cancel, c.chars);
        plat::TextInputActivate(h);
        TextInputFeed(c.typed);
        EXPECT_EQ(plat::TextInputState(h), c.state) << c.typed;
        EXPECT_EQ(plat::TextInputGetText(h), c.text) << c.typed;
        plat::TextInputDelete(h);
    }
    // Both an unknown handle and a zero byte limit give -1.
    EXPECT_EQ(plat::TextInputState(9999), -1);
    EXPECT_EQ(plat::TextInputCreate(0, true), -1);
}

// This is a one-shot queue for the text source. TakeQueued swaps the contents out, so each call
// returns what was queued since the last one and leaves the queue empty.
std::string g_queue;
plat::SjisString TakeQueued() {
    std::string s;
    s.swap(g_queue);
    return s;
}

TEST(TextInput, TypingReachesOnlyTheActiveInputThroughTheSource) {
    SetTextSource(TakeQueued);
    int a = plat::TextInputCreate(16, true);
    int b = plat::TextInputCreate(16, true);
    g_queue = "early";  // typed before any activation: dropped
    plat::TextInputActivate(a);
    g_queue = "名前";
    // Text queued after activation shows up by the time the input is next asked for its text, with
    // no explicit feed call.
    EXPECT_EQ(plat::TextInputGetText(a), "名前");
    plat::TextInputActivate(b);
    g_queue = "x\r";
    EXPECT_EQ(plat::TextInputState(b), 1);
    EXPECT_EQ(plat::TextInputGetText(b), "x");
    // Input a was no longer active when "x\r" was queued, so its text is unchanged.
    EXPECT_EQ(plat::TextInputGetText(a), "名前");
    plat::TextInputDelete(a);
    plat::TextInputDelete(b);
    // The source points at a global, so it is cleared before the test ends to keep later tests
    // from draining g_queue.
    SetTextSource(nullptr);
}

TEST(TextInput, DrawShowsTextAndCursorColours) {
    int img = plat::CreateTarget(200, 40, false);
    plat::SetRenderTarget(img);
    plat::SetBlendMode(plat::BlendMode::Alpha, 255);
    int h = plat::TextInputCreate(16, true);
    plat::TextInputSetText(h, "AB");
    plat::TextInputActivate(h);
    plat::TextInputSetColors(h, 0x404040, 0x00FF00);
    ASSERT_EQ(plat::TextInputDraw(h, 10, 10), 0);
    const auto* s = plat::gfx::LookupSurface(img);
    int text = 0, cursor = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            // The alpha byte is masked off so that pixels are compared by colour alone.
            uint32_t p = s->pixels[y * s->stride + x] & 0xFFFFFF;
            text += p == 0x404040;
            cursor += p == 0x00FF00;
        }
    // Only a lower bound is checked for the text, because glyph pixel counts depend on the font.
    EXPECT_GT(text, 10);
    EXPECT_EQ(cursor, 2 * 16);  // a 2 x size bar
    EXPECT_EQ(plat::TextInputDraw(12345, 0, 0), -1);
    plat::TextInputDelete(h);
    plat::DeleteImage(img);
}

}  // namespace

namespace {

// Typing and editing keys arrive through the input layer's queue, in order, while an input types.
TEST(TextInput, KeysAndTextFromTheInputLayer) {
    // This makes one full keystroke, down then up, through the test input layer.
    auto press = [](int code) {
        plat::test::SetKey(code, true);
        plat::test::SetKey(code, false);
    };
    int h = plat::TextInputCreate(16, true);
    plat::test::TypeText("ignored");  // nothing collects while no input is active
    plat::TextInputActivate(h);
    EXPECT_TRUE(plat::detail::IsTextInputActive());
    // TypeText takes UTF-8 text.
    plat::test::TypeText(reinterpret_cast<const char*>(u8"名前"));
    press(0xCB);  // Left
    press(0x0E);  // Back space
    press(0xCF);  // End
    plat::test::TypeText("X");
    press(0xC7);  // Home
    press(0xD3);  // Delete
    // Trace: after "名前" the cursor is at byte 4. Left moves it to byte 2, Backspace removes 名 to
    // give "前" with the cursor at 0, and End moves it to 2. X makes "前X", then Home and Delete
    // remove 前, leaving "X".
    EXPECT_EQ(plat::TextInputGetText(h), "X");
    // Characters CP932 cannot hold are dropped; a typed '?' stays.
    plat::test::TypeText(reinterpret_cast<const char*>(u8"\U0001F600\u00E9?\u4E00"));
    EXPECT_EQ(plat::TextInputGetText(h), "?一X");  // typed at the cursor, still at the start
    press(0x1C);                                   // Return
    EXPECT_EQ(plat::TextInputState(h), 1);
    // Enter also ends collection, so no input is active afterwards.
    EXPECT_FALSE(plat::detail::IsTextInputActive());
    plat::TextInputDelete(h);
}

}  // namespace
