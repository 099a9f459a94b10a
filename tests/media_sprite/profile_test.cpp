// The sprite profile reader: sections and keys found ignoring case, quotes and blanks trimmed,
// broken headers, comments and keys before the first section never found, list_max rules.
#include <gtest/gtest.h>

#include <string>

#include "media/sprite/sprite_profile.h"
#include "tests/support/test_support.h"

namespace {

// The engine writes paths with '\\'.
std::string EnginePath(std::string disk) {
    for (char& c : disk)
        if (c == '/') c = '\\';
    return disk;
}

class ProfileTest : public ::testing::Test {
protected:
    void TearDown() override { CloseProfile(); }
};

const char kProfile[] =
    "early=before any section\r\n"
    "[Source]\r\n"
    "list_max = 3\r\n"
    "1 = \".\\a.png\"  \r\n"
    "2=b.png\r\n"
    "4=d.png\r\n"
    "# comment=x\r\n"
    "\r\n\r\n"
    "[Motion\n"
    "stays=in source\n"
    "  Key With Blanks\t=\t value = more \n"
    "bare\n"
    "[source]\n"
    "list_max=9\n"
    "only=in the second source\n"
    "[ MOTION ]\n"
    "List_Max=5\n"
    "[Empty]\n"
    "[NoCount]\n"
    "list_max=none\n";

TEST_F(ProfileTest, LookupsFollowTheReaderRules) {
    OpenProfileText(kProfile);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"SOURCE", "LIST_MAX", "3"},  // case-insensitive section and key
        {"Source", "1", ".\\a.png"},  // quotes and blanks around "=" removed
        {"Source", "4", "d.png"},
        {"Source", "stays", "in source"},               // "[Motion" opened nothing
        {"Source", "Key With Blanks", "value = more"},  // first "=" splits, the rest stays
        {"Source", "bare", ""},                         // a key without "="
        {"Motion", "stays", ""},
        {"Source", "only", ""},       // the first of two "source" sections answers
        {"Source", "# comment", ""},  // comments are never keys
        {"Source", "# comment=x", ""},
        {"", "early", ""},  // lines before the first header are unreachable
        {"Source", "", ""},
        {"Missing", "1", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetProfileString(c.section, c.key), c.value) << c.section << " / " << c.key;
    }
    EXPECT_EQ(GetProfileKeyCount("source"), 3);
    EXPECT_EQ(GetProfileKeyCount("Motion"), 5);     // "[ MOTION ]" trimmed, "List_Max" found
    EXPECT_EQ(GetProfileKeyCount("Empty"), 100);    // no list_max
    EXPECT_EQ(GetProfileKeyCount("Nowhere"), 100);  // no section
    EXPECT_EQ(GetProfileKeyCount("NoCount"), 0);    // no digits
}

TEST_F(ProfileTest, LongLinesAreCutAndValuesAreBounded) {
    const std::string longKey(300, 'k');
    const std::string longValue(2000, 'v');
    OpenProfileText("[S]\n" + longKey + "=1\nv=" + longValue + "\n#" + std::string(400, 'c') + "\n");
    EXPECT_EQ(GetProfileString("S", longKey.substr(0, kProfileNameMax).c_str()), "1");
    EXPECT_EQ(GetProfileString("S", "v").size(), kProfileValueMax);
    // A double-byte character is never split by the cut.
    std::string sjisKey(254, 'k');
    sjisKey += "\x82\xA0";
    OpenProfileText("[S]\n" + sjisKey + "=2\n");
    EXPECT_EQ(GetProfileString("S", std::string(254, 'k').c_str()), "2");
}

TEST_F(ProfileTest, OpeningAgainReplacesTheOpenProfile) {
    OpenProfileText("[A]\nx=1\n");
    OpenProfileText("[B]\ny=2\n");
    EXPECT_EQ(GetProfileString("A", "x"), "");
    EXPECT_EQ(GetProfileString("B", "y"), "2");
    CloseProfile();
    EXPECT_FALSE(IsProfileOpen());
    EXPECT_EQ(GetProfileString("B", "y"), "");
}

TEST_F(ProfileTest, ReadsFilesThroughTheFileLayer) {
    vgtest::TempDir dir;
    vgtest::WriteBytes(dir / "p.ssf", "[Source]\nlist_max=1\n1=x.png\n");
    ASSERT_TRUE(OpenProfile(EnginePath(dir / "p.ssf").c_str()));
    EXPECT_EQ(GetProfileString("Source", "1"), "x.png");
    EXPECT_FALSE(OpenProfile(EnginePath(dir / "missing.ssf").c_str()));
    EXPECT_FALSE(IsProfileOpen());
}

TEST(ProfileHash, SignedBytesBlanksSkippedLettersFolded) {
    EXPECT_EQ(HashProfileName("Ab c"), (97 * 2 + 98) * 2 + 99);
    EXPECT_EQ(HashProfileName("ab c"), HashProfileName("AB C"));
    // Shift-JIS lead and trail bytes count as negative numbers.
    EXPECT_EQ(HashProfileName("\x82\xA0"), -126 * 2 - 96);
    // Tabs count; the sum wraps in 32 bits.
    EXPECT_EQ(HashProfileName("\t"), 9);
    // 97 x (2^40 - 1) wraps to -97.
    EXPECT_EQ(HashProfileName(std::string(40, 'a')), -97);
}

TEST(ProfileFileNames, DotBackslashIsRemovedAndNothingClimbsOut) {
    struct Case {
        const char* value;
        const char* resolved;
    };
    const Case cases[] = {
        {".\\a.png", "sp\\a.png"},           {"a.png", "sp\\a.png"},
        {"..\\x.png", "sp\\.x.png"},         {"../x.png", "sp\\.x.png"},
        {"sub\\.\\y.png", "sp\\sub\\y.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveProfileFileName("sp\\", c.value), c.resolved) << c.value;
}

}  // namespace
