// AVX2 versions of the hottest blend kernels, chosen at run time on processors that have AVX2
// (the build itself targets the x86-64 baseline). Each processes whole groups of eight pixels
// and returns how many it did; the caller finishes the rest.
#include "platform/gfx/kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace plat::gfx {
namespace {

#define VG_AVX2 __attribute__((target("avx2")))

VG_AVX2 inline __m256i Div255x16(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

VG_AVX2 inline void AlphaLanes(const BlendOp& op, __m256i s, __m256i& alo, __m256i& ahi) {
    const __m256i zero = _mm256_setzero_si256();
    if (!op.trans) {
        int a = op.mode == BlendMode::None ? 255 : op.param;
        alo = ahi = _mm256_set1_epi16(short(a));
        return;
    }
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
    ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
    if (op.mode != BlendMode::None && op.param != 255) {
        __m256i p = _mm256_set1_epi16(short(op.param));
        alo = Div255x16(_mm256_mullo_epi16(alo, p));
        ahi = Div255x16(_mm256_mullo_epi16(ahi, p));
    }
}

}  // namespace

VG_AVX2 int OverOpaqueAvx2(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
    const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255);
    const __m256i amask = _mm256_set1_epi32(int(0xFF000000u));
    const bool full = op.mode == BlendMode::None || op.param == 255;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (op.trans) {
            __m256i a = _mm256_and_si256(s, amask);
            if (full && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, amask)) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
                continue;
            }
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
        }
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i alo, ahi;
        AlphaLanes(op, s, alo, ahi);
        __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
        __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
        __m256i rlo = _mm256_add_epi16(_mm256_mullo_epi16(slo, alo),
                                       _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo)));
        __m256i rhi = _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi),
                                       _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi)));
        __m256i r = _mm256_packus_epi16(Div255x16(rlo), Div255x16(rhi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(r, amask));
    }
    return i;
}

template <bool kAdd>
VG_AVX2 int AddSubAvx2(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i cmask = _mm256_set1_epi32(0x00FFFFFF), amask = _mm256_set1_epi32(int(0xFF000000u));
    const bool full = op.mode == BlendMode::None || op.param == 255;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i t;
        __m256i a = _mm256_and_si256(s, amask);
        if (op.trans && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
        if (full && (!op.trans || _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, amask)) == -1)) {
            t = _mm256_and_si256(s, cmask);  // alpha 255: the source as it is
        } else {
            __m256i alo, ahi;
            AlphaLanes(op, s, alo, ahi);
            __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
            t = _mm256_packus_epi16(Div255x16(_mm256_mullo_epi16(slo, alo)),
                                    Div255x16(_mm256_mullo_epi16(shi, ahi)));
            t = _mm256_and_si256(t, cmask);
        }
        __m256i r = kAdd ? _mm256_adds_epu8(d, t) : _mm256_subs_epu8(d, t);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
    }
    return i;
}

template int AddSubAvx2<true>(const BlendOp&, const uint32_t*, uint32_t*, int);
template int AddSubAvx2<false>(const BlendOp&, const uint32_t*, uint32_t*, int);

// Two samples per step: each 128-bit lane holds one pixel's four texels as 16-bit channels.
VG_AVX2 int BilinearSpanAvx2(const uint32_t* pixels, ptrdiff_t stride, int64_t U, int64_t V, int64_t dU,
                             int64_t dV, uint32_t* out, int n) {
    const __m256i r128 = _mm256_set1_epi16(128);
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        int64_t U1 = U + dU, V1 = V + dV;
        const uint32_t* a = pixels + ptrdiff_t(V >> 32) * stride + (U >> 32);
        const uint32_t* b = pixels + ptrdiff_t(V1 >> 32) * stride + (U1 >> 32);
        __m256i top = _mm256_cvtepu8_epi16(_mm_set_epi32(int(b[1]), int(b[0]), int(a[1]), int(a[0])));
        __m256i bot = _mm256_cvtepu8_epi16(
            _mm_set_epi32(int(b[stride + 1]), int(b[stride]), int(a[stride + 1]), int(a[stride])));
        int fya = int(uint32_t(V >> 24) & 255), fyb = int(uint32_t(V1 >> 24) & 255);
        int fxa = int(uint32_t(U >> 24) & 255), fxb = int(uint32_t(U1 >> 24) & 255);
        __m256i fy = _mm256_setr_m128i(_mm_set1_epi16(short(fya)), _mm_set1_epi16(short(fyb)));
        __m256i gy = _mm256_sub_epi16(_mm256_set1_epi16(256), fy);
        __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(top, gy), _mm256_mullo_epi16(bot, fy));
        v = _mm256_srli_epi16(_mm256_add_epi16(v, r128), 8);
        __m256i wx = _mm256_setr_epi16(short(256 - fxa), short(256 - fxa), short(256 - fxa), short(256 - fxa),
                                       short(fxa), short(fxa), short(fxa), short(fxa), short(256 - fxb),
                                       short(256 - fxb), short(256 - fxb), short(256 - fxb), short(fxb),
                                       short(fxb), short(fxb), short(fxb));
        v = _mm256_mullo_epi16(v, wx);
        v = _mm256_add_epi16(v, _mm256_srli_si256(v, 8));
        v = _mm256_srli_epi16(_mm256_add_epi16(v, r128), 8);
        v = _mm256_packus_epi16(v, v);
        out[k] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(v)));
        out[k + 1] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(v, 1)));
        U = U1 + dU;
        V = V1 + dV;
    }
    return k;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace plat::gfx

#else

namespace plat::gfx {
bool HasAvx2() {
    return false;
}
int OverOpaqueAvx2(const BlendOp&, const uint32_t*, uint32_t*, int) {
    return 0;
}
template <bool kAdd>
int AddSubAvx2(const BlendOp&, const uint32_t*, uint32_t*, int) {
    return 0;
}
template int AddSubAvx2<true>(const BlendOp&, const uint32_t*, uint32_t*, int);
template int AddSubAvx2<false>(const BlendOp&, const uint32_t*, uint32_t*, int);
}  // namespace plat::gfx

#endif
