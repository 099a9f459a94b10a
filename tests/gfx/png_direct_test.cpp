// The PNG reader of the common form against libpng: every filter at three and four bytes a pixel,
// the data split over chunks, the sample game's own pictures, and damaged or unusual files, which
// must come out exactly as libpng decodes or refuses them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/plat.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as four bytes, most significant first, which is how PNG stores lengths and sizes. For
// example, 37 becomes 00 00 00 25.
void PutBe32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Builds one PNG chunk: the length of the data alone, four type bytes, the data, then a CRC-32
// over the type and data but not the length. type must point to at least four bytes.
Bytes Chunk(const char* type, const Bytes& data) {
    Bytes out;
    PutBe32(out, uint32_t(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));  // zlib answers 0 for no buffer
    PutBe32(out, uint32_t(crc));
    return out;
}

// The filter PNG defines for byte i of a row, given the bytes to its left, above and above-left.
uint8_t Predict(int filter, int a, int b, int c) {
    // Example for Paeth: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0. pa <= pc fails and so does
    // pb <= pc, so c is chosen. Filter 3 floors the average, since a and b are never negative.
    switch (filter) {
        case 1:
            return uint8_t(a);
        case 2:
            return uint8_t(b);
        case 3:
            return uint8_t((a + b) / 2);
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
        }
        // Filter 0, like any other value, predicts zero, so the byte is stored unchanged.
        default:
            return 0;
    }
}

// The defaults give a 37x23 picture with four bytes a pixel, compressed with a 15-bit window, in
// one IDAT followed by IEND. bpp 4 becomes colour type 6, and any other value becomes 2.
struct PngSpec {
    int width = 37, height = 23, bpp = 4;
    int windowBits = 15;
    size_t idatPiece = 0;   // data split into chunks of this many bytes (0: one chunk)
    Bytes beforeData{};     // chunks between the header and the data
    Bytes betweenData{};    // chunks after the first data chunk
    int extraRows = 0;      // rows compressed past the picture's height (negative: fewer)
    int badFilterRow = -1;  // a row given filter type 5
    bool endChunk = true;
};

// Random pixels, rows filtered with 0..4 in turn, compressed with zlib.
Bytes BuildPng(const PngSpec& s, uint32_t seed = 1) {
    // A seeded mt19937 gives the same bytes for a given seed on every run.
    std::mt19937 rng(seed);
    const size_t rowBytes = size_t(s.width) * size_t(s.bpp);
    const int rows = s.height + s.extraRows;
    std::vector<Bytes> image(size_t(std::max(rows, 0)), Bytes(rowBytes));
    for (Bytes& row : image)
        for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(rng() % 5 == 0 ? rng() : (i * 7) & 255);
    Bytes raw;
    for (int y = 0; y < rows; ++y) {
        // Row y uses filter y % 5, so any five rows in a row cover filters 0 to 4. The bad row
        // records type 5 but encodes its bytes with filter 0.
        const int filter = y == s.badFilterRow ? 5 : y % 5;
        raw.push_back(uint8_t(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            const size_t n = size_t(s.bpp);
            // a is the same channel one pixel to the left, b is the byte above, and c is
            // above-left. Each is zero off the left edge or on the first row.
            const int a = i >= n ? image[size_t(y)][i - n] : 0;
            const int b = y > 0 ? image[size_t(y) - 1][i] : 0;
            const int c = y > 0 && i >= n ? image[size_t(y) - 1][i - n] : 0;
            // Stores the pixel byte minus its prediction, modulo 256, so a decoder adding the
            // prediction back gets the pixel.
            raw.push_back(uint8_t(image[size_t(y)][i] - Predict(filter == 5 ? 0 : filter, a, b, c)));
        }
    }
    z_stream z{};
    // Level 9 with the spec's window bits. deflateBound sizes the buffer so that one Z_FINISH call
    // can hold the whole stream, and total_out then trims it.
    deflateInit2(&z, 9, Z_DEFLATED, s.windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes packed(deflateBound(&z, uLong(raw.size())));
    z.next_in = raw.data();
    z.avail_in = uInt(raw.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    PutBe32(ihdr, uint32_t(s.width));
    PutBe32(ihdr, uint32_t(s.height));
    // Bit depth 8, colour type 6 or 2, then compression, filter and interlace all 0. These 13 data
    // bytes make a 25-byte IHDR chunk.
    ihdr.insert(ihdr.end(), {8, uint8_t(s.bpp == 4 ? 6 : 2), 0, 0, 0});
    auto append = [&png](const Bytes& b) { png.insert(png.end(), b.begin(), b.end()); };
    append(Chunk("IHDR", ihdr));
    append(s.beforeData);
    // With idatPiece 7, the stream is cut into 7-byte IDAT chunks, and the last one holds the
    // remainder.
    const size_t piece = s.idatPiece ? s.idatPiece : packed.size();
    for (size_t at = 0; at < packed.size(); at += piece) {
        append(Chunk("IDAT", Bytes(packed.begin() + long(at),
                                   packed.begin() + long(std::min(packed.size(), at + piece)))));
        // betweenData follows only the first IDAT, so with several pieces it sits between the
        // first and second data chunks.
        if (at == 0) append(s.betweenData);
    }
    if (s.endChunk) append(Chunk("IEND", {}));
    return png;
}

// Both decoders must agree on success and on the error text. On success they must also agree on
// size, alpha flag and every pixel.
void ExpectSameAsLibpng(const Bytes& png, const plat::Result<plat::gfx::DecodedImage>& got) {
    const auto want = plat::gfx::DecodePngWithLibpng(png.data(), png.size());
    ASSERT_EQ(got.ok(), want.ok()) << "libpng: " << want.error << " / ours: " << got.error;
    EXPECT_EQ(got.error, want.error);
    if (!want.ok()) return;
    EXPECT_EQ(got.value.width, want.value.width);
    EXPECT_EQ(got.value.height, want.value.height);
    EXPECT_EQ(got.value.hasAlpha, want.value.hasAlpha);
    EXPECT_TRUE(got.value.pixels == want.value.pixels);
}

TEST(PngDirect, EveryFilterAndChunkLayoutGivesLibpngsPixels) {
    const Bytes srgb = Chunk("sRGB", {0});
    const Bytes phys = Chunk("pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1});
    const struct {
        const char* name;
        PngSpec spec;
    } cases[] = {
        {"rgba", {}},
        {"rgb", {.bpp = 3}},
        {"one pixel wide", {.width = 1, .height = 9}},
        {"one row", {.width = 200, .height = 1, .bpp = 3}},
        {"data in many chunks", {.idatPiece = 7}},
        {"colour-neutral chunks",
         {.width = 64,
          .height = 40,
          .beforeData =
              [&] {
                  Bytes b = srgb;
                  b.insert(b.end(), phys.begin(), phys.end());
                  return b;
              }()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t seed : {1u, 2u, 3u}) {
            const Bytes png = BuildPng(c.spec, seed);
            plat::gfx::DecodedImage direct;
            ASSERT_TRUE(plat::gfx::DecodePngDirect(png.data(), png.size(), &direct));
            ExpectSameAsLibpng(png, plat::Result<plat::gfx::DecodedImage>::Ok(std::move(direct)));
        }
    }
}

TEST(PngDirect, DamagedOrUnusualFilesAreLeftToLibpng) {
    const Bytes good = BuildPng({});
    auto flipped = [&good](size_t at) {
        Bytes b = good;
        b[at] ^= 0x40;
        return b;
    };
    // An 8-byte signature and a 25-byte IHDR come first, then the IDAT's length and type take 8
    // more, so data starts at offset 41.
    const size_t firstData = 8 + 25 + 8;  // the first byte of the first data chunk
    // A piece of 1 << 20 exceeds the stream, so the whole stream is one IDAT whose length sits at
    // bytes 33..36.
    Bytes badAdler = BuildPng({.idatPiece = 1u << 20});
    {  // the stream's check spoiled, the chunk's own check made right again
        const size_t len = (size_t(badAdler[33]) << 24) | (size_t(badAdler[34]) << 16) |
                           (size_t(badAdler[35]) << 8) | badAdler[36];
        const Bytes data(badAdler.begin() + 41, badAdler.begin() + 41 + long(len));
        Bytes spoiled = data;
        // The last byte of a zlib stream belongs to its Adler-32 trailer. The chunk is rebuilt
        // with a fresh CRC, so only the stream's own check is wrong.
        spoiled.back() ^= 1;
        Bytes rebuilt(badAdler.begin(), badAdler.begin() + 33);
        const Bytes chunk = Chunk("IDAT", spoiled);
        rebuilt.insert(rebuilt.end(), chunk.begin(), chunk.end());
        // Adding 4 skips the old chunk's CRC.
        rebuilt.insert(rebuilt.end(), badAdler.begin() + 41 + long(len) + 4, badAdler.end());
        badAdler = rebuilt;
    }
    const struct {
        const char* name;
        Bytes png;
    } cases[] = {
        {"a data chunk's check wrong", flipped(firstData + 3)},
        {"the header's check wrong", flipped(8 + 8 + 2)},
        {"the stream's check wrong", badAdler},
        {"fewer rows than the height", BuildPng({.extraRows = -2})},
        {"more rows than the height", BuildPng({.extraRows = 1})},
        {"an undefined filter", BuildPng({.badFilterRow = 4})},
        {"no end chunk", BuildPng({.endChunk = false})},
        {"cut short", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
        {"a text chunk between data chunks",
         BuildPng({.idatPiece = 64, .betweenData = Chunk("tEXt", {'a', 0, 'b'})})},
        {"a small window", BuildPng({.windowBits = 9})},
        {"gamma", BuildPng({.beforeData = Chunk("gAMA", {0, 1, 0x38, 0x80})})},
        {"transparency on RGB", BuildPng({.bpp = 3, .beforeData = Chunk("tRNS", {0, 1, 0, 2, 0, 3})})},
        {"a damaged colour-space chunk", BuildPng({.beforeData = Chunk("sRGB", {9})})},
    };
    // The direct reader must decline every case. The general decoder must then match libpng
    // exactly, whether libpng succeeds or refuses.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::gfx::DecodedImage direct;
        EXPECT_FALSE(plat::gfx::DecodePngDirect(c.png.data(), c.png.size(), &direct));
        ExpectSameAsLibpng(c.png, plat::gfx::DecodeImage(c.png.data(), c.png.size()));
    }
}

TEST(PngDirect, TheSampleGamesPicturesReadAsLibpngReadsThem) {
    const std::filesystem::path data = std::filesystem::path(VG_SOURCE_DIR) / "demo" / "data";
    int read = 0;
    // The extension match is case-sensitive, so ".PNG" files are skipped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string s = vgtest::ReadBytes(entry.path().string());
        const Bytes png(s.begin(), s.end());
        plat::gfx::DecodedImage direct;
        ASSERT_TRUE(plat::gfx::DecodePngDirect(png.data(), png.size(), &direct));
        ExpectSameAsLibpng(png, plat::Result<plat::gfx::DecodedImage>::Ok(std::move(direct)));
        ++read;
    }
    // Requiring more than 100 files makes an empty or missing folder fail the test instead of
    // passing with nothing read.
    EXPECT_GT(read, 100);
}

}  // namespace
