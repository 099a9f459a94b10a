// The user folder built from the shell folder and the game definition's save folder.
#include <gtest/gtest.h>

#include <string>

#include "core/base/folders.h"
#include "core/util/paths.h"
#include "platform/sys/sys.h"

namespace {

TEST(UserFolder, StaysInsideTheShellFolder) {
    struct Case {
        const char* saveFolder;
        const char* expected;  // after "\home\u\.local\share"
    } cases[] = {
        {"\\Vestrigal\\Demo\\", "\\Vestrigal\\Demo\\"},
        {"\\..\\..\\..\\etc\\", "\\etc\\"},
        {"/a/./b/../c/", "\\a\\b\\c\\"},
        {"\\..", "\\"},
        {"\\表\\", "\\表\\"},      // 0x95 0x5C: the trail byte is no separator
        {"\\ソ..\\", "\\ソ..\\"},  // 0x83 0x5C then ".."
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeUserFolder("\\home\\u\\.local\\share", c.saveFolder),
                  std::string("\\home\\u\\.local\\share") + c.expected)
            << c.saveFolder;
    }
}

TEST(UserFolder, WithoutAShellFolderTheWorkingFolderStandsIn) {
    std::string cwd = plat::GetCurrentDir();
    cwd.pop_back();
    const std::string folder = MakeUserFolder("", "\\Vestrigal\\Demo\\");
    EXPECT_EQ(folder, cwd + "\\Vestrigal\\Demo\\");
    EXPECT_EQ(folder.find(':'), std::string::npos) << "no drive letter: " << folder;
}

}  // namespace
