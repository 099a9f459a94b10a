// Loaders: content sniffing, PNG palette/tRNS, BMP (8-bit, RLE8, top-down), TIFF alpha, JPEG,
// soft images, hostile inputs, and the BMP writer's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "platform/plat.h"
#include "tests/gfx/gfx_test_util.h"
#include "tests/support/test_support.h"

namespace {

// Callers assert the bytes are non-empty before decoding.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::string s = vgtest::ReadBytes(vgtest::DataPath("gfx/" + name));
    return {s.begin(), s.end()};
}

// The file source is cleared because tests point it at a local MemoryFileSource that is gone once
// the test ends.
struct ImageLoadTest : ::testing::Test {
    void TearDown() override {
        plat::SetFileSource(nullptr);
        plat::DeleteAllImages();
    }
};

using namespace gfxtest::colours;

// Each fixture must be recognised from its bytes. thumb_is_bmp.jpg decodes as a BMP despite its
// extension.
TEST_F(ImageLoadTest, DecodesEachFormatFromContent) {
    struct Case {
        const char* file;
        int w, h;
        bool alpha;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"palette_trns.png", 4, 2, true, {R, 0x8000FF00, 0x000000FF, W, W, 0x000000FF, 0x8000FF00, R}},
        {"rgb_opaque.png",
         3,
         2,
         false,
         {0xFF0A141E, 0xFF28323C, 0xFF46505A, 0xFF010203, 0xFF040506, 0xFF070809}},
        {"pal8.bmp", 3, 2, false, {R, G, B, B, G, R}},
        {"rle8.bmp", 6, 3, false, {R, R, R, R, R, R, K, K, B, B, K, K, G, G, G, G, B, R}},
        {"thumb_is_bmp.jpg", 2, 2, false, {R, G, B, W}},
        {"rgba.tif", 2, 1, true, {0x80FF0000, B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.empty());
        auto img = plat::gfx::DecodeImage(bytes.data(), bytes.size());
        ASSERT_TRUE(img.ok()) << img.error;
        EXPECT_EQ(img.value.width, c.w);
        EXPECT_EQ(img.value.height, c.h);
        EXPECT_EQ(img.value.hasAlpha, c.alpha);
        EXPECT_EQ(std::vector<uint32_t>(img.value.pixels.begin(), img.value.pixels.end()), c.pixels);
    }
    // JPEG is lossy: opaque and close to the encoded colour (200, 100, 50).
    std::vector<uint8_t> jpg = Fixture("solid.jpg");
    auto img = plat::gfx::DecodeImage(jpg.data(), jpg.size());
    ASSERT_TRUE(img.ok()) << img.error;
    EXPECT_FALSE(img.value.hasAlpha);
    // The fixture is a solid 16 x 8 picture. The tolerance of 3 per channel allows for JPEG loss.
    ASSERT_EQ(img.value.pixels.size(), 16u * 8u);
    for (uint32_t p : img.value.pixels) {
        EXPECT_EQ(p >> 24, 255u);
        EXPECT_NEAR(int((p >> 16) & 255), 200, 3);
        EXPECT_NEAR(int((p >> 8) & 255), 100, 3);
        EXPECT_NEAR(int(p & 255), 50, 3);
    }
}

TEST_F(ImageLoadTest, LoadsThroughFileLayerAndSoftImagesReadPixels) {
    plat::MemoryFileSource mem;
    // Paths use backslashes, as the loaders are called elsewhere.
    mem.Add("save\\thumb01.jpg", Fixture("thumb_is_bmp.jpg"));
    mem.Add("pic\\alpha.png", Fixture("palette_trns.png"));
    // 40 repeated 0x89 bytes do not form a decodable image, so loading must fail with −1 rather
    // than give an image.
    mem.Add("pic\\broken.png", std::vector<uint8_t>(40, 0x89));
    plat::SetFileSource(&mem);

    int img = plat::LoadImage("save\\thumb01.jpg");
    ASSERT_GT(img, 0);
    int w = 0, h = 0;
    EXPECT_EQ(plat::GetImageSize(img, &w, &h), 0);
    // This checks w = 2 and h = 2 in one comparison.
    EXPECT_EQ(w * 10 + h, 22);
    EXPECT_EQ(plat::LoadImage("pic\\missing.png"), -1);
    EXPECT_EQ(plat::LoadImage("pic\\broken.png"), -1);

    int soft = plat::LoadSoftImage("pic\\alpha.png");
    ASSERT_GT(soft, 0);
    struct Probe {
        int x, y;
        bool ok;
        int rgba[4];
    } probes[] = {{1, 0, true, {0, 255, 0, 128}}, {2, 0, true, {0, 0, 255, 0}},
                  {3, 1, true, {255, 0, 0, 255}}, {4, 0, false, {0, 0, 0, 0}},
                  {-1, 0, false, {0, 0, 0, 0}},   {0, 2, false, {0, 0, 0, 0}}};
    for (const Probe& p : probes) {
        // The outputs are pre-filled with 9, so a failing probe must overwrite them with zeros.
        int c[4] = {9, 9, 9, 9};
        // (2, 0) is fully transparent but keeps its blue. x = 4, x = −1 and y = 2 lie outside the
        // 4 x 2 image.
        EXPECT_EQ(plat::GetSoftPixel(soft, p.x, p.y, &c[0], &c[1], &c[2], &c[3]), p.ok);
        EXPECT_EQ((std::vector<int>(c, c + 4)), (std::vector<int>(p.rgba, p.rgba + 4))) << p.x << "," << p.y;
    }
    plat::DeleteSoftImage(soft);
    int c[4];
    // Once deleted, the handle no longer reads.
    EXPECT_FALSE(plat::GetSoftPixel(soft, 0, 0, &c[0], &c[1], &c[2], &c[3]));
}

TEST_F(ImageLoadTest, HostileInputsFailCleanly) {
    std::vector<std::vector<uint8_t>> inputs;
    for (const char* f : {"palette_trns.png", "pal8.bmp", "rle8.bmp", "rgba.tif", "solid.jpg"}) {
        std::vector<uint8_t> b = Fixture(f);
        // Each fixture is cut at 3, 13 and 30 bytes, at half its length, and one byte short. Cuts
        // not shorter than the file are skipped.
        for (size_t cut : {size_t(3), size_t(13), size_t(30), b.size() / 2, b.size() - 1})
            if (cut < b.size()) inputs.emplace_back(b.begin(), b.begin() + ptrdiff_t(cut));
    }
    // A BMP header claiming a huge picture, and one with a negative palette size trick.
    std::vector<uint8_t> big = Fixture("pal8.bmp");
    // Bytes 18 to 21 are the BMP width, here set to 0x7FFFFFFF.
    big[18] = 0xFF, big[19] = 0xFF, big[20] = 0xFF, big[21] = 0x7F;
    inputs.push_back(big);
    std::vector<uint8_t> off = Fixture("pal8.bmp");
    off[10] = 0xF0, off[11] = 0xFF, off[12] = 0xFF, off[13] = 0xFF;  // pixel data past the end
    inputs.push_back(off);
    // This GIF signature names a format none of the cases above decode.
    inputs.push_back({'G', 'I', 'F', '8', '9', 'a'});
    for (const auto& in : inputs) {
        auto r = plat::gfx::DecodeImage(in.data(), in.size());
        // Truncated PNG/JPEG rows may still decode partially; what matters is no crash and a
        // well-formed result.
        if (r.ok()) {
            // Any success must still have exactly width × height pixels.
            EXPECT_EQ(r.value.pixels.size(), size_t(r.value.width) * size_t(r.value.height));
        } else {
            EXPECT_FALSE(r.error.empty());
        }
    }
    EXPECT_FALSE(plat::gfx::DecodeImage(big.data(), big.size()).ok());
    EXPECT_FALSE(plat::gfx::DecodeImage(off.data(), off.size()).ok());
    EXPECT_EQ(plat::LoadImageFromMemory(nullptr, 0), -1);
}

// A little-endian TIFF with one directory of (tag, type, value) entries, each value inline, and
// `pixels` bytes of data after it (the strip or tile offsets point there).
std::vector<uint8_t> TinyTiff(std::vector<std::array<uint32_t, 3>> entries, size_t pixels) {
    // The header is "II" (little-endian), 42, and the first directory at offset 8.
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    // The data offset is header 8 + count 2 + 12 per entry + the next-directory link 4.
    const uint32_t dataAt = uint32_t(8 + 2 + entries.size() * 12 + 4);
    put(uint32_t(entries.size()), 2);
    for (auto& e : entries) {
        if (e[0] == 273 || e[0] == 324) e[2] = dataAt;  // strip / tile offsets
        put(e[0], 2);
        put(e[1], 2);
        put(1, 4);
        // A SHORT value takes 2 bytes plus 2 bytes of padding, so every entry stays 12 bytes.
        put(e[2], e[1] == 3 ? 2 : 4);
        if (e[1] == 3) put(0, 2);
    }
    // A zero next-directory offset ends the chain. The data bytes follow, filled with 0x80.
    put(0, 4);
    b.resize(b.size() + pixels, 0x80);
    return b;
}

// The fixtures: 138 bytes that claim 255 samples per pixel (one strip of 4.28 GB), and tiles of
// 65,536 x 65,536 pixels. Both are refused from their header, before any buffer is made.
TEST_F(ImageLoadTest, HeadersClaimingHugeDecodeBuffersAreRefused) {
    constexpr uint32_t kShort = 3, kLong = 4;
    // The common entries are width 16384, height 1024, 8 bits per sample, no compression, RGB and
    // chunky planes.
    const std::vector<std::array<uint32_t, 3>> common = {{256, kLong, 16384}, {257, kLong, 1024},
                                                         {258, kShort, 8},    {259, kShort, 1},
                                                         {262, kShort, 2},    {284, kShort, 1}};
    auto with = [&](std::vector<std::array<uint32_t, 3>> more) {
        std::vector<std::array<uint32_t, 3>> all = common;
        all.insert(all.end(), more.begin(), more.end());
        // The tags are sorted because a TIFF directory lists its entries in ascending tag order.
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<uint8_t> samples255 =
        TinyTiff(with({{273, kLong, 0}, {277, kShort, 255}, {278, kLong, 1024}, {279, kLong, 4}}), 4);
    ASSERT_EQ(samples255.size(), 138u);
    const std::vector<uint8_t> hugeTiles = TinyTiff(
        with({{277, kShort, 3}, {322, kLong, 65536}, {323, kLong, 65536}, {324, kLong, 0}, {325, kLong, 4}}),
        4);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        const char* error;
    } cases[] = {
        {"255 samples per pixel", samples255, "TIFF: unsupported samples (255 of 8 bits)"},
        {"65536 x 65536 tiles", hugeTiles, "TIFF: strip or tile too large"},
    };
    for (const Case& c : cases) {
        auto r = plat::gfx::DecodeImage(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(r.ok()) << c.name;
        // The exact messages show which header check refused each file.
        EXPECT_EQ(r.error, c.error) << c.name;
    }
}

TEST_F(ImageLoadTest, SaveRegionBmpLayoutReadsBack) {
    // 5 x 3 region: 15 bytes per row padded to 16, bottom-up, BGR.
    int t = plat::CreateTarget(8, 4, false);
    plat::SetRenderTarget(t);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(t);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            s->pixels[y * 8 + x] = 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 40) << 8 | 7;
    vgtest::TempDir dir;
    std::string path = dir / "shot.bmp";
    // Slashes are turned into backslashes, the separator this path API is given elsewhere.
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    // The region spans columns 2 to 6 and rows 1 to 3: 5 x 3, with the right and bottom edges
    // exclusive.
    ASSERT_EQ(plat::SaveRegionBmp(2, 1, 7, 4, path), 0);
    std::string b = vgtest::ReadBytes(dir / "shot.bmp");
    ASSERT_EQ(b.size(), 54u + 16u * 3u);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
               uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
    };
    EXPECT_EQ(b.substr(0, 2), "BM");
    // The header is checked field by field: file size at offset 2, pixel offset 54, info size 40,
    // width 5, a positive height of 3, 24 bits at offset 28, and no compression.
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 3u);
    EXPECT_EQ(u32(28) & 0xFFFF, 24u);
    EXPECT_EQ(u32(30), 0u);
    for (int row = 0; row < 3; ++row) {
        int y = 3 - row;  // bottom-up: the first stored row is the region's last
        for (int x = 0; x < 5; ++x) {
            // Each stored row is 16 bytes, and each pixel is 3 bytes in blue, green, red order.
            size_t at = 54 + size_t(row) * 16 + size_t(x) * 3;
            EXPECT_EQ(uint8_t(b[at]), 7);
            EXPECT_EQ(uint8_t(b[at + 1]), y * 40);
            // Red is (x + 2) × 16 because the region starts at column 2.
            EXPECT_EQ(uint8_t(b[at + 2]), (x + 2) * 16);
        }
        EXPECT_EQ(b[54 + size_t(row) * 16 + 15], 0);  // padding
    }
    // The file reads back through our own BMP reader.
    auto img = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    ASSERT_TRUE(img.ok());
    // The first decoded pixel is the region's top-left (2, 1), so the reader puts the bottom-up
    // rows back in order.
    EXPECT_EQ(img.value.pixels[0], s->pixels[1 * 8 + 2]);
    EXPECT_EQ(plat::SaveRegionBmp(9, 0, 12, 2, path), -1);  // nothing inside the target
}

}  // namespace
