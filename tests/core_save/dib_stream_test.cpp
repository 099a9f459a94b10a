// Bitmap files: reading, the slot thumbnail and writing, and hostile headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/save/dib_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}
void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

struct BmpLayout {
    int32_t w, h;
    uint16_t bpp;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t infoSize = 40;
    uint32_t imageSizeField = 0;
};

// A BMP file: headers, the colour table and the given pixel bytes.
Bytes MakeBmp(const BmpLayout& s, const Bytes& table, const Bytes& pixels) {
    Bytes b = {'B', 'M'};
    Put32(b, uint32_t(54 + table.size() + pixels.size()));
    Put32(b, 0);
    Put32(b, uint32_t(54 + table.size()));
    Put32(b, s.infoSize);
    Put32(b, uint32_t(s.w));
    Put32(b, uint32_t(s.h));
    Put16(b, 1);
    Put16(b, s.bpp);
    Put32(b, s.compression);
    Put32(b, s.imageSizeField);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, s.coloursUsed);
    Put32(b, 0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A 24-bit picture whose blue follows the column and whose green follows the row.
Bytes Screenshot(int w, int h) {
    const size_t stride = DibStream::Stride(24, w);
    Bytes px(stride * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[size_t(y) * stride + size_t(x) * 3];
            p[0] = uint8_t(x * 7 + 11);
            p[1] = uint8_t(y * 3 + 5);
            p[2] = 0x80;
        }
    return px;
}

TEST(DibStream, ScreenshotBecomesThumbnailWithExactEdges) {
    const Bytes px = Screenshot(800, 600);
    const Bytes file = MakeBmp({800, 600, 24, 0, 0, 40, uint32_t(px.size())}, {}, px);
    DibStream dib;
    ASSERT_TRUE(dib.LoadFromMemory(file.data(), file.size())) << dib.error();
    EXPECT_TRUE(dib.Serialize() == file) << "a plain 24-bit file is written back unchanged";
    ASSERT_TRUE(dib.MakeThumbnail());
    EXPECT_EQ(dib.width(), 137);
    EXPECT_EQ(dib.height(), 77);
    EXPECT_EQ(dib.stride(), 412u);
    const Bytes out = dib.Serialize();
    ASSERT_EQ(out.size(), 54u + 77u * 412u);
    EXPECT_EQ(out[0], 'B');
    const auto at = [&](int x, int y, int ch) {
        return out[54 + size_t(y) * 412 + size_t(x) * 3 + size_t(ch)];
    };
    const auto src = [&](int x, int y, int ch) { return px[size_t(y) * 2400 + size_t(x) * 3 + size_t(ch)]; };
    for (int y = 0; y < 77; ++y) {
        EXPECT_EQ(at(0, y, 0), src(0, 0, 0)) << "first column, row " << y;
        EXPECT_EQ(at(136, y, 0), src(799, 0, 0)) << "last column, row " << y;
    }
    for (int x = 0; x < 137; ++x) {
        EXPECT_EQ(at(x, 0, 1), src(0, 0, 1)) << "first row, column " << x;
        EXPECT_EQ(at(x, 76, 1), src(0, 599, 1)) << "last row, column " << x;
        EXPECT_EQ(at(x, 40, 2), 0x80);
    }
}

TEST(DibStream, DepthsPalettesAndRowOrder) {
    // Top-down 3 x 2: written bottom-up with a positive height.
    Bytes topDown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    DibStream td;
    Bytes f = MakeBmp({3, -2, 24}, {}, topDown);
    ASSERT_TRUE(td.LoadFromMemory(f.data(), f.size()));
    Bytes expected = MakeBmp({3, 2, 24, 0, 0, 40, 24}, {}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0,
                                                            1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0});
    EXPECT_EQ(td.Serialize(), expected);
    ASSERT_TRUE(td.MakeThumbnail());
    EXPECT_EQ(td.height(), -77) << "the thumbnail keeps the row order";

    // 4 bits, 16 colours, pixel value = column: nearest pixels, ends exact, palette kept.
    Bytes table;
    for (int c = 0; c < 16; ++c) table.insert(table.end(), {uint8_t(c), uint8_t(c * 2), uint8_t(255 - c), 0});
    Bytes px;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 16; x += 2) px.push_back(uint8_t(x << 4 | (x + 1)));
    }
    DibStream four;
    f = MakeBmp({16, 5, 4}, table, px);
    ASSERT_TRUE(four.LoadFromMemory(f.data(), f.size()));
    ASSERT_TRUE(four.MakeThumbnail());
    EXPECT_EQ(four.bitsPerPixel(), 4);
    EXPECT_EQ(four.colours(), 16u);
    EXPECT_EQ(Bytes(four.header().begin() + 40, four.header().end()), table);
    ASSERT_EQ(four.stride(), 72u);
    for (int y = 0; y < 77; ++y) {
        const uint8_t* row = &four.pixels()[size_t(y) * 72];
        int prev = -1;
        for (int x = 0; x < 137; ++x) {
            const int v = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
            EXPECT_GE(v, prev) << "row " << y << " column " << x;
            prev = v;
            if (x == 0) {
                EXPECT_EQ(v, 0);
            }
            if (x == 136) {
                EXPECT_EQ(v, 15);
            }
        }
    }

    // One-pixel sources shrink without reading outside the picture.
    for (auto [w, h] : {std::pair{1, 600}, std::pair{800, 1}, std::pair{1, 1}}) {
        DibStream one;
        f = MakeBmp({w, h, 24}, {}, Screenshot(w, h));
        ASSERT_TRUE(one.LoadFromMemory(f.data(), f.size()));
        ASSERT_TRUE(one.MakeThumbnail());
        EXPECT_EQ(one.pixels()[0], 11);
    }
}

TEST(DibStream, RunLengthData) {
    const Bytes rle = {4,   1, 0, 0,        // row 0: four 1s, end of row
                       0,   2, 1, 1,        // move one right and one row on: row 2, column 1
                       0,   3, 7, 8, 9, 0,  // three literal bytes and the pad
                       200, 6,              // a run far past the row end is cut there
                       0,   1};             // end of bitmap
    DibStream dib;
    Bytes f = MakeBmp({4, 3, 8, 1, 0, 40, uint32_t(rle.size())}, Bytes(256 * 4, 0), rle);
    ASSERT_TRUE(dib.LoadFromMemory(f.data(), f.size())) << dib.error();
    EXPECT_EQ(dib.pixels(), (Bytes{1, 1, 1, 1, 0, 0, 0, 0, 0, 7, 8, 9}));
    EXPECT_EQ(dib.Serialize()[30], 0) << "written uncompressed";
}

// Interior weights of the shrink: a 35 x 20 source steps a quarter pixel per thumbnail column
// and row. Across a black-to-white edge between source columns 16 and 17 the columns 64-67
// weigh the white pixel by the smooth-step curve: g = trunc(f*f*(3-2f)*256) for f = 0, 1/4, 1/2,
// 3/4 is 0, 40, 128, 216, so the blue values are 255*g >> 8 = 0, 39, 127, 215 (a straight-line
// weight would give 63 and 191 at the quarters). The same holds down the rows for green.
TEST(DibStream, ThumbnailInteriorWeightsFollowTheSmoothStep) {
    const int w = 35, h = 20;
    const size_t stride = DibStream::Stride(24, w);
    Bytes px(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            px[size_t(y) * stride + size_t(x) * 3] = x >= 17 ? 255 : 0;     // blue: edge across
            px[size_t(y) * stride + size_t(x) * 3 + 1] = y >= 9 ? 255 : 0;  // green: edge down
        }
    DibStream dib;
    Bytes f = MakeBmp({w, h, 24}, {}, px);
    ASSERT_TRUE(dib.LoadFromMemory(f.data(), f.size())) << dib.error();
    ASSERT_TRUE(dib.MakeThumbnail());
    const size_t out = DibStream::Stride(24, DibStream::kThumbnailWidth);
    const int expected[] = {0, 39, 127, 215, 255};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(dib.pixels()[size_t(64 + k) * 3], expected[k]) << "column " << 64 + k;
        EXPECT_EQ(dib.pixels()[size_t(32 + k) * out + 1], expected[k]) << "row " << 32 + k;
    }
}

// Run-length literals: an odd count is followed by one pad byte that is skipped (never drawn), an
// even count by none.
TEST(DibStream, RunLengthLiteralPaddingFollowsTheCount) {
    struct Case {
        const char* name;
        Bytes rle;
        Bytes pixels;  // 6 x 1
    } cases[] = {
        {"odd: the pad is skipped", {0, 3, 7, 8, 9, 0xEE, 2, 5, 0, 1}, {7, 8, 9, 5, 5, 0}},
        {"even: no pad", {0, 4, 7, 8, 9, 6, 2, 5, 0, 1}, {7, 8, 9, 6, 5, 5}},
        {"five", {0, 5, 1, 2, 3, 4, 5, 0xEE, 1, 6, 0, 1}, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        DibStream dib;
        Bytes f = MakeBmp({6, 1, 8, 1, 0, 40, uint32_t(c.rle.size())}, Bytes(256 * 4, 0), c.rle);
        ASSERT_TRUE(dib.LoadFromMemory(f.data(), f.size())) << c.name << ": " << dib.error();
        Bytes row(dib.pixels().begin(), dib.pixels().begin() + 6);
        EXPECT_EQ(row, c.pixels) << c.name;
    }
}

TEST(DibStream, HostileFilesAreRefused) {
    const Bytes px = Screenshot(4, 4);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"124-byte header", MakeBmp({4, 4, 24, 0, 0, 124}, Bytes(84, 0), px)},
        {"not BM",
         [&] {
             Bytes b = MakeBmp({4, 4, 24}, {}, px);
             b[1] = 'A';
             return b;
         }()},
        {"compression 2", MakeBmp({4, 4, 8, 2}, Bytes(1024, 0), Bytes(16, 0))},
        {"run-length at 24 bits", MakeBmp({4, 4, 24, 1}, {}, px)},
        {"depth 3", MakeBmp({4, 4, 3}, {}, px)},
        {"more colours than 8 bits allow", MakeBmp({4, 4, 8, 0, 300}, Bytes(1200, 0), Bytes(16, 0))},
        {"colour table beyond the file", MakeBmp({4, 4, 8, 0, 256}, Bytes(40, 0), {})},
        {"pixels shorter than the image", MakeBmp({4, 4, 24}, {}, Bytes(px.begin(), px.end() - 1))},
        {"width 0", MakeBmp({0, 4, 24}, {}, px)},
        {"negative width", MakeBmp({-4, 4, 24}, {}, px)},
        {"height 0", MakeBmp({4, 0, 24}, {}, px)},
        {"huge run-length picture", MakeBmp({65535, 65535, 8, 1}, Bytes(1024, 0), {0, 1})},
        {"header cut short", Bytes{'B', 'M', 0, 0}},
    };
    for (const auto& c : cases) {
        DibStream dib;
        EXPECT_FALSE(dib.LoadFromMemory(c.file.data(), c.file.size())) << c.name;
        EXPECT_FALSE(dib.loaded()) << c.name;
        EXPECT_FALSE(dib.error().empty()) << c.name;
        EXPECT_FALSE(dib.MakeThumbnail()) << c.name;
        EXPECT_TRUE(dib.Serialize().empty()) << c.name;
    }
}

}  // namespace
