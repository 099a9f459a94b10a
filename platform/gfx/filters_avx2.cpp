// AVX2 versions of the blur's weighted sum of byte rows and of the tone filter, chosen at run time on processors that
// have AVX2 (the build itself targets the x86-64 baseline). Their results equal the plain loops'.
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
        const __m256i spread = _mm256_or_si256(y, _mm256_or_si256(_mm256_slli_epi32(y, 8), _mm256_slli_epi32(y, 16)));
        const __m256i toned = _mm256_subs_epu8(_mm256_adds_epu8(spread, add), sub);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(toned, alpha));
    }
    return i;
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
bool FiltersHaveAvx2() {
    return false;
}
}  // namespace plat::gfx

#endif
