// The archive codec, key and name keys: what the reader and the packer must agree on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/archive/archive_format.h"
#include "tests/core_archive/archive_test_util.h"

namespace {

std::vector<uint8_t> Codec(uint32_t unpacked, uint8_t esc, std::vector<uint8_t> codes) {
    std::vector<uint8_t> v(9);
    uint32_t packed = uint32_t(codes.size() + 9);
    std::memcpy(v.data(), &unpacked, 4);
    std::memcpy(v.data() + 4, &packed, 4);
    v[8] = esc;
    v.insert(v.end(), codes.begin(), codes.end());
    return v;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& in, size_t capacity) {
    std::vector<uint8_t> out(capacity);
    int64_t n = DecodeArchiveData(in.data(), in.size(), out.data(), out.size());
    if (n < 0) return {0xDE, 0xAD};
    out.resize(size_t(n));
    return out;
}

TEST(ArchiveDecode, CodesProduceTheirBytes) {
    const uint8_t E = 0x10;
    // 3-byte distance: 4 marker bytes, 70000 filler literals, then a match 70004 bytes back
    // (a' = 2: width 2, length 4).
    std::vector<uint8_t> far = {'W', 'X', 'Y', 'Z'}, farOut = far;
    far.insert(far.end(), 70000, 'f');
    const uint32_t d = 70004 - 1;
    far.insert(far.end(), {E, 2, uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16)});
    farOut.insert(farOut.end(), 70000, 'f');
    farOut.insert(farOut.end(), {'W', 'X', 'Y', 'Z'});

    struct Case {
        const char* what;
        uint32_t unpacked;
        std::vector<uint8_t> codes;
        std::vector<uint8_t> want;
    } cases[] = {
        {"escape twice is one literal escape byte", 3, {'a', E, E, 'b'}, {'a', E, 'b'}},
        // length 10 -> field 6 -> a' = 6 << 3 = 48, written 49 since 48 >= E; distance byte 0 -> 1
        {"distance 1 length 10 repeats the last byte", 11, {'A', E, 49, 0}, std::vector<uint8_t>(11, 'A')},
        {"overlapping distance 2 repeats a pair",
         8,
         {'a', 'b', E, 17, 1},
         {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}},
        // length 100 -> field 96: low bits 0, extra bit (4), extra byte 3; a' = 4 < E
        {"length with the extra byte", 101, {'z', E, 4, 3, 0}, std::vector<uint8_t>(101, 'z')},
        {"two-byte distance", 4 + 300 + 4, {}, {}},
        {"three-byte distance", uint32_t(farOut.size()), far, farOut},
    };
    // two-byte distance: 4 bytes, 300 fillers, copy 304 back
    {
        Case& c = cases[4];
        c.codes = {'a', 'b', 'c', 'd'};
        c.codes.insert(c.codes.end(), 300, 'x');
        uint32_t dist = 304 - 1;
        c.codes.insert(c.codes.end(), {E, 1, uint8_t(dist), uint8_t(dist >> 8)});
        c.want = {'a', 'b', 'c', 'd'};
        c.want.insert(c.want.end(), 300, 'x');
        c.want.insert(c.want.end(), {'a', 'b', 'c', 'd'});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(Codec(c.unpacked, E, c.codes), c.unpacked), c.want) << c.what;
        std::vector<uint8_t> in = Codec(c.unpacked, E, c.codes);
        EXPECT_EQ(DecodeArchiveData(in.data(), in.size(), nullptr, 0), int64_t(c.unpacked)) << c.what;
    }
}

TEST(ArchiveDecode, CorruptCodesFailWithoutTouchingMemoryOutside) {
    const uint8_t E = 0x80;
    struct Case {
        const char* what;
        std::vector<uint8_t> input;
        size_t capacity;
    } cases[] = {
        {"distance before the output start", Codec(6, E, {'a', E, 0, 5}), 64},
        {"match at the very start", Codec(4, E, {E, 0, 0}), 64},
        {"length past the unpacked size", Codec(5, E, {'a', E, 8 * 10, 0}), 64},
        {"unused distance width 3", Codec(8, E, {'a', 'b', 'c', 'd', E, 3, 0}), 64},
        {"escape as last byte", Codec(2, E, {'a', E}), 64},
        {"extra length byte missing", Codec(40, E, {'a', E, 4}), 64},
        {"distance bytes missing", Codec(300, E, {'a', E, 1, 0}), 400},
        {"literals past the unpacked size", Codec(2, E, {'a', 'b', 'c'}), 2},
        {"codes end before the unpacked size", Codec(9, E, {'a', 'b'}), 64},
        {"unpacked size above the buffer", Codec(100, E, {'a'}), 10},
        {"packed size beyond the input",
         [] {
             auto v = Codec(1, E, {'a'});
             v[4] = 200;
             return v;
         }(),
         64},
        {"packed size below the header",
         [] {
             auto v = Codec(1, E, {'a'});
             v[4] = 3;
             return v;
         }(),
         64},
        {"header cut short", {1, 0, 0, 0, 9}, 64},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.capacity, 0xCC);
        EXPECT_EQ(DecodeArchiveData(c.input.data(), c.input.size(), out.data(), out.size()), -1) << c.what;
    }
}

TEST(ArchiveCodec, EncoderOutputDecodesToTheInput) {
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0},
        archtest::Bytes("abcdabcdabcdabcdabcd"),
        std::vector<uint8_t>(100000, 0x41),  // longest matches
        archtest::MixedData(300000, 7),
        [] {  // every byte value, so the escape byte occurs as a literal
            std::vector<uint8_t> v;
            for (int r = 0; r < 50; ++r)
                for (int b = 0; b < 256; ++b) v.push_back(uint8_t(b));
            return v;
        }(),
        [] {  // a random block repeated beyond 64 KiB: three-byte distances
            std::vector<uint8_t> v = archtest::MixedData(70000, 3);
            std::mt19937 rng(1);
            for (auto& b : v) b = uint8_t(rng());
            std::vector<uint8_t> w = v;
            w.insert(w.end(), v.begin(), v.end());
            return w;
        }(),
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto& in = inputs[i];
        std::vector<uint8_t> packed = EncodeArchiveData(in.data(), in.size());
        ASSERT_TRUE(ArchiveUnpackedSizePlausible(in.size(), packed.size())) << i;
        std::vector<uint8_t> out(in.size() + 1);
        ASSERT_EQ(DecodeArchiveData(packed.data(), packed.size(), out.data(), out.size()), int64_t(in.size()))
            << i;
        out.resize(in.size());
        EXPECT_EQ(out, in) << "input " << i;
        if (i == 3 || i == 6) {  // runs and far repeats must become matches
            EXPECT_LT(packed.size(), in.size() * 11 / 20) << "input " << i << " did not compress";
        }
    }
}

TEST(ArchiveKeyDerivation, KeyStringRepeatsAndOnlyTwelveBytesCount) {
    // The same 12 repeated bytes give the same key; a 13th byte changes nothing.
    EXPECT_EQ(MakeArchiveKey("abc"), MakeArchiveKey("abcabcabcabc"));
    EXPECT_EQ(MakeArchiveKey("abcdefghijkl"), MakeArchiveKey("abcdefghijklXYZ"));
    EXPECT_NE(MakeArchiveKey("abcdefghijkl"), MakeArchiveKey("abcdefghijkm"));
    EXPECT_EQ(MakeArchiveKey(nullptr), MakeArchiveKey(""));
    EXPECT_NE(MakeArchiveKey(nullptr), MakeArchiveKey("_pimdolaxe_"));
    // Byte 0 is complemented, byte 1 has its nibbles exchanged ('a' = 0x61).
    ArchiveKey k = MakeArchiveKey("aaaaaaaaaaaa");
    EXPECT_EQ(k[0], uint8_t(~'a'));
    EXPECT_EQ(k[1], uint8_t(0x16));  // 'a' = 0x61 with its nibbles exchanged

    // Scrambling is its own inverse and starts at key byte (offset mod 12).
    std::vector<uint8_t> data = archtest::MixedData(1000, 5), copy = data;
    ScrambleArchiveBytes(data.data(), data.size(), k, 12 * 1000 + 5);
    EXPECT_EQ(data[0], uint8_t(copy[0] ^ k[5]));
    EXPECT_EQ(data[7], uint8_t(copy[7] ^ k[0]));
    EXPECT_EQ(data[999], uint8_t(copy[999] ^ k[(5 + 999) % 12]));
    ScrambleArchiveBytes(data.data(), data.size(), k, 5);
    EXPECT_EQ(data, copy);
}

TEST(ArchiveNameKey, CaseFoldsAsciiOnlyAndCountsUnits) {
    struct Case {
        std::string name;
        bool sjis;
        uint16_t units;
        std::string search;  // without padding
    } cases[] = {
        {"abc", true, 1, "ABC"},
        {"abcd", true, 2, "ABCD"},  // exactly 4 bytes: a whole unit of zero padding
        {"Img.PNG", true, 2, "IMG.PNG"},
        {"ホz", true, 1, "ホZ"},             // ホ is 83 7A: its trail byte is no letter
        {"表.txt", true, 2, "表.TXT"},       // 95 5C
        {"\x83\x7A", false, 1, "\x83\x5A"},  // UTF-8 names fold bytes below 0x80 only; 0x83 0x7A is not UTF-8
                                             // text but shows the rule
    };
    for (const Case& c : cases) {
        ArchiveNameKey k = MakeArchiveSearchName(c.name, c.sjis);
        EXPECT_EQ(k.units, c.units) << c.name;
        std::string padded = c.search;
        padded.resize(size_t(c.units) * 4, '\0');
        EXPECT_EQ(k.search, padded) << c.name;
        uint16_t sum = 0;
        for (unsigned char ch : c.search) sum = uint16_t(sum + ch);
        EXPECT_EQ(k.parity, sum) << c.name;
    }
}

}  // namespace
