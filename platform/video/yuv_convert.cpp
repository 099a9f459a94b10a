#include "platform/video/yuv_convert.h"

#include "platform/gfx/simd_intrinsics.h"

namespace plat::video {

namespace {

uint8_t Clamp255(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

uint32_t YuvToArgb(int y, int u, int v) {
    int c = y - 16, d = u - 128, e = v - 128;
    int r = (298 * c + 409 * e + 128) >> 8;
    int g = (298 * c - 100 * d - 208 * e + 128) >> 8;
    int b = (298 * c + 516 * d + 128) >> 8;
    return 0xFF000000u | (uint32_t(Clamp255(r)) << 16) | (uint32_t(Clamp255(g)) << 8) | Clamp255(b);
}

void YuvRowToArgbRef(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool halfChroma, uint32_t* out,
                     int n) {
    const int s = halfChroma ? 1 : 0;
    for (int k = 0; k < n; ++k) out[k] = YuvToArgb(y[k], u[k >> s], v[k >> s]);
}

void YuvRowToArgb(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool halfChroma, uint32_t* out,
                  int n) {
    const int done = YuvRowToArgbAvx2(y, u, v, halfChroma, out, n);
    const int s = halfChroma ? 1 : 0;
    YuvRowToArgbRef(y + done, u + (done >> s), v + (done >> s), halfChroma, out + done, n - done);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

#define VG_AVX2 __attribute__((target("avx2")))

// Both 16-bit halves of every 32-bit lane.
VG_AVX2 inline __m256i Pair(int lo, int hi) {
    return _mm256_set1_epi32(int(uint32_t(uint16_t(lo)) | uint32_t(hi) << 16));
}

// Eight pixels, one a 32-bit lane holding the 16-bit pairs (y - 16, 1) and (u - 128, v - 128):
// each sum is two exact 16 x 16-bit products (the pair with 1 adds the rounding); the clamps come
// from saturating packs. Returns the pixels in the lanes' order.
VG_AVX2 inline __m256i Convert8(__m256i c1, __m256i de) {
    const __m256i round = _mm256_madd_epi16(c1, Pair(298, 128));  // 298 c + 128
    __m256i r = _mm256_add_epi32(round, _mm256_madd_epi16(de, Pair(0, 409)));
    __m256i g = _mm256_add_epi32(round, _mm256_madd_epi16(de, Pair(-100, -208)));
    __m256i b = _mm256_add_epi32(round, _mm256_madd_epi16(de, Pair(516, 0)));
    r = _mm256_srai_epi32(r, 8);
    g = _mm256_srai_epi32(g, 8);
    b = _mm256_srai_epi32(b, 8);
    // Saturate to 0..255 through 16-bit packs: lanes (b, g) and (r, 255) per pixel, then bytes.
    const __m256i bg = _mm256_packs_epi32(b, g);                       // b0-3 g0-3 | b4-7 g4-7
    const __m256i ra = _mm256_packs_epi32(r, _mm256_set1_epi32(255));  // r0-3 a   | r4-7 a
    const __m256i bytes = _mm256_packus_epi16(bg, ra);                 // b0-3 g0-3 r0-3 a | ...
    // Per 128-bit lane: bytes b0 b1 b2 b3 g0 g1 g2 g3 r0 r1 r2 r3 a a a a -> pixels b g r a.
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                           1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

}  // namespace

VG_AVX2 int YuvRowToArgbAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool halfChroma,
                             uint32_t* out, int n) {
    static const bool has = __builtin_cpu_supports("avx2");
    if (!has) return 0;
    const __m256i ones = _mm256_set1_epi16(1), k16 = _mm256_set1_epi16(16), k128 = _mm256_set1_epi16(128);
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + k));
        __m128i us, vs;
        if (halfChroma) {
            const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + (k >> 1)));
            const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + (k >> 1)));
            us = _mm_unpacklo_epi8(u8, u8);
            vs = _mm_unpacklo_epi8(v8, v8);
        } else {
            us = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + k));
            vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k));
        }
        // 16-bit values of pixels 0-7 | 8-15; the pairs take pixels 0-3 | 8-11 and 4-7 | 12-15.
        const __m256i c = _mm256_sub_epi16(_mm256_cvtepu8_epi16(ys), k16);
        const __m256i d = _mm256_sub_epi16(_mm256_cvtepu8_epi16(us), k128);
        const __m256i e = _mm256_sub_epi16(_mm256_cvtepu8_epi16(vs), k128);
        const __m256i a = Convert8(_mm256_unpacklo_epi16(c, ones), _mm256_unpacklo_epi16(d, e));
        const __m256i b = Convert8(_mm256_unpackhi_epi16(c, ones), _mm256_unpackhi_epi16(d, e));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8), _mm256_permute2x128_si256(a, b, 0x31));
    }
    return k;
}

#else

int YuvRowToArgbAvx2(const uint8_t*, const uint8_t*, const uint8_t*, bool, uint32_t*, int) {
    return 0;
}

#endif

}  // namespace plat::video
