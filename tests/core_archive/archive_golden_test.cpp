// The archive format pinned apart from the packer: key bytes worked out by hand, archives whose
// bytes were laid out by hand from the format, and the committed corpus archives read back with
// their known contents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_format.h"
#include "core/archive/archive_key.h"
#include "core/archive/data_archive.h"
#include "tests/support/test_support.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

std::unique_ptr<CDataArchive> OpenBytes(std::vector<uint8_t> bytes, const char* key) {
    return CDataArchive::Open(std::make_unique<CMemoryArchiveStream>(std::move(bytes)), key);
}

std::string Content(CDataArchive& archive, const std::string& path) {
    const int64_t i = archive.FindArchiveEntry(path);
    if (i < 0) return "<missing>";
    std::vector<uint8_t> out;
    if (!archive.LoadWhole(archive.Entry(size_t(i)), out)) return "<unreadable>";
    return std::string(out.begin(), out.end());
}

// "secret" repeated to "secretsecret" (73 65 63 72 65 74 ...), then per byte: 0 complemented
// (8C), 1 nibbles exchanged (56), 2 xor 3C (5F), 3 exchanged and complemented (D8), 4 complemented
// (9A), 5 xor 96 (E2), 6 complemented (8C), 7 rotated left 3 and complemented (65 -> 2B -> D4),
// 8 rotated left 5 (63 -> 6C), 9 xor 5B (29), 10 exchanged and xor 2D (56 -> 7B), 11 xor E1 (95).
// Without a key string every byte starts as A7.
TEST(ArchiveGolden, KeyBytesWorkedOutByHand) {
    EXPECT_EQ(MakeArchiveKey("secret"),
              (ArchiveKey{0x8C, 0x56, 0x5F, 0xD8, 0x9A, 0xE2, 0x8C, 0xD4, 0x6C, 0x29, 0x7B, 0x95}));
    EXPECT_EQ(MakeArchiveKey(nullptr),
              (ArchiveKey{0x58, 0x7A, 0x9B, 0x85, 0x58, 0x31, 0x58, 0xC2, 0xF4, 0xFC, 0x57, 0x46}));
}

// Two archives laid out by hand. Version 5 under the key of "secret": a 28-byte header (magic and
// version at key offset 0, the rest at 4), the data area at 28 ("hello" at key offset 5 = its
// size, the PNG signature at key offset 4), the header block at 37 with key offset 0: the name
// records of "a.txt" and "Img.PNG" (two 4-byte units each), two 44-byte file entries (stored:
// compressed size all ones) and the root record. Version 1 under the fallback key (C9 x 12): a
// 24-byte header, the file's ten bytes and the block each at their own file position as key
// offset, 40-byte entries.
TEST(ArchiveGolden, HandLaidArchivesOpenUnderTheirKeys) {
    const std::vector<uint8_t> v5 = FromHex(
        "C80E5AD80AE28CD470297B95A9565FD8B2E28CD4EC297B9528555FD88AE9B8004613B2C2938E5630D9DBCCD88C38297B95ED"
        "782BA0EEE28CD46E298B94C51B18F6CAACCBD425441CBBDC1818D89AE28CD44C297B958C565FD89AE28CD46C297B958C565F"
        "D89AE28CD46C297B958C565FD89FE28CD493D6846A98565FD8BAE28CD46C297B958C565FD89AE28CD46C297B958C565FD89A"
        "E28CD469297B9588565FD8651D732B6C297B9573A9A02798E28CD46C297B95");
    const std::vector<uint8_t> v1 = FromHex(
        "8D91C8C985C9C9C9D1C9C9C9EBC9C9C9DDC9C9C9F5C9C9C9C9C8CBCACDCCCFCEC1C0CBC980C88BE78D889DC9C9C9ABE7ADA8"
        "BDC9C9C9C9C9C9C9E9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C9C3C9C9C9C9C9C9C93636"
        "3636C8C9C9C9C9C9C9C9");
    auto keyed = OpenBytes(v5, "secret");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->Header().version, 5);
    EXPECT_EQ(keyed->EntryCount(), 2u);
    EXPECT_EQ(Content(*keyed, "a.txt"), "hello");
    EXPECT_EQ(Content(*keyed, "IMG.png"), "\x89PNG");
    EXPECT_EQ(OpenBytes(v5, archive_key::kDefaultKeyString), nullptr) << "another key string opens nothing";

    auto fallback = OpenBytes(v1, "secret");  // the key string fails, the fallback key fits
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Header().version, 1);
    EXPECT_EQ(Content(*fallback, "B.DAT"), std::string("\0\1\2\3\4\5\6\7\x08\x09", 10));
}

// The corpus archives, one per version, stored and compressed, packed from one small folder.
TEST(ArchiveGolden, CorpusArchivesHoldTheirKnownFiles) {
    const std::string dir = std::string(VG_SOURCE_DIR) + "/fuzz/corpus/archive_reader/";
    const std::string utf8Name = "img\\\xE8\xA1\xA8.dat";  // 表 in UTF-8 (code page 65001)
    for (const char* name :
         {"v0s", "v1s", "v2s", "v2c", "v3s", "v3c", "v4s", "v4c", "v5s", "v5c", "v6s", "v6c"}) {
        const std::string bytes = vgtest::ReadBytes(dir + name + ".bin");
        auto archive =
            OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), archive_key::kDefaultKeyString);
        ASSERT_NE(archive, nullptr) << name;
        EXPECT_EQ(archive->Header().version, name[1] - '0') << name;
        const bool utf8 = archive->CodePage() == 65001;
        EXPECT_EQ(Content(*archive, "A.TXT"), "alpha alpha alpha alpha beta\r\n") << name;
        EXPECT_EQ(Content(*archive, utf8 ? utf8Name : "img\\表.dat"), "0123012301230123xyzxyz") << name;
        EXPECT_EQ(Content(*archive, "img/sub/abcd"), "") << name;
        for (size_t i = 0; i < archive->EntryCount(); ++i) {
            const ArchiveFileEntry& e = archive->Entry(i);
            if (!e.IsDirectory() && e.dataSize > 0) {
                EXPECT_EQ(e.IsCompressed(), name[2] == 'c') << name << " " << archive->EntryPath(i);
            }
        }
    }
}

}  // namespace
