// The archive reader as the kit's file layer: archives stand in for folders transparently, mask
// the loose files under them, and handles behave like file handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/archive_format.h"
#include "core/archive/archive_packer.h"
#include "core/archive/archive_reader.h"
#include "core/file/cfile.h"
#include "platform/plat.h"
#include "tests/core_archive/archive_test_util.h"
#include "tests/support/test_support.h"

namespace {

using archtest::Dir;
using archtest::File;

std::string Str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Engine path of a disk path made of ASCII characters.
std::string EnginePath(const std::string& disk) {
    std::string s = disk;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

ArchivePackNode GameTree() {
    return Dir("", {
                       File("a.txt", archtest::Bytes("PACKED A")),
                       File("text.txt", archtest::Bytes("0123456789")),
                       Dir("img",
                           {
                               File("nums.bin", archtest::MixedData(50000, 4)),
                               File("表.txt", archtest::Bytes("sjis name")),
                               Dir("ソフト", {File("abcd", archtest::Bytes("deep"))}),
                           }),
                   });
}

void WriteTree(const ArchivePackNode& n, const std::string& diskDir) {
    std::filesystem::create_directories(diskDir);
    for (const ArchivePackNode& c : n.children) {
        std::string p = diskDir + "/" + plat::SjisToUtf8(c.name);
        if (c.directory) {
            WriteTree(c, p);
        } else {
            vgtest::WriteBytes(p, Str(c.data));
        }
    }
}

void WriteArchive(const ArchivePackNode& n, const std::string& diskPath, ArchivePackOptions opt,
                  bool utf8Names) {
    ArchivePackNode copy = n;
    if (utf8Names) {
        std::function<void(ArchivePackNode&)> conv = [&](ArchivePackNode& x) {
            x.name = plat::SjisToUtf8(x.name);
            for (auto& c : x.children) conv(c);
        };
        conv(copy);
    }
    auto packed = PackArchive(copy, opt);
    ASSERT_TRUE(packed.ok()) << packed.error;
    vgtest::WriteBytes(diskPath, Str(packed.value));
}

class ArchiveReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = EnginePath(dir_.path()) + "\\";
        // data\ has loose files and data.bin beside it; other\ has no archive.
        vgtest::WriteBytes(dir_ / "data/a.txt", "LOOSE A");
        vgtest::WriteBytes(dir_ / "data/only_loose.txt", "loose only");
        vgtest::WriteBytes(dir_ / "other/b.txt", "B");
        WriteArchive(GameTree(), dir_ / "data.bin", ArchivePackOptions{}, false);
        plat::InvalidatePathCache();
        GetArchiveReader().SetArchiveExtension("bin");
        InstallArchiveReader();
    }
    void TearDown() override {
        plat::SetFileSource(nullptr);
        GetArchiveReader().CloseUnusedArchives();
        GetArchiveReader().SetArchiveExtension(nullptr);
    }
    std::string Load(const std::string& rel) {
        CFile f;
        if (f.Load((root_ + rel).c_str())) return "<missing>";
        return std::string(reinterpret_cast<char*>(f.data), size_t(f.size));
    }

    vgtest::TempDir dir_;
    std::string root_;
};

TEST_F(ArchiveReaderTest, OutermostArchiveServesItsFolderAndMasksLooseFiles) {
    struct Case {
        std::string path, want;
    } cases[] = {
        {"data\\a.txt", "PACKED A"},  // the archive wins over the loose file
        {"DATA/A.TXT", "PACKED A"},   // case and separator variants
        {"data\\img\\..\\.\\a.txt", "PACKED A"},
        {"Data\\IMG\\表.txt", "sjis name"},
        {"data\\img\\ソフト\\ABCD", "deep"},
        {"data\\only_loose.txt", "<missing>"},  // under an archived folder: never from disk
        {"data\\img\\none.txt", "<missing>"},
        {"data\\img", "<missing>"},  // a folder is no file
        {"other\\b.txt", "B"},       // no archive: the disk
        {"other\\B.TXT", "B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.path), c.want) << c.path;
        EXPECT_EQ(FileExists((root_ + c.path).c_str()), c.want != "<missing>") << c.path;
    }
    // Member files exist but are no real files to delete; the masked loose file stays.
    EXPECT_TRUE(DeleteFileByPath((root_ + "data\\text.txt").c_str()));
    EXPECT_EQ(vgtest::ReadBytes(dir_ / "data/only_loose.txt"), "loose only");
}

// Folders found without an archive are remembered; a folder, a file or an archive the game makes
// afterwards is still found, under any case.
TEST_F(ArchiveReaderTest, FoldersAndArchivesTheGameMakesAfterTheFirstLookAreFound) {
    auto write = [&](const std::string& rel, const std::string& bytes) {
        return plat::WriteWholeFile(root_ + rel, bytes.data(), bytes.size());
    };
    EXPECT_EQ(Load("late\\sub\\a.txt"), "<missing>");  // every folder of the path looked at
    EXPECT_EQ(Load("other\\b.txt"), "B");
    ASSERT_TRUE(plat::MakeDir(root_ + "late"));
    ASSERT_TRUE(plat::MakeDir(root_ + "late\\sub"));
    ASSERT_EQ(write("late\\sub\\a.txt", "LOOSE LATE"), 0);
    EXPECT_EQ(Load("LATE\\Sub\\A.txt"), "LOOSE LATE");
    EXPECT_EQ(Load("late\\sub\\a.txt"), "LOOSE LATE");
    // An archive beside a folder already looked at, named in another case, masks its loose files.
    auto packed = PackArchive(GameTree(), ArchivePackOptions{});
    ASSERT_TRUE(packed.ok()) << packed.error;
    ASSERT_EQ(write("Late.BIN", Str(packed.value)), 0);
    EXPECT_EQ(Load("late\\a.txt"), "PACKED A");
    EXPECT_EQ(Load("LATE\\IMG\\ソフト\\abcd"), "deep");
    EXPECT_EQ(Load("late\\sub\\a.txt"), "<missing>");
    // One deeper down, below a folder without an archive, after its folder was looked at.
    EXPECT_EQ(Load("other\\deep\\a.txt"), "<missing>");
    ASSERT_EQ(write("other\\DEEP.bin", Str(packed.value)), 0);
    EXPECT_EQ(Load("Other\\deep\\text.txt"), "0123456789");
    EXPECT_EQ(Load("other\\b.txt"), "B");
    EXPECT_EQ(GetArchiveReader().OpenHandleCount(), 0u);
}

TEST_F(ArchiveReaderTest, DamagedArchiveOpensNothingAndTheFolderReadsFromDisk) {
    ArchivePackOptions opt;
    opt.compress = ArchiveCompress::Always;
    auto packed = PackArchive(GameTree(), opt);
    ASSERT_TRUE(packed.ok());
    std::string bytes = Str(packed.value);
    // broken.bin: header block cut off; its folder is read from the disk.
    vgtest::WriteBytes(dir_ / "broken.bin", bytes.substr(0, bytes.size() - 10));
    vgtest::WriteBytes(dir_ / "broken/a.txt", "disk A");
    // codes.bin: the first member's codes damaged (a match before the output start).
    // a.txt (8 bytes) is stored first, at offset 48; in version 6 its bytes are keyed from its
    // data size. Codes E, 0 are a match before any output.
    std::string damaged = bytes;
    const ArchiveKey key = MakeArchiveKey(archive_key::kDefaultKeyString);
    auto plain = [&](size_t i) { return uint8_t(uint8_t(damaged[48 + i]) ^ key[(8 + i) % 12]); };
    auto put = [&](size_t i, uint8_t v) { damaged[48 + i] = char(v ^ key[(8 + i) % 12]); };
    const uint8_t esc = plain(8);
    put(9, esc);
    put(10, 0);
    vgtest::WriteBytes(dir_ / "codes.bin", damaged);
    plat::InvalidatePathCache();
    EXPECT_EQ(Load("broken\\a.txt"), "disk A");
    EXPECT_EQ(Load("codes\\text.txt"), "0123456789");  // other members still read
    EXPECT_EQ(Load("codes\\a.txt"), "<missing>");
    EXPECT_EQ(GetArchiveReader().OpenHandleCount(), 0u);
}

TEST_F(ArchiveReaderTest, FolderAndPackedFolderGiveIdenticalBytes) {
    ArchivePackNode tree = GameTree();
    WriteTree(tree, dir_ / "loose");
    struct Variant {
        const char* folder;
        uint16_t version;
        ArchiveCompress compress;
        uint32_t codePage;
    } variants[] = {
        {"packed6", 6, ArchiveCompress::Always, 932},
        {"packed5", 5, ArchiveCompress::Never, 65001},
        {"packed0", 0, ArchiveCompress::Never, 932},
        {"packed3", 3, ArchiveCompress::IfSmaller, 932},
    };
    for (const Variant& v : variants) {
        ArchivePackOptions opt;
        opt.version = v.version;
        opt.compress = v.compress;
        opt.codePage = v.codePage;
        WriteArchive(tree, dir_ / (std::string(v.folder) + ".bin"), opt, v.codePage == 65001);
    }
    plat::InvalidatePathCache();
    std::vector<std::pair<std::string, const ArchivePackNode*>> files;
    archtest::Flatten(tree, "", files);
    for (const auto& [path, node] : files) {
        ASSERT_EQ(Load("loose\\" + path), Str(node->data)) << path;
        for (const Variant& v : variants)
            EXPECT_EQ(Load(std::string(v.folder) + "\\" + path), Str(node->data)) << v.folder << " " << path;
    }
}

TEST_F(ArchiveReaderTest, SeekTellAndEndFlagOfStoredAndCompressedMembers) {
    ArchivePackOptions opt;
    opt.compress = ArchiveCompress::Always;
    WriteArchive(GameTree(), dir_ / "zipped.bin", opt, false);
    plat::InvalidatePathCache();
    enum Op { Read, Seek };
    struct Step {
        Op op;
        int64_t a;  // bytes (element size 1) or offset
        int origin;
        int64_t result;  // elements read or seek result
        int64_t tell;
        int eof;
    } steps[] = {
        {Read, 4, 0, 4, 4, 0},   {Seek, 100, 0, 0, 10, 0},  // past the end stops at the size
        {Read, 1, 0, 0, 10, -1},                            // a read at the end sets the flag
        {Read, 1, 0, 0, 10, -1}, {Seek, -3, 2, 0, 7, 0},    // a seek clears it
        {Read, 10, 0, 3, 10, 0}, {Seek, -100, 1, 0, 0, 0},  // before the start stops at 0
        {Seek, 5, 1, 0, 5, 0},   {Read, 2, 0, 2, 7, 0},
    };
    CArchiveReader& r = GetArchiveReader();
    for (const char* path : {"data\\text.txt", "zipped\\text.txt"}) {
        plat::FileHandle h = r.Open(root_ + path, false);
        ASSERT_NE(h, 0u) << path;
        EXPECT_EQ(h & 0xF0000000u, 0xF0000000u);
        char buf[16];
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& s = steps[i];
            int64_t got = s.op == Read ? int64_t(r.Read(buf, 1, size_t(s.a), h)) : r.Seek(h, s.a, s.origin);
            EXPECT_EQ(got, s.result) << path << " step " << i;
            EXPECT_EQ(r.Tell(h), s.tell) << path << " step " << i;
            EXPECT_EQ(r.Eof(h), s.eof) << path << " step " << i;
        }
        // Whole elements only: 4 bytes left of 10 at position 6, elements of 3 bytes.
        r.Seek(h, 6, 0);
        EXPECT_EQ(r.Read(buf, 3, 4, h), 1u) << path;
        EXPECT_EQ(r.Close(h), 0);
        // The slot is empty now.
        EXPECT_EQ(r.Close(h), -1);
        EXPECT_EQ(r.Tell(h), -1);
        EXPECT_EQ(r.Seek(h, 0, 0), -1);
        EXPECT_EQ(r.Eof(h), -1);
        EXPECT_EQ(r.Idle(h), -1);
    }
    EXPECT_EQ(r.Tell(12345), -1);
}

TEST_F(ArchiveReaderTest, HandleLimitReportsItsMessage) {
    CArchiveReader& r = GetArchiveReader();
    std::vector<plat::FileHandle> handles;
    handles.reserve(CArchiveReader::kMaxHandles);
    for (size_t i = 0; i < CArchiveReader::kMaxHandles; ++i) {
        plat::FileHandle h = r.Open(root_ + "data\\a.txt", false);  // members hold no descriptor
        if (!h) break;
        handles.push_back(h);
    }
    EXPECT_EQ(handles.size(), CArchiveReader::kMaxHandles);
    plat::SetLogEnabled(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.Open(root_ + "data\\a.txt", false), 0u);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(plat::SjisToUtf8("同時に開けるファイルの数が限界を超えました")), std::string::npos)
        << log;
    for (plat::FileHandle h : handles) EXPECT_EQ(r.Close(h), 0);
    EXPECT_EQ(r.OpenHandleCount(), 0u);
    EXPECT_NE(r.Open(root_ + "data\\a.txt", false), 0u);  // a free slot opens again
}

TEST(ArchiveFullPath, ResolvesDotsSeparatorsCaseAndDrives) {
    const std::string cwd = "\\Home\\Game\\";
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"data/img\\a.png", "\\HOME\\GAME\\DATA\\IMG\\A.PNG"},
        {"..\\save\\x", "\\HOME\\SAVE\\X"},
        {"./a/./b/../c", "\\HOME\\GAME\\A\\C"},
        {"\\abs\\path", "\\ABS\\PATH"},
        {"/x//y/", "\\X\\Y"},
        {"c:/dir/f", "C:\\DIR\\F"},
        {"\\\\server\\share\\f", "\\\\SERVER\\SHARE\\F"},
        {"表\\ソa", "\\HOME\\GAME\\表\\ソA"},  // trail bytes 0x5C stay inside their characters
        {"ホ", "\\HOME\\GAME\\ホ"},            // trail byte 'z' is not upper-cased
        {"../../../..", "\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(CArchiveReader::MakeFullPath(c.in, &cwd), c.want) << c.in;
}

}  // namespace
