// The kit's file layer: disk and memory sources behave alike, handle 0 means none, whole-file
// reads are bounded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/plat.h"
#include "tests/support/test_support.h"

namespace {

using vgtest::EngineForm;

// Each source serves the same ten bytes "0123456789" under "Data\Ten.bin".
struct SourceUnderTest {
    const char* name;
    std::unique_ptr<plat::FileSource> source;
    std::string path;  // as the engine asks for it, in another case
};

class BothSources : public ::testing::Test {
protected:
    void SetUp() override {
        vgtest::WriteBytes(dir / "Data/Ten.bin", "0123456789");
        plat::InvalidatePathCache();
        auto mem = std::make_unique<plat::MemoryFileSource>();
        mem->Add("Data\\Ten.bin", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
        sources.push_back(
            {"disk", std::make_unique<plat::DiskFileSource>(), EngineForm(dir.path()) + "\\DATA\\ten.BIN"});
        sources.push_back({"memory", std::move(mem), "data/TEN.bin"});
    }
    void TearDown() override { plat::SetFileSource(nullptr); }
    vgtest::TempDir dir;
    std::vector<SourceUnderTest> sources;
};

TEST_F(BothSources, KitCallsReadSeekAndTellAlike) {
    // Each step: seek (offset, origin) then read n bytes; expected seek result, bytes and position.
    struct Step {
        int64_t offset;
        int origin;
        size_t n;
        int seekResult;
        std::string bytes;
        int64_t tell;
    } steps[] = {
        {0, 0, 4, 0, "0123", 4}, {2, 1, 2, 0, "67", 8},   {-3, 2, 10, 0, "789", 10}, {5, 2, 1, 0, "", 15},
        {-1, 0, 1, -1, "", 15},  {-20, 1, 1, -1, "", 15}, {1, 0, 3, 0, "123", 4},    {0, 7, 1, -1, "4", 5},
    };
    for (auto& s : sources) {
        plat::SetFileSource(s.source.get());
        EXPECT_EQ(plat::FileSize(s.path), 10) << s.name;
        plat::FileHandle h = plat::FileOpen(s.path);
        ASSERT_NE(h, 0u) << s.name;
        for (const auto& st : steps) {
            EXPECT_EQ(plat::FileSeek(h, st.offset, st.origin), st.seekResult) << s.name << " " << st.offset;
            std::string buf(st.n, '\0');
            buf.resize(plat::FileRead(buf.data(), st.n, h));
            EXPECT_EQ(buf, st.bytes) << s.name << " " << st.offset;
            EXPECT_EQ(plat::FileTell(h), st.tell) << s.name << " " << st.offset;
        }
        EXPECT_EQ(s.source->Eof(h), 0) << s.name;
        // Whole elements only: 4-byte elements from offset 5 leave one element of the 5 bytes.
        char buf[12];
        s.source->Seek(h, 5, 0);
        EXPECT_EQ(s.source->Read(buf, 4, 3, h), 1u) << s.name;
        EXPECT_EQ(s.source->Eof(h), 1) << s.name;
        EXPECT_EQ(plat::FileClose(h), 0) << s.name;
        // A closed handle, and handle 0, read nothing and fail.
        EXPECT_EQ(plat::FileRead(buf, 4, h), 0u) << s.name;
        EXPECT_EQ(plat::FileTell(h), -1) << s.name;
        EXPECT_EQ(plat::FileClose(h), -1) << s.name;
        EXPECT_EQ(plat::FileRead(buf, 4, 0), 0u) << s.name;
        EXPECT_EQ(plat::FileSize(s.path + "x"), -1) << s.name;
        EXPECT_EQ(plat::FileOpen(s.path + "x"), 0u) << s.name;
    }
}

TEST_F(BothSources, ReadWholeFileIsBounded) {
    for (auto& s : sources) {
        plat::SetFileSource(s.source.get());
        auto whole = plat::ReadWholeFile(s.path);
        ASSERT_TRUE(whole.ok()) << s.name << whole.error;
        EXPECT_EQ(std::string(whole.value.begin(), whole.value.end()), "0123456789");
        EXPECT_FALSE(plat::ReadWholeFile(s.path, 9).ok()) << s.name;
        EXPECT_TRUE(plat::ReadWholeFile(s.path, 10).ok()) << s.name;
        EXPECT_FALSE(plat::ReadWholeFile(s.path + ".missing").ok()) << s.name;
    }
}

TEST(MemoryFileSource, ReplacingAFileKeepsOpenHandlesOnTheOldBytes) {
    plat::MemoryFileSource mem;
    mem.Add("a\\ソ.txt", {'o', 'l', 'd'});
    plat::FileHandle h = mem.Open("A/ソ.TXT", false);
    ASSERT_NE(h, 0u);
    mem.Add("A\\ソ.txt", {'n', 'e', 'w', '!'});
    mem.Remove("a\\ソ.txt");
    char buf[4] = {};
    EXPECT_EQ(mem.Read(buf, 1, 4, h), 3u);
    EXPECT_EQ(std::string(buf, 3), "old");
    EXPECT_EQ(mem.Size("a\\ソ.txt"), -1);
    // Trail bytes are not folded: "ソ" (83 5C) and "ス" (83 58)... differ from their ASCII look-alikes.
    mem.Add("\x83\x41", {'x'});
    EXPECT_EQ(mem.Size("\x83\x61"), -1);
    EXPECT_EQ(mem.Size("\x83\x41"), 1);
}

TEST(DiskRaw, HandlesAreNeverReusedAndFoldersDoNotOpen) {
    vgtest::TempDir dir;
    vgtest::WriteBytes(dir / "Arc/data.bin", "abcdef");
    std::string arc = EngineForm(dir.path()) + "\\arc\\DATA.BIN";
    plat::FileHandle a = plat::DiskOpen(arc);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(plat::DiskSize(a), 6);
    EXPECT_EQ(plat::DiskClose(a), 0);
    plat::FileHandle b = plat::DiskOpen(arc);
    EXPECT_NE(b, a);
    char buf[8];
    EXPECT_EQ(plat::DiskRead(buf, 8, a), 0u);  // the stale handle reads nothing
    EXPECT_EQ(plat::DiskRead(buf, 8, b), 6u);
    EXPECT_EQ(plat::DiskTell(b), 6);
    EXPECT_EQ(plat::DiskClose(b), 0);
    EXPECT_EQ(plat::DiskOpen(EngineForm(dir.path()) + "\\ARC"), 0u);
    EXPECT_EQ(plat::FileSize(EngineForm(dir.path()) + "\\ARC"), -1);
}

}  // namespace
