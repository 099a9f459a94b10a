// AVX2 versions of the blur's weighted sum of byte rows, the tone filter, the hue filter and the
// reduction by 8, and AVX-512 versions of the weighted sum and the hue filter, chosen at run time on
// processors that have them (the build itself targets the x86-64 baseline). Their results equal the plain
// loops'.
#include "platform/gfx/filters_internal.h"
#include "platform/gfx/simd_intrinsics.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace plat::gfx {

namespace {

// Whether the taps taken two at a time (the last one with a weight of 0 when their number is odd)
// have weights summing to at most 128 a pair: each pair's sum of weighted bytes then stays within
// a signed 16-bit lane, so one multiply-add of interleaved bytes takes two taps at a time. Flat
// enough blurs (sigma above about 1.3 pixels) qualify; their weight tables in signed bytes.
bool PairedWeights(const uint16_t* weights, int taps, int16_t* pairs) {
    for (int k = 0; k < taps; k += 2) {
        const int w0 = weights[k], w1 = k + 1 < taps ? weights[k + 1] : 0;
        if (w0 + w1 > 128 || w0 > 127 || w1 > 127) return false;  // signed bytes
        pairs[k / 2] = int16_t(w0 | w1 << 8);
    }
    return true;
}

}  // namespace

__attribute__((target("avx2"))) size_t WeightedBytesAvx2(const uint8_t* const* src, const uint16_t* weights,
                                                         int taps, uint8_t* out, size_t n) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(128);
    int16_t pairs[65];
    size_t i = 0;
    if (taps <= 129 && PairedWeights(weights, taps, pairs)) {
        for (; i + 32 <= n; i += 32) {
            __m256i lo = half, hi = half;
            for (int k = 0; k < taps; k += 2) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[k] + i));
                const __m256i b =
                    k + 1 < taps ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[k + 1] + i)) : a;
                const __m256i w = _mm256_set1_epi16(pairs[k / 2]);
                lo = _mm256_add_epi16(lo, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w));
                hi = _mm256_add_epi16(hi, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w));
            }
            const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
        }
        return i;
    }
    for (; i + 32 <= n; i += 32) {
        __m256i lo = half, hi = half;
        for (int k = 0; k < taps; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[k] + i));
            const __m256i w = _mm256_set1_epi16(static_cast<short>(weights[k]));
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), w));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), w));
        }
        const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    return i;
}

// The same on 64 bytes at a time.
__attribute__((target("avx512f,avx512bw"))) size_t WeightedBytesAvx512(const uint8_t* const* src,
                                                                       const uint16_t* weights, int taps,
                                                                       uint8_t* out, size_t n) {
    const __m512i zero = _mm512_setzero_si512(), half = _mm512_set1_epi16(128);
    int16_t pairs[65];
    size_t i = 0;
    if (taps <= 129 && PairedWeights(weights, taps, pairs)) {
        for (; i + 64 <= n; i += 64) {
            __m512i lo = half, hi = half;
            for (int k = 0; k < taps; k += 2) {
                const __m512i a = _mm512_loadu_si512(src[k] + i);
                const __m512i b = k + 1 < taps ? _mm512_loadu_si512(src[k + 1] + i) : a;
                const __m512i w = _mm512_set1_epi16(pairs[k / 2]);
                lo = _mm512_add_epi16(lo, _mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), w));
                hi = _mm512_add_epi16(hi, _mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), w));
            }
            _mm512_storeu_si512(out + i,
                                _mm512_packus_epi16(_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)));
        }
        return i;
    }
    for (; i + 64 <= n; i += 64) {
        __m512i lo = half, hi = half;
        for (int k = 0; k < taps; ++k) {
            const __m512i v = _mm512_loadu_si512(src[k] + i);
            const __m512i w = _mm512_set1_epi16(static_cast<short>(weights[k]));
            lo = _mm512_add_epi16(lo, _mm512_mullo_epi16(_mm512_unpacklo_epi8(v, zero), w));
            hi = _mm512_add_epi16(hi, _mm512_mullo_epi16(_mm512_unpackhi_epi8(v, zero), w));
        }
        _mm512_storeu_si512(out + i, _mm512_packus_epi16(_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)));
    }
    return i;
}

// The tone filter on whole groups of eight pixels: Y = (77R + 150G + 29B + 128) >> 8, then each
// channel Y plus its offset, clamped (the offsets split into the parts added and taken away).
__attribute__((target("avx2"))) int MonoSpanAvx2(const uint32_t* in, uint32_t* out, int n, int dr, int dg,
                                                 int db) {
    // Bytes of a pixel in memory: B, G, R, A. 150 G is taken as 75 G twice so that every weight
    // fits a signed byte.
    const __m256i w1 = _mm256_set1_epi32(int(0x004D4B1D));  // B 29, G 75, R 77, A 0
    const __m256i w2 = _mm256_set1_epi32(int(0x00004B00));  // G 75
    const __m256i ones = _mm256_set1_epi16(1), round = _mm256_set1_epi32(128);
    const auto part = [](int r, int g, int b) {
        return int(uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
                   uint32_t(std::clamp(b, 0, 255)));
    };
    const __m256i add = _mm256_set1_epi32(part(dr, dg, db));
    const __m256i sub = _mm256_set1_epi32(part(-dr, -dg, -db));
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i y = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(p, w1), ones),
                                              _mm256_madd_epi16(_mm256_maddubs_epi16(p, w2), ones)),
                             round),
            8);
        const __m256i spread =
            _mm256_or_si256(y, _mm256_or_si256(_mm256_slli_epi32(y, 8), _mm256_slli_epi32(y, 16)));
        const __m256i toned = _mm256_subs_epu8(_mm256_adds_epu8(spread, add), sub);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(toned, alpha));
    }
    return i;
}

namespace {

#define VG_FILTER_AVX2 __attribute__((target("avx2")))
#define VG_FILTER_AVX512 __attribute__((target("avx512f,avx512bw")))

// The hue filter's two quotients, n / d truncated for 0 <= n < 65536 and 1 <= d <= 255, without a
// division: the hardware reciprocal (relative error below 1.5 x 2^-12), one Newton step (then below
// 10^-6 with the float roundings), the product plus 1/512. Every quotient here is at most 256, so
// its error stays below 1/2000; a quotient that is not whole lies at least 1/255 below the next
// whole number, and a whole one gains less than 1/512, so the truncation is exact.
VG_FILTER_AVX2 inline __m256i TruncDiv(__m256i num, __m256i den) {
    const __m256 d = _mm256_cvtepi32_ps(den);
    __m256 r = _mm256_rcp_ps(d);
    r = _mm256_mul_ps(r, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(d, r)));
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(num), r), _mm256_set1_ps(1.0f / 512)));
}

VG_FILTER_AVX512 inline __m512i TruncDiv(__m512i num, __m512i den) {
    const __m512 d = _mm512_cvtepi32_ps(den);
    __m512 r = _mm512_rcp14_ps(d);
    r = _mm512_mul_ps(r, _mm512_fnmadd_ps(d, r, _mm512_set1_ps(2.0f)));
    return _mm512_cvttps_epi32(_mm512_fmadd_ps(_mm512_cvtepi32_ps(num), r, _mm512_set1_ps(1.0f / 512)));
}

// Rounded x / 255 on 16-bit lanes, exact for 0..65025.
VG_FILTER_AVX2 inline __m256i Div255w(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

VG_FILTER_AVX512 inline __m512i Div255w(__m512i x) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

// Byte orders that put a pixel's (brightness, middle, least, alpha) bytes where each of the six hue
// regions wants them: regions 0..5 give (r g b) = (v t p) (q v p) (p v t) (p q v) (t p v) (v p q),
// the middle one t in the even regions and q in the odd ones.
constexpr int kRegionOrder[8] = {0x03000102, 0x03010002, 0x03020001, 0x03020100,
                                 0x03010200, 0x03000201, 0x03020100, 0x03020100};

}  // namespace

// The hue/saturation/brightness filter on whole groups of sixteen pixels, with the plain loop's
// results: the channels as 16-bit lanes (pixels 0-3 and 8-11 in the low 128 bits, 4-7 and 12-15 in
// the high), the two quotients on 32-bit lanes, then each pixel's three output bytes put in place by
// a byte shuffle chosen by its hue region.
VG_FILTER_AVX2 int HsbSpanAvx2(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat,
                               int bright) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1), c255 = _mm256_set1_epi16(255);
    const __m256i vhue = _mm256_set1_epi16(short(hue)), vsat = _mm256_set1_epi16(short(sat)),
                  vbright = _mm256_set1_epi16(short(bright));
    const __m256i toRG =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, 1, -1, 5, -1, 9, -1, 13, -1));
    const __m256i toB = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m256i orders = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRegionOrder));
    const __m256i lanePos =
        _mm256_broadcastsi128_si256(_mm_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 8));
        const __m256i rgA = _mm256_shuffle_epi8(A, toRG), rgB = _mm256_shuffle_epi8(B, toRG);
        const __m256i r = _mm256_unpacklo_epi64(rgA, rgB), g = _mm256_unpackhi_epi64(rgA, rgB);
        const __m256i b = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(A, toB), _mm256_shuffle_epi8(B, toB));
        const __m256i mx = _mm256_max_epu16(r, _mm256_max_epu16(g, b));
        const __m256i d = _mm256_sub_epi16(mx, _mm256_min_epu16(r, _mm256_min_epu16(g, b)));
        // Saturation: (d x 255 + mx / 2) / mx, 0 for black.
        const __m256i sn = _mm256_add_epi16(_mm256_mullo_epi16(d, c255), _mm256_srli_epi16(mx, 1));
        const __m256i sd = _mm256_max_epu16(mx, one);
        __m256i s =
            _mm256_packus_epi32(TruncDiv(_mm256_unpacklo_epi16(sn, zero), _mm256_unpacklo_epi16(sd, zero)),
                                TruncDiv(_mm256_unpackhi_epi16(sn, zero), _mm256_unpackhi_epi16(sd, zero)));
        __m256i h = vhue;
        if (mode == 1) {
            // Hue from the strongest channel (red first, then green): offset 0, 120 or 240 plus
            // 60 x (difference of the other two) / d truncated; a grey takes red's 0 / 1.
            const __m256i isR = _mm256_cmpeq_epi16(mx, r), isG = _mm256_cmpeq_epi16(mx, g);
            const __m256i x =
                _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_sub_epi16(r, g), _mm256_sub_epi16(b, r), isG),
                                   _mm256_sub_epi16(g, b), isR);
            const __m256i off = _mm256_andnot_si256(
                isR, _mm256_blendv_epi8(_mm256_set1_epi16(240), _mm256_set1_epi16(120), isG));
            const __m256i x60 = _mm256_mullo_epi16(_mm256_abs_epi16(x), _mm256_set1_epi16(60));
            const __m256i dd = _mm256_max_epu16(d, one);
            const __m256i q = _mm256_sign_epi16(
                _mm256_packs_epi32(
                    TruncDiv(_mm256_unpacklo_epi16(x60, zero), _mm256_unpacklo_epi16(dd, zero)),
                    TruncDiv(_mm256_unpackhi_epi16(x60, zero), _mm256_unpackhi_epi16(dd, zero))),
                x);
            // Shifted and brought into 0..359 from -60..659.
            h = _mm256_add_epi16(q, _mm256_add_epi16(off, vhue));
            h = _mm256_min_epu16(h, _mm256_add_epi16(h, _mm256_set1_epi16(360)));
            h = _mm256_min_epu16(h, _mm256_sub_epi16(h, _mm256_set1_epi16(360)));
        }
        s = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(s, vsat), zero), c255);
        const __m256i v = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(mx, vbright), zero), c255);
        // Back to red, green and blue: region h / 60 (h x 1093 / 65536 for h below 360), rem =
        // (h mod 60) x 255 / 60 = (h mod 60) x 17 / 4; p = v (255 - s) / 255 and the middle value
        // v (255 - s X / 255) / 255 with X = rem (q, odd regions) or 255 - rem (t, even ones).
        const __m256i region = _mm256_mulhi_epu16(h, _mm256_set1_epi16(1093));
        const __m256i within = _mm256_sub_epi16(h, _mm256_mullo_epi16(region, _mm256_set1_epi16(60)));
        const __m256i rem = _mm256_srli_epi16(_mm256_mullo_epi16(within, _mm256_set1_epi16(17)), 2);
        const __m256i odd = _mm256_srai_epi16(_mm256_slli_epi16(region, 15), 15);
        const __m256i X = _mm256_blendv_epi8(_mm256_sub_epi16(c255, rem), rem, odd);
        const __m256i p = Div255w(_mm256_mullo_epi16(v, _mm256_sub_epi16(c255, s)));
        const __m256i mid =
            Div255w(_mm256_mullo_epi16(v, _mm256_sub_epi16(c255, Div255w(_mm256_mullo_epi16(s, X)))));
        const __m256i low = _mm256_or_si256(v, _mm256_slli_epi16(mid, 8));
        const __m256i high = _mm256_or_si256(p, _mm256_set1_epi16(short(0xFF00)));
        const __m256i ordA = _mm256_add_epi32(
            _mm256_permutevar8x32_epi32(orders, _mm256_unpacklo_epi16(region, zero)), lanePos);
        const __m256i ordB = _mm256_add_epi32(
            _mm256_permutevar8x32_epi32(orders, _mm256_unpackhi_epi16(region, zero)), lanePos);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_shuffle_epi8(_mm256_unpacklo_epi16(low, high), ordA));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8),
                            _mm256_shuffle_epi8(_mm256_unpackhi_epi16(low, high), ordB));
    }
    return i;
}

// The same steps on whole groups of 32 pixels, the choices through masks.
VG_FILTER_AVX512 int HsbSpanAvx512(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat,
                                   int bright) {
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi16(1), c255 = _mm512_set1_epi16(255);
    const __m512i vhue = _mm512_set1_epi16(short(hue)), vsat = _mm512_set1_epi16(short(sat)),
                  vbright = _mm512_set1_epi16(short(bright));
    const __m512i toRG =
        _mm512_broadcast_i32x4(_mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, 1, -1, 5, -1, 9, -1, 13, -1));
    const __m512i toB =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m512i orders =
        _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRegionOrder)));
    const __m512i lanePos = _mm512_broadcast_i32x4(_mm_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C));
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i A = _mm512_loadu_si512(in + i), B = _mm512_loadu_si512(in + i + 16);
        const __m512i rgA = _mm512_shuffle_epi8(A, toRG), rgB = _mm512_shuffle_epi8(B, toRG);
        const __m512i r = _mm512_unpacklo_epi64(rgA, rgB), g = _mm512_unpackhi_epi64(rgA, rgB);
        const __m512i b = _mm512_unpacklo_epi64(_mm512_shuffle_epi8(A, toB), _mm512_shuffle_epi8(B, toB));
        const __m512i mx = _mm512_max_epu16(r, _mm512_max_epu16(g, b));
        const __m512i d = _mm512_sub_epi16(mx, _mm512_min_epu16(r, _mm512_min_epu16(g, b)));
        const __m512i sn = _mm512_add_epi16(_mm512_mullo_epi16(d, c255), _mm512_srli_epi16(mx, 1));
        const __m512i sd = _mm512_max_epu16(mx, one);
        __m512i s =
            _mm512_packus_epi32(TruncDiv(_mm512_unpacklo_epi16(sn, zero), _mm512_unpacklo_epi16(sd, zero)),
                                TruncDiv(_mm512_unpackhi_epi16(sn, zero), _mm512_unpackhi_epi16(sd, zero)));
        __m512i h = vhue;
        if (mode == 1) {
            const __mmask32 isR = _mm512_cmpeq_epi16_mask(mx, r), isG = _mm512_cmpeq_epi16_mask(mx, g);
            __m512i x = _mm512_mask_blend_epi16(isG, _mm512_sub_epi16(r, g), _mm512_sub_epi16(b, r));
            x = _mm512_mask_blend_epi16(isR, x, _mm512_sub_epi16(g, b));
            const __m512i off = _mm512_maskz_mov_epi16(
                _knot_mask32(isR),
                _mm512_mask_blend_epi16(isG, _mm512_set1_epi16(240), _mm512_set1_epi16(120)));
            const __m512i x60 = _mm512_mullo_epi16(_mm512_abs_epi16(x), _mm512_set1_epi16(60));
            const __m512i dd = _mm512_max_epu16(d, one);
            __m512i q = _mm512_packs_epi32(
                TruncDiv(_mm512_unpacklo_epi16(x60, zero), _mm512_unpacklo_epi16(dd, zero)),
                TruncDiv(_mm512_unpackhi_epi16(x60, zero), _mm512_unpackhi_epi16(dd, zero)));
            q = _mm512_mask_sub_epi16(q, _mm512_movepi16_mask(x), zero, q);
            h = _mm512_add_epi16(q, _mm512_add_epi16(off, vhue));
            h = _mm512_min_epu16(h, _mm512_add_epi16(h, _mm512_set1_epi16(360)));
            h = _mm512_min_epu16(h, _mm512_sub_epi16(h, _mm512_set1_epi16(360)));
        }
        s = _mm512_min_epi16(_mm512_max_epi16(_mm512_add_epi16(s, vsat), zero), c255);
        const __m512i v = _mm512_min_epi16(_mm512_max_epi16(_mm512_add_epi16(mx, vbright), zero), c255);
        const __m512i region = _mm512_mulhi_epu16(h, _mm512_set1_epi16(1093));
        const __m512i within = _mm512_sub_epi16(h, _mm512_mullo_epi16(region, _mm512_set1_epi16(60)));
        const __m512i rem = _mm512_srli_epi16(_mm512_mullo_epi16(within, _mm512_set1_epi16(17)), 2);
        const __m512i X =
            _mm512_mask_blend_epi16(_mm512_test_epi16_mask(region, one), _mm512_sub_epi16(c255, rem), rem);
        const __m512i p = Div255w(_mm512_mullo_epi16(v, _mm512_sub_epi16(c255, s)));
        const __m512i mid =
            Div255w(_mm512_mullo_epi16(v, _mm512_sub_epi16(c255, Div255w(_mm512_mullo_epi16(s, X)))));
        const __m512i low = _mm512_or_si512(v, _mm512_slli_epi16(mid, 8));
        const __m512i high = _mm512_or_si512(p, _mm512_set1_epi16(short(0xFF00)));
        const __m512i ordA =
            _mm512_add_epi32(_mm512_permutexvar_epi32(_mm512_unpacklo_epi16(region, zero), orders), lanePos);
        const __m512i ordB =
            _mm512_add_epi32(_mm512_permutexvar_epi32(_mm512_unpackhi_epi16(region, zero), orders), lanePos);
        _mm512_storeu_si512(out + i, _mm512_shuffle_epi8(_mm512_unpacklo_epi16(low, high), ordA));
        _mm512_storeu_si512(out + i + 16, _mm512_shuffle_epi8(_mm512_unpackhi_epi16(low, high), ordB));
    }
    return i;
}

// Rounded means of 8 x 8 blocks: each block's rows summed as 16-bit channels, then its columns.
VG_FILTER_AVX2 void ReduceBy8RowAvx2(const uint32_t* top, ptrdiff_t inStride, int ow, uint32_t* o) {
    const __m256i zero = _mm256_setzero_si256();
    const __m128i half = _mm_set1_epi16(32);
    for (int ox = 0; ox < ow; ++ox) {
        const uint32_t* p = top + ptrdiff_t(ox) * 8;
        __m256i lo = zero, hi = zero;
        for (int y = 0; y < 8; ++y) {
            const __m256i v =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + ptrdiff_t(y) * inStride));
            lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(v, zero));
            hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(v, zero));
        }
        // Lanes hold pixels (0, 1 | 4, 5) and (2, 3 | 6, 7): fold them into one pixel's sums.
        const __m256i s = _mm256_add_epi16(lo, hi);
        __m128i t = _mm_add_epi16(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        t = _mm_add_epi16(t, _mm_srli_si128(t, 8));
        t = _mm_srli_epi16(_mm_add_epi16(t, half), 6);
        o[ox] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(t, t)));
    }
}

// Two blocks a step on 512 bits, each row of both in one load; each of the eight rows is fetched
// four steps (four lines) ahead, as most of a full-screen picture lies outside the first caches.
VG_FILTER_AVX512 int ReduceBy8RowAvx512(const uint32_t* top, ptrdiff_t inStride, int ow, uint32_t* o) {
    const __m512i zero = _mm512_setzero_si512();
    const __m128i half = _mm_set1_epi16(32);
    int ox = 0;
    for (; ox + 2 <= ow; ox += 2) {
        const uint32_t* p = top + ptrdiff_t(ox) * 8;
        __m512i lo = zero, hi = zero;
        for (int y = 0; y < 8; ++y) {
            const __m512i v = _mm512_loadu_si512(p + ptrdiff_t(y) * inStride);
            _mm_prefetch(reinterpret_cast<const char*>(p + ptrdiff_t(y) * inStride + 64), _MM_HINT_T0);
            lo = _mm512_add_epi16(lo, _mm512_unpacklo_epi8(v, zero));
            hi = _mm512_add_epi16(hi, _mm512_unpackhi_epi8(v, zero));
        }
        // Lanes 0 and 1 hold the first block's sums, 2 and 3 the second's, two pixels' each.
        __m512i s = _mm512_add_epi16(lo, hi);
        s = _mm512_add_epi16(s, _mm512_shuffle_i64x2(s, s, 0xB1));
        const __m128i a = _mm512_castsi512_si128(s), b = _mm512_extracti32x4_epi32(s, 2);
        __m128i t = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
        t = _mm_srli_epi16(_mm_add_epi16(t, half), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + ox), _mm_packus_epi16(t, t));
    }
    return ox;
}

bool FiltersHaveAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool FiltersHaveAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}

}  // namespace plat::gfx

#else

namespace plat::gfx {
size_t WeightedBytesAvx2(const uint8_t* const*, const uint16_t*, int, uint8_t*, size_t) {
    return 0;
}
size_t WeightedBytesAvx512(const uint8_t* const*, const uint16_t*, int, uint8_t*, size_t) {
    return 0;
}
int MonoSpanAvx2(const uint32_t*, uint32_t*, int, int, int, int) {
    return 0;
}
int HsbSpanAvx2(const uint32_t*, uint32_t*, int, int, int, int, int) {
    return 0;
}
int HsbSpanAvx512(const uint32_t*, uint32_t*, int, int, int, int, int) {
    return 0;
}
bool FiltersHaveAvx512() {
    return false;
}
bool FiltersHaveAvx2() {
    return false;
}
void ReduceBy8RowAvx2(const uint32_t*, ptrdiff_t, int, uint32_t*) {}
int ReduceBy8RowAvx512(const uint32_t*, ptrdiff_t, int, uint32_t*) {
    return 0;
}
}  // namespace plat::gfx

#endif
