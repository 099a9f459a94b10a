// Engine paths reach the disk through case-insensitive resolution: data keeps its own case while
// the engine upper- or lower-cases whole paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/plat.h"
#include "tests/support/test_support.h"

namespace {

using vgtest::Utf8;

// Engine form of a disk folder: '\' separators.
using vgtest::EngineForm;

class MixedCaseTree : public ::testing::Test {
protected:
    void SetUp() override {
        vgtest::WriteBytes(dir / "Data/Images/Title.PNG", "png");
        vgtest::WriteBytes(dir / "SaveData/global.vgz", "save");
        vgtest::WriteBytes(dir / Utf8(u8"データ/ソ表.txt"), "sjis");
        vgtest::WriteBytes(dir / "Pick/readme.txt", "a");
        vgtest::WriteBytes(dir / "Pick/README.txt", "b");
        root = EngineForm(dir.path());
        plat::InvalidatePathCache();
    }
    vgtest::TempDir dir;
    std::string root;  // engine form, absolute, no trailing '\'
};

TEST_F(MixedCaseTree, ComponentsResolveCaseInsensitivelyAndExactMatchWins) {
    struct Case {
        std::string engine;  // below the root
        std::string disk;    // expected, below the root
    } cases[] = {
        {"\\data\\images\\title.png", "/Data/Images/Title.PNG"},
        {"\\DATA\\IMAGES\\TITLE.PNG", "/Data/Images/Title.PNG"},
        {"/Data/Images/Title.PNG", "/Data/Images/Title.PNG"},
        {"\\\\data\\\\images\\title.png", "/Data/Images/Title.PNG"},  // doubled separators
        {"\\savedata\\", "/SaveData/"},
        {"\\SAVEDATA\\new.bin", "/SaveData/new.bin"},                 // a new file keeps its given case
        {"\\savedata\\Sub\\Deeper.TXT", "/SaveData/Sub/Deeper.TXT"},  // below a missing folder too
        {"\\データ\\ソ表.TXT", Utf8(u8"/データ/ソ表.txt")},             // trail byte 0x5C is no separator
        {"\\pick\\readme.txt", "/Pick/readme.txt"},                   // exact match wins
        {"\\pick\\README.txt", "/Pick/README.txt"},
        {"\\pick\\ReadMe.TXT", "/Pick/README.txt"},  // else the first in byte order
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ToDiskPath(root + c.engine), dir.path() + c.disk) << c.engine;
        // A drive prefix stands for the root.
        EXPECT_EQ(plat::ToDiskPath("C:" + root + c.engine), dir.path() + c.disk) << "C:" << c.engine;
    }
}

TEST_F(MixedCaseTree, RelativePathsResolveAgainstTheWorkingFolder) {
    std::string old = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string a = plat::ToDiskPath("data\\IMAGES\\title.png");
    std::string b = plat::ToDiskPath("d:SAVEDATA\\GLOBAL.VGZ");
    std::string c = plat::ToDiskPath("C:");
    ASSERT_EQ(chdir(old.c_str()), 0);
    EXPECT_EQ(a, "Data/Images/Title.PNG");
    EXPECT_EQ(b, "SaveData/global.vgz");
    EXPECT_EQ(c, ".");
}

TEST_F(MixedCaseTree, FilesMadeOutsideTheEngineAreSeenAfterALookup) {
    EXPECT_EQ(plat::ToDiskPath(root + "\\data\\later.txt"), dir.path() + "/Data/later.txt");
    vgtest::WriteBytes(dir / "Data/Later.TXT", "x");
    EXPECT_EQ(plat::ToDiskPath(root + "\\data\\later.txt"), dir.path() + "/Data/Later.TXT");
}

TEST_F(MixedCaseTree, SaveDataAndSavedataAreOneFolder) {
    EXPECT_FALSE(plat::MakeDir(root + "\\savedata\\"));  // already there as "SaveData"
    ASSERT_TRUE(plat::MakeDir(root + "\\Fresh\\"));
    EXPECT_FALSE(plat::MakeDir(root + "\\FRESH"));
    std::string bytes = "slot";
    ASSERT_EQ(plat::WriteWholeFile(root + "\\savedata\\Slot001.bin", bytes.data(), bytes.size()), 0);
    ASSERT_EQ(plat::WriteWholeFile(root + "\\fresh\\a.bin", bytes.data(), bytes.size()), 0);
    EXPECT_EQ(vgtest::ReadBytes(dir / "SaveData/Slot001.bin"), "slot");
    EXPECT_EQ(plat::FileSize(root + "\\SAVEDATA\\SLOT001.BIN"), 4);
    EXPECT_EQ(plat::FileSize(root + "\\FRESH\\A.BIN"), 4);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_directory();
    EXPECT_EQ(entries, 5u);  // Data, SaveData, データ, Pick, Fresh
    EXPECT_TRUE(plat::DeleteFile(root + "\\SaveData\\SLOT001.bin"));
    EXPECT_FALSE(plat::DeleteFile(root + "\\SaveData\\SLOT001.bin"));
    EXPECT_EQ(plat::FileSize(root + "\\savedata\\slot001.bin"), -1);
}

}  // namespace
