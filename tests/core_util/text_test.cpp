// Case folding, replacement, cursor readers and 64-bit conversions on Shift-JIS byte texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/util/text.h"

namespace {

TEST(CaseFolding, OnlySingleByteAsciiLettersChange) {
    struct Case {
        const char* in;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"AbC-09_z", "abc-09_z", "ABC-09_Z"},
        {"ア", "ア", "ア"},     // 83 41: trail 'A' is not a letter
        {"Ｂ", "Ｂ", "Ｂ"},     // 82 61: trail 'a' is not a letter
        {"ｱｲｳ", "ｱｲｳ", "ｱｲｳ"},  // half-width katakana A1-DF left alone
        {"Xア.PNG", "xア.png", "Xア.PNG"},
        {"a\x83", "a\x83", "A\x83"},  // a lead byte at the very end
    };
    for (const auto& c : cases) {
        std::string lower = c.in, upper = c.in;
        ToLowerSjis(lower);
        ToUpperSjis(upper);
        EXPECT_EQ(lower, c.lower) << c.in;
        EXPECT_EQ(upper, c.upper) << c.in;
    }
}

TEST(ReplaceString, MatchesByCharacterNeverOverlapsNeverRescans) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        bool exact;
        const char* out;
    } cases[] = {
        {"AbAb", "ab", "x", false, "xx"},
        {"AbAb", "ab", "x", true, "AbAb"},
        {"aaa", "aa", "b", true, "ba"},      // non-overlapping
        {"ab", "a", "aa", true, "aab"},      // the replacement is not scanned again
        {"ソ\\x", "\\", "/", true, "ソ/x"},  // 83 5C is not a backslash
        {"ア", "a", "x", false, "ア"},       // trail 0x41 never matches, even case-blind
        {"", "a", "b", true, ""},
        {"abc", "", "b", true, "abc"},
        {"表示表示", "表", "", true, "示示"},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        ReplaceString(s, c.from, c.to, c.exact);
        EXPECT_EQ(s, c.out) << c.text << " / " << c.from;
    }
}

// Every reader: input, the result code, the value read and where the cursor ends (as offset).
TEST(CursorReaders, ResultCodesValuesAndCursorPositions) {
    struct IntCase {
        const char* text;
        bool quoted;
        int result;
        int32_t value;
        int consumed;
    } ints[] = {
        {"\"-12\" rest", true, 0, -12, 5}, {"x", true, 1, 0, 0},
        {"  \t\r\n", true, -1, 0, 5},      {" +7,", true, 0, 7, 3},
        {"\"\"", true, 1, 0, 2},           {"4294967297", true, 0, 1, 10},  // wraps in 32 bits
        {"-9a", false, 0, -9, 2},          {"\"5\"", false, 1, 0, 0},
    };
    for (const auto& c : ints) {
        const char* p = c.text;
        int32_t v = 99;
        int r = c.quoted ? ParseQuotedInt(p, v) : ParseSignedInt(p, v);
        EXPECT_EQ(r, c.result) << c.text;
        if (r != -1) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(p - c.text, c.consumed) << c.text;
    }

    struct ColorCase {
        const char* text;
        int result;
        uint32_t value;
        int consumed;
    } colors[] = {
        {"#FF8000", 0, 0x000080FFu, 7},
        {" \"#00ff7f\"x", 0, 0x007FFF00u, 10},
        {"\"red\"", 3, 0, 1},  // cursor stays behind the opening quote
        {"#", 1, 0, 1},
        {"", -1, 0, 0},
    };
    for (const auto& c : colors) {
        const char* p = c.text;
        uint32_t v = 0;
        EXPECT_EQ(ParseHexColor(p, v), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(p - c.text, c.consumed) << c.text;
    }

    struct KeywordCase {
        const char* text;
        const char* keyword;
        bool match;
        int consumed;
    } keywords[] = {
        {"  if x", "IF", true, 4},   {"IFFY", "IF", true, 2},  // no word-end test
        {"\tELSE", "else", true, 5}, {"I", "IF", false, 0},   {" アIF", "IF", false, 0},
    };
    for (const auto& c : keywords) {
        const char* p = c.text;
        EXPECT_EQ(MatchKeyword(p, c.keyword), c.match) << c.text;
        EXPECT_EQ(p - c.text, c.consumed) << c.text;
    }

    struct TokenCase {
        const char* text;
        const char* token;
        int result;
        int consumed;
    } tokens[] = {
        {"ab]cd", "]", 0, 3},
        {"ゾ]", "]", 0, 3},  // 83 5D: the trail byte is not the bracket
        {"ゾ", "]", 1, 0},
        {"x<br>y", "<br>", 0, 5},
    };
    for (const auto& c : tokens) {
        const char* p = c.text;
        EXPECT_EQ(SkipPastToken(p, c.token), c.result) << c.text;
        EXPECT_EQ(p - c.text, c.consumed) << c.text;
    }
}

TEST(CursorReaders, TextReadersStepOverDoubleByteDelimiters) {
    const char* p = "ゾ]x]";
    std::string buf;
    ASSERT_EQ(ReadUntilBracket(p, buf), 0);
    EXPECT_EQ(buf, "ゾ");  // 83 5D: its second byte is not the bracket
    EXPECT_STREQ(p, "x]");
    p = "ゾ";
    EXPECT_EQ(ReadUntilBracket(p, buf), 1);
    EXPECT_STREQ(p, "ゾ");

    // CSV fields: the second field holds a double-byte character with trail byte 0x2C.
    const char* row = "a,\x81\x2C\x62,,last";
    const char* expected[] = {"a", "\x81\x2C\x62", "", "last"};
    for (const char* e : expected) EXPECT_EQ(ReadCommaField(row), e);
    EXPECT_STREQ(row, "");

    const char* q = "ab;cd";
    EXPECT_EQ(ReadUntilChar(q, ';'), "ab");
    EXPECT_STREQ(q, ";cd");

    // 81 22: the byte after a lead byte is never the closing quote.
    const char* s = "  \"say \x81\"x\" word\tnext";
    EXPECT_EQ(ReadStringToken(s), "say \x81\"x");
    EXPECT_EQ(ReadStringToken(s), "word");
    EXPECT_STREQ(s, "\tnext");
    const char* open = "\"no end";
    EXPECT_EQ(ReadStringToken(open), "no end");
    EXPECT_STREQ(open, "");
}

TEST(Numbers, Int64TextRoundTripsAndWraps) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-1, "-1"},
        {1234567890123LL, "1234567890123"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN + 1, "-9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntToStringValue(c.value), c.text);
        int64_t back = 7;
        EXPECT_FALSE(ParseInt64(c.text, back)) << c.text;
        EXPECT_EQ(back, c.value) << c.text;
    }

    struct ParseCase {
        const char* text;
        bool fails;
        int64_t value;
    } parses[] = {
        {"12abc", false, 12},
        {"-", true, 0},
        {"", true, 0},
        {"+5", true, 0},
        {" 5", true, 0},
        {"9223372036854775808", false, INT64_MIN},  // wraps
        {"18446744073709551617", false, 1},
    };
    for (const auto& c : parses) {
        int64_t v = 7;
        EXPECT_EQ(ParseInt64(c.text, v), c.fails) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    uint64_t u = 7;
    EXPECT_FALSE(ParseUInt64("18446744073709551615", u));
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_TRUE(ParseUInt64("-1", u));
    EXPECT_EQ(u, 0u);
}

}  // namespace
