// AVX2 versions of the blur's weighted sum of byte rows, the tone filter and the hue filter, chosen at run
// time on processors that have AVX2 (the build itself targets the x86-64 baseline). Their results equal the
// plain loops'.
#include "platform/gfx/filters_internal.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace plat::gfx {

__attribute__((target("avx2"))) size_t WeightedBytesAvx2(const uint8_t* const* src, const uint16_t* weights,
                                                         int taps, uint8_t* out, size_t n) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(128);
    size_t i = 0;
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

// Exact integer quotients through float division: every numerator here is below 2^24 in size and
// every divisor at most 255, so a quotient that is not whole stays at least 1/255 away from the
// next whole number, far beyond the rounding of a float.
VG_FILTER_AVX2 inline __m256i TruncDiv(__m256i num, __m256i den) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(den)));
}

VG_FILTER_AVX2 inline __m256i Div255x8(__m256i x) {
    const __m256i y = _mm256_add_epi32(x, _mm256_set1_epi32(128));
    return _mm256_srli_epi32(_mm256_add_epi32(y, _mm256_srli_epi32(y, 8)), 8);
}

VG_FILTER_AVX2 inline __m256i Select(__m256i mask, __m256i yes, __m256i no) {
    return _mm256_blendv_epi8(no, yes, mask);
}

}  // namespace

// The hue/saturation/brightness filter on whole groups of eight pixels, step for step as the
// plain loop (hue from the strongest channel, saturation rounded, six hue regions back).
VG_FILTER_AVX2 int HsbSpanAvx2(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat,
                               int bright) {
    const __m256i c255 = _mm256_set1_epi32(255), c60 = _mm256_set1_epi32(60), c360 = _mm256_set1_epi32(360),
                  zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i vhue = _mm256_set1_epi32(hue), vsat = _mm256_set1_epi32(sat),
                  vbright = _mm256_set1_epi32(bright);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(px, 16), c255);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 8), c255);
        const __m256i b = _mm256_and_si256(px, c255);
        const __m256i mx = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
        const __m256i mn = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
        const __m256i d = _mm256_sub_epi32(mx, mn);
        const __m256i dd = _mm256_max_epi32(d, one);
        // Saturation: (d x 255 + mx / 2) / mx, 0 for black.
        __m256i s = TruncDiv(_mm256_add_epi32(_mm256_mullo_epi32(d, c255), _mm256_srli_epi32(mx, 1)),
                             _mm256_max_epi32(mx, one));
        // Hue from the strongest channel (red first, then green), 0 for a grey.
        __m256i hr = _mm256_add_epi32(TruncDiv(_mm256_mullo_epi32(_mm256_sub_epi32(g, b), c60), dd), c360);
        hr = Select(_mm256_cmpgt_epi32(c360, hr), hr, _mm256_sub_epi32(hr, c360));
        const __m256i hg = _mm256_add_epi32(TruncDiv(_mm256_mullo_epi32(_mm256_sub_epi32(b, r), c60), dd),
                                            _mm256_set1_epi32(120));
        const __m256i hb = _mm256_add_epi32(TruncDiv(_mm256_mullo_epi32(_mm256_sub_epi32(r, g), c60), dd),
                                            _mm256_set1_epi32(240));
        __m256i h = Select(_mm256_cmpeq_epi32(mx, r), hr, Select(_mm256_cmpeq_epi32(mx, g), hg, hb));
        h = Select(_mm256_cmpeq_epi32(d, zero), zero, h);
        if (mode == 1) {
            h = _mm256_add_epi32(h, vhue);
            h = Select(_mm256_cmpgt_epi32(c360, h), h, _mm256_sub_epi32(h, c360));
        } else {
            h = vhue;
        }
        s = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(s, vsat), zero), c255);
        const __m256i v = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(mx, vbright), zero), c255);
        // Back to red, green and blue.
        const __m256i region = TruncDiv(h, c60);
        const __m256i within = _mm256_sub_epi32(h, _mm256_mullo_epi32(region, c60));
        const __m256i rem = TruncDiv(_mm256_mullo_epi32(within, c255), c60);
        const __m256i p = Div255x8(_mm256_mullo_epi32(v, _mm256_sub_epi32(c255, s)));
        const __m256i q =
            Div255x8(_mm256_mullo_epi32(v, _mm256_sub_epi32(c255, Div255x8(_mm256_mullo_epi32(s, rem)))));
        const __m256i t = Div255x8(_mm256_mullo_epi32(
            v, _mm256_sub_epi32(c255, Div255x8(_mm256_mullo_epi32(s, _mm256_sub_epi32(c255, rem))))));
        const __m256i in0 = _mm256_cmpeq_epi32(region, zero), in1 = _mm256_cmpeq_epi32(region, one),
                      in2 = _mm256_cmpeq_epi32(region, _mm256_set1_epi32(2)),
                      in3 = _mm256_cmpeq_epi32(region, _mm256_set1_epi32(3)),
                      in4 = _mm256_cmpeq_epi32(region, _mm256_set1_epi32(4));
        // Regions 0..5: (v t p) (q v p) (p v t) (p q v) (t p v) (v p q).
        const __m256i ro = Select(in0, v, Select(in1, q, Select(in2, p, Select(in3, p, Select(in4, t, v)))));
        const __m256i go = Select(in0, t, Select(in1, v, Select(in2, v, Select(in3, q, p))));
        const __m256i bo = Select(in0, p, Select(in1, p, Select(in2, t, Select(in3, v, Select(in4, v, q)))));
        const __m256i rgb =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(ro, 16), _mm256_slli_epi32(go, 8)), bo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(rgb, _mm256_set1_epi32(int(0xFF000000u))));
    }
    return i;
}

// Rounded means of 8 x 8 blocks: each block's rows summed as 16-bit channels, then its columns.
VG_FILTER_AVX2 void ReduceBy8Avx2(const uint32_t* in, ptrdiff_t inStride, int ow, int oh, uint32_t* out,
                                  ptrdiff_t outStride) {
    const __m256i zero = _mm256_setzero_si256();
    const __m128i half = _mm_set1_epi16(32);
    for (int oy = 0; oy < oh; ++oy) {
        const uint32_t* top = in + ptrdiff_t(oy) * 8 * inStride;
        uint32_t* o = out + ptrdiff_t(oy) * outStride;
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
}

bool FiltersHaveAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace plat::gfx

#else

namespace plat::gfx {
size_t WeightedBytesAvx2(const uint8_t* const*, const uint16_t*, int, uint8_t*, size_t) {
    return 0;
}
int MonoSpanAvx2(const uint32_t*, uint32_t*, int, int, int, int) {
    return 0;
}
int HsbSpanAvx2(const uint32_t*, uint32_t*, int, int, int, int, int) {
    return 0;
}
bool FiltersHaveAvx2() {
    return false;
}
void ReduceBy8Avx2(const uint32_t*, ptrdiff_t, int, int, uint32_t*, ptrdiff_t) {}
}  // namespace plat::gfx

#endif
