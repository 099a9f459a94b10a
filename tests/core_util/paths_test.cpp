// Path normalisation and path parts, including double-byte characters whose second byte is '\'.
#include <gtest/gtest.h>

#include <string>

#include "core/util/paths.h"

namespace {

class WorkingDirectory : public ::testing::Test {
protected:
    void SetUp() override { SetWorkingDirectoryText("C:\\game"); }
    void TearDown() override { SetWorkingDirectoryText(""); }
};

TEST_F(WorkingDirectory, NormalizePathResolvesRelativeAndKeepsAbsolute) {
    EXPECT_EQ(WorkingDirectoryText(), "C:\\game\\");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"data/bg\\a.png", "C:\\game\\data\\bg\\a.png"},
        {"..\\save\\x", "C:\\save\\x"},
        {"D:/x/y", "D:\\x\\y"},
        {"./a/./b", "C:\\game\\a\\.\\b"},          // only leading "./" parts fold
        {"\\\\srv/share/f", "\\\\srv\\share\\f"},  // network path kept
        {"/home/u/f.txt", "\\home\\u\\f.txt"},     // absolute on this system: no second prefix
        {"\\home\\u\\f.txt", "\\home\\u\\f.txt"},  // our own output is stable
        {"../../../x", "C:\\x"},                   // climbing above the root stops at the root
        {"", "C:\\game\\"},
        {"ソ/表", "C:\\game\\ソ\\表"},         // 83 5C and 95 5C stay whole
        {"ソ\\..\\x", "C:\\game\\ソ\\..\\x"},  // a leading double-byte character stops folding
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizePath(c.in), c.out) << c.in;
}

TEST(NormalizePath, ParentOfNetworkAndRootedBasesKeepsServerAndRoot) {
    struct Case {
        const char* base;
        const char* in;
        const char* out;
    } cases[] = {
        {"\\\\srv\\share\\", "..\\..\\..\\f", "\\\\srv\\f"},
        {"\\home\\u", "..\\..\\..\\f", "\\f"},
        {"C:\\ゲーム表\\sub\\", "..\\f", "C:\\ゲーム表\\f"},  // separator search by characters
        {"\\dirソ", "f", "\\dirソ\\f"},                       // trailing 0x5C trail byte is no separator
    };
    for (const auto& c : cases) {
        SetWorkingDirectoryText(c.base);
        EXPECT_EQ(NormalizePath(c.in), c.out) << c.base << " + " << c.in;
    }
    SetWorkingDirectoryText("");
}

TEST(PathParts, FileNameExtensionAndDirectoryStepOverDoubleByteCharacters) {
    struct Case {
        const char* path;
        const char* name;
        const char* ext;
        const char* dir;
    } cases[] = {
        {"a/b/c.png", "c.png", "png", "a/b\\"},
        {"c.png", "c.png", "png", ""},
        {"a.b\\c", "c", "", "a.b\\"},
        {"", "", "", ""},
        {"\\a", "a", "", "\\"},
        {"a\\\\b", "b", "", "a\\"},  // no second '\' after a separator
        {"dir\\", "", "", "dir\\"},
        {"x/ソ/f.txt", "f.txt", "txt", "x/ソ\\"},
        {"表\\ソ", "ソ", "", "表\\"},  // the last byte 0x5C is a trail byte
        {"data\\表.bmp", "表.bmp", "bmp", "data\\"},
        {"ソ", "ソ", "", ""},
        {"a.tar.gz", "a.tar.gz", "gz", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(GetExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(GetDirectoryPart(c.path), c.dir) << c.path;
    }
}

// Names from a save are joined to the data folder only when they stay inside it.
TEST(PathParts, ANameStaysInsideItsFolderWithoutADriveALeadingSeparatorOrAParentPart) {
    struct Case {
        const char* name;
        bool inside;
    } cases[] = {
        {"bg\\a.png", true},
        {"", true},
        {"a\\...\\b", true},  // three dots are a name
        {"..a\\b..", true},
        {"\x95\\..", true},  // the 0x5C is the second byte of a double-byte character
        // A lead byte before a byte that is no second byte stands alone, as on the disk.
        {"\xE1:", false},
        {"\xE1/..", false},
        {"..", false},
        {"..\\..\\outside.ssf", false},
        {"bg\\..\\..\\x.png", false},
        {"bg/../x.png", false},
        {"bg\\..", false},
        {"\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"C:\\x.png", false},
        {"c:x.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StaysInsideFolder(c.name), c.inside) << c.name;
}

}  // namespace
