// Whole-file loading and the plain file operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file/cfile.h"
#include "core/file/file_preload.h"
#include "core/util/paths.h"
#include "platform/plat.h"
#include "platform/sys/test_hooks.h"
#include "tests/support/test_support.h"

namespace {

using vgtest::EngineForm;

TEST(CFileLoad, BlockHoldsTheFilePlusAZeroByte) {
    vgtest::TempDir dir;
    vgtest::WriteBytes(dir / "empty.bin", "");
    vgtest::WriteBytes(dir / "one.txt", "first");
    vgtest::WriteBytes(dir / "two.txt", "second file");
    plat::InvalidatePathCache();
    CFile f;
    EXPECT_EQ(f.Read(nullptr, 1), 2);  // nothing loaded
    ASSERT_FALSE(f.Load(EngineForm(dir / "empty.bin").c_str()));
    EXPECT_EQ(f.size, 0);
    ASSERT_NE(f.data, nullptr);
    EXPECT_EQ(f.data[0], 0);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 1);  // at the end
    // Loading again replaces the block (ASan catches a leak or a stale read).
    ASSERT_FALSE(f.Load(EngineForm(dir / "one.txt").c_str()));
    ASSERT_FALSE(f.Load(EngineForm(dir / "two.txt").c_str()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.GetData())), "second file");
    EXPECT_EQ(f.handle, 0u);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 6), 0);
    EXPECT_EQ(std::string(buf), "second");
    EXPECT_EQ(f.Read(buf, 6), 1);  // only 5 remain: nothing copied, cursor kept
    EXPECT_EQ(f.Read(buf, 5), 0);
    EXPECT_EQ(std::string(buf, 5), " file");
    // A missing file fails and leaves the object empty; `loaded` keeps its value.
    EXPECT_TRUE(f.Load(EngineForm(dir / "none.txt").c_str()));
    EXPECT_EQ(f.data, nullptr);
    EXPECT_EQ(f.loaded, 1);
}

TEST(CFileReadLine, LinesEndOnlyAtCrLf) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<int, std::string>> lines;  // result and text, up to the first 1
    } cases[] = {
        {"no final line end", "ab\r\ncd", {{0, "ab"}, {0, "cd"}, {1, ""}}},
        {"lone LF and CR stay in the line", "a\nb\rc\r\n", {{0, "a\nb\rc"}, {1, ""}}},
        {"empty lines", "\r\n\r\nx", {{0, ""}, {0, ""}, {0, "x"}, {1, ""}}},
        {"trailing CR", "x\r", {{0, "x\r"}, {1, ""}}},
        {"empty file", "", {{1, ""}}},
        {"1,100-byte line is cut at 1,023",
         std::string(1100, 'q') + "\r\nz",
         {{2, std::string(1023, 'q')}, {0, std::string(77, 'q')}, {0, "z"}, {1, ""}}},
        {"1,023-byte line fits", std::string(1023, 'w') + "\r\n", {{0, std::string(1023, 'w')}, {1, ""}}},
    };
    vgtest::TempDir dir;
    for (const Case& c : cases) {
        vgtest::WriteBytes(dir / "lines.txt", c.bytes);
        plat::InvalidatePathCache();
        CFile f;
        char buf[CFile::kLineBufferSize];
        EXPECT_EQ(f.ReadLine(buf), 3) << c.what;
        ASSERT_FALSE(f.Load(EngineForm(dir / "lines.txt").c_str())) << c.what;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            int r = f.ReadLine(buf);
            EXPECT_EQ(r, c.lines[i].first) << c.what << " line " << i;
            if (r != 1) {
                EXPECT_EQ(std::string(buf), c.lines[i].second) << c.what << " line " << i;
            }
        }
    }
}

TEST(FileOperations, WriteExistsDeleteAndPreloadHooks) {
    vgtest::TempDir dir;
    const std::string path = EngineForm(dir / "out.dat");
    std::string longer(100, 'L'), shorter = "short";
    EXPECT_EQ(WriteWholeFile(path.c_str(), longer.data(), longer.size()), 0);
    EXPECT_EQ(WriteWholeFile(path.c_str(), shorter.data(), shorter.size()), 0);
    EXPECT_EQ(vgtest::ReadBytes(dir / "out.dat"), "short");  // exactly n bytes remain
    // A write that fails half-way reports 2 and leaves the previous file as it was.
    plat::test::InjectWriteFault(plat::test::WriteFault::Write, 50);
    EXPECT_EQ(WriteWholeFile(path.c_str(), longer.data(), longer.size()), 2);
    EXPECT_EQ(vgtest::ReadBytes(dir / "out.dat"), "short");
    plat::InvalidatePathCache();
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_FALSE(DeleteFileByPath(path.c_str()));  // false: deleted
    plat::InvalidatePathCache();
    EXPECT_FALSE(FileExists(path.c_str()));
    EXPECT_TRUE(DeleteFileByPath(path.c_str()));  // true: nothing to delete
    EXPECT_FALSE(DeleteFileByPath(""));           // empty path: not tried
    EXPECT_EQ(WriteWholeFile(EngineForm(dir / "no/such/folder/x").c_str(), "x", 1), 1);
    // Relative paths are taken from the working folder.
    SetWorkingDirectoryText(EngineForm(dir.path()));
    EXPECT_EQ(WriteWholeFile("./rel.dat", "rel", 3), 0);
    EXPECT_EQ(vgtest::ReadBytes(dir / "rel.dat"), "rel");
    plat::InvalidatePathCache();
    EXPECT_FALSE(DeleteFileByPath("rel.dat"));
    SetWorkingDirectoryText("");
    EXPECT_EQ(vgtest::ReadBytes(dir / "rel.dat"), "");

    EXPECT_TRUE(PrepareDataPath("img\\a.png"));
    StepFilePreload();
    EXPECT_EQ(CountPendingPreloads(), 0);
    ReleasePreloadedFiles(99);
    EXPECT_EQ(g_FilePreloadEnabled, 1);
}

}  // namespace
