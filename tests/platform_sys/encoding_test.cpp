// CP932 <-> UTF-8 conversion: CP932's own mappings, trail bytes 0x5C and unmappable text.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

#include <string>

#include "platform/plat.h"

namespace {

using vgtest::Utf8;

TEST(Encoding, Cp932AndUtf8RoundTrip) {
    struct Case {
        std::string sjis;
        std::string utf8;
    } cases[] = {
        {"plain ASCII \\ ~", "plain ASCII \\ ~"},
        {"－", Utf8(u8"\uFF0D")},      // full-width hyphen-minus: CP932, not plain Shift_JIS
        {"～", Utf8(u8"\uFF5E")},      // full-width tilde (plain Shift_JIS would give U+301C)
        {"ソ表示", Utf8(u8"ソ表示")},  // trail bytes 0x5C
        {"ｱｲｳ", Utf8(u8"ｱｲｳ")},        // half-width katakana, one byte each
        {"①ⅰ", Utf8(u8"①ⅰ")},          // NEC and IBM extension rows
        {"データ\\セーブ", Utf8(u8"データ\\セーブ")},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::SjisToUtf8(c.sjis), c.utf8) << c.utf8;
        EXPECT_EQ(plat::Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
    }
}

TEST(Encoding, UnmappableAndBrokenInputBecomesQuestionMark) {
    struct Case {
        bool fromSjis;
        std::string in;
        std::string out;
    } cases[] = {
        {false, Utf8(u8"a\U0001F600b"), "a?b"},  // no CP932 code for an emoji
        {false, Utf8(u8"x\u00E9y"), "x?y"},      // nor for e-acute
        {false,
         "a\xFF"
         "b",
         "a?b"},                       // not UTF-8 at all
        {false, "ab\xE3\x81", "ab?"},  // cut inside a character
        {true,
         "a\x85\x40"
         "b",
         "a?b"},                  // unassigned double-byte code
        {true, "ab\x81", "ab?"},  // lead byte at the very end
        {true, "\x81 z", "? z"},  // lead byte with an invalid trail keeps the next byte
    };
    for (const auto& c : cases) {
        std::string got = c.fromSjis ? plat::SjisToUtf8(c.in) : plat::Utf8ToSjis(c.in);
        EXPECT_EQ(got, c.out) << (c.fromSjis ? "from CP932: " : "from UTF-8: ") << c.out;
    }
}

TEST(Encoding, Cp932ToUnicodeTable) {
    struct Case {
        uint16_t code;
        uint32_t unicode;
    } cases[] = {
        {0x41, 0x41},     {0x5C, 0x5C},     {0x7E, 0x7E},     {0xB1, 0xFF71},   {0x8160, 0xFF5E},
        {0x817C, 0xFF0D}, {0x835C, 0x30BD}, {0x955C, 0x8868}, {0x8740, 0x2460}, {0xED40, 0x7E8A},
        {0xFA40, 0x2170}, {0x81, 0},        {0x8540, 0},      {0x817F, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::Cp932ToUnicode(c.code), c.unicode) << std::hex << c.code;
}

}  // namespace

// What the scenario loader tells apart: a Shift-JIS text, a UTF-8 one, and broken bytes of either.
TEST(Encoding, WellFormedSjisAndUtf8) {
    struct Case {
        const char* what;
        std::string text;
        bool sjis, utf8;
    } cases[] = {
        {"ASCII is both", "LABEL START\r\n", true, true},
        {"empty is both", "", true, true},
        {"CP932 text", "【アオイ】こんにちは、ｱｲｳ。\r\n", true, false},
        {"UTF-8 text", Utf8(u8"【アオイ】\r\nこんにちは。\r\n"), false, true},
        {"lead byte at the end", "ab\x81", false, false},
        {"unassigned double-byte code", "a\x85\x40", false, false},
        {"UTF-8 cut inside a character (a CP932 kanji)", "ab\xE3\x81", true, false},
        {"overlong UTF-8 slash (two half-width katakana)", "\xC0\xAF", true, false},
        {"UTF-8 surrogate", "\xED\xA0\x80", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::IsWellFormedSjis(c.text), c.sjis) << c.what;
        EXPECT_EQ(plat::IsWellFormedUtf8(c.text), c.utf8) << c.what;
    }
}
