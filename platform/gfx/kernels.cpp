// Blend kernels: a scalar reference and SSE2 versions of the hot rules.
#include "platform/gfx/kernels.h"

#include <algorithm>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gfx/draw_queue.h"

namespace plat::gfx {

// kernels_avx2.cpp
// With `wide`, "over" an opaque target sixteen pixels a step (AVX-512 with VL and BW).
void BlendRowsAvx2(const BlendOp& op, const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst,
                   ptrdiff_t dstStride, int n, int rows, bool wide);
bool BlendRowsTogetherAvx2(const BlendedRows* draws, int k, bool wide);
void BilinearClampedAvx2(const uint32_t* pixels, int stride, int64_t U, int64_t V, int64_t dU, int64_t dV,
                         const int lim[4], uint32_t* out, int n);
int BilinearSpanAvx2(const uint32_t* pixels, ptrdiff_t stride, int64_t U, int64_t V, int64_t dU, int64_t dV,
                     uint32_t* out, int n);
int PickColumnsAvx2(const uint32_t* row, int rowLen, const int* x, uint32_t* out, int n);
// With `wide`, "over" an opaque target sixteen pixels a step (AVX-512 with VL and BW).
bool PickBlendRowsAvx2(const BlendOp& op, const int tint[3], const uint32_t* pixels, ptrdiff_t stride,
                       int rowLen, const int* rowY, const int* x, int n, int room, uint32_t* dst,
                       ptrdiff_t dstStride, int rows, bool wide);
bool PickOverStretchAvx512(const BlendOp& op, const uint32_t* pixels, ptrdiff_t stride, int rowLen,
                           const NearestAxis& cols, const NearestAxis& rows, uint32_t* dst,
                           ptrdiff_t dstStride);
bool LerpBlendRowsAvx512(const BlendOp& op, const int tint[3], const StretchRows& s, uint32_t* dst,
                         ptrdiff_t dstStride);
// With `wide`, rows take sixteen samples a step (AVX-512 with VL and BW).
bool ClampedBlendAvx2(bool bilinear, const uint32_t* pixels, int stride, const SampleSpan* spans, int count,
                      const SampleSteps* steps, const int lim[4], bool pack, const BlendOp& op,
                      const int tint[3], bool wide);
int TintSpanAvx2(uint32_t* px, int n, int r, int g, int b);
// With `wide`, "over" an opaque target sixteen pixels a step (AVX-512 with VL and BW).
bool CoverageBlendRowsAvx2(const BlendOp& op, const CoverageRun* runs, int count, ptrdiff_t pitch,
                           ptrdiff_t stride, bool wide);
// With `wide`, "over" an opaque target sixteen pixels a step (AVX-512 with VL and BW).
bool TintBlendRowsAvx2(const BlendOp& op, const int tint[3], const uint32_t* src, ptrdiff_t srcStride,
                       uint32_t* dst, ptrdiff_t dstStride, int n, int rows, bool wide);
int RuleFadeSpanAvx2(const uint32_t* src, const RuleRamp* ramp, int fade, bool trans, uint32_t* out, int n);
bool HasCoveredBoxes();
int CoverSpansAvx2(const int32_t* e0, const int32_t* dx, const int32_t* dy, int edges, int w, int rows,
                   uint32_t* row, ptrdiff_t stride, int64_t U, int64_t V, const int64_t* dQ,
                   const int64_t* dQy, int steps, SampleSpan* out);

namespace {

// Master switch for every vector path. Change it only through SetFastPaths, which flushes queued
// draws and recomputes gPolyPaths. The dispatchers read the cached gPolyPaths, so a direct write
// would leave it stale.
bool gFastPaths = true;
// Permits the AVX-512 kernels. Change it only through SetWideVectors, for the same reason as
// gFastPaths.
bool gWideVectors = true;

// Whether the vector kernels may take sixteen pixels a step (AVX-512 with VL and BW).
bool WideLanes() {
    // Reads the cached snapshot that CurrentPolyPaths fills from gWideVectors and HasAvx512VL(),
    // not the live flag.
    return gPolyPaths.wideLanes;
}

// Pixels are packed with alpha in bits 24..31 and the colour bytes at shifts 16, 8 and 0.
// TintSpanRef applies r, g and b to those shifts in that order.
inline uint32_t Ch(uint32_t p, int shift) {
    return (p >> shift) & 255;
}

// Effective alpha of a source pixel.
inline uint32_t EffAlpha(const BlendOp& op, uint32_t s) {
    // Without `trans` the source alpha byte is ignored and treated as 255. Every mode except None
    // then scales alpha by param. For example, alpha 128 with param 128 gives Div255(16384), about
    // 64.
    uint32_t a = op.trans ? (s >> 24) : 255;
    return op.mode == BlendMode::None ? a : Div255(a * uint32_t(op.param));
}

// Each colour channel is a 255-weighted mix of source and destination, and the result is always
// fully opaque. For example, s = 255, d = 0 and al = 128 give Div255(32640) = 128.
inline uint32_t OverOpaque(uint32_t s, uint32_t d, uint32_t al) {
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) out |= Div255(Ch(s, sh) * al + Ch(d, sh) * (255 - al)) << sh;
    return out;
}

// Non-premultiplied "over" onto a target with alpha.
inline uint32_t OverAlpha(uint32_t s, uint32_t d, uint32_t al) {
    // wd is the destination's remaining weight under the source, and ao is the output alpha. For
    // example, al = 128 over ad = 255 gives wd = 127 and ao = 255, so a channel becomes (s*128 +
    // d*127 + 127) / 255. Adding ao / 2 rounds to nearest, and the ao == 0 check keeps the
    // division from dividing by zero.
    uint32_t ad = d >> 24;
    uint32_t wd = Div255(ad * (255 - al));
    uint32_t ao = al + wd;
    if (ao == 0) return 0;
    uint32_t out = ao << 24;
    for (int sh = 0; sh < 24; sh += 8) out |= ((Ch(s, sh) * al + Ch(d, sh) * wd + ao / 2) / ao) << sh;
    return out;
}

// Scalar rule for one pixel, used by BlendSpanRef as the reference for the SSE kernels below. Zero
// effective alpha leaves the destination untouched in every mode. InvSrc flips only the colour
// bytes and then blends like Alpha. Add and Sub saturate at 255 and 0 and keep the destination
// alpha. MulAlpha moves the source channel toward white by (255 - al) and multiplies the
// destination by it, so al = 0 leaves the destination unchanged.
uint32_t BlendPixel(const BlendOp& op, uint32_t s, uint32_t d) {
    uint32_t al = EffAlpha(op, s);
    if (al == 0) return d;
    switch (op.mode) {
        case BlendMode::InvSrc:
            s ^= 0x00FFFFFFu;
            [[fallthrough]];
        case BlendMode::None:
        case BlendMode::Alpha:
            return op.dstAlpha ? OverAlpha(s, d, al) : OverOpaque(s, d, al);
        case BlendMode::Add: {
            uint32_t out = d & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8)
                out |= std::min<uint32_t>(255, Ch(d, sh) + Div255(Ch(s, sh) * al)) << sh;
            return out;
        }
        case BlendMode::Sub: {
            uint32_t out = d & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                int v = int(Ch(d, sh)) - int(Div255(Ch(s, sh) * al));
                out |= uint32_t(std::max(0, v)) << sh;
            }
            return out;
        }
        case BlendMode::MulAlpha: {
            uint32_t out = d & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                uint32_t f = Div255(Ch(s, sh) * al + 255 * (255 - al));
                out |= Div255(Ch(d, sh) * f) << sh;
            }
            return out;
        }
    }
    // Reached only for a mode value that the switch does not list.
    return d;
}

#if defined(__SSE2__)

// div255 of eight 16-bit lanes holding 0..65025.
inline __m128i Div255x8(__m128i x) {
    // Computes (x + 128) * 257 >> 16 in unsigned 16-bit lanes. The sum stays below 65536 for x up
    // to 65025. For example, 32640 gives 128 and 65025 gives 255.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Per-pixel effective alpha, broadcast to the four 16-bit lanes of each pixel (lo: pixels 0-1,
// hi: pixels 2-3).
inline void AlphaLanes(const BlendOp& op, __m128i s, __m128i& alo, __m128i& ahi) {
    const __m128i zero = _mm_setzero_si128();
    if (!op.trans) {
        // Without `trans` every pixel gets the same constant: 255 for None and param otherwise,
        // matching EffAlpha.
        int a = op.mode == BlendMode::None ? 255 : op.param;
        alo = ahi = _mm_set1_epi16(short(a));
        return;
    }
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    // Shuffle code 0xFF copies word 3 of each four-word pixel, its alpha, into all four words. The
    // colour lanes can then be multiplied by the alpha directly.
    alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
    ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
    // The scaling is skipped for param 255 because it would leave the alpha unchanged.
    if (op.mode != BlendMode::None && op.param != 255) {
        __m128i p = _mm_set1_epi16(short(op.param));
        alo = Div255x8(_mm_mullo_epi16(alo, p));
        ahi = Div255x8(_mm_mullo_epi16(ahi, p));
    }
}

void OverOpaqueSse(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
    const __m128i amask = _mm_set1_epi32(int(0xFF000000u));
    const bool full = op.mode == BlendMode::None || op.param == 255;
    // When the source is ignored as opaque and nothing scales its alpha, "over" reduces to copying
    // the source with the alpha byte forced to 255.
    if (!op.trans && full) {
        for (int i = 0; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
        return;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (op.trans) {
            // Quick outs on fully opaque or fully transparent groups.
            __m128i a = _mm_and_si128(s, amask);
            // The copy keeps the source alpha, which the mask test has just shown to be 255 in all
            // four pixels.
            if (full && _mm_movemask_epi8(_mm_cmpeq_epi32(a, amask)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
                continue;
            }
            // Four transparent pixels leave the destination as it is, as BlendPixel does for zero
            // alpha.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i alo, ahi;
        AlphaLanes(op, s, alo, ahi);
        __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        // The two weights add up to 255, so the sum of products is at most 65025 and fits each
        // unsigned 16-bit lane.
        __m128i rlo =
            _mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo)));
        __m128i rhi =
            _mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi)));
        // Every lane is at most 255 after Div255x8, so the saturating pack never clips. The alpha
        // byte computed here is overwritten with 255 on the next line.
        __m128i r = _mm_packus_epi16(Div255x8(rlo), Div255x8(rhi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(r, amask));
    }
    // The zero-filled padding is blended as well, but only the first n - i results are copied
    // back. The recursive call with n = 4 runs the vector loop exactly once.
    if (i < n) {  // the last one to three pixels through a padded group of four
        uint32_t s4[4] = {}, d4[4] = {};
        std::copy(src + i, src + n, s4);
        std::copy(dst + i, dst + n, d4);
        OverOpaqueSse(op, s4, d4, 4);
        std::copy(d4, d4 + (n - i), dst + i);
    }
}

// Add and Sub: d +/- div255(s * alpha), saturated, destination alpha kept.
template <bool kAdd>
void AddSubSse(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cmask = _mm_set1_epi32(0x00FFFFFF), amask = _mm_set1_epi32(int(0xFF000000u));
    const bool full = op.mode == BlendMode::None || op.param == 255;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i a = _mm_and_si128(s, amask), t;
        // A group whose four alphas are all zero adds or subtracts nothing, so it is skipped.
        if (op.trans && _mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
        // When every effective alpha is 255, Div255(s * 255) equals s, so the source colours are
        // used unscaled.
        if (full && (!op.trans || _mm_movemask_epi8(_mm_cmpeq_epi32(a, amask)) == 0xFFFF)) {
            t = _mm_and_si128(s, cmask);  // alpha 255: the source as it is
        } else {
            __m128i alo, ahi;
            AlphaLanes(op, s, alo, ahi);
            __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
            t = _mm_packus_epi16(Div255x8(_mm_mullo_epi16(slo, alo)), Div255x8(_mm_mullo_epi16(shi, ahi)));
            // The alpha byte of t is cleared, so the saturating byte add or subtract leaves the
            // destination alpha unchanged.
            t = _mm_and_si128(t, cmask);
        }
        // Per-byte saturation gives the same results as the scalar min(255, ...) and max(0, ...).
        __m128i r = kAdd ? _mm_adds_epu8(d, t) : _mm_subs_epu8(d, t);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
    }
    if (i < n) {  // the last one to three pixels through a padded group of four
        uint32_t s4[4] = {}, d4[4] = {};
        std::copy(src + i, src + n, s4);
        std::copy(dst + i, dst + n, d4);
        AddSubSse<kAdd>(op, s4, d4, 4);
        std::copy(d4, d4 + (n - i), dst + i);
    }
}

// MulAlpha: d * div255(s * alpha + 255 (255 - alpha)) / 255 per channel, destination alpha kept.
void MulAlphaSse(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
    const __m128i amask = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i alo, ahi;
        AlphaLanes(op, s, alo, ahi);
        // For each 16-bit lane, s*a + 255*(255 - a) is at most 65025, so the lane does not
        // overflow before Div255x8. The product d*f is bounded in the same way.
        auto half = [&](__m128i sh, __m128i dh, __m128i a) {
            __m128i f = Div255x8(
                _mm_add_epi16(_mm_mullo_epi16(sh, a), _mm_mullo_epi16(c255, _mm_sub_epi16(c255, a))));
            return Div255x8(_mm_mullo_epi16(dh, f));
        };
        __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), alo),
                                     half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), ahi));
        // The colour bytes come from the result, and the alpha byte is copied from the
        // destination.
        r = _mm_or_si128(_mm_andnot_si128(amask, r), _mm_and_si128(d, amask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
    }
    if (i < n) {  // the last one to three pixels through a padded group of four
        uint32_t s4[4] = {}, d4[4] = {};
        std::copy(src + i, src + n, s4);
        std::copy(dst + i, dst + n, d4);
        MulAlphaSse(op, s4, d4, 4);
        std::copy(d4, d4 + (n - i), dst + i);
    }
}

// "Over" onto a target with alpha (also the inverted source): wd = div255(ad (255 - alpha)),
// ao = alpha + wd, channel = (s alpha + d wd + ao / 2) / ao. The quotient is at most 255.5 and its
// numerator below 2^17, so a single-precision division truncates to the exact integer quotient.
void OverAlphaSse(const BlendOp& op, bool invert, const uint32_t* src, uint32_t* dst, int n) {
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
    // The flip mask is applied after AlphaLanes and only covers the colour bytes, so the effective
    // alpha always comes from the source as loaded.
    const __m128i flip = _mm_set1_epi32(invert ? 0x00FFFFFF : 0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i alo, ahi;
        AlphaLanes(op, s, alo, ahi);
        s = _mm_xor_si128(s, flip);
        // Per pixel as 32-bit lanes: alpha, destination alpha, wd, ao.
        __m128i al = _mm_packs_epi32(_mm_srli_epi64(alo, 48), _mm_srli_epi64(ahi, 48));
        __m128i ad = _mm_srli_epi32(d, 24);
        // With the upper halves zero, a 16-bit multiply suffices: ad*(255 - al) is at most 65025.
        __m128i wd = Div255x8(_mm_mullo_epi16(ad, _mm_sub_epi16(c255, al)));  // 16-bit lanes, high halves 0
        __m128i ao = _mm_add_epi32(al, wd);
        // Holds ao as a float, used as the divisor for all three channels.
        __m128 inv = _mm_cvtepi32_ps(ao);
        __m128i half = _mm_srli_epi32(ao, 1);
        // Channel c of the four pixels: (sc al + dc wd + ao / 2) / ao.
        __m128i out = _mm_and_si128(_mm_slli_epi32(ao, 24), _mm_set1_epi32(int(0xFF000000u)));
        for (int sh = 0; sh < 24; sh += 8) {
            __m128i sc = _mm_and_si128(_mm_srli_epi32(s, sh), _mm_set1_epi32(255));
            __m128i dc = _mm_and_si128(_mm_srli_epi32(d, sh), _mm_set1_epi32(255));
            // Because the upper halves of sc, dc, al and wd are zero, each madd produces the exact
            // 32-bit product sc*al or dc*wd.
            __m128i num = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(sc, al), _mm_madd_epi16(dc, wd)), half);
            // Lanes where ao is 0 produce no meaningful quotient here. They are replaced from the
            // destination below.
            __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(num), inv));
            out = _mm_or_si128(out, _mm_slli_epi32(q, sh));
        }
        // Alpha 0 leaves the destination as it is (ao is 0 only then).
        __m128i keep = _mm_cmpeq_epi32(al, zero);
        out = _mm_or_si128(_mm_andnot_si128(keep, out), _mm_and_si128(keep, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    if (i < n) {  // the last one to three pixels through a padded group of four
        uint32_t s4[4] = {}, d4[4] = {};
        std::copy(src + i, src + n, s4);
        std::copy(dst + i, dst + n, d4);
        OverAlphaSse(op, invert, s4, d4, 4);
        std::copy(d4, d4 + (n - i), dst + i);
    }
}

#endif

}  // namespace

// Pixel-by-pixel path that every fast path must match. It is also the fallback whenever no vector
// kernel applies.
void BlendSpanRef(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
    for (int i = 0; i < n; ++i) dst[i] = BlendPixel(op, src[i], dst[i]);
}

// Dispatches in a fixed order. With fast paths off, it uses the scalar reference. With AVX2, it
// makes a one-row call with zero strides. Otherwise it picks the SSE2 kernel for the mode. InvSrc
// onto an opaque target, unlisted modes, and builds without SSE2 all fall to the scalar loop.
void BlendSpan(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
#if defined(__SSE2__)
    if (!gFastPaths) return BlendSpanRef(op, src, dst, n);
    if (gPolyPaths.avx2) return BlendRowsAvx2(op, src, 0, dst, 0, n, 1, WideLanes());
    switch (op.mode) {
        case BlendMode::None:
        case BlendMode::Alpha:
            if (op.dstAlpha) return OverAlphaSse(op, false, src, dst, n);
            return OverOpaqueSse(op, src, dst, n);
        case BlendMode::InvSrc:
            if (op.dstAlpha) return OverAlphaSse(op, true, src, dst, n);
            break;
        case BlendMode::MulAlpha:
            return MulAlphaSse(op, src, dst, n);
        case BlendMode::Add:
            return AddSubSse<true>(op, src, dst, n);
        case BlendMode::Sub:
            return AddSubSse<false>(op, src, dst, n);
        default:
            break;
    }
#endif
    BlendSpanRef(op, src, dst, n);
}

// With AVX2, all rows go to the vector kernel in one call. Otherwise each row goes through
// BlendSpan, which checks the switches again. Strides count pixels, not bytes.
void BlendRows(const BlendOp& op, const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst,
               ptrdiff_t dstStride, int n, int rows) {
#if defined(__SSE2__)
    if (gPolyPaths.avx2) return BlendRowsAvx2(op, src, srcStride, dst, dstStride, n, rows, WideLanes());
#endif
    for (int row = 0; row < rows; ++row) BlendSpan(op, src + row * srcStride, dst + row * dstStride, n);
}

// Draws are applied one after another in array order, so a later draw sees the pixels written by
// earlier ones. k <= 0 does nothing.
void BlendRowsInTurn(const BlendedRows* draws, int k) {
    for (const BlendedRows* d = draws; d < draws + k; ++d)
        BlendRows(d->op, d->src, d->srcStride, d->dst, d->dstStride, d->n, d->rows);
}

// A false result comes either from the AVX2 gate or from BlendRowsTogetherAvx2. BlendRowsInTurn is
// this file's per-draw path.
bool BlendRowsTogether(const BlendedRows* draws, int k) {
#if defined(__SSE2__)
    return gPolyPaths.avx2 && BlendRowsTogetherAvx2(draws, k, WideLanes());
#else
    return false;
#endif
}

// Uses the AVX2 kernel when gPolyPaths allows it, and the scalar TintSpanRef otherwise.
void TintSpan(uint32_t* px, int n, int r, int g, int b) {
    if (gPolyPaths.avx2) {
        TintSpanAvx2(px, n, r, g, b);
        return;
    }
    TintSpanRef(px, n, r, g, b);
}

// A single span is sent as one row with both strides 0.
bool TintBlendSpan(const BlendOp& op, const int tint[3], const uint32_t* src, uint32_t* dst, int n) {
    return TintBlendRows(op, tint, src, 0, dst, 0, n, 1);
}

// Has no scalar fallback: the result is false whenever the AVX2 path is off.
bool TintBlendRows(const BlendOp& op, const int tint[3], const uint32_t* src, ptrdiff_t srcStride,
                   uint32_t* dst, ptrdiff_t dstStride, int n, int rows) {
    return gPolyPaths.avx2 &&
           TintBlendRowsAvx2(op, tint, src, srcStride, dst, dstStride, n, rows, WideLanes());
}

// Scales red by r, green by g and blue by b, each over 255, and keeps alpha. For example, channel
// 255 with r = 128 becomes Div255(32640) = 128.
void TintSpanRef(uint32_t* px, int n, int r, int g, int b) {
    for (int i = 0; i < n; ++i) {
        uint32_t p = px[i];
        px[i] = (p & 0xFF000000u) | (Div255(Ch(p, 16) * uint32_t(r)) << 16) |
                (Div255(Ch(p, 8) * uint32_t(g)) << 8) | Div255(Ch(p, 0) * uint32_t(b));
    }
}

// Clamping w to at least 1 keeps the division in Alpha defined. The threshold t runs from -w at v
// = 0 to 255 at v = 255. For example, v = 128 with w = 64 gives 40832 / 255 - 64 = 96.
RuleRamp RuleRamp::At(int v, int w) {
    w = std::clamp(w, 1, 255);
    return RuleRamp{std::clamp(v, 0, 255) * (255 + w) / 255 - w, w};
}

int RuleRamp::Alpha(int r) const {
    // Alpha rises linearly from 0 at r = t to 255 at r = t + w. With t = 96 and w = 64, r = 128
    // gives 32*255/64 = 127.
    return std::clamp((r - t) * 255 / w, 0, 255);
}

void RuleFadeSpanRef(const uint32_t* src, const RuleRamp* ramp, int fade, bool trans, uint32_t* out, int n) {
    for (int k = 0; k < n; ++k) {
        // out holds the rule image on entry, and its low byte picks the ramp alpha. Without a
        // ramp, the constant fade is used for every pixel.
        const uint32_t ra = ramp ? uint32_t(ramp->Alpha(int(out[k] & 255))) : uint32_t(fade);
        const uint32_t a = trans ? Div255((src[k] >> 24) * ra) : ra;
        // The rule pixel is overwritten with the source colour and the computed alpha.
        out[k] = (src[k] & 0xFFFFFF) | a << 24;
    }
}

void RuleFadeSpan(const uint32_t* src, const RuleRamp* ramp, int fade, bool trans, uint32_t* out, int n) {
    // The AVX2 kernel returns how many leading pixels it finished, and the scalar loop does the
    // rest.
    const int k = gPolyPaths.avx2 ? RuleFadeSpanAvx2(src, ramp, fade, trans, out, n) : 0;
    RuleFadeSpanRef(src + k, ramp, fade, trans, out + k, n - k);
}

void BilinearSpan(const uint32_t* pixels, ptrdiff_t stride, int64_t U, int64_t V, int64_t dU, int64_t dV,
                  uint32_t* out, int n) {
    // U and V are 32.32 fixed point. The integer part selects the texel, and the top 8 bits of the
    // fraction are the filter weight. For example, U = 0x180000000 reads column 1 with weight 128.
    // After the AVX2 prefix of k pixels, both coordinates advance by k steps so the scalar loop
    // resumes in the same place.
    int k = HasAvx2() ? BilinearSpanAvx2(pixels, stride, U, V, dU, dV, out, n) : 0;
    U += dU * k;
    V += dV * k;
    for (; k < n; ++k, U += dU, V += dV) {
        // Reads a 2x2 block, so p[stride + 1] must stay inside the image for every step.
        const uint32_t* p = pixels + ptrdiff_t(V >> 32) * stride + (U >> 32);
        out[k] =
            Bilerp(p[0], p[1], p[stride], p[stride + 1], uint32_t(U >> 24) & 255, uint32_t(V >> 24) & 255);
    }
}

namespace {
// Combines the live switches with the CPU feature checks into the snapshot that the dispatchers
// read.
PolyPaths CurrentPolyPaths() {
    return {gFastPaths, gFastPaths && HasAvx2(), gWideVectors && HasAvx512VL(), WideRowWalk(),
            CoveredBoxes()};
}
}  // namespace
PolyPaths gPolyPaths = CurrentPolyPaths();

void SetFastPaths(bool on) {
    // The draws are flushed before the switch changes, so that no queued draw replays under
    // different paths.
    FlushDraws();  // queued draws replay with the paths they were recorded under
    gFastPaths = on;
    gPolyPaths = CurrentPolyPaths();
}
bool FastPaths() {
    return gFastPaths;
}
void SetWideVectors(bool on) {
    FlushDraws();
    gWideVectors = on;
    gPolyPaths = CurrentPolyPaths();
}
bool WideRowWalk() {
    return gFastPaths && gWideVectors && HasAvx512DQ();
}

// An empty span succeeds with nothing written. When the step or range checks fail, the result is
// false and out is untouched.
bool BilinearClampedSpan(const uint32_t* pixels, ptrdiff_t stride, int rows, int64_t U, int64_t V, int64_t dU,
                         int64_t dV, const int lim[4], uint32_t* out, int n) {
    if (n <= 0) return true;
    if (!ClampedStepsFit(stride, rows, dU, dV, lim) || !ClampedSpanInRange(U, V, dU, dV, n)) return false;
    BilinearClampedAvx2(pixels, int(stride), U, V, dU, dV, lim, out, n);
    return true;
}

// Returns false when the AVX2 path is off, and otherwise returns BlendRowsAvx2's result.
bool ClampedBlend(bool bilinear, const uint32_t* pixels, ptrdiff_t stride, const SampleSpan* spans, int count,
                  const SampleSteps* steps, const int lim[4], bool pack, const BlendOp& op,
                  const int tint[3]) {
    return gPolyPaths.avx2 && ClampedBlendAvx2(bilinear, pixels, int(stride), spans, count, steps, lim, pack,
                                               op, tint, WideLanes());
}

int CoverSpans(const int32_t* e0, const int32_t* dx, const int32_t* dy, int edges, int w, int rows,
               uint32_t* row, ptrdiff_t stride, int64_t U, int64_t V, const int64_t* dQ, const int64_t* dQy,
               int steps, SampleSpan* out) {
    // -1 tells the caller that no vector path ran.
    if (!gPolyPaths.avx2) return -1;
    return CoverSpansAvx2(e0, dx, dy, edges, w, rows, row, stride, U, V, dQ, dQy, steps, out);
}

bool CoveredBoxes() {
    return gFastPaths && gWideVectors && HasCoveredBoxes();
}

bool CoverageBlendRows(const BlendOp& op, const CoverageRun* runs, int count, ptrdiff_t pitch,
                       ptrdiff_t stride) {
    return gPolyPaths.avx2 && CoverageBlendRowsAvx2(op, runs, count, pitch, stride, WideLanes());
}

// Blends two rows on all four bytes, including alpha, with fy out of 256 as b's weight. For
// example, a = 0, b = 255 and fy = 64 give (16320 + 128) >> 8 = 64. For fy up to 256, a*(256 - fy)
// + b*fy + 128 is at most 65408, so it fits unsigned 16-bit lanes.
void LerpRows(const uint32_t* a, const uint32_t* b, uint32_t fy, uint32_t* out, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), r = _mm_set1_epi16(128);
    const __m128i wa = _mm_set1_epi16(short(256 - fy)), wb = _mm_set1_epi16(short(fy));
    for (; i + 4 <= n; i += 4) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), wa),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wb));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), wa),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wb));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, r), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, r), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        uint32_t o = 0;
        for (int sh = 0; sh < 32; sh += 8)
            o |= ((Ch(a[i], sh) * (256 - fy) + Ch(b[i], sh) * fy + 128) >> 8) << sh;
        out[i] = o;
    }
}

void LerpColumns(const uint32_t* row, int rowLen, const int* x0, const int* x1, const uint16_t* f,
                 uint32_t* out, int n) {
    // Vector kernels run in a chain. Each returns how many pixels it finished, and the next kernel
    // starts from there: AVX-512, then AVX2, then SSE2 two pixels at a time, then scalar.
    int i = gFastPaths && gWideVectors && HasAvx512() ? LerpColumnsAvx512(row, rowLen, x0, x1, f, out, n) : 0;
    if (gPolyPaths.avx2) i += LerpColumnsAvx2(row, rowLen, x0 + i, x1 + i, f + i, out + i, n - i);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), r = _mm_set1_epi16(128), c256 = _mm_set1_epi16(256);
    for (; i + 2 <= n; i += 2) {
        // Gathers the two pixels of each tap into the low 64 bits and widens them to one 16-bit
        // lane per byte.
        __m128i a = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(row[x0[i + 1]]), int(row[x0[i]])), zero);
        __m128i b = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(row[x1[i + 1]]), int(row[x1[i]])), zero);
        // Packs f[i] into the low word and f[i + 1] into the next word, so the shuffles below can
        // spread each weight over its pixel's four lanes.
        __m128i wf = _mm_cvtsi32_si128(int(uint32_t(f[i]) | uint32_t(f[i + 1]) << 16));
        wf = _mm_shufflelo_epi16(wf, 0x50);  // f0 f0 f1 f1
        wf = _mm_unpacklo_epi32(wf, wf);     // f0 x4, f1 x4
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(c256, wf)), _mm_mullo_epi16(b, wf));
        v = _mm_srli_epi16(_mm_add_epi16(v, r), 8);
        // Stores only the low 64 bits, which are the two finished pixels.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < n; ++i) {
        uint32_t a = row[x0[i]], b = row[x1[i]], fx = f[i], o = 0;
        for (int sh = 0; sh < 32; sh += 8) o |= ((Ch(a, sh) * (256 - fx) + Ch(b, sh) * fx + 128) >> 8) << sh;
        out[i] = o;
    }
}

// Nearest sampling: AVX2 handles a prefix and the loop gathers the remainder.
void PickColumns(const uint32_t* row, int rowLen, const int* x, uint32_t* out, int n) {
    int i = gPolyPaths.avx2 ? PickColumnsAvx2(row, rowLen, x, out, n) : 0;
    for (; i < n; ++i) out[i] = row[x[i]];
}

bool PickBlendRows(const BlendOp& op, const int tint[3], const uint32_t* pixels, ptrdiff_t stride, int rowLen,
                   const int* rowY, const int* x, int n, int room, uint32_t* dst, ptrdiff_t dstStride,
                   int rows) {
    return gPolyPaths.avx2 && PickBlendRowsAvx2(op, tint, pixels, stride, rowLen, rowY, x, n, room, dst,
                                                dstStride, rows, WideLanes());
}

// Returns false unless fast paths are on and the 16-pixel AVX-512 lanes are allowed.
bool PickOverStretch(const BlendOp& op, const uint32_t* pixels, ptrdiff_t stride, int rowLen,
                     const NearestAxis& cols, const NearestAxis& rows, uint32_t* dst, ptrdiff_t dstStride) {
    return gFastPaths && WideLanes() &&
           PickOverStretchAvx512(op, pixels, stride, rowLen, cols, rows, dst, dstStride);
}

bool LerpBlendRows(const BlendOp& op, const int tint[3], const StretchRows& s, uint32_t* dst,
                   ptrdiff_t dstStride) {
    return gFastPaths && gWideVectors && HasAvx512() && LerpBlendRowsAvx512(op, tint, s, dst, dstStride);
}

namespace {

// Lays out groups of 16 / per pixels whose columns are `per` 32-bit lanes wide: each group's first
// column, each pixel's lanes among the columns from it and its fraction over 2 per 16-bit lanes, 0
// where both taps are one column. False when a group reads more columns than it has pixels.
bool LayOutGroups(const int* x0, const int* x1, const uint16_t* f, int n, int per, std::vector<int>& base,
                  std::vector<int32_t>& lanes, std::vector<uint16_t>& weight) {
    const int size = 16 / per, groups = (n + size - 1) / size;
    base.resize(size_t(groups));
    lanes.resize(size_t(groups) * 16);
    weight.resize(size_t(groups) * 32);
    for (int g = 0; g < groups; ++g) {
        int lo = INT_MAX, hi = INT_MIN;
        for (int l = 0; l < size; ++l) {
            lo = std::min(lo, x0[std::min(size * g + l, n - 1)]);
            hi = std::max(hi, x0[std::min(size * g + l, n - 1)]);
        }
        // A spread of size columns or more could not be reached from the group's base, so the
        // whole layout is refused.
        if (hi - lo >= size) return false;
        base[size_t(g)] = lo;
        for (int l = 0; l < size; ++l) {
            const int k = std::min(size * g + l, n - 1);
            for (int i = 0; i < per; ++i) lanes[size_t(16 * g + per * l + i)] = per * (x0[k] - lo) + i;
            std::fill_n(&weight[size_t(32 * g + 2 * per * l)], 2 * per, x1[k] == x0[k] ? uint16_t(0) : f[k]);
        }
    }
    return true;
}

}  // namespace

// Every pixel is checked first: x0 must lie in [0, cols), x1 must equal x0 or x0 + 1 and lie below
// cols, and f must be at most 256. Then the two-lane layout fills base, lanes and weight, and the
// one-lane layout fills the pair vectors.
bool StretchGroups::Build(const int* x0, const int* x1, const uint16_t* f, int n, int cols) {
    for (int k = 0; k < n; ++k)
        if (x0[k] < 0 || x0[k] >= cols || (x1[k] != x0[k] && x1[k] != x0[k] + 1) || x1[k] >= cols ||
            f[k] > 256)
            return false;
    // Sixteen pixels of an enlargement read at most sixteen columns, as eight read at most eight.
    return LayOutGroups(x0, x1, f, n, 2, base, lanes, weight) &&
           LayOutGroups(x0, x1, f, n, 1, pairBase, pairLanes, pairWeight);
}

bool PrepareStretchGroups(const int* x0, const int* x1, const uint16_t* f, int n, int cols,
                          StretchGroups& g) {
    // n > 0 is checked before Build, because LayOutGroups reads index n - 1.
    return gFastPaths && gWideVectors && HasAvx512() && n > 0 && cols > 0 && g.Build(x0, x1, f, n, cols);
}

}  // namespace plat::gfx
