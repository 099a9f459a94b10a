// The LZSS codec and the save container: exact bytes, round trips and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/codec/container.h"
#include "core/codec/lzss.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t value, size_t n) {
    return Bytes(n, value);
}

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = uint8_t(rng());
    return b;
}

// Mostly zeros with short runs of data, like a game record.
Bytes SparseRecord(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n, 0);
    for (size_t i = 0; i < n; i += 1 + rng() % 700) {
        size_t run = 1 + rng() % 40;
        for (size_t k = 0; k < run && i + k < n; ++k)
            b[i + k] = uint8_t(rng() % 6 == 0 ? rng() : 'a' + k % 7);
    }
    return b;
}

// Text-like input with many repeats at different distances, also across the ring's end.
Bytes Structured(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    const char* words[] = {"GLOBAL", "SCENE", "\x83\x5C\x83\x74\x83\x67", "slot", "0000", "medal"};
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % 6];
        for (const char* p = w; *p && b.size() < n; ++p) b.push_back(uint8_t(*p));
        if (rng() % 5 == 0 && b.size() < n) b.push_back(uint8_t(rng()));
    }
    return b;
}

Bytes Decode(const Bytes& stream, size_t n, int* result = nullptr) {
    Bytes out(n);
    int r = LzssDecode(stream.data(), stream.size(), out.data(), n);
    if (result) *result = r;
    return out;
}

TEST(Lzss, GoldenStreamsDerivedByHand) {
    struct Case {
        const char* name;
        Bytes input;
        Bytes stream;
    } cases[] = {
        // The first item already is a match into the zero-filled ring (position 4060, length 18).
        {"19 zeros", Repeat(0, 19), {0x02, 0xDC, 0xFF, 0x00}},
        {"18 zeros", Repeat(0, 18), {0x00, 0xDC, 0xFF}},
        // The match is cut to the 17 bytes left.
        {"17 zeros", Repeat(0, 17), {0x00, 0xDC, 0xFE}},
        // A literal, then the zero run found at the bottom of the tree built from r-1..r-18.
        {"A and 19 zeros",
         [] {
             Bytes b(20, 0);
             b[0] = 'A';
             return b;
         }(),
         {0x05, 'A', 0xDC, 0xFF, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes packed;
        ASSERT_EQ(LzssEncode(c.input.data(), c.input.size(), packed), 0) << c.name;
        EXPECT_EQ(packed, c.stream) << c.name;
        EXPECT_EQ(Decode(c.stream, c.input.size()), c.input) << c.name;
    }
}

Bytes FromHex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

// Streams of a scenario text and of a save-like table, computed by a separate model of the
// encoder written from the format's rules (not from this encoder). Both inputs hold many matches
// of equal length at different positions: only the rule that the first node found keeps the
// match (a later node of the same length does not replace it) gives these bytes; taking the
// later node gives streams of the same length but other bytes.
TEST(Lzss, GoldenStreamsOfTextAndSaveLikeInputs) {
    const std::string text =
        "*start\r\n"
        "@bg file=\"bg_room_day\"\r\n"
        "【ミナ】「おはよう。今日もいい天気だね」\r\n"
        "【ミナ】「今日は図書館に行こうか」\r\n"
        "@bg file=\"bg_library_day\"\r\n"
        "【ユウ】「図書館は静かでいいね。今日もいい天気だ」\r\n"
        "@se file=\"door\"\r\n@bg file=\"bg_room_night\"\r\n"
        "*end\r\n";
    Bytes save;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) save.push_back(uint8_t(v >> (8 * i)));
    };
    for (uint32_t k = 0; k < 40; ++k) {
        put32(k);
        put32(k * k * 37 % 1000);
        save.push_back(k % 3 == 0 ? 100 : 0);
        save.push_back(0);
        save.push_back(uint8_t(k % 4));
        save.insert(save.end(), 5, 0);
        char name[9];
        std::snprintf(name, sizeof name, "slot%03u", k);
        save.insert(save.end(), name, name + 7);
    }
    struct Case {
        const char* name;
        Bytes input;
        Bytes stream;
    } cases[] = {
        {"scenario text", Bytes(text.begin(), text.end()),
         FromHex("FF2A73746172740D0AFF4062672066696C65FF3D2262675F726F6FFF6D5F646179220D0AFF8179837E8369817AF"
                 "F817582A8"
                 "82CD82E6FF82A481428DA193FAFF82E082A282A29356FF8B4382BE82CB8176FC0C092202CD907D8F918AFFD982C"
                 "98D7382B1"
                 "82E7A482A93401F6FA6C6962EF726172790707868345FC14014804CD90C382A98261C528013200210E58027365F"
                 "9F4CF646F"
                 "6F720B00F6FF6E69F76768740B002A656E64030D0A")},
        {"save table", save,
         FromHex("FAEDF564EDF4736C6F743017303001EDF025EDF20501FCF58B3102EDF094EDF21C01FCF5323503EDF04D0500640"
                 "03301FCF5"
                 "CB3304EDF0502603F9F83405B2EDF09D3D020F093506EDF04C2C380226093607EDF02D3D023D09CB3708EDF0700"
                 "F03F9F838"
                 "096AEDF0E53300640E0A390AEDF0B9BC2602260831300BEDF0DD5C0F023D0831310CEDF0483802AEF8F831320DE"
                 "DF0FD0A0D"
                 "31EB330EEDF0FC210D31340FBAEDF045380D313510EDF0D82EAB0D313611EDF0B526022319CB3712EDF0DCC202D"
                 "E0938135A"
                 "EDF065F00E3914EDF0203D032EF9F7323015EDF03D38020F0897323116EDF08C3D02260832E33217D21126023D0"
                 "8323318BA"
                 "EDF038071D323419EDF07D8E0A0D32351AEDF00211F01B36651BEDF0CDC2020929371CEDF0ACA601C21B381DEDF"
                 "075322E39"
                 "751EEDF02C7D0D33301F9001AE042D333120EDF078BF1D337332210601D61D333322EDF09D04ED1D3334234814B"
                 "F2B35A524"
                 "EDF0B8C202D8293609018D2E7A1D333726EDF0AC0F02AA296B3827EDF015380D3339")},
    };
    ASSERT_EQ(cases[0].input.size(), 238u);
    ASSERT_EQ(cases[1].input.size(), 920u);
    for (const auto& c : cases) {
        Bytes packed;
        ASSERT_EQ(LzssEncode(c.input.data(), c.input.size(), packed), 0) << c.name;
        EXPECT_EQ(packed, c.stream) << c.name;
        EXPECT_EQ(Decode(c.stream, c.input.size()), c.input) << c.name;
    }
}

TEST(Lzss, EncoderRefusesSmallOrIncompressibleInput) {
    struct Case {
        const char* name;
        Bytes input;
    } cases[] = {
        {"16 zeros is too short", Repeat(0, 16)},
        {"empty", {}},
        {"17 distinct bytes need 20", RandomBytes(17, 1)},
        {"random 5000", RandomBytes(5000, 2)},
    };
    for (const auto& c : cases) {
        Bytes packed{1, 2, 3};
        EXPECT_EQ(LzssEncode(c.input.data(), c.input.size(), packed), 1) << c.name;
        EXPECT_TRUE(packed.empty()) << c.name;
    }
}

TEST(Lzss, RoundTripsAndStaysBelowTheLimit) {
    std::vector<size_t> sizes = {17, 18, 19, 20, 31, 100, 4077, 4078, 4095, 4096, 4097, 8192 + 18, 70001};
    for (size_t n = 21; n < 600; n += 37) sizes.push_back(n);
    int packedCount = 0;
    for (size_t n : sizes) {
        for (int kind = 0; kind < 4; ++kind) {
            Bytes in = kind == 0   ? Repeat(0, n)
                       : kind == 1 ? RandomBytes(n, uint32_t(n))
                       : kind == 2 ? SparseRecord(n, uint32_t(n))
                                   : Structured(n, uint32_t(n));
            Bytes packed;
            if (LzssEncode(in.data(), in.size(), packed) != 0) {
                EXPECT_NE(kind, 0) << "zeros must pack, n=" << n;
                continue;
            }
            ++packedCount;
            ASSERT_LT(packed.size(), n - 8) << "kind " << kind << " n=" << n;
            int r = -1;
            ASSERT_EQ(Decode(packed, n, &r), in) << "kind " << kind << " n=" << n;
            EXPECT_EQ(r, kLzssOk);
        }
    }
    EXPECT_GT(packedCount, int(sizes.size()) * 2);
}

TEST(Lzss, DecoderStopsAtExactSizeAndRefusesShortStreams) {
    int r = -1;
    // A length-18 match decoded into 5 bytes stops in the middle of the match.
    EXPECT_EQ(Decode({0x00, 0xDC, 0xFF}, 5, &r), Repeat(0, 5));
    EXPECT_EQ(r, kLzssOk);
    // Matches copy from any ring position; this one reads bytes the stream wrote earlier.
    EXPECT_EQ(Decode({0x07, 'x', 'y', 'z', 0xEE, 0xF2}, 8, &r),
              (Bytes{'x', 'y', 'z', 'x', 'y', 'z', 'x', 'y'}));
    EXPECT_EQ(r, kLzssOk);

    struct Case {
        const char* name;
        Bytes stream;
        size_t n;
        int result;
    } cases[] = {
        {"n is 0", {0xFF, 1}, 0, kLzssEmpty},
        {"empty stream", {}, 4, kLzssTruncated},
        {"flag byte only", {0xFF}, 1, kLzssTruncated},
        {"literal missing", {0x02, 0xDC, 0xFF}, 19, kLzssTruncated},
        {"half a match", {0x00, 0xDC}, 3, kLzssTruncated},
        {"next flag byte missing", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 9, kLzssTruncated},
    };
    for (const auto& c : cases) {
        Bytes out(c.n + 1, 0xAA);
        EXPECT_EQ(LzssDecode(c.stream.data(), c.stream.size(), out.data(), c.n), c.result) << c.name;
        EXPECT_EQ(out[c.n], 0xAA) << c.name << ": wrote past n";
    }
}

Bytes Header(uint32_t packed, uint32_t unpacked, uint32_t stored) {
    Bytes h = {'v', 'l', 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t v : {packed, unpacked, stored})
        for (int k = 0; k < 4; ++k) h.push_back(uint8_t(v >> (8 * k)));
    return h;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Container, GoldenBytesPackedAndStored) {
    // 19 zeros pack to 4 bytes.
    Bytes zeros = Repeat(0, 19);
    EXPECT_EQ(BuildContainer(zeros.data(), zeros.size()), Concat(Header(1, 19, 4), {0x02, 0xDC, 0xFF, 0x00}));
    // 16 bytes are always stored.
    Bytes small = Repeat(7, 16);
    EXPECT_EQ(BuildContainer(small.data(), small.size()), Concat(Header(0, 16, 16), small));
    // A record that does not shrink by more than 8 bytes is stored unchanged.
    Bytes noisy = RandomBytes(300, 9);
    EXPECT_EQ(BuildContainer(noisy.data(), noisy.size()), Concat(Header(0, 300, 300), noisy));
    // An empty record is a bare header.
    EXPECT_EQ(BuildContainer(nullptr, 0), Header(0, 0, 0));
}

TEST(Container, RoundTripsWithAndWithoutExpectedSize) {
    for (const Bytes& rec : {SparseRecord(115084, 3), RandomBytes(1000, 4), Repeat(0, 17), Bytes{}}) {
        Bytes file = BuildContainer(rec.data(), rec.size());
        for (size_t expected : {rec.size(), size_t(0)}) {
            if (rec.empty() && expected == 0) continue;
            ContainerRead r = ParseContainer(file.data(), file.size(), expected);
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.record, rec);
        }
    }
}

TEST(Container, DamagedContainersAreRefused) {
    Bytes rec = SparseRecord(5000, 5);
    Bytes good = BuildContainer(rec.data(), rec.size());
    ASSERT_EQ(good[12], 1);
    const uint32_t stored = uint32_t(good.size() - 24);
    Bytes streamOnly(good.begin() + 24, good.end());

    struct Case {
        const char* name;
        Bytes file;
        size_t expected;
        ContainerStatus status;
    } cases[] = {
        {"shorter than a header", Bytes(good.begin(), good.begin() + 23), 5000, ContainerStatus::Damaged},
        {"bad magic", Concat({'V', 'L', 'Z', 0}, Bytes(good.begin() + 4, good.end())), 5000,
         ContainerStatus::Damaged},
        {"stored size beyond the file", Concat(Header(1, 5000, stored + 1), streamOnly), 5000,
         ContainerStatus::Damaged},
        {"truncated stream",
         Concat(Header(1, 5000, stored / 2), Bytes(streamOnly.begin(), streamOnly.begin() + stored / 2)),
         5000, ContainerStatus::Damaged},
        {"file cut short", Bytes(good.begin(), good.end() - 1), 5000, ContainerStatus::Damaged},
        {"huge unpacked size", Concat(Header(1, 0xFFFFFFF0u, stored), streamOnly), 0,
         ContainerStatus::Damaged},
        {"stored record shorter than claimed", Concat(Header(0, 5000, 10), Bytes(10, 1)), 5000,
         ContainerStatus::Damaged},
        {"another record size", good, 4999, ContainerStatus::SizeMismatch},
    };
    for (const auto& c : cases) {
        ContainerRead r = ParseContainer(c.file.data(), c.file.size(), c.expected);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_TRUE(r.record.empty()) << c.name;
    }
    // The mismatch still reports what the file holds.
    ContainerRead other = ParseContainer(good.data(), good.size(), 4999);
    EXPECT_EQ(other.header.unpackedSize, 5000u);
}

// The head of a record comes from the file's first ContainerHeadBytes(head) bytes whatever the
// record holds (random bytes pack to nothing and are stored; a packed stream of literals needs a
// flag byte per eight), equals the start of the whole record, and the header is checked against
// the whole file's size. Damage past the head goes unseen: only a whole read finds it.
TEST(Container, HeadComesFromTheFilesStartAlone) {
    const size_t head = 2584;
    // Packed, its head all literals: the longest stream a head can take.
    Bytes literals = RandomBytes(3000, 21);
    literals.resize(100000, 0);
    for (const Bytes& rec : {SparseRecord(1409972, 6), RandomBytes(6000, 7), literals, Repeat(3, 100)}) {
        const Bytes file = BuildContainer(rec.data(), rec.size());
        const size_t read = std::min(file.size(), ContainerHeadBytes(head));
        ContainerRead r = ParseContainerHead(file.data(), read, file.size(), rec.size(), head);
        ASSERT_TRUE(r.ok()) << r.error << " (" << rec.size() << " bytes, packed " << int(file[12]) << ")";
        if (rec.size() == literals.size()) {
            EXPECT_EQ(file[12], 1) << "packed";
        }
        EXPECT_EQ(r.record, Bytes(rec.begin(), rec.begin() + std::min(rec.size(), head)));
        EXPECT_EQ(r.header.unpackedSize, rec.size());
    }

    {
        // The head's last byte comes from a back-reference, whose two bytes run past a byte per
        // literal and a flag byte per eight.
        const Bytes file = {'v', 'l', 'z', 0, 0, 0, 0, 0, 0, 0, 0, 0,    1,    0,
                            0,   0,   19,  0, 0, 0, 4, 0, 0, 0, 2, 0xDC, 0xFF, 0};
        const ContainerRead whole = ParseContainer(file.data(), file.size(), 0);
        ASSERT_TRUE(whole.ok()) << whole.error;
        const ContainerRead r =
            ParseContainerHead(file.data(), std::min(file.size(), ContainerHeadBytes(1)), file.size(), 0, 1);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.record, Bytes(whole.record.begin(), whole.record.begin() + 1));
    }

    const Bytes rec = SparseRecord(20000, 8);
    Bytes good = BuildContainer(rec.data(), rec.size());
    ASSERT_EQ(good[12], 1);
    const size_t read = ContainerHeadBytes(head);
    struct Case {
        const char* name;
        size_t fileSize;
        size_t expected;
        ContainerStatus status;
    } cases[] = {
        {"another record size", good.size(), 19999, ContainerStatus::SizeMismatch},
        {"file shorter than its stored size", good.size() - 1, 20000, ContainerStatus::Damaged},
        {"file shorter than a header", 20, 20000, ContainerStatus::Damaged},
    };
    for (const Case& c : cases) {
        ContainerRead r =
            ParseContainerHead(good.data(), std::min(read, c.fileSize), c.fileSize, c.expected, head);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_TRUE(r.record.empty()) << c.name;
    }
    // A stream cut inside the head is damaged; cut past it, only the whole read sees it.
    Bytes cutEarly = Concat(Header(1, 20000, 40), Bytes(good.begin() + 24, good.begin() + 64));
    EXPECT_EQ(ParseContainerHead(cutEarly.data(), cutEarly.size(), cutEarly.size(), 20000, head).status,
              ContainerStatus::Damaged);
    const uint32_t stored = uint32_t(good.size() - 24);
    Bytes cutLate = Concat(Header(1, 20000, stored - 50), Bytes(good.begin() + 24, good.end() - 50));
    EXPECT_TRUE(ParseContainerHead(cutLate.data(), read, cutLate.size(), 20000, head).ok());
    EXPECT_EQ(ParseContainer(cutLate.data(), cutLate.size(), 20000).status, ContainerStatus::Damaged);
}

}  // namespace
