// The common PNG form read without libpng: 8 bits a sample, RGB or RGBA, not interlaced, with no
// chunk that changes what a pixel reads as (no gamma, chromaticities, profile, transparency or
// palette). libdeflate inflates such a picture ten to thirty times faster than the zlib under
// libpng, whose inflating was most of the time a game took to reach its title. Any other form,
// and any flaw at all, answers false: the caller then decodes the file with libpng, so a damaged
// or unusual file gives exactly the pixels or the error libpng gives for it.
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gfx/image.h"

namespace plat::gfx {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t ReadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool ChunkIs(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

struct DeflateFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One pixel of BPP bytes (3 or 4) as 16-bit lanes, and back.
#if defined(__SSE2__)
template <int BPP>
inline __m128i LoadPixel(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, BPP);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}
template <int BPP>
inline void StorePixel(uint8_t* p, __m128i v) {
    const uint32_t x = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    std::memcpy(p, &x, BPP);
}
inline __m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}
#endif

// Reverses one row's filter from `src` into `dst`, which is `src` itself or lies before it (each
// byte is read before any byte before it is written); `prior` is the row above, already reversed
// (zeros for the first row). Returns false for a filter type PNG does not define.
template <int BPP>
bool Unfilter(uint8_t type, const uint8_t* src, uint8_t* dst, const uint8_t* prior, size_t bytes) {
    constexpr size_t n = BPP;
    switch (type) {
        case 0:
            if (dst != src) std::memmove(dst, src, bytes);
            return true;
        case 2: {
            size_t i = 0;
#if defined(__SSE2__)
            for (; i + 16 <= bytes; i += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi8(x, b));
            }
#endif
            for (; i < bytes; ++i) dst[i] = uint8_t(src[i] + prior[i]);
            return true;
        }
        case 1:
        case 3:
        case 4: {
#if defined(__SSE2__)
            // Sub, Average and Paeth depend on the pixel to the left: one pixel at a time, its
            // samples side by side in 16-bit lanes.
            const __m128i low = _mm_set1_epi16(255);
            __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
            for (size_t i = 0; i < bytes; i += n) {
                __m128i x = LoadPixel<BPP>(src + i);
                if (type == 1) {
                    x = _mm_and_si128(_mm_add_epi16(x, a), low);
                } else {
                    const __m128i b = LoadPixel<BPP>(prior + i);
                    if (type == 3) {
                        x = _mm_add_epi16(x, _mm_srli_epi16(_mm_add_epi16(a, b), 1));
                    } else {
                        const __m128i pa = Abs16(_mm_sub_epi16(b, c));  // |p - a| with p = a + b - c
                        const __m128i pb = Abs16(_mm_sub_epi16(a, c));
                        const __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
                        const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
                        // a when pa is least, else b when pb is, else c.
                        const __m128i useB = _mm_cmpeq_epi16(pb, least);
                        const __m128i bOrC = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
                        const __m128i useA = _mm_cmpeq_epi16(pa, least);
                        x = _mm_add_epi16(x,
                                          _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bOrC)));
                    }
                    x = _mm_and_si128(x, low);
                    c = b;
                }
                StorePixel<BPP>(dst + i, x);
                a = x;
            }
#else
            for (size_t i = 0; i < bytes; ++i) {
                const int a = i >= n ? dst[i - n] : 0;
                const int b = prior[i];
                const int c = i >= n ? prior[i - n] : 0;
                int p;
                if (type == 1) {
                    p = a;
                } else if (type == 3) {
                    p = (a + b) >> 1;
                } else {
                    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                    p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                dst[i] = uint8_t(src[i] + p);
            }
#endif
            return true;
        }
        default:
            return false;
    }
}

// R G B A bytes, 0xAABBGGRR as a number, to 0xAARRGGBB: red and blue change places.
void SwapRedBlue(uint32_t* p, uint32_t count) {
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    for (; x + 4 <= count; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        const __m128i swapped =
            _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                                              _mm_slli_epi32(_mm_and_si128(v, low), 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), swapped);
    }
#endif
    for (; x < count; ++x) p[x] = (p[x] & 0xFF00FF00u) | (p[x] >> 16 & 0xFFu) | (p[x] & 0xFFu) << 16;
}

}  // namespace

bool DecodePngDirect(const uint8_t* b, size_t n, DecodedImage* out, int64_t roomPixels) {
    if (!b || n < 8 + 25 || std::memcmp(b, kPngSignature, 8) != 0) return false;
    // The header first, 13 bytes, with its check.
    size_t pos = 8;
    if (ReadBe32(b + pos) != 13 || !ChunkIs(b + pos + 4, "IHDR")) return false;
    const uint8_t* ihdr = b + pos + 8;
    if (libdeflate_crc32(0, b + pos + 4, 17) != ReadBe32(ihdr + 13)) return false;
    const uint32_t width = ReadBe32(ihdr), height = ReadBe32(ihdr + 4);
    const uint8_t depth = ihdr[8], colour = ihdr[9];
    if (depth != 8 || (colour != 2 && colour != 6) || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0)
        return false;
    if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide) ||
        int64_t(width) * height > kMaxImagePixels || int64_t(width) * height > roomPixels)
        return false;
    pos += 25;

    // Then the chunks: sRGB and pHYs (which change no pixel read as sRGB) before the data, the data
    // chunks one after another, and the end. Anything else, or any chunk's check failing, is libpng's.
    std::vector<const uint8_t*> parts;
    std::vector<size_t> sizes;
    size_t compressed = 0;
    bool seenSrgb = false, seenPhys = false, ended = false;
    while (!ended) {
        if (n - pos < 12) return false;
        const size_t length = ReadBe32(b + pos);
        if (length > 0x7FFFFFFFu || n - pos - 12 < length) return false;
        const uint8_t* type = b + pos + 4;
        const uint8_t* data = b + pos + 8;
        if (libdeflate_crc32(0, type, 4 + length) != ReadBe32(data + length)) return false;
        const bool inData = !parts.empty();
        if (ChunkIs(type, "IDAT")) {
            if (inData && parts.back() + sizes.back() + 12 != data) return false;  // not one run
            parts.push_back(data);
            sizes.push_back(length);
            compressed += length;
        } else if (ChunkIs(type, "IEND")) {
            if (!inData || length != 0) return false;
            ended = true;
        } else if (ChunkIs(type, "sRGB") && !inData && !seenSrgb && length == 1 && data[0] <= 3) {
            seenSrgb = true;
        } else if (ChunkIs(type, "pHYs") && !inData && !seenPhys && length == 9 && data[8] <= 1) {
            seenPhys = true;
        } else {
            return false;
        }
        pos += 12 + length;
    }

    // libpng reads a stream by the window its header declares; libdeflate reads any distance back
    // to the start. A window smaller than both the largest and the whole data (which libpng's own
    // writer never declares) is left to libpng, which may refuse a distance past it.
    const uint8_t* stream = parts.front();
    std::vector<uint8_t> joined;
    if (parts.size() > 1) {
        joined.resize(compressed);
        size_t at = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            std::memcpy(joined.data() + at, parts[i], sizes[i]);
            at += sizes[i];
        }
        stream = joined.data();
    }
    const int bpp = colour == 6 ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(bpp);
    const size_t filtered = size_t(height) * (rowBytes + 1);
    if (compressed < 2) return false;
    const size_t window = size_t(256) << (stream[0] >> 4);  // what a valid header can declare: 256 B to 32 KB
    if (window < 32768 && window < filtered) return false;
    std::unique_ptr<libdeflate_decompressor, DeflateFree> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return false;
    auto inflate = [&](uint8_t* into) {
        size_t usedIn = 0, madeOut = 0;
        return libdeflate_zlib_decompress_ex(inflater.get(), stream, compressed, into, filtered, &usedIn,
                                             &madeOut) == LIBDEFLATE_SUCCESS &&
               usedIn == compressed && madeOut == filtered;
    };
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const size_t pixels = size_t(width) * height;

    if (bpp == 4) {
        // Inflated straight into the picture's own memory, one filter byte a row more than the
        // picture: each row is reversed to its place, which lies before its filtered bytes, and
        // the row above it gets its red and blue swapped once it has served as the prior row.
        out->pixels.resize(pixels + (height + 3) / 4);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(out->pixels.data());
        if (!inflate(bytes)) return false;
        const uint8_t* prior = zeros.data();
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* src = bytes + size_t(y) * (rowBytes + 1);
            uint8_t* dst = bytes + size_t(y) * rowBytes;
            if (!Unfilter<4>(src[0], src + 1, dst, prior, rowBytes)) return false;
            if (y > 0) SwapRedBlue(reinterpret_cast<uint32_t*>(dst - rowBytes), width);
            prior = dst;
        }
        SwapRedBlue(out->pixels.data() + pixels - width, width);
        out->pixels.resize(pixels);
    } else {
        std::vector<uint8_t, BlockAllocator<uint8_t>> raw;
        raw.resize(filtered);
        if (!inflate(raw.data())) return false;
        const uint8_t* prior = zeros.data();
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = raw.data() + size_t(y) * (rowBytes + 1);
            if (!Unfilter<3>(row[0], row + 1, row + 1, prior, rowBytes)) return false;
            prior = row + 1;
        }
        out->pixels.resize(pixels);
        uint32_t* dst = out->pixels.data();
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = raw.data() + size_t(y) * (rowBytes + 1) + 1;
            for (uint32_t x = 0; x < width; ++x, s += 3)
                *dst++ = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
        }
    }
    out->width = int(width);
    out->height = int(height);
    out->hasAlpha = colour == 6;
    return true;
}

}  // namespace plat::gfx
