// Archives built by the packer read back byte for byte in every version, and damaged archives
// open nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_format.h"
#include "core/archive/archive_packer.h"
#include "core/archive/data_archive.h"
#include "tests/core_archive/archive_test_util.h"

namespace {

using archtest::Dir;
using archtest::File;

// Views the char8_t bytes of a u8 literal as a plain std::string, so UTF-8 names can be built and
// compared the same way as narrow-literal names.
std::string U8(const char8_t* s) {
    return std::string(reinterpret_cast<const char*>(s));
}

// Nested folders, names of exactly 4 bytes, empty files, and (for 932) Shift-JIS names whose
// trail bytes are 0x5C or a lower-case letter; for 65001 the same names in UTF-8.
ArchivePackNode Tree(uint32_t codePage) {
    // Every code page except 65001 takes the names as plain narrow literals, the form used for
    // 932; only 65001 gets their UTF-8 bytes.
    const bool sjis = codePage != 65001;
    std::string hyo = sjis ? std::string("表示.txt") : U8(u8"表示.txt");
    std::string so = sjis ? std::string("ソフト") : U8(u8"ソフト");
    std::string ho = sjis ? std::string("ホz.dat") : U8(u8"ホz.dat");
    return Dir("", {
                       File("abcd", archtest::Bytes("four")),
                       File("empty.txt", {}),
                       File("Readme.TXT", archtest::Bytes("hello archive\r\n")),
                       Dir("img",
                           {
                               File("big.bin", archtest::MixedData(200000, 11)),
                               File(hyo, archtest::MixedData(5000, 12)),
                               Dir(so,
                                   {
                                       File(ho, archtest::MixedData(777, 13)),
                                       Dir("deep", {File("x.y", archtest::Bytes("deepest"))}),
                                   }),
                           }),
                       Dir("emptydir", {}),
                   });
}

// Opens under the default key string unless told otherwise; when error is given, the reader's
// message lands there on failure.
std::unique_ptr<CDataArchive> OpenPacked(std::vector<uint8_t> bytes,
                                        const char* key = archive_key::kDefaultKeyString,
                                        std::string* error = nullptr) {
    return CDataArchive::Open(std::make_unique<CMemoryArchiveStream>(std::move(bytes)), key, error);
}

// The same path in other ASCII case and with '/' separators.
std::string Variant(const std::string& path, bool sjis) {
    std::string v = path;
    for (size_t i = 0; i < v.size(); ++i) {
        unsigned char c = uint8_t(v[i]);
        // A Shift-JIS lead byte and its trail byte are skipped as a pair, so a trail byte of 0x5C
        // or a letter is neither turned into '/' nor case-flipped; a lead byte at the very end
        // pushes i past the size and ends the loop.
        if (sjis && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) {
            ++i;
            continue;
        }
        if (c == '\\')
            v[i] = '/';
        else if (c >= 'a' && c <= 'z')
            v[i] = char(c - 32);
        else if (c >= 'A' && c <= 'Z')
            v[i] = char(c + 32);
    }
    return v;
}

// 7 versions times 2 modes with 932, plus versions 4 to 6 times 2 modes with 65001: 20 packed
// archives, each read back in full.
TEST(ArchivePackRoundTrip, EveryVersionStoredAndCompressedReadsBackByteIdentical) {
    for (uint16_t version = 0; version <= 6; ++version) {
        for (ArchiveCompress mode : {ArchiveCompress::Never, ArchiveCompress::Always}) {
            for (uint32_t cp : {932u, 65001u}) {
                if (cp == 65001 && version < 4) continue;  // no code-page field before version 4
                SCOPED_TRACE("version " + std::to_string(version) + " cp " + std::to_string(cp) +
                             (mode == ArchiveCompress::Always ? " compressed" : " stored"));
                ArchivePackNode tree = Tree(cp);
                ArchivePackOptions opt;
                opt.version = version;
                opt.compress = mode;
                opt.codePage = cp;
                auto packed = PackArchive(tree, opt);
                ASSERT_TRUE(packed.ok()) << packed.error;
                std::string error;
                auto a = OpenPacked(packed.value, archive_key::kDefaultKeyString, &error);
                ASSERT_TRUE(a) << error;
                EXPECT_EQ(a->CodePage(), cp);
                std::vector<std::pair<std::string, const ArchivePackNode*>> files;
                archtest::Flatten(tree, "", files);
                for (const auto& [path, node] : files) {
                    // Each file is looked up by its packed path and by the Variant of it, so
                    // lookup has to ignore ASCII case and accept '/' as a separator.
                    for (const std::string& p : {path, Variant(path, cp == 932)}) {
                        int64_t i = a->FindArchiveEntry(p);
                        ASSERT_GE(i, 0) << p;
                        const ArchiveFileEntry& e = a->Entry(size_t(i));
                        // Versions 0 and 1 keep every file stored even under Always; from version
                        // 2 on, Always compresses every file, the empty ones included.
                        EXPECT_EQ(e.IsCompressed(), mode == ArchiveCompress::Always && version >= 2) << p;
                        std::vector<uint8_t> got;
                        ASSERT_TRUE(a->LoadWhole(e, got)) << p;
                        EXPECT_EQ(got, node->data) << p;
                    }
                }
                // A stored file reads in pieces at any position.
                int64_t big = a->FindArchiveEntry("img\\big.bin");
                ASSERT_GE(big, 0);
                if (!a->Entry(size_t(big)).IsCompressed()) {
                    std::vector<uint8_t> piece(1000);
                    ASSERT_TRUE(a->ReadStored(a->Entry(size_t(big)), 12345, piece.data(), piece.size()));
                    // Relies on Flatten listing files in tree order, so index 3 is the fourth file
                    // of Tree, img\big.bin.
                    const auto& src = files[3].second->data;
                    EXPECT_EQ(0, std::memcmp(piece.data(), src.data() + 12345, piece.size()));
                    EXPECT_FALSE(a->ReadStored(a->Entry(size_t(big)), 199500, piece.data(), piece.size()));
                }
                // Folders are not files, and a missing folder finds nothing.
                EXPECT_LT(a->FindArchiveEntry("img"), 0);
                EXPECT_LT(a->FindArchiveEntry("nothere\\abcd"), 0);
                EXPECT_LT(a->FindArchiveEntry("abc"), 0);
                // Listing paths name every file.
                EXPECT_EQ(a->EntryPath(size_t(a->FindArchiveEntry("img\\big.bin"))), "img\\big.bin");
            }
        }
    }
}

// One file packed under each row's options and opened under readKey: a fallback-key archive opens
// under any key string, mismatched strings open nothing, and the code page read back may differ
// from the one packed (1252, or version 6 with flag word 1, both read as 932).
TEST(ArchiveKeys, FallbackKeyNoKeyAndCodePageRules) {
    ArchivePackNode tree = Dir("", {File("a.txt", archtest::Bytes("text"))});
    struct Case {
        const char* what;
        uint16_t version;
        bool fallback;
        std::string packKey;
        const char* readKey;
        uint32_t codePage, flags;
        bool opens;
        uint32_t readsAs;
    } cases[] = {
        {"fallback key opens under any key string", 4, true, "", "other", 932, 0, true, 932},
        {"no key string on both sides", 6, false, "", nullptr, 932, 0, true, 932},
        {"different key strings", 5, false, "one", "two", 932, 0, false, 0},
        {"code page 1252 reads as 932", 5, false, "k", "k", 1252, 0, true, 932},
        {"version 6 flag word forces 932", 6, false, "k", "k", 65001, 1, true, 932},
        {"65001 honoured", 6, false, "k", "k", 65001, 0, true, 65001},
    };
    for (const Case& c : cases) {
        ArchivePackOptions opt;
        opt.version = c.version;
        opt.fallbackKey = c.fallback;
        opt.keyString = c.packKey;
        opt.codePage = c.codePage;
        opt.flags = c.flags;
        auto packed = PackArchive(tree, opt);
        ASSERT_TRUE(packed.ok()) << c.what;
        auto a = OpenPacked(packed.value, c.readKey);
        // Whether the archive opens is the row's main expectation; rows that must not open stop
        // here.
        ASSERT_EQ(bool(a), c.opens) << c.what;
        if (!a) continue;
        EXPECT_EQ(a->CodePage(), c.readsAs) << c.what;
        std::vector<uint8_t> got;
        // Looked up as "A.TXT" but loaded as "a.txt": both spellings have to find the same member.
        ASSERT_GE(a->FindArchiveEntry("A.TXT"), 0) << c.what;
        EXPECT_TRUE(a->LoadWhole(a->Entry(size_t(a->FindArchiveEntry("a.txt"))), got));
        EXPECT_EQ(got, archtest::Bytes("text")) << c.what;
    }
}

// Default options refuse a name holding a backslash, an empty name and "..", since none can be
// told apart from path syntax; version 7 is refused because 6 is the highest.
TEST(ArchivePacker, RefusesWhatNoVersionCanHold) {
    ArchivePackOptions opt;
    EXPECT_FALSE(PackArchive(Dir("", {File("a\\b", {})}), opt).ok());
    EXPECT_FALSE(PackArchive(Dir("", {File("", {})}), opt).ok());
    EXPECT_FALSE(PackArchive(Dir("", {File("..", {})}), opt).ok());
    EXPECT_TRUE(PackArchive(Dir("", {File("表", {})}), opt).ok());  // trail byte 0x5C is no separator
    opt.version = 7;
    EXPECT_FALSE(PackArchive(Dir("", {File("a", {})}), opt).ok());
}

// Damage done to an archive's unscrambled header or header block.
struct Damage {
    const char* what;
    uint16_t version;
    // Gets the header and the header block unscrambled, and the whole file with its data area
    // unscrambled; the caller scrambles all three again and puts them back.
    std::function<void(std::vector<uint8_t>& header, std::vector<uint8_t>& block, std::vector<uint8_t>& file)>
        apply;
    bool opens;  // the archive still opens (damage only shows when the file is read)
};

// Writes x in host byte order at byte at; at + 4 must not pass the end of v. Put64 does the same
// with 8 bytes.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    std::memcpy(&v[at], &x, 4);
}
void Put64(std::vector<uint8_t>& v, size_t at, uint64_t x) {
    std::memcpy(&v[at], &x, 8);
}

// Each case packs the same two-file tree compressed, undoes the scrambling of the header, header
// block and data area, applies its damage, scrambles again and opens; only the damaged codes case
// may open, and then reading a.txt must still fail.
TEST(ArchiveHostile, DamagedArchivesOpenNothingAndNeverCrash) {
    ArchivePackNode tree = Dir("", {
                                       File("a.txt", archtest::Bytes("alpha alpha alpha alpha alpha")),
                                       Dir("sub", {File("b.txt", archtest::MixedData(3000, 2))}),
                                   });
    // Offsets of the packed layout: entries of the root first (a.txt, sub), then sub's (b.txt).
    const Damage cases[] = {
        {"version above 6", 6, [](auto& h, auto&, auto&) { h[2] = 7; }, false},
        {"head size beyond the file", 6, [](auto& h, auto&, auto&) { Put32(h, 4, 0x7FFFFFF0); }, false},
        {"name-table start beyond the file", 6, [](auto& h, auto&, auto&) { Put64(h, 16, ~0ull - 4); },
         false},
        {"data start beyond the file", 3, [](auto& h, auto&, auto&) { Put32(h, 8, 0xFFFFFF00u); }, false},
        {"file table after the directory table", 6, [](auto& h, auto&, auto&) { Put64(h, 24, 1u << 20); },
         false},
        {"directory table beyond the block", 5, [](auto& h, auto&, auto&) { Put32(h, 20, 0x10000); }, false},
        {"name offset beyond the name table", 6,
         [](auto& h, auto& b, auto&) {
             // The 64-bit field at header byte 24 is taken as the file table's offset inside the
             // block; the first 8 bytes of the first entry (a.txt) get a name offset far past the
             // name table.
             uint64_t ft;
             std::memcpy(&ft, &h[24], 8);
             Put64(b, size_t(ft), 1u << 30);
         },
         false},
        {"name unit count beyond the name table", 2,
         [](auto&, auto& b, auto&) {
             // In version 2 the block begins with the first name record, whose unit count becomes
             // 0xFFFF.
             b[0] = 0xFF;
             b[1] = 0xFF;
         },
         false},
        {"file data address beyond the file", 4,
         [](auto& h, auto& b, auto&) {
             // Version 4 keeps the file table offset in 32 bits at header byte 16; the field 32
             // bytes into the first entry gets an address past the end.
             uint32_t ft;
             std::memcpy(&ft, &h[16], 4);
             Put32(b, ft + 32, 0x7FFFFFFF);
         },
         false},
        {"compressed size beyond the file", 6,
         [](auto& h, auto& b, auto&) {
             uint64_t ft;
             std::memcpy(&ft, &h[24], 8);
             Put64(b, size_t(ft) + 56, 1ull << 40);
         },
         false},
        {"stored data size beyond the file", 1,
         [](auto& h, auto& b, auto&) {
             uint32_t ft;
             std::memcpy(&ft, &h[16], 4);
             Put32(b, ft + 36, 0x7FFFFFF0);
         },
         false},
        {"directory entry to no record", 6,
         [](auto& h, auto& b, auto&) {
             uint64_t ft;
             std::memcpy(&ft, &h[24], 8);
             // Version 6 entries are 64 bytes, so this is the second root entry (sub), whose field
             // at 40 now points at directory record 7, which does not exist.
             Put64(b, size_t(ft) + 64 + 40, 7);
         },
         false},
        {"directory entry count beyond the file table", 1,
         [](auto& h, auto& b, auto&) {
             // The version 1 directory table offset sits at header byte 20; the count 8 bytes into
             // the first record becomes 1000.
             uint32_t dt;
             std::memcpy(&dt, &h[20], 4);
             Put32(b, dt + 8, 1000);
         },
         false},
        {"directory ranges overlap", 6,
         [](auto& h, auto& b, auto&) {
             // Directory records are 32 bytes here: setting the second record's field at 24 to 0
             // makes sub's range start where the root's does.
             uint64_t dt;
             std::memcpy(&dt, &h[32], 8);
             Put64(b, size_t(dt) + 32 + 24, 0);
         },
         false},
        {"directory first entry misaligned", 6,
         [](auto& h, auto& b, auto&) {
             uint64_t dt;
             std::memcpy(&dt, &h[32], 8);
             Put64(b, size_t(dt) + 24, 3);
         },
         false},
        {"compressed size implausible for the data size", 6,
         [](auto& h, auto& b, auto&) {
             // The field 48 bytes into a.txt's entry becomes 2^33 while its compressed size at 56
             // stays small, a ratio the reader refuses.
             uint64_t ft;
             std::memcpy(&ft, &h[24], 8);
             Put64(b, size_t(ft) + 48, 1ull << 33);
         },
         false},
        {"compressed codes damaged (distance before the start)", 6,
         [](auto& h, auto&, auto& f) {
             // Bytes 9 to 11 of a.txt's codes, which follow the header directly, are rewritten;
             // the block stays intact, so the archive opens and only reading a.txt fails.
             f[h.size() + 9] ^= 0xFF;
             f[h.size() + 10] = 0x00;
             f[h.size() + 11] = 0xFF;
         },
         true},
    };
    for (const Damage& d : cases) {
        ArchivePackOptions opt;
        opt.version = d.version;
        opt.compress = ArchiveCompress::Always;
        auto packed = PackArchive(tree, opt);
        ASSERT_TRUE(packed.ok());
        std::vector<uint8_t> file = packed.value;
        const ArchiveKey key = MakeArchiveKey(archive_key::kDefaultKeyString);
        const size_t hsize = ArchiveHeaderSize(d.version);
        std::vector<uint8_t> header(file.begin(), file.begin() + long(hsize));
        ScrambleArchiveBytes(header.data(), header.size(), key, 0);
        ArchiveHeader h;
        ASSERT_TRUE(ParseArchiveHeader(header.data(), header.size(), h)) << d.what;
        // The header block begins at nameTableStart and is headSize bytes long.
        std::vector<uint8_t> block(file.begin() + long(h.nameTableStart),
                                   file.begin() + long(h.nameTableStart + h.headSize));
        ScrambleArchiveBytes(block.data(), block.size(), key, ArchiveBlockKeyOffset(h));
        // Damage to file data is made on unscrambled bytes of the first stored file.
        std::vector<uint8_t> plainFile = file;
        // 29 is the length of a.txt's contents; the data area's key offset is worked out from the
        // first file's size in some versions.
        const uint64_t firstSize = 29;  // a.txt
        ScrambleArchiveBytes(plainFile.data() + hsize, size_t(h.nameTableStart - hsize), key,
                             ArchiveDataKeyOffset(h, hsize, firstSize));
        d.apply(header, block, plainFile);
        // Scrambling the same bytes again with the same key and offset restores them, so this call
        // rescrambles the damaged data area.
        ScrambleArchiveBytes(plainFile.data() + hsize, size_t(h.nameTableStart - hsize), key,
                             ArchiveDataKeyOffset(h, hsize, firstSize));
        ScrambleArchiveBytes(header.data(), header.size(), key, 0);
        ScrambleArchiveBytes(block.data(), block.size(), key, ArchiveBlockKeyOffset(h));
        // plainFile now holds scrambled data; the scrambled header and block are copied over their
        // places in it.
        std::memcpy(plainFile.data(), header.data(), hsize);
        std::memcpy(plainFile.data() + h.nameTableStart, block.data(), block.size());
        std::string err;
        auto a = OpenPacked(plainFile, archive_key::kDefaultKeyString, &err);
        EXPECT_EQ(bool(a), d.opens) << d.what << ": " << err;
        if (a) {
            std::vector<uint8_t> got;
            EXPECT_FALSE(a->LoadWhole(a->Entry(size_t(a->FindArchiveEntry("a.txt"))), got)) << d.what;
        }
    }
}

// Each cut drops at least the last byte; the uncut archive opening right after shows that every
// failure comes from the cut alone.
TEST(ArchiveHostile, TruncatedArchivesOpenNothing) {
    for (uint16_t version : {0, 3, 5, 6}) {
        ArchivePackOptions opt;
        opt.version = version;
        auto packed = PackArchive(Tree(932), opt);
        ASSERT_TRUE(packed.ok());
        const size_t n = packed.value.size();
        // ArchiveHeaderSize(version) + 100 and n - 17 stay within n because Tree holds a
        // 200000-byte file.
        for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(20), ArchiveHeaderSize(version) - 1,
                           ArchiveHeaderSize(version) + 100, n / 2, n - 17, n - 1}) {
            std::vector<uint8_t> v(packed.value.begin(), packed.value.begin() + long(cut));
            EXPECT_FALSE(OpenPacked(v)) << "version " << version << " cut at " << cut;
        }
        EXPECT_TRUE(OpenPacked(packed.value)) << version;
    }
}

}  // namespace
