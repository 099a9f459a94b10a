// The INI store: the written format, Windows line ends, odd lines and the typed getters.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/config/ini.h"

namespace {

TEST(Ini, WritesHeaderSectionsInOrderAndKeysByteWise) {
    CIniFile ini;
    ini.SetInt("AUX", "VOLUME", 100);
    ini.SetBool("AUX", "MUTE", 0);
    ini.SetInt("BGM", "VOLUME", -7);
    ini.SetBool("AUX", "\x82\xA0", 2);  // a Shift-JIS key sorts after ASCII; a byte of 2 is written "0"
    ini.Set("AUX", "Z", "");
    ini.SetBool("BGM", "AUTOFADE", 1);
    EXPECT_EQ(ini.Serialize(),
              "//- vestrigal2.0 config\r\n\r\n"
              "[AUX]\r\nMUTE=0\r\nVOLUME=100\r\nZ=\r\n\x82\xA0=0\r\n\r\n"
              "[BGM]\r\nAUTOFADE=1\r\nVOLUME=-7\r\n\r\n");
    CIniFile empty;
    EXPECT_EQ(empty.Serialize(), "//- vestrigal2.0 config\r\n\r\n");
}

TEST(Ini, WindowsLineEndsReadWithoutCarriageReturns) {
    CIniFile ini;
    ini.Parse("//- vestrigal2.0 config\r\n\r\n[AUX]\r\nMUTE=0\r\nVOLUME=80\r\n[TEXT]\r\nNAME=a\r\r\n");
    std::string v;
    ASSERT_TRUE(ini.Find("AUX", "MUTE", v));
    EXPECT_EQ(v, "0");
    uint8_t mute = 1;
    ini.GetBool("AUX", "MUTE", mute);
    EXPECT_EQ(mute, 0) << "a CR left in the value would read as set";
    int32_t volume = 0;
    ini.GetInt("AUX", "VOLUME", volume);
    EXPECT_EQ(volume, 80);
    ASSERT_TRUE(ini.Find("TEXT", "NAME", v));
    EXPECT_EQ(v, "a\r") << "only one CR is dropped";
    // Reading what was written gives the same store back.
    CIniFile again;
    again.Parse(ini.Serialize());
    EXPECT_EQ(again.Serialize(), ini.Serialize());
}

TEST(Ini, OddLines) {
    CIniFile ini;
    ini.Parse(
        "VOLUME=3\n"  // before any section: dropped
        "[AUX]\n"
        "VOLUME = 5\n"  // the key keeps its blank, the value its blank
        "[A]B]\n"       // no header: the first ']' is not the last character
        "MUTE=1\n"
        "MUTE=0\n"  // a repeated key keeps its first value
        "// C=1\n"
        "junk line\n"
        "[B=1]\n"  // contains '=': a key line "[B" of AUX
        "[AUX]\n"  // a second AUX section: lookups use the first
        "MUTE=2\n"
        "NEW=9\n"
        "[]\n"
        "E=\n"
        "last=no newline");
    struct Case {
        const char* section;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"AUX", "VOLUME", false, ""},     {"AUX", "VOLUME ", true, " 5"},
        {"AUX", "MUTE", true, "1"},       {"AUX", "NEW", false, ""},
        {"AUX", "[B", true, "1]"},        {"A]B", "MUTE", false, ""},
        {"AUX", "// C", false, ""},       {"", "E", true, ""},
        {"", "last", true, "no newline"},
    };
    for (const auto& c : cases) {
        std::string v;
        EXPECT_EQ(ini.Find(c.section, c.key, v), c.found) << c.section << "/" << c.key;
        if (c.found) {
            EXPECT_EQ(v, c.value) << c.section << "/" << c.key;
        }
    }
    int32_t volume = 0;
    ini.GetInt("AUX", "VOLUME ", volume);
    EXPECT_EQ(volume, 5);
    ASSERT_EQ(ini.sections().size(), 3u);
    // Updates go to the first of two sections of one name; both are written, MUTE once each.
    ini.Set("AUX", "NEW", "1");
    EXPECT_EQ(ini.Serialize(),
              "//- vestrigal2.0 config\r\n\r\n"
              "[AUX]\r\nMUTE=1\r\nNEW=1\r\nVOLUME = 5\r\n[B=1]\r\n\r\n"
              "[AUX]\r\nMUTE=2\r\nNEW=9\r\n\r\n"
              "[]\r\nE=\r\nlast=no newline\r\n\r\n");
}

TEST(Ini, TypedGetters) {
    struct Case {
        const char* value;
        int32_t asInt;
        uint8_t asBool;
    } cases[] = {
        {"0", 0, 0},
        {"1", 1, 1},
        {"2", 2, 1},
        {"yes", 0, 1},
        {"", 0, 1},
        {" \t42abc", 42, 1},
        {"-17", -17, 1},
        {"+8", 8, 1},
        {"00", 0, 1},
        {"- 5", 0, 1},
        {"2147483647", INT32_MAX, 1},
        {"99999999999999999999", INT32_MAX, 1},
        {"-2147483648", INT32_MIN, 1},
        {"-99999999999999999999", INT32_MIN, 1},
    };
    for (const auto& c : cases) {
        CIniFile ini;
        ini.Set("S", "K", c.value);
        int32_t i = 12345;
        uint8_t b = 77;
        ini.GetInt("S", "K", i);
        ini.GetBool("S", "K", b);
        EXPECT_EQ(i, c.asInt) << '"' << c.value << '"';
        EXPECT_EQ(b, c.asBool) << '"' << c.value << '"';
        // Missing keys and sections leave the variables alone.
        ini.GetInt("S", "k", i);
        ini.GetBool("s", "K", b);
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(b, c.asBool);
    }
}

TEST(Ini, UuidIsCutToTheBuffer) {
    CIniFile ini;
    char buf[8] = "unset";
    ini.GetUuid(buf, sizeof buf);
    EXPECT_STREQ(buf, "unset");
    ini.SetUuid("0123456789abcdef");
    ini.GetUuid(buf, sizeof buf);
    EXPECT_STREQ(buf, "0123456");
    std::string v;
    EXPECT_TRUE(ini.Find("SYSTEM", "UUID", v));
}

}  // namespace
