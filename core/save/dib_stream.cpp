/*
 * Parses a BMP into two vectors. header_ holds the 40-byte information header followed by the
 * colour table, and pixels_ holds the rows uncompressed, in the order the file stored them.
 * LoadFromMemory checks the file and rewrites the colour-count, image-size and, for run-length
 * input, compression fields so they describe what is in memory; the accessors read those values
 * back from header_. MakeThumbnail resamples pixels_ in place and patches the header. Serialize
 * rebuilds the 14-byte file header and reverses top-down rows, so its output is always bottom-up.
 */
#include "core/save/dib_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files/files.h"
#include "platform/sys/sys.h"

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

// BMP fields are little-endian: the least significant byte comes first.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Information header offsets.
constexpr size_t kWidth = 4, kHeight = 8, kBpp = 14, kCompression = 16, kImageSize = 20, kColoursUsed = 32;

// Source positions of a shrink: for each destination index the whole part and the weight pair.
struct Tap {
    int i0, i1;
    int w0, w1;
};

// For each destination index, takes the source position x = i * (src - 1) / (dst - 1), its whole
// part, and a smoothstep weight in 256ths. Example: src 300, dst 137 gives a step of about 2.1985;
// for i = 1, xi is 2, f is about 0.1985, and g = int(0.0394 * 2.603 * 256) = 26, so the weights
// are 230 and 26.
std::vector<Tap> Taps(int srcSize, int dstSize) {
    std::vector<Tap> taps(static_cast<size_t>(dstSize));
    // Callers pass dstSize 137 or 77, so the divisor is never zero; a srcSize of 1 gives a step of
    // 0 and puts every tap on index 0.
    const double step = double(srcSize - 1) / double(dstSize - 1);
    double x = 0.0;
    for (int i = 0; i < dstSize; ++i, x += step) {
        int xi = int(x);
        const double f = x - double(xi);
        const int g = int(f * f * (3.0 - 2.0 * f) * 256.0);
        // Keeps floating-point drift from carrying xi past the last source index.
        if (xi > srcSize - 1) xi = srcSize - 1;
        taps[size_t(i)] = Tap{xi, std::min(xi + 1, srcSize - 1), 256 - g, g};
    }
    // The last destination index takes the last source index exactly.
    Tap& last = taps.back();
    // With srcSize 1, srcSize - 2 would be -1, so the one-pixel case uses index 0 with full
    // weight.
    last = srcSize >= 2 ? Tap{srcSize - 2, srcSize - 1, 0, 256} : Tap{0, 0, 256, 0};
    return taps;
}

// 1-bit and 4-bit pixels are packed most significant first. For example, x = 5 at 1 bit is bit 2
// of byte 0, and x = 3 at 4 bits is the low nibble of byte 1. The default case is reached only for
// 16-bit pixels.
int GetPixel(const uint8_t* row, int bpp, int x) {
    switch (bpp) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        case 8:
            return row[x];
        default:
            return U16(row + 2 * x);
    }
}

// Only this pixel's bits are cleared before the new value is ORed in, so the other pixels sharing
// the byte are kept.
void PutPixel(uint8_t* row, int bpp, int x, int v) {
    switch (bpp) {
        case 1: {
            const int shift = 7 - (x & 7);
            row[x >> 3] = uint8_t((row[x >> 3] & ~(1 << shift)) | ((v & 1) << shift));
            break;
        }
        case 4: {
            const int shift = (x & 1) ? 0 : 4;
            row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
            break;
        }
        case 8:
            row[x] = uint8_t(v);
            break;
        default:
            Put16(row + 2 * x, uint16_t(v));
            break;
    }
}

}  // namespace

int32_t DibStream::width() const {
    return loaded() ? int32_t(U32(&header_[kWidth])) : 0;
}
int32_t DibStream::height() const {
    return loaded() ? int32_t(U32(&header_[kHeight])) : 0;
}
int DibStream::bitsPerPixel() const {
    return loaded() ? U16(&header_[kBpp]) : 0;
}
uint32_t DibStream::colours() const {
    return loaded() ? U32(&header_[kColoursUsed]) : 0;
}

void DibStream::Clear() {
    header_.clear();
    pixels_.clear();
}

// Drops any half-built bitmap, so a failed load always leaves loaded() false.
bool DibStream::Fail(std::string why) {
    Clear();
    error_ = std::move(why);
    return false;
}

bool DibStream::Load(const plat::SjisString& path) {
    Clear();
    // The file read is capped at kMaxImageBytes plus 1 MiB.
    auto file = plat::ReadWholeFile(path, kMaxImageBytes + (size_t(1) << 20));
    if (!file.ok()) return Fail(file.error);
    return LoadFromMemory(file.value.data(), file.value.size());
}

bool DibStream::LoadFromMemory(const uint8_t* bytes, size_t size) {
    Clear();
    error_.clear();
    // 54 bytes is the smallest file that can hold both headers.
    if (size < kFileHeader + kInfoHeader) return Fail("shorter than the bitmap headers");
    if (bytes[0] != 'B' || bytes[1] != 'M') return Fail("not a BMP file");
    const uint8_t* info = bytes + kFileHeader;
    // The first field is the header's own size; only the 40-byte form is accepted.
    if (U32(info) != kInfoHeader) return Fail("unsupported bitmap header size");
    const int32_t w = int32_t(U32(info + kWidth));
    const int32_t h = int32_t(U32(info + kHeight));
    const int bpp = U16(info + kBpp);
    const uint32_t compression = U32(info + kCompression);
    if (compression != 0 && compression != 1) return Fail("unsupported compression");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail("unsupported depth");
    if (compression == 1 && bpp != 8) return Fail("run-length data needs 8 bits per pixel");
    // A negative h means top-down rows. INT32_MIN is refused because std::abs of it overflows.
    if (w <= 0 || h == 0 || h == INT32_MIN || w > 65535 || std::abs(h) > 65535)
        return Fail("bad bitmap size");
    const size_t rows = size_t(std::abs(h));
    // Rows are padded to a multiple of 4 bytes. For example, 24-bit at width 137 gives (3288 + 31)
    // / 8 = 414, masked down to 412, and 4-bit at width 137 gives 72.
    const size_t rowBytes = Stride(bpp, w);
    const size_t imageSize = rows * rowBytes;
    if (imageSize > kMaxImageBytes) return Fail("bitmap too large");
    uint32_t colours = 0;
    if (bpp <= 8) {
        colours = U32(info + kColoursUsed);
        // A count of 0 means the full palette for the depth, such as 256 colours for 8 bits.
        // Depths above 8 keep a count of 0 and take no table.
        if (colours == 0) colours = 1u << bpp;
        if (colours > (1u << bpp)) return Fail("more colours than the depth allows");
    }
    // Each colour table entry is 4 bytes.
    const size_t tableEnd = kFileHeader + kInfoHeader + size_t(colours) * 4;
    if (tableEnd > size) return Fail("colour table beyond the end of the file");

    std::vector<uint8_t> header(info, info + kInfoHeader);
    // The stored header records the resolved colour count and the real pixel size, since the file
    // may leave these fields 0.
    Put32(&header[kColoursUsed], colours);
    Put32(&header[kImageSize], uint32_t(imageSize));
    // The colour table follows the information header, so header_.size() - 40 is the table's
    // length later on.
    header.insert(header.end(), bytes + kFileHeader + kInfoHeader, bytes + tableEnd);
    std::vector<uint8_t> pixels(imageSize, 0);
    const uint8_t* data = bytes + tableEnd;
    const size_t available = size - tableEnd;
    if (compression == 0) {
        // Uncompressed data must cover the whole image; any bytes beyond it are ignored.
        if (available < imageSize) return Fail("pixel data shorter than the image");
        std::memcpy(pixels.data(), data, imageSize);
    } else {
        // The run-length input is bounded by both the header's image size and the bytes left in
        // the file.
        const size_t n = std::min<size_t>(U32(info + kImageSize), available);
        size_t in = 0, x = 0, y = 0;
        // put writes only inside the image, so runs past a row's end or below the last row are
        // dropped, but x still advances.
        auto put = [&](uint8_t v) {
            if (x < size_t(w) && y < rows) pixels[y * rowBytes + x] = v;
            ++x;
        };
        // Input comes in byte pairs. A non-zero count repeats the next byte that many times. A
        // zero count is an escape: code 0 ends the line, 1 ends the bitmap, 2 moves by dx and dy,
        // and 3..255 copies that many literal bytes.
        while (in + 1 < n && y < rows) {
            const uint8_t count = data[in++];
            const uint8_t code = data[in++];
            if (count > 0) {
                for (int k = 0; k < count; ++k) put(code);
            } else if (code == 0) {
                x = 0;
                ++y;
            } else if (code == 1) {
                break;
            } else if (code == 2) {
                // A cut-off escape stops decoding; pixels not reached stay 0.
                if (in + 2 > n) break;
                x += data[in];
                y += data[in + 1];
                in += 2;
            } else {
                if (in + code > n) break;
                // Literal runs are padded to an even length; for example, code 3 consumes 3 bytes
                // plus 1 pad byte.
                for (int k = 0; k < code; ++k) put(data[in + size_t(k)]);
                in += code + (code & 1);
            }
        }
        // The pixels are now raw, so the header is marked uncompressed.
        Put32(&header[kCompression], 0);
    }
    header_ = std::move(header);
    pixels_ = std::move(pixels);
    return true;
}

bool DibStream::MakeThumbnail() {
    if (!loaded()) return false;
    const int w = width();
    const int rows = std::abs(height());
    const int bpp = bitsPerPixel();
    const size_t srcStride = stride();
    const size_t dstStride = Stride(bpp, kThumbnailWidth);
    const std::vector<Tap> cols = Taps(w, kThumbnailWidth);
    const std::vector<Tap> rowTaps = Taps(rows, kThumbnailHeight);
    std::vector<uint8_t> out(dstStride * kThumbnailHeight, 0);
    // 24-bit and 32-bit pixels are blended per channel with both weight pairs in 256ths, so the
    // sum is 65536 times too large and is shifted back by 16. Example: weights 230 and 26 both
    // ways with four samples of 100 give 25600 * 256 >> 16 = 100.
    if (bpp == 24 || bpp == 32) {
        const int channels = bpp / 8;
        for (int j = 0; j < kThumbnailHeight; ++j) {
            const Tap& r = rowTaps[size_t(j)];
            const uint8_t* row0 = &pixels_[size_t(r.i0) * srcStride];
            const uint8_t* row1 = &pixels_[size_t(r.i1) * srcStride];
            uint8_t* dst = &out[size_t(j) * dstStride];
            for (int i = 0; i < kThumbnailWidth; ++i) {
                const Tap& c = cols[size_t(i)];
                for (int ch = 0; ch < channels; ++ch) {
                    const int a = row0[size_t(c.i0) * channels + ch], b = row0[size_t(c.i1) * channels + ch];
                    const int cc = row1[size_t(c.i0) * channels + ch], d = row1[size_t(c.i1) * channels + ch];
                    const int v = ((c.w0 * a + c.w1 * b) * r.w0 + (c.w0 * cc + c.w1 * d) * r.w1) >> 16;
                    dst[size_t(i) * channels + ch] = uint8_t(v);
                }
            }
        }
    } else {
        for (int j = 0; j < kThumbnailHeight; ++j) {
            const Tap& r = rowTaps[size_t(j)];
            // Palette indices and 16-bit values are not averaged; the nearer tap is taken instead,
            // and a w0 below 128 means the second source index is nearer.
            const uint8_t* src = &pixels_[size_t(r.w0 < 128 ? r.i1 : r.i0) * srcStride];
            uint8_t* dst = &out[size_t(j) * dstStride];
            for (int i = 0; i < kThumbnailWidth; ++i) {
                const Tap& c = cols[size_t(i)];
                PutPixel(dst, bpp, i, GetPixel(src, bpp, c.w0 < 128 ? c.i1 : c.i0));
            }
        }
    }
    Put32(&header_[kWidth], uint32_t(kThumbnailWidth));
    // The height keeps its sign, so the thumbnail's row order still matches pixels_.
    Put32(&header_[kHeight], uint32_t(height() < 0 ? -kThumbnailHeight : kThumbnailHeight));
    Put32(&header_[kImageSize], uint32_t(out.size()));
    pixels_ = std::move(out);
    return true;
}

std::vector<uint8_t> DibStream::Serialize() const {
    if (!loaded()) return {};
    const size_t rows = size_t(std::abs(height()));
    const size_t rowBytes = stride();
    const size_t imageSize = rows * rowBytes;
    // The colour table's length; 54 is the size of the two headers together.
    const size_t table = header_.size() - kInfoHeader;
    std::vector<uint8_t> out(kFileHeader + header_.size() + imageSize);
    out[0] = 'B';
    out[1] = 'M';
    // File size goes at offset 2 of the file header and the pixel data offset at offset 10.
    Put32(&out[2], uint32_t(imageSize + table + 54));
    Put32(&out[10], uint32_t(table + 54));
    std::memcpy(&out[kFileHeader], header_.data(), header_.size());
    uint8_t* info = &out[kFileHeader];
    // The output is always bottom-up, so the height is written positive and top-down rows are
    // copied in reverse below.
    Put32(info + kHeight, uint32_t(std::abs(height())));
    Put32(info + kImageSize, uint32_t(imageSize));
    Put32(info + kCompression, 0);
    uint8_t* dst = &out[kFileHeader + header_.size()];
    if (height() > 0) {
        std::memcpy(dst, pixels_.data(), imageSize);
    } else {
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(dst + y * rowBytes, &pixels_[(rows - 1 - y) * rowBytes], rowBytes);
    }
    return out;
}

bool DibStream::Save(const plat::SjisString& path) const {
    if (!loaded()) return false;
    const std::vector<uint8_t> bytes = Serialize();
    // WriteWholeFile returns 0 on success.
    return plat::WriteWholeFile(path, bytes.data(), bytes.size()) == 0;
}
