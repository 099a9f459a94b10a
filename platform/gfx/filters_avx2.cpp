// AVX2 version of the blur's weighted sum of byte rows, chosen at run time on processors that
// have AVX2 (the build itself targets the x86-64 baseline). Its results equal the plain loop's.
#include "platform/gfx/filters_internal.h"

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
bool FiltersHaveAvx2() {
    return false;
}
}  // namespace plat::gfx

#endif
