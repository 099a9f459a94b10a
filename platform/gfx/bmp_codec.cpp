// Our BMP reader (uncompressed 1/4/8/16/24/32 bits and RLE8) and the 24-bit BMP writer.
// Every read is bounded by the buffer; hostile headers fail with a message.
#include <cstring>
#include <string>

#include "platform/gfx/image.h"

namespace plat::gfx {
namespace {

// Reads a little-endian value byte by byte, so the pointer needs no alignment and the result does
// not depend on the host's byte order.
uint32_t U16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t U32(const uint8_t* p) {
    return U16(p) | U16(p + 2) << 16;
}

// Expands a bit-field mask value to 8 bits.
struct Field {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // shift becomes the position of the lowest set bit and bits the length of the run of ones
    // starting there; 0x03E0 gives shift 5 and bits 5, while a zero mask leaves both 0.
    explicit Field(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    // Scales the field from 0..maxv to 0..255, rounded to nearest: for a 5-bit field, 31 gives 255
    // and 16 gives (4080 + 15) / 31 = 132. The 64-bit product keeps a 32-bit field from
    // overflowing.
    uint32_t Get(uint32_t v) const {
        if (!bits) return 0;
        uint32_t x = (v & mask) >> shift;
        uint32_t maxv = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
        return uint32_t((uint64_t(x) * 255 + maxv / 2) / maxv);
    }
};

}  // namespace

Result<DecodedImage> DecodeBmp(const uint8_t* b, size_t n, int64_t roomPixels) {
    using R = Result<DecodedImage>;
    // 26 bytes are the 14-byte file header plus the smallest, 12-byte, info header, which covers
    // the reads of dataOff and hdr.
    if (n < 14 + 12 || b[0] != 'B' || b[1] != 'M') return R::Fail("not a BMP file");
    uint32_t dataOff = U32(b + 10);
    uint32_t hdr = U32(b + 14);
    // Keeping hdr within the bytes after the file header keeps every header field read below
    // inside the buffer; n >= 26 here, so n - 14 cannot wrap.
    if (hdr < 12 || hdr > n - 14) return R::Fail("BMP: bad info header size");
    int64_t w, h;
    uint32_t bpp, comp = 0, clrUsed = 0;
    size_t palEntry = 4;
    uint32_t masks[3] = {0, 0, 0};
    if (hdr == 12) {
        w = U16(b + 18);
        h = int16_t(U16(b + 20));
        bpp = U16(b + 24);
        palEntry = 3;
    } else {
        if (hdr < 40) return R::Fail("BMP: bad info header size");
        w = int32_t(U32(b + 18));
        h = int32_t(U32(b + 22));
        bpp = U16(b + 28);
        comp = U32(b + 30);
        clrUsed = U32(b + 46);
        if (comp == 3) {  // bit fields follow the 40-byte header (or are part of a larger one)
            // The three masks sit at offsets 54 to 65, so 66 bytes are needed.
            if (14 + 40 + 12 > n) return R::Fail("BMP: truncated bit fields");
            for (int i = 0; i < 3; ++i) masks[i] = U32(b + 14 + 40 + 4 * i);
        }
    }
    // A negative height marks rows stored top to bottom, so -100 gives topDown with h = 100.
    bool topDown = h < 0;
    if (h < 0) h = -h;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels)
        return R::Fail("BMP: bad size " + std::to_string(w) + "x" + std::to_string(h));
    // This checks the caller's pixel budget separately from the fixed limits above, with a message
    // of its own.
    if (w * h > roomPixels) return R::Fail(kNoRoomForPicture);
    bool rle8 = comp == 1;
    if (rle8 && bpp != 8) return R::Fail("BMP: RLE8 needs 8 bits per pixel");
    if (comp == 3 && bpp != 16 && bpp != 32) return R::Fail("BMP: bit fields need 16 or 32 bits");
    if (comp != 0 && comp != 1 && comp != 3)
        return R::Fail("BMP: unsupported compression " + std::to_string(comp));
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return R::Fail("BMP: unsupported depth " + std::to_string(bpp));

    // Palette.
    uint32_t palette[256] = {};
    if (bpp <= 8) {
        // A zero colour count means the full 2^bpp entries, so 4 bits gives 16. The cap keeps
        // palette[] in range; indices past count map to 0.
        size_t count = clrUsed ? clrUsed : (size_t(1) << bpp);
        if (count > 256) count = 256;
        // With bit fields and a 40-byte header, the 12 mask bytes come before the palette.
        size_t palOff = 14 + size_t(hdr) + (comp == 3 && hdr == 40 ? 12 : 0);
        if (palOff > n || count * palEntry > n - palOff) return R::Fail("BMP: truncated palette");
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = b + palOff + i * palEntry;
            // Entries are stored blue, green, red; alpha is forced opaque.
            palette[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    if (dataOff >= n) return R::Fail("BMP: pixel data outside the file");

    DecodedImage img;
    img.width = int(w);
    img.height = int(h);
    img.hasAlpha = false;
    // Pixels start opaque black, so RLE8 areas skipped by deltas or an early end stay black.
    img.pixels.assign(size_t(w * h), 0xFF000000u);
    // Maps the y-th stored row to an image row: a bottom-up file with h = 4 stores image row 3
    // first.
    auto row = [&](int64_t y) { return img.pixels.data() + size_t(topDown ? y : h - 1 - y) * size_t(w); };
    const uint8_t* data = b + dataOff;
    size_t avail = n - dataOff;

    if (rle8) {
        if (topDown) return R::Fail("BMP: RLE8 cannot be top-down");
        int64_t x = 0, y = 0;
        size_t i = 0;
        // Reads two-byte codes until fewer than two bytes remain or every row is done.
        while (i + 1 < avail && y < h) {
            uint32_t c0 = data[i], c1 = data[i + 1];
            i += 2;
            if (c0 > 0) {  // run
                // Writes c0 copies of palette[c1]; pixels past the right edge are dropped rather
                // than wrapped.
                for (uint32_t k = 0; k < c0 && x < w; ++k) row(y)[x++] = palette[c1];
            } else if (c1 == 0) {  // end of line
                x = 0;
                ++y;
            } else if (c1 == 1) {  // end of bitmap
                break;
            } else if (c1 == 2) {  // delta
                if (i + 1 >= avail) break;
                x += data[i];
                y += data[i + 1];
                i += 2;
            } else {  // absolute run of c1 pixels, padded to 16 bits
                size_t len = c1;
                // i <= avail holds here, because the loop needed i + 1 < avail before i grew by 2.
                if (len > avail - i) return R::Fail("BMP: truncated RLE8 data");
                for (size_t k = 0; k < len; ++k)
                    if (x < w && y < h) row(y)[x++] = palette[data[i + k]];
                // Absolute runs are padded to an even length: 3 pixels advance i by 4.
                i += (len + 1) & ~size_t(1);
            }
        }
        return R::Ok(std::move(img));
    }

    // Rows are padded to 4 bytes: w = 10 at 24 bits is 240 bits, so (240 + 31) / 32 * 4 = 32
    // bytes.
    size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    if (stride * size_t(h) > avail) {
        // Allow a last row without its padding, nothing shorter.
        size_t need = stride * size_t(h - 1) + (size_t(w) * bpp + 7) / 8;
        if (need > avail) return R::Fail("BMP: truncated pixel data");
    }
    Field fr, fg, fb;
    if (comp == 3) {
        fr = Field(masks[0]);
        fg = Field(masks[1]);
        fb = Field(masks[2]);
    } else if (bpp == 16) {
        // Without bit fields, 16 bits are read as five bits each of red, green and blue, ignoring
        // the top bit.
        fr = Field(0x7C00);
        fg = Field(0x03E0);
        fb = Field(0x001F);
    }
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* s = data + size_t(y) * stride;
        uint32_t* d = row(y);
        switch (bpp) {
            case 1:
            case 4:
            case 8: {
                uint32_t mask = (1u << bpp) - 1;
                for (int64_t x = 0; x < w; ++x) {
                    size_t bit = size_t(x) * bpp;
                    // Pixels are packed from the most significant bit: at 4 bits, x = 1 shifts by
                    // 8 - 4 - 4 = 0 and takes the low nibble.
                    uint32_t v = (s[bit / 8] >> (8 - bpp - bit % 8)) & mask;
                    d[x] = palette[v];
                }
                break;
            }
            case 16:
                for (int64_t x = 0; x < w; ++x) {
                    uint32_t v = U16(s + 2 * x);
                    d[x] = 0xFF000000u | fr.Get(v) << 16 | fg.Get(v) << 8 | fb.Get(v);
                }
                break;
            case 24:
                for (int64_t x = 0; x < w; ++x)
                    d[x] =
                        0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
                break;
            case 32:
                for (int64_t x = 0; x < w; ++x) {
                    uint32_t v = U32(s + 4 * x);
                    d[x] = comp == 3 ? (0xFF000000u | fr.Get(v) << 16 | fg.Get(v) << 8 | fb.Get(v))
                                     : (0xFF000000u | (v & 0xFFFFFF));
                }
                break;
        }
    }
    return R::Ok(std::move(img));
}

// Writes a bottom-up 24-bit BMP behind a 54-byte header. stride counts uint32 pixels, alpha is
// dropped, and a non-positive size gives an empty vector.
std::vector<uint8_t> EncodeBmp24(const uint32_t* pixels, int w, int h, int stride) {
    if (w <= 0 || h <= 0) return {};
    // Rows are padded to 4 bytes: w = 5 gives 15, rounded up to 16.
    size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
    size_t imageSize = rowBytes * size_t(h);
    std::vector<uint8_t> out(54 + imageSize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    // Header fields not written here, such as compression, stay zero from the vector's fill.
    put32(2, uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, uint32_t(imageSize));
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {
        // A positive height means bottom-up storage, so file row y takes image row h - 1 - y.
        const uint32_t* s = pixels + ptrdiff_t(h - 1 - y) * stride;
        uint8_t* d = out.data() + 54 + size_t(y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            d[3 * x] = uint8_t(s[x]);
            d[3 * x + 1] = uint8_t(s[x] >> 8);
            d[3 * x + 2] = uint8_t(s[x] >> 16);
        }
    }
    return out;
}

}  // namespace plat::gfx
