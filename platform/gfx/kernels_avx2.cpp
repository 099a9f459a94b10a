// AVX2 versions of the hottest blend kernels and sampling stages, and AVX-512 versions of the
// stretch's column stage and of a whole enlarging stretch, chosen at run time on processors that
// have them (the build itself targets the x86-64 baseline). The blend kernels take whole spans (the
// last group through masked loads and stores) and return how many pixels they did.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/gfx/box_cover.h"
#include "platform/gfx/kernels.h"
#include "platform/gfx/simd_intrinsics.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace plat::gfx {
namespace {

#define VG_AVX2 __attribute__((target("avx2")))
// For the per-group steps of the loops, which must not become calls.
#define VG_AVX2_STEP __attribute__((target("avx2"), always_inline))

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

// The first n (below eight) lanes as a mask for the masked loads and stores of a last group.
VG_AVX2 inline __m256i TailMask(int n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Multipliers m[t] with (c m[t] + 2^14) >> 15 == Div255(c t) for every channel value c, so one
// rounding multiply (vpmulhrsw) gives the tinted channel, or an alpha times the blend parameter.
// Each is found next to t 2^15 / 255 and checked against all 256 channel values when the table is
// built.
struct TintMultipliers {
    int16_t m[256];
    constexpr TintMultipliers() : m{} {
        for (int t = 0; t < 256; ++t) {
            const int guess = (t * 32768 + 127) / 255;
            const int step[] = {0, -1, 1, -2, 2, -3, 3, -64};
            m[t] = -1;
            for (int d : step) {
                const int b = guess + d;
                if (b < 0 || b > 32767) continue;
                bool ok = true;
                for (int c = 0; c < 256 && ok; ++c) {
                    const int x = c * t + 128;
                    ok = ((c * b + 16384) >> 15) == ((x + (x >> 8)) >> 8);
                }
                if (ok) {
                    m[t] = int16_t(b);
                    break;
                }
            }
        }
    }
    constexpr bool Complete() const {
        for (int16_t v : m)
            if (v < 0) return false;
        return true;
    }
};
constexpr TintMultipliers kTintMul;
static_assert(kTintMul.Complete(), "every tint needs an exact multiplier");

// "Over" an opaque target on one group of eight pixels (no quick outs): per channel
// div255(s alpha + d (255 - alpha)). With source and target bytes offset to signed (c - 128) and
// interleaved, one unsigned-by-signed multiply-add weighs each pair by (alpha, 255 - alpha):
// alpha (s - 128) + (255 - alpha) (d - 128) = s alpha + d (255 - alpha) - 32640, which lies in
// -32640..32385, so the 16-bit sums never saturate; adding 32640 back restores the reference's
// numerator exactly.
struct OverWeights {
    bool trans, scaled;
    __m256i scale, fixed;  // scale: kTintMul's multiplier for the parameter (alpha times it / 255)
    // The numerator's restoring bias, the div255 multiplier and the alpha byte (below). Made opaque
    // to the compiler, which would otherwise build them again in every group of a loop instead of
    // keeping them.
    __m256i back, div, opaque;
    VG_AVX2 explicit OverWeights(const BlendOp& op)
        : trans(op.trans),
          scaled(op.mode != BlendMode::None && op.param != 255),
          scale(_mm256_set1_epi16(kTintMul.m[std::clamp(op.param, 0, 255)])),
          fixed(_mm256_set1_epi32(Pair(op.mode == BlendMode::None ? 255 : op.param))),
          back(_mm256_set1_epi16(short(32640 + 128))),
          div(_mm256_set1_epi16(257)),
          opaque(_mm256_set1_epi32(int(0xFF000000u))) {
        __asm__("" : "+x"(back), "+x"(div), "+x"(opaque));
    }
    static constexpr int Pair(int a) { return a | (255 - a) << 8; }
    // Each pixel's weights as bytes (alpha, 255 - alpha) at the bottom of its 32-bit lane.
    VG_AVX2_STEP __m256i operator()(__m256i s) const {
        if (!trans) return fixed;
        __m256i a = _mm256_srli_epi32(s, 24);
        if (scaled) a = _mm256_mulhrs_epi16(a, scale);
        return _mm256_xor_si256(_mm256_mullo_epi16(a, _mm256_set1_epi32(0x0101)), _mm256_set1_epi32(0xFF00));
    }
};

VG_AVX2_STEP inline __m256i OverOpaqueMath(const OverWeights& weights, __m256i s, __m256i d) {
    const __m256i w = weights(s);
    // The weights spread over the four channel pairs of pixels 0-1 (4-5) and 2-3 (6-7).
    const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0,
                                              1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i spreadHi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8,
                                              9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    const __m256i bias = _mm256_set1_epi8(char(0x80));
    const __m256i sb = _mm256_xor_si256(s, bias), db = _mm256_xor_si256(d, bias);
    __m256i lo = _mm256_maddubs_epi16(_mm256_shuffle_epi8(w, spreadLo), _mm256_unpacklo_epi8(sb, db));
    __m256i hi = _mm256_maddubs_epi16(_mm256_shuffle_epi8(w, spreadHi), _mm256_unpackhi_epi8(sb, db));
    // div255 of the restored numerator: its 128 is already added with the 32640.
    lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, weights.back), weights.div);
    hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, weights.back), weights.div);
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), weights.opaque);
}

}  // namespace

// The colour channels of eight pixels weighed by their alpha (times the blend parameter), alpha
// byte cleared. Even bytes (blue, red) and odd bytes (green, alpha) are weighed as 16-bit lanes
// in place, so no byte unpacking or shuffling is needed; the rounding is the reference's.
VG_AVX2 inline __m256i WeighedColour(const BlendOp& op, __m256i s) {
    // The alpha byte copied into the low byte of both 16-bit halves of each pixel.
    const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1,
                                            3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    __m256i a = _mm256_shuffle_epi8(s, spread);
    if (op.mode != BlendMode::None && op.param != 255)
        a = Div255x16(_mm256_mullo_epi16(a, _mm256_set1_epi16(short(op.param))));
    __m256i even = Div255x16(_mm256_mullo_epi16(_mm256_and_si256(s, _mm256_set1_epi32(0x00FF00FF)), a));
    __m256i odd = Div255x16(_mm256_mullo_epi16(_mm256_srli_epi16(s, 8), a));  // green and alpha
    return _mm256_and_si256(_mm256_or_si256(even, _mm256_slli_epi16(odd, 8)), _mm256_set1_epi32(0x00FFFFFF));
}

// One group of eight pixels; false when the destination stays as it is.
template <bool kAdd>
VG_AVX2_STEP inline bool AddSubGroup(const BlendOp& op, bool full, __m256i s, __m256i d, __m256i& r) {
    const __m256i cmask = _mm256_set1_epi32(0x00FFFFFF), amask = _mm256_set1_epi32(int(0xFF000000u));
    __m256i t;
    if (op.trans && _mm256_testz_si256(s, amask)) return false;  // every pixel clear
    if (full && (!op.trans || _mm256_testc_si256(s, amask))) {   // every pixel opaque
        t = _mm256_and_si256(s, cmask);                          // alpha 255: the source as it is
    } else if (!op.trans) {
        t = WeighedColour(op, _mm256_or_si256(s, amask));
    } else {
        t = WeighedColour(op, s);
    }
    r = kAdd ? _mm256_adds_epu8(d, t) : _mm256_subs_epu8(d, t);
    return true;
}

// Whole groups, then the last one to seven pixels through masked loads and stores.
template <bool kAdd>
VG_AVX2 int AddSubAvx2(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n) {
    const bool full = op.mode == BlendMode::None || op.param == 255;
    int i = 0;
    __m256i r;
    // Two groups a step: their work is independent, so the multiplies of one overlap the other's.
    for (; i + 16 <= n; i += 16) {
        __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
        __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i + 8));
        __m256i r1;
        const bool w0 = AddSubGroup<kAdd>(op, full, s0, d0, r);
        const bool w1 = AddSubGroup<kAdd>(op, full, s1, d1, r1);
        if (w0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
        if (w1) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), r1);
    }
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (AddSubGroup<kAdd>(op, full, s, d, r)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
    }
    if (i < n) {
        __m256i m = TailMask(n - i);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), m);
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), m);
        if (AddSubGroup<kAdd>(op, full, s, d, r))
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), m, r);
    }
    return n;
}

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

// One bilinear stage on 16-bit channels: a + ((b - a) f + 128) >> 8 (arithmetic shift), which is
// (a (256 - f) + b f + 128) >> 8 for a, b in 0..255 and f in 0..256, as one rounding multiply:
// ((b - a) 128 f + 2^14) >> 15.
VG_AVX2 inline __m256i Lerp16(__m256i a, __m256i b, __m256i f) {
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), f));
}

// Both bilinear stages on 16-bit channels of two pixels per 128-bit lane: taps a00 (top-left),
// a10, a01, a11 and the fractions spread over each pixel's channels.
VG_AVX2 inline __m256i Bilerp16(__m256i a00, __m256i a10, __m256i a01, __m256i a11, __m256i fy, __m256i fx) {
    return Lerp16(Lerp16(a00, a01, fy), Lerp16(a10, a11, fy), fx);
}

namespace {

// The lane offsets l dU and l dV (l = 0..7) and the eight-lane steps of the clamped samplers, each
// kept as (l (W >> 24), l (W & 0xFFFFFF)); the loops carry the low part's overflow into the high
// part, so 32-bit lanes track the 64-bit positions exactly. One set serves every row of a polygon.
struct LaneSteps {
    __m256i oHU, oLU, oHV, oLV, sHU, sLU, sHV, sLV;
    VG_AVX2_STEP LaneSteps(int64_t dU, int64_t dV) {
        const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i hu = _mm256_set1_epi32(int(dU >> 24)), lu = _mm256_set1_epi32(int(dU & 0xFFFFFF));
        const __m256i hv = _mm256_set1_epi32(int(dV >> 24)), lv = _mm256_set1_epi32(int(dV & 0xFFFFFF));
        oHU = _mm256_mullo_epi32(iota, hu);
        oLU = _mm256_mullo_epi32(iota, lu);
        oHV = _mm256_mullo_epi32(iota, hv);
        oLV = _mm256_mullo_epi32(iota, lv);
        sHU = _mm256_slli_epi32(hu, 3);
        sLU = _mm256_slli_epi32(lu, 3);
        sHV = _mm256_slli_epi32(hv, 3);
        sLV = _mm256_slli_epi32(lv, 3);
    }
};

// Lane l's position P + l d as (W >> 24) in the result and (W & 0xFFFFFF) in low. P's high part
// wraps to 32 bits (lanes whose own position fits come out exact).
VG_AVX2_STEP inline __m256i LanesFrom(int64_t P, __m256i oH, __m256i oL, __m256i& low) {
    const __m256i l = _mm256_add_epi32(_mm256_set1_epi32(int(P & 0xFFFFFF)), oL);
    low = _mm256_and_si256(l, _mm256_set1_epi32(0xFFFFFF));
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(uint32_t(uint64_t(P) >> 24))), oH),
                            _mm256_srli_epi32(l, 24));
}

}  // namespace

// The picture and the clamp of a sampler's taps as lanes: columns [xlo, xhi], rows [ylo, yhi],
// where the limits' last column and row less `pairs` (a bilinear tap pair starts one before).
struct TapBounds {
    const uint32_t* pixels;
    __m256i xlo, xhi, ylo, yhi, vstride;
    VG_AVX2 TapBounds(const uint32_t* px, int stride, const int lim[4], int pairs)
        : pixels(px),
          xlo(_mm256_set1_epi32(lim[0])),
          xhi(_mm256_set1_epi32(lim[1] - pairs)),
          ylo(_mm256_set1_epi32(lim[2])),
          yhi(_mm256_set1_epi32(lim[3] - pairs)),
          vstride(_mm256_set1_epi32(stride)) {}
};

// Eight clamped bilinear samples at the lane coordinates HU, HV (each W >> 24 of a 32.32 position
// already including the -0.5). Each sample reads two adjacent pixels from two adjacent rows,
// starting at the tap clamped to one before the last column (row); a tap clamped onto one side
// becomes a weight of 0 or 256, which gives the same channel values as repeating that pixel. Needs
// at least two columns and rows.
struct ClampedTaps : TapBounds {
    const uint32_t* below;  // the row under each sample's top pair
    VG_AVX2 ClampedTaps(const uint32_t* px, int stride, const int lim[4])
        : TapBounds(px, stride, lim, 1), below(px + stride) {}

    VG_AVX2_STEP __m256i operator()(__m256i HU, __m256i HV) const {
        const __m256i m8 = _mm256_set1_epi32(255), c256 = _mm256_set1_epi32(256),
                      zero = _mm256_setzero_si256();
        const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1,
                                                  0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
        const __m256i spreadHi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8,
                                                  9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
        __m256i xi = _mm256_srai_epi32(HU, 8), yi = _mm256_srai_epi32(HV, 8);
        __m256i fx = _mm256_and_si256(HU, m8), fy = _mm256_and_si256(HV, m8);
        // Before the first column: weight 0 (left tap only); past the last: 256 (right only).
        __m256i before = _mm256_cmpgt_epi32(xlo, xi), past = _mm256_cmpgt_epi32(xi, xhi);
        fx = _mm256_or_si256(_mm256_andnot_si256(_mm256_or_si256(before, past), fx),
                             _mm256_and_si256(past, c256));
        before = _mm256_cmpgt_epi32(ylo, yi);
        past = _mm256_cmpgt_epi32(yi, yhi);
        fy = _mm256_or_si256(_mm256_andnot_si256(_mm256_or_si256(before, past), fy),
                             _mm256_and_si256(past, c256));
        __m256i xs = _mm256_min_epi32(_mm256_max_epi32(xi, xlo), xhi);
        __m256i ys = _mm256_min_epi32(_mm256_max_epi32(yi, ylo), yhi);
        // One offset per sample serves both rows: the lower pair is read through `below`.
        alignas(32) int at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_add_epi32(_mm256_mullo_epi32(ys, vstride), xs));
        auto pair = [&](const uint32_t* row, int l) {
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[l])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[l + 1])));
        };
        __m256i t0 = _mm256_setr_m128i(pair(pixels, 0), pair(pixels, 2));
        __m256i t1 = _mm256_setr_m128i(pair(pixels, 4), pair(pixels, 6));
        __m256i b0 = _mm256_setr_m128i(pair(below, 0), pair(below, 2));
        __m256i b1 = _mm256_setr_m128i(pair(below, 4), pair(below, 6));
        t0 = _mm256_permutevar8x32_epi32(t0, split);  // left taps of pixels 0-3, then right taps
        t1 = _mm256_permutevar8x32_epi32(t1, split);
        b0 = _mm256_permutevar8x32_epi32(b0, split);
        b1 = _mm256_permutevar8x32_epi32(b1, split);
        __m256i c00 = _mm256_permute2x128_si256(t0, t1, 0x20), c10 = _mm256_permute2x128_si256(t0, t1, 0x31);
        __m256i c01 = _mm256_permute2x128_si256(b0, b1, 0x20), c11 = _mm256_permute2x128_si256(b0, b1, 0x31);
        // Each pixel's fractions spread over its four 16-bit channels (pixels 0-1 and 2-3 of a lane).
        __m256i lo = Bilerp16(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c10, zero),
                              _mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c11, zero),
                              _mm256_shuffle_epi8(fy, spreadLo), _mm256_shuffle_epi8(fx, spreadLo));
        __m256i hi = Bilerp16(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c10, zero),
                              _mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c11, zero),
                              _mm256_shuffle_epi8(fy, spreadHi), _mm256_shuffle_epi8(fx, spreadHi));
        return _mm256_packus_epi16(lo, hi);
    }
};

// Eight nearest samples at the lane coordinates HU, HV (each W >> 24 of a 32.32 position): the
// texel at floor(W / 2^32), its column clamped to [lim[0], lim[1]] and its row to [lim[2], lim[3]].
struct NearestTaps : TapBounds {
    VG_AVX2 NearestTaps(const uint32_t* px, int stride, const int lim[4]) : TapBounds(px, stride, lim, 0) {}

    VG_AVX2_STEP __m256i operator()(__m256i HU, __m256i HV) const {
        const __m256i xs = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(HU, 8), xlo), xhi);
        const __m256i ys = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(HV, 8), ylo), yhi);
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels),
                                      _mm256_add_epi32(_mm256_mullo_epi32(ys, vstride), xs), 4);
    }
};

// Eight clamped samples per step along a row, from (U, V) on.
template <typename Taps, typename Sink>
VG_AVX2_STEP inline void ClampedLoop(const Taps& taps, int64_t U, int64_t V, const LaneSteps& ls, int n,
                                     Sink sink) {
    const __m256i m24 = _mm256_set1_epi32(0xFFFFFF);
    __m256i LU, LV;
    __m256i HU = LanesFrom(U, ls.oHU, ls.oLU, LU), HV = LanesFrom(V, ls.oHV, ls.oLV, LV);
    for (int k = 0; k < n; k += 8) {
        sink(k, taps(HU, HV));
        LU = _mm256_add_epi32(LU, ls.sLU);
        HU = _mm256_add_epi32(_mm256_add_epi32(HU, ls.sHU), _mm256_srli_epi32(LU, 24));
        LU = _mm256_and_si256(LU, m24);
        LV = _mm256_add_epi32(LV, ls.sLV);
        HV = _mm256_add_epi32(_mm256_add_epi32(HV, ls.sHV), _mm256_srli_epi32(LV, 24));
        LV = _mm256_and_si256(LV, m24);
    }
}

namespace {

struct StoreSink {
    uint32_t* out;
    VG_AVX2 void operator()(int k, __m256i px) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), px);
    }
};

}  // namespace

VG_AVX2 void BilinearClampedAvx2(const uint32_t* pixels, int stride, int64_t U, int64_t V, int64_t dU,
                                 int64_t dV, const int lim[4], uint32_t* out, int n) {
    ClampedLoop(ClampedTaps(pixels, stride, lim), U, V, LaneSteps(dU, dV), n, StoreSink{out});
}

namespace {

// The tint of eight pixels: each colour channel times its tint / 255, rounded; alpha kept.
// Blue and red (even bytes) and green and alpha (odd bytes) are weighed as 16-bit lanes in place.
struct Tint {
    __m256i even, odd;
    VG_AVX2 Tint(int r, int g, int b)
        : even(_mm256_set1_epi32(int(uint16_t(kTintMul.m[b])) | int(kTintMul.m[r]) << 16)),
          odd(_mm256_set1_epi32(int(uint16_t(kTintMul.m[g])) | int(kTintMul.m[255]) << 16)) {}
    // Blue and red tinted, each in the low byte of its 16-bit lane.
    VG_AVX2_STEP __m256i Even(__m256i s) const {
        return _mm256_mulhrs_epi16(_mm256_and_si256(s, _mm256_set1_epi32(0x00FF00FF)), even);
    }
    // Green tinted and alpha as it is, each in the low byte of its 16-bit lane.
    VG_AVX2_STEP __m256i Odd(__m256i s) const { return _mm256_mulhrs_epi16(_mm256_srli_epi16(s, 8), odd); }
    VG_AVX2_STEP __m256i operator()(__m256i s) const {
        return _mm256_or_si256(Even(s), _mm256_slli_epi16(Odd(s), 8));
    }
};

// "Over" an opaque target on a source tinted first, weighed in place: each tinted channel sits in
// the low byte of its 16-bit lane (`Tint`), the target's channel is put in the high byte, and one
// multiply-add weighs the pair by (alpha, 255 - alpha) with the signed offset and restoring bias of
// `OverOpaqueMath`, so the tinted channels need no unpacking and no 16-bit products.
VG_AVX2_STEP inline __m256i OverOpaqueTintedMath(const OverWeights& weights, const Tint& t, __m256i s,
                                                 __m256i d) {
    const __m256i high = _mm256_set1_epi32(int(0xFF00FF00u)), bias = _mm256_set1_epi8(char(0x80));
    __m256i w;  // the weights (alpha, 255 - alpha) in both 16-bit halves of each pixel's lane
    if (weights.trans && !weights.scaled) {
        // The alpha byte in all four bytes of its lane, every other one inverted.
        const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3,
                                                3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        w = _mm256_xor_si256(_mm256_shuffle_epi8(s, spread), high);
    } else {
        w = weights(s);
        w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    }
    // The target's blue and red, green and alpha in the high bytes, every byte offset to signed.
    const __m256i de = _mm256_xor_si256(_mm256_slli_epi16(d, 8), bias);
    const __m256i dodd = _mm256_xor_si256(_mm256_and_si256(d, high), bias);
    __m256i e = _mm256_maddubs_epi16(w, _mm256_xor_si256(t.Even(s), de));
    __m256i o = _mm256_maddubs_epi16(w, _mm256_xor_si256(t.Odd(s), dodd));
    e = _mm256_mulhi_epu16(_mm256_add_epi16(e, weights.back), weights.div);
    o = _mm256_mulhi_epu16(_mm256_add_epi16(o, weights.back), weights.div);
    return _mm256_or_si256(_mm256_or_si256(e, _mm256_slli_epi16(o, 8)), weights.opaque);
}

}  // namespace

VG_AVX2 int TintSpanAvx2(uint32_t* px, int n, int r, int g, int b) {
    const Tint tint(r, g, b);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i), tint(s));
    }
    if (i < n) {
        __m256i m = TailMask(n - i);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(px + i), m);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(px + i), m, tint(s));
    }
    return n;
}

namespace {

// The group rules: each blends eight source pixels onto eight target pixels and returns false
// when the target stays as it is. Each holds its rule by value, so the loops keep it in
// registers across their stores.

// "Over" an opaque target (None, Alpha; InvSrc with kInvert, the source's colour inverted first).
// With kGroupTests, a group of clear pixels leaves the target alone and one of opaque pixels is
// copied; without, every group is weighed, which gives the same bytes (weights of 0 and 255 are
// exact) and suits sampled groups, whose mix of clear, opaque and partly clear groups the branches
// mispredict.
template <bool kInvert, bool kGroupTests = true>
struct OverOpaqueBlend {
    BlendOp op;
    bool full;
    OverWeights weights;
    VG_AVX2_STEP bool operator()(__m256i s, __m256i d, __m256i& r) const {
        const __m256i amask = _mm256_set1_epi32(int(0xFF000000u));
        if (kInvert) s = _mm256_xor_si256(s, _mm256_set1_epi32(0x00FFFFFF));
        if (op.trans) {
            if constexpr (kGroupTests) {
                if (_mm256_testz_si256(s, amask)) return false;  // every pixel clear
                if (full && _mm256_testc_si256(s, amask)) {      // every pixel opaque
                    r = s;
                    return true;
                }
            }
        } else if (full) {
            r = _mm256_or_si256(s, amask);
            return true;
        }
        r = OverOpaqueMath(weights, s, d);
        return true;
    }
    // The group tinted and blended: opaque groups tinted whole, the others tinted in the 16-bit lanes
    // the blend weighs.
    VG_AVX2_STEP bool Tinted(__m256i s, __m256i d, __m256i& r, const Tint& t) const requires(!kInvert) {
        const __m256i amask = weights.opaque;
        if (op.trans) {
            if constexpr (kGroupTests) {
                if (_mm256_testz_si256(s, amask)) return false;
                if (full && _mm256_testc_si256(s, amask)) {
                    r = t(s);
                    return true;
                }
            }
        } else if (full) {
            r = _mm256_or_si256(t(s), amask);
            return true;
        }
        r = OverOpaqueTintedMath(weights, t, s, d);
        return true;
    }
};

// "Over" a target with alpha (None, Alpha; InvSrc with kInvert): wd = div255(ad (255 - alpha)),
// ao = alpha + wd (at most 255), channel = (s alpha + d wd + ao / 2) / ao, alpha ao. The quotient
// comes from one reciprocal per pixel: num (1 / ao) is within 5e-5 of the true quotient, whose
// fraction is 0 or between 1/255 and 254/255, so adding 2^-10 and truncating gives it exactly.
template <bool kInvert>
struct OverAlphaBlend {
    BlendOp op;
    bool full;
    VG_AVX2_STEP bool operator()(__m256i s, __m256i d, __m256i& r) const {
        const __m256i amask = _mm256_set1_epi32(int(0xFF000000u)), c255 = _mm256_set1_epi32(255);
        if (kInvert) s = _mm256_xor_si256(s, _mm256_set1_epi32(0x00FFFFFF));
        if (op.trans) {
            if (_mm256_testz_si256(s, amask)) return false;  // every pixel clear
            if (full && _mm256_testc_si256(s, amask)) {      // every pixel opaque: the source
                r = s;
                return true;
            }
        } else if (full) {
            r = _mm256_or_si256(s, amask);
            return true;
        }
        // Per pixel as 32-bit lanes (products below 2^16, so 16-bit multiplies serve).
        __m256i al = op.trans ? _mm256_srli_epi32(s, 24) : _mm256_set1_epi32(op.param);
        if (op.trans && !full) al = Div255x16(_mm256_mullo_epi16(al, _mm256_set1_epi32(op.param)));
        const __m256i wd =
            Div255x16(_mm256_mullo_epi16(_mm256_srli_epi32(d, 24), _mm256_sub_epi32(c255, al)));
        const __m256i ao = _mm256_add_epi32(al, wd);
        const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f),
                                         _mm256_cvtepi32_ps(_mm256_max_epi32(ao, _mm256_set1_epi32(1))));
        const __m256 bias = _mm256_set1_ps(1.0f / 1024);
        const __m256i half = _mm256_srli_epi32(ao, 1);
        __m256i out = _mm256_slli_epi32(ao, 24);
        for (int sh = 0; sh < 24; sh += 8) {
            const __m256i sc = _mm256_and_si256(_mm256_srli_epi32(s, sh), c255);
            const __m256i dc = _mm256_and_si256(_mm256_srli_epi32(d, sh), c255);
            const __m256i num = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_madd_epi16(sc, al), _mm256_madd_epi16(dc, wd)), half);
            const __m256i q =
                _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(num), inv), bias));
            out = _mm256_or_si256(out, _mm256_slli_epi32(q, sh));
        }
        // A pixel of alpha 0 leaves the target as it is.
        r = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(al, _mm256_setzero_si256()));
        return true;
    }
};

template <bool kAdd>
struct AddSubBlend {
    BlendOp op;
    bool full;
    VG_AVX2_STEP bool operator()(__m256i s, __m256i d, __m256i& r) const {
        return AddSubGroup<kAdd>(op, full, s, d, r);
    }
};

// MulAlpha: d div255(s alpha + 255 (255 - alpha)) / 255 per channel, the target's alpha kept.
struct MulAlphaBlend {
    BlendOp op;
    bool full;
    VG_AVX2_STEP bool operator()(__m256i s, __m256i d, __m256i& r) const {
        const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255);
        const __m256i amask = _mm256_set1_epi32(int(0xFF000000u));
        if (op.trans && _mm256_testz_si256(s, amask)) return false;  // every pixel clear: factor 255
        __m256i alo, ahi;
        AlphaLanes(op, s, alo, ahi);
        auto half = [&](__m256i sh, __m256i dh, __m256i a) VG_AVX2 {
            const __m256i f = Div255x16(_mm256_add_epi16(
                _mm256_mullo_epi16(sh, a), _mm256_mullo_epi16(c255, _mm256_sub_epi16(c255, a))));
            return Div255x16(_mm256_mullo_epi16(dh, f));
        };
        r = _mm256_packus_epi16(half(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), alo),
                                half(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), ahi));
        r = _mm256_blendv_epi8(r, d, amask);
        return true;
    }
};

// Calls f with the group rule of op (every rule has one); kGroupTests as for OverOpaqueBlend.
template <bool kGroupTests = true, typename F>
VG_AVX2 inline void WithBlend(const BlendOp& op, F&& f) {
    const bool full = op.mode == BlendMode::None || op.param == 255;
    switch (op.mode) {
        case BlendMode::None:
        case BlendMode::Alpha:
            if (op.dstAlpha) return f(OverAlphaBlend<false>{op, full});
            return f(OverOpaqueBlend<false, kGroupTests>{op, full, OverWeights(op)});
        case BlendMode::InvSrc:
            if (op.dstAlpha) return f(OverAlphaBlend<true>{op, full});
            return f(OverOpaqueBlend<true, kGroupTests>{op, full, OverWeights(op)});
        case BlendMode::Add:
            return f(AddSubBlend<true>{op, full});
        case BlendMode::Sub:
            return f(AddSubBlend<false>{op, full});
        case BlendMode::MulAlpha:
            return f(MulAlphaBlend{op, full});
    }
}

// A span of this many pixels or more (a row of a large picture, most often followed in memory by
// the next one) has its source and target fetched this far ahead, a cache line a step: the
// processor's own prefetching leaves a full-screen blend waiting on memory a third of its time.
constexpr int kFetchAhead = 512;

VG_AVX2_STEP inline void FetchSpanAhead(const uint32_t* src, const uint32_t* dst) {
    // As addresses: the line ahead may lie past the end of either picture (a prefetch never faults).
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(src) + 4 * kFetchAhead),
                 _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(dst) + 4 * kFetchAhead),
                 _MM_HINT_T0);
}

// Whole groups, then the last one to seven pixels through masked loads and stores.
template <typename Blend>
VG_AVX2 void BlendGroups(const Blend& blend, const uint32_t* src, uint32_t* dst, int n) {
    const bool ahead = n >= kFetchAhead;
    int i = 0;
    __m256i r;
    for (; i + 8 <= n; i += 8) {
        if (ahead && i % 16 == 0) FetchSpanAhead(src + i, dst + i);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (blend(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i)), r))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
    }
    if (i < n) {  // lanes past the end read as clear pixels and are not stored
        const __m256i m = TailMask(n - i);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), m);
        if (blend(s, _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), m), r))
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), m, r);
    }
}

template <typename Blend>
concept FusesTint = requires(const Blend& b, __m256i v, __m256i& r, const Tint& t) {
    b.Tinted(v, v, r, t);
};

// One group blended, tinted first when asked; false when the target stays as it is.
template <bool kTinted, typename Blend>
VG_AVX2_STEP inline bool TintThenBlend(const Blend& blend, const Tint& tint, __m256i s, __m256i d,
                                       __m256i& r) {
    if constexpr (!kTinted) {
        return blend(s, d, r);
    } else if constexpr (FusesTint<Blend>) {
        return blend.Tinted(s, d, r, tint);
    } else {
        // A clear group leaves the target as it is under every rule: no tint needed.
        if (blend.op.trans && _mm256_testz_si256(s, _mm256_set1_epi32(int(0xFF000000u)))) return false;
        return blend(tint(s), d, r);
    }
}

// Each sampled group tinted (when asked) and blended onto the target; the last group through
// masked loads and stores, its lanes past the end cleared first (so they count as clear pixels).
template <typename Blend, bool kTinted>
struct BlendSink {
    Blend blend;
    Tint tint;
    uint32_t* dst;
    int n;
    VG_AVX2_STEP void operator()(int k, __m256i s) const {
        uint32_t* d = dst + k;
        __m256i r;
        if (k + 8 <= n) {
            if (TintThenBlend<kTinted>(blend, tint, s,
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)), r))
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), r);
        } else {
            const __m256i m = TailMask(n - k);
            if (TintThenBlend<kTinted>(blend, tint, _mm256_and_si256(s, m),
                                       _mm256_maskload_epi32(reinterpret_cast<const int*>(d), m), r))
                _mm256_maskstore_epi32(reinterpret_cast<int*>(d), m, r);
        }
    }
};

// Lanes [from, to) as a mask.
VG_AVX2_STEP inline __m256i LaneRange(int from, int to) {
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(from), iota),
                               _mm256_cmpgt_epi32(_mm256_set1_epi32(to), iota));
}

// The pieces of a group of kLanes lanes filled from short runs of pixels (pieces of rows, of one
// polygon or of several), sampled and blended at once. Lane L of a piece reads and writes
// base[c][L]: piece c in lanes [from[c], to[c]) is a run of to[c] - from[c] target pixels. A pixel
// is in a group at most once: a run that meets one of another polygon's runs in the group first
// draws the group.
struct PackPieces {
    static constexpr int kLanes = 8;
    uint32_t* base[kLanes];
    int from[kLanes], to[kLanes];
    int fill = 0, pieces = 0;
    int own = 0;  // pieces [own, pieces) are the current polygon's

    // Whether any of the pixels [p, p + n) is in the group from another polygon.
    [[gnu::always_inline]] bool Meets(const uint32_t* p, int n) const {
        const uintptr_t lo = reinterpret_cast<uintptr_t>(p), hi = lo + 4 * uintptr_t(n);
        for (int c = 0; c < own; ++c) {
            const uintptr_t b = reinterpret_cast<uintptr_t>(base[c]);
            if (lo < b + 4 * uintptr_t(to[c]) && b + 4 * uintptr_t(from[c]) < hi) return true;
        }
        return false;
    }
    // Notes the next n lanes as a piece of target pixels px and returns its base (lane L at
    // base[L]).
    [[gnu::always_inline]] uint32_t* Note(uint32_t* px, int n) {
        // Lane L reads px[L - fill]; the lanes before fill are masked off and not read.
        uint32_t* b = reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(px) - 4 * uintptr_t(fill));
        base[pieces] = b;
        from[pieces] = fill;
        to[pieces] = fill + n;
        ++pieces;
        fill += n;
        return b;
    }
};

// The group's lanes on AVX2: lane positions split as in LaneSteps, lane ranges as vector masks.
template <typename Taps, typename Blend, bool kTinted>
struct Pack : PackPieces {
    const Taps& taps;
    const Blend& blend;
    const Tint& tint;
    __m256i hu = _mm256_setzero_si256(), hv = _mm256_setzero_si256(), d = _mm256_setzero_si256();
    __m256i lanes[8];

    VG_AVX2 Pack(const Taps& ta, const Blend& b, const Tint& ti) : taps(ta), blend(b), tint(ti) {}

    VG_AVX2_STEP void Steps(int64_t, int64_t) {}
    VG_AVX2_STEP void Draw() {
        if (fill == 0) return;
        __m256i r;
        // Idle lanes sample somewhere inside the picture (the taps clamp) and count as clear.
        const __m256i s = _mm256_and_si256(taps(hu, hv), TailMask(fill));
        if (TintThenBlend<kTinted>(blend, tint, s, d, r))
            for (int c = 0; c < pieces; ++c)
                _mm256_maskstore_epi32(reinterpret_cast<int*>(base[c]), lanes[c], r);
        d = _mm256_setzero_si256();
        fill = pieces = own = 0;
    }
    // n pixels from px (sampled from (U, V) on) into the next lanes; draws the group once full.
    VG_AVX2_STEP void Add(uint32_t* px, int64_t U, int64_t V, int n, const LaneSteps& ls, int64_t dU,
                          int64_t dV) {
        const __m256i m = LaneRange(fill, fill + n);
        __m256i low;
        hu = _mm256_blendv_epi8(hu, LanesFrom(U - dU * fill, ls.oHU, ls.oLU, low), m);
        hv = _mm256_blendv_epi8(hv, LanesFrom(V - dV * fill, ls.oHV, ls.oLV, low), m);
        lanes[pieces] = m;
        d = _mm256_or_si256(d, _mm256_maskload_epi32(reinterpret_cast<const int*>(Note(px, n)), m));
        if (fill == 8) Draw();
    }
};

#define VG_AVX512VL __attribute__((target("avx2,avx512f,avx512vl,avx512bw")))
#define VG_AVX512VL_STEP __attribute__((target("avx2,avx512f,avx512vl,avx512bw"), always_inline))
// For a loop whose steps (with other instruction sets) are inlined into it whole.
#define VG_AVX512VL_FLAT __attribute__((target("avx2,avx512f,avx512vl,avx512bw"), flatten))

// ClampedTaps on sixteen lanes (AVX-512): the same lane arithmetic on twice the lanes, so each
// lane's sample is the one the eight-lane taps give.
VG_AVX512VL_STEP inline __m512i Wide(__m256i v) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(v), v, 1);
}

struct WideBounds {
    __m512i xlo, xhi, ylo, yhi, vstride;
    VG_AVX512VL_STEP explicit WideBounds(const TapBounds& b)
        : xlo(Wide(b.xlo)), xhi(Wide(b.xhi)), ylo(Wide(b.ylo)), yhi(Wide(b.yhi)), vstride(Wide(b.vstride)) {}
};

struct WideClampedTaps : WideBounds {
    const uint32_t* pixels;
    const uint32_t* below;
    // The lanes' positions clamped: from column xlo whole to the last column (xhi + 1) whole.
    __m512i ulo, uhi, vlo, vhi;
    VG_AVX512VL_STEP explicit WideClampedTaps(const ClampedTaps& t)
        : WideBounds(t),
          pixels(t.pixels),
          below(t.below),
          ulo(_mm512_slli_epi32(xlo, 8)),
          uhi(_mm512_slli_epi32(_mm512_add_epi32(xhi, _mm512_set1_epi32(1)), 8)),
          vlo(_mm512_slli_epi32(ylo, 8)),
          vhi(_mm512_slli_epi32(_mm512_add_epi32(yhi, _mm512_set1_epi32(1)), 8)) {}

    VG_AVX512VL_STEP __m512i operator()(__m512i HU, __m512i HV) const {
        __m512i even, odd;
        Channels(HU, HV, even, odd);
        return _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
    }
    // The samples' channels as 16-bit lanes, each pixel in its own 32-bit lane: blue and red in
    // `even`, green and alpha in `odd` (the even and odd bytes of the pixel, each widened in place).
    // Split this way by ands and shifts, the taps need no byte unpacks, and the fractions are spread
    // over one pixel's two words instead of over two pixels' four.
    VG_AVX512VL_STEP void Channels(__m512i HU, __m512i HV, __m512i& even, __m512i& odd) const {
        // Left (even) and right (odd) taps of sixteen pairs held in two registers of eight.
        const __m512i left = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i right = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        // A 32-bit lane's low word in both of its words.
        const __m512i spread =
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
        const __m512i low = _mm512_set1_epi32(0x00FF00FF);
        // Before the first column: its pair at weight 0 (left tap only); from the last column on,
        // the last pair at weight 256 (right only). The row fraction is scaled by 64, the column
        // fraction by -128 (only their low 16 bits are used; -128 times 256 is -32768 whole).
        const __m512i hu = _mm512_min_epi32(_mm512_max_epi32(HU, ulo), uhi);
        const __m512i hv = _mm512_min_epi32(_mm512_max_epi32(HV, vlo), vhi);
        const __m512i xs = _mm512_min_epi32(_mm512_srai_epi32(hu, 8), xhi);
        const __m512i ys = _mm512_min_epi32(_mm512_srai_epi32(hv, 8), yhi);
        const __m512i fx = _mm512_shuffle_epi8(
            _mm512_sub_epi32(_mm512_slli_epi32(xs, 15), _mm512_slli_epi32(hu, 7)), spread);
        const __m512i fy = _mm512_shuffle_epi8(
            _mm512_sub_epi32(_mm512_slli_epi32(hv, 6), _mm512_slli_epi32(ys, 14)), spread);
        // The tap pairs of samples 0-7 and 8-15, each left and right tap in one 64-bit lane, gathered
        // eight at a time from both rows at the same offsets (the lower pair through `below`).
        // Row offsets as 16-bit products (ClampedStepsFit keeps strides and rows below 2^15).
        const __m512i at = _mm512_add_epi32(_mm512_madd_epi16(ys, vstride), xs);
        const __m256i at0 = _mm512_castsi512_si256(at), at1 = _mm512_extracti64x4_epi64(at, 1);
        const __m512i t0 = _mm512_i32gather_epi64(at0, pixels, 4),
                      t1 = _mm512_i32gather_epi64(at1, pixels, 4);
        const __m512i b0 = _mm512_i32gather_epi64(at0, below, 4), b1 = _mm512_i32gather_epi64(at1, below, 4);
        // The same rounding as Lerp16: down the rows with the fraction scaled by 64 and the
        // difference doubled (each upper tap and the one below it as one byte pair, whose difference
        // one byte multiply-add gives, doubled, as a word); across with the fraction scaled by -128
        // weighing left - right, the same product as right - left by the fraction scaled by 128.
        const __m512i twice = _mm512_set1_epi16(0x02FE);  // bytes -2, 2
        auto down = [&](__m512i upper, __m512i pair) VG_AVX512VL_STEP {
            return _mm512_add_epi16(upper, _mm512_mulhrs_epi16(_mm512_maddubs_epi16(pair, twice), fy));
        };
        // One tap's channels down the rows: the upper pixel's even (odd) bytes with the lower one's
        // even (odd) bytes above them.
        auto tap = [&](__m512i upper, __m512i lower, __m512i& e, __m512i& o) VG_AVX512VL_STEP {
            const __m512i uo = _mm512_srli_epi16(upper, 8);
            e = down(_mm512_and_si512(upper, low),
                     _mm512_ternarylogic_epi32(upper, _mm512_slli_epi16(lower, 8), low, 0xE4));
            o = down(uo, _mm512_ternarylogic_epi32(uo, lower, low, 0xE4));  // (a & c) | (b & ~c)
        };
        __m512i le, lo, re, ro;
        tap(_mm512_permutex2var_epi32(t0, left, t1), _mm512_permutex2var_epi32(b0, left, b1), le, lo);
        tap(_mm512_permutex2var_epi32(t0, right, t1), _mm512_permutex2var_epi32(b0, right, b1), re, ro);
        auto across = [&](__m512i l, __m512i r) VG_AVX512VL_STEP {
            return _mm512_add_epi16(l, _mm512_mulhrs_epi16(_mm512_sub_epi16(l, r), fx));
        };
        even = across(le, re);
        odd = across(lo, ro);
    }
};

// NearestTaps on sixteen lanes.
struct WideNearestTaps : WideBounds {
    const uint32_t* pixels;
    VG_AVX512VL_STEP explicit WideNearestTaps(const NearestTaps& t) : WideBounds(t), pixels(t.pixels) {}

    VG_AVX512VL_STEP __m512i operator()(__m512i HU, __m512i HV) const {
        const __m512i xs = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(HU, 8), xlo), xhi);
        const __m512i ys = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(HV, 8), ylo), yhi);
        return _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_madd_epi16(ys, vstride), xs), pixels, 4);
    }
};

// Lane l (0-7): l step, as the sum of the step's multiples 1, 2 and 4 the lane's bits pick.
VG_AVX512VL_STEP inline __m512i LaneMultiples(int64_t step) {
    const __m512i s = _mm512_set1_epi64(step);
    __m512i o = _mm512_maskz_mov_epi64(0xAA, s);
    o = _mm512_mask_add_epi64(o, 0xCC, o, _mm512_slli_epi64(s, 1));
    return _mm512_mask_add_epi64(o, 0xF0, o, _mm512_slli_epi64(s, 2));
}

// A 32.32 position or step as the sixteen-lane loops keep it: shifted up by 8, so that the high
// 32 bits of each 64-bit lane are W >> 24 (wrapped to 32 bits) as LanesFrom gives them. Every
// position and step that passes ClampedSpanInRange and ClampedStepsFit stays inside 64 bits.
inline int64_t Raised(int64_t w) {
    return int64_t(uint64_t(w) << 8);
}

// The high halves of sixteen raised positions, lanes 0-7 in lo and 8-15 in hi: the lanes' W >> 24.
VG_AVX512VL_STEP inline __m512i HighHalves(__m512i lo, __m512i hi) {
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    return _mm512_permutex2var_epi32(lo, odd, hi);
}

// The group's lanes on AVX-512VL: lane positions as 64-bit values (U, V whole), lane ranges as
// mask registers, the target pixels read and written with masked moves. Idle lanes keep stale
// positions and target pixels; they are sampled as clear and not written.
template <typename Taps, typename Blend, bool kTinted>
struct MaskPack : PackPieces {
    const Taps& taps;
    const Blend& blend;
    const Tint& tint;
    __m512i u = _mm512_setzero_si512(), v = _mm512_setzero_si512();
    __m512i ou = _mm512_setzero_si512(), ov = _mm512_setzero_si512();  // lane l: l dU, l dV
    __m256i d = _mm256_setzero_si256();
    __mmask8 lanes[8];

    VG_AVX512VL MaskPack(const Taps& ta, const Blend& b, const Tint& ti) : taps(ta), blend(b), tint(ti) {}

    VG_AVX512VL void Steps(int64_t dU, int64_t dV) {
        ou = LaneMultiples(dU);
        ov = LaneMultiples(dV);
    }
    VG_AVX512VL void Draw() { DrawGroup(); }
    VG_AVX512VL_STEP void DrawGroup() {
        if (fill == 0) return;
        __m256i r;
        // Each lane's W >> 24 to 32 bits, as LanesFrom gives it.
        const __m256i hu = _mm512_cvtepi64_epi32(_mm512_srai_epi64(u, 24));
        const __m256i hv = _mm512_cvtepi64_epi32(_mm512_srai_epi64(v, 24));
        const __m256i s = _mm256_maskz_mov_epi32(__mmask8((1u << fill) - 1), taps(hu, hv));
        if (TintThenBlend<kTinted>(blend, tint, s, d, r))
            for (int c = 0; c < pieces; ++c) _mm256_mask_storeu_epi32(base[c], lanes[c], r);
        fill = pieces = own = 0;
    }
    VG_AVX512VL void Add(uint32_t* px, int64_t U, int64_t V, int n, const LaneSteps&, int64_t dU,
                         int64_t dV) {
        const __mmask8 m = __mmask8(((1u << n) - 1) << fill);
        u = _mm512_mask_add_epi64(u, m, _mm512_set1_epi64(U - dU * fill), ou);
        v = _mm512_mask_add_epi64(v, m, _mm512_set1_epi64(V - dV * fill), ov);
        lanes[pieces] = m;
        d = _mm256_mask_loadu_epi32(d, m, Note(px, n));
        if (fill == 8) DrawGroup();
    }
};

// The halves (groups of eight) of sixteen lanes all of whose lanes are in `clear`.
VG_AVX512VL_STEP inline __mmask16 ClearHalves(__mmask16 clear) {
    return __mmask16(((clear & 0xFF) == 0xFF ? 0xFF : 0) | ((clear >> 8) == 0xFF ? 0xFF00 : 0));
}

// "Over" an opaque target on sixteen pixels at once, with the bytes of two groups of eight: the same
// math on twice the lanes (its shuffles, unpacks and packs stay inside 128-bit lanes), and, from a
// rule with group tests, a half all clear keeps its target pixels, as a group of eight does (from
// one without, every half is weighed, as its groups are). A whole group opaque needs no quick out:
// the math gives the source pixels then. Made once for a run of groups, so that its constants are
// not widened again in every group.
template <bool kInvert>
struct OverOpaqueWide {
    bool trans, full, scaled, keepClear;
    bool words;  // Channels serves the rule: weights from the source's own alpha, unscaled, no halves kept
    __m512i opaque, fixed, scale, back, div;
    template <bool kGroupTests>
    VG_AVX512VL explicit OverOpaqueWide(const OverOpaqueBlend<kInvert, kGroupTests>& blend)
        : trans(blend.op.trans),
          full(blend.full),
          scaled(blend.weights.scaled),
          keepClear(kGroupTests),
          words(!kInvert && trans && !scaled && !keepClear),
          opaque(Wide(blend.weights.opaque)),
          fixed(Wide(blend.weights.fixed)),
          scale(Wide(blend.weights.scale)),
          back(Wide(blend.weights.back)),
          div(Wide(blend.weights.div)) {}
    // The weighing's constants made where they are used (folded into each call)...
    struct FreshConstants {
        VG_AVX512VL_STEP __m512i SpreadLo() const {
            return _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
        }
        VG_AVX512VL_STEP __m512i SpreadHi() const {
            return _mm512_broadcast_i32x4(
                _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
        }
        VG_AVX512VL_STEP __m512i Bias() const { return _mm512_set1_epi8(char(0x80)); }
        VG_AVX512VL_STEP __m512i Pair() const { return _mm512_set1_epi32(0x0101); }
        VG_AVX512VL_STEP __m512i Complement() const { return _mm512_set1_epi32(0xFF00); }
    };
    // ...or made once by a loop over many groups and held in registers: the compiler knows them only
    // as registers' contents from then on, and so does not make some of them again in every group.
    struct HeldConstants {
        __m512i spreadLo, spreadHi, bias, pair, complement;
        VG_AVX512VL_STEP HeldConstants()
            : spreadLo(FreshConstants().SpreadLo()),
              spreadHi(FreshConstants().SpreadHi()),
              bias(FreshConstants().Bias()),
              pair(FreshConstants().Pair()),
              complement(FreshConstants().Complement()) {}
        VG_AVX512VL_STEP void Hold() {
            asm("" : "+v"(spreadLo), "+v"(spreadHi), "+v"(bias), "+v"(pair), "+v"(complement));
        }
        VG_AVX512VL_STEP __m512i SpreadLo() const { return spreadLo; }
        VG_AVX512VL_STEP __m512i SpreadHi() const { return spreadHi; }
        VG_AVX512VL_STEP __m512i Bias() const { return bias; }
        VG_AVX512VL_STEP __m512i Pair() const { return pair; }
        VG_AVX512VL_STEP __m512i Complement() const { return complement; }
    };
    template <typename Constants = FreshConstants>
    VG_AVX512VL_STEP void operator()(__m512i s, __m512i& d, const Constants& k = {}) const {
        if (kInvert) s = _mm512_xor_si512(s, _mm512_set1_epi32(0x00FFFFFF));
        if (!trans && full) {
            d = _mm512_or_si512(s, opaque);
            return;
        }
        __mmask16 keep = 0;
        __m512i w = fixed;
        if (trans) {
            if (keepClear) keep = ClearHalves(_mm512_testn_epi32_mask(s, opaque));
            __m512i a = _mm512_srli_epi32(s, 24);
            if (scaled) a = _mm512_mulhrs_epi16(a, scale);
            w = _mm512_xor_si512(_mm512_mullo_epi16(a, k.Pair()), k.Complement());
        }
        const __m512i spreadLo = k.SpreadLo(), spreadHi = k.SpreadHi(), bias = k.Bias();
        const __m512i sb = _mm512_xor_si512(s, bias), db = _mm512_xor_si512(d, bias);
        __m512i lo = _mm512_maddubs_epi16(_mm512_shuffle_epi8(w, spreadLo), _mm512_unpacklo_epi8(sb, db));
        __m512i hi = _mm512_maddubs_epi16(_mm512_shuffle_epi8(w, spreadHi), _mm512_unpackhi_epi8(sb, db));
        lo = _mm512_mulhi_epu16(_mm512_add_epi16(lo, back), div);
        hi = _mm512_mulhi_epu16(_mm512_add_epi16(hi, back), div);
        d = _mm512_mask_mov_epi32(_mm512_or_si512(_mm512_packus_epi16(lo, hi), opaque), keep, d);
    }
    // The same for a `words` rule from the source's channels as 16-bit lanes (even, odd as
    // WideClampedTaps::Channels gives them), without packing and unpacking them: each pair is the
    // source word with the target byte above it, offset to signed; the weights pair each pixel's
    // alpha byte with its complement.
    VG_AVX512VL_STEP void Channels(__m512i even, __m512i odd, __m512i& d) const {
        const __m512i bias = _mm512_set1_epi16(short(0x8080)), low = _mm512_set1_epi32(0x00FF00FF);
        const __m512i alpha =
            _mm512_broadcast_i32x4(_mm_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14));
        // Alpha in every byte, every other one inverted: ~(a ^ low).
        const __m512i w = _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(odd, alpha), low, low, 0xC3);
        auto half = [&](__m512i s, __m512i dh) VG_AVX512VL_STEP {
            const __m512i pair = _mm512_ternarylogic_epi32(s, dh, bias, 0x56);  // (s | dh) ^ bias
            return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_maddubs_epi16(w, pair), back), div);
        };
        const __m512i e = half(even, _mm512_slli_epi16(d, 8)), o = half(odd, _mm512_andnot_si512(low, d));
        d = _mm512_ternarylogic_epi32(e, _mm512_slli_epi16(o, 8), opaque, 0xFE);  // a | b | c
    }
};

// AddSubBlend on sixteen lanes: each pixel's colour weighed by its alpha (255 for a draw without the
// source's alpha), times the parameter when the rule has one, added to (taken from) the target with
// saturation, alpha kept; the same per-pixel math as WeighedColour and AddSubGroup, whose quick outs
// for groups all clear or all opaque give what the weighing gives (a weight of 0 adds nothing, one of
// 255 gives the colour itself).
template <bool kAdd>
struct AddSubWide {
    bool trans, scaled;
    __m512i param;  // the blend parameter in every 16-bit lane
    VG_AVX512VL_STEP explicit AddSubWide(const AddSubBlend<kAdd>& blend)
        : trans(blend.op.trans),
          scaled(blend.op.mode != BlendMode::None && blend.op.param != 255),
          param(_mm512_set1_epi16(short(blend.op.param))) {}
    VG_AVX512VL_STEP static __m512i Div255(__m512i x) {
        return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
    }
    // The weight of each pixel in both 16-bit lanes of its 32-bit lane, from its channels' odd bytes
    // (green and alpha) as 16-bit lanes.
    VG_AVX512VL_STEP __m512i Weights(__m512i odd) const {
        const __m512i alpha =
            _mm512_broadcast_i32x4(_mm_setr_epi8(2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1));
        __m512i a = trans ? _mm512_shuffle_epi8(odd, alpha) : _mm512_set1_epi16(255);
        if (scaled) a = Div255(_mm512_mullo_epi16(a, param));
        return a;
    }
    // The source as 16-bit channels (even: blue and red, odd: green and alpha, each in the low byte
    // of its lane; odd's high bytes may hold anything) onto d.
    VG_AVX512VL_STEP void Channels(__m512i even, __m512i odd, __m512i& d) const {
        odd = _mm512_and_si512(odd, _mm512_set1_epi32(0x00FF00FF));
        const __m512i a = Weights(odd);
        const __m512i e = Div255(_mm512_mullo_epi16(even, a)), o = Div255(_mm512_mullo_epi16(odd, a));
        // (e | o << 8) without the alpha byte.
        const __m512i w = _mm512_ternarylogic_epi32(e, _mm512_slli_epi16(o, 8), _mm512_set1_epi32(0x00FFFFFF),
                                                    0xA8);  // (a | b) & c
        d = kAdd ? _mm512_adds_epu8(d, w) : _mm512_subs_epu8(d, w);
    }
    VG_AVX512VL_STEP void operator()(__m512i s, __m512i& d) const {
        const __m512i low = _mm512_set1_epi32(0x00FF00FF);
        Channels(_mm512_and_si512(s, low), _mm512_srli_epi16(s, 8), d);
    }
};

// AddSubWide from the taps' 16-bit lanes where the taps have them.
template <bool kWords = false, typename WideTaps, bool kAdd>
VG_AVX512VL_STEP inline void SampleOver(const WideTaps& taps, const AddSubWide<kAdd>& blend, __m512i HU,
                                        __m512i HV, __m512i& d) {
    if constexpr (std::is_same_v<WideTaps, WideClampedTaps>) {
        __m512i even, odd;
        taps.Channels(HU, HV, even, odd);
        blend.Channels(even, odd, d);
    } else {
        blend(taps(HU, HV), d);
    }
}

// "Over" the sixteen samples at (HU, HV) onto d, from the taps' 16-bit lanes where both have that
// form (kWords: the caller knows the rule has it, so that a loop of steps need not ask each time).
template <bool kWords = false, typename WideTaps, bool kInvert>
VG_AVX512VL_STEP inline void SampleOver(const WideTaps& taps, const OverOpaqueWide<kInvert>& over, __m512i HU,
                                        __m512i HV, __m512i& d) {
    if constexpr (std::is_same_v<WideTaps, WideClampedTaps>) {
        if (kWords || over.words) {
            __m512i even, odd;
            taps.Channels(HU, HV, even, odd);
            over.Channels(even, odd, d);
            return;
        }
    }
    over(taps(HU, HV), d);
}

// Whether a group rule has a sixteen-lane form.
template <typename Blend>
constexpr bool kBlendsWide = false;
template <bool kInvert, bool kGroupTests>
constexpr bool kBlendsWide<OverOpaqueBlend<kInvert, kGroupTests>> = true;
// Whether a group rule is the additive or the subtractive one, which has a sixteen-lane form too.
template <typename Blend>
constexpr bool kAddsWide = false;
template <bool kAdd>
constexpr bool kAddsWide<AddSubBlend<kAdd>> = true;

// The sixteen-lane form of a group rule untinted, where it has one (a 0 otherwise), made once for a
// run of groups.
template <bool kTinted, typename Blend>
VG_AVX512VL_STEP inline auto WideFormOf(const Blend& blend) {
    if constexpr (!kTinted && kBlendsWide<Blend>)
        return OverOpaqueWide(blend);
    else if constexpr (!kTinted && kAddsWide<Blend>)
        return AddSubWide(blend);
    else
        return 0;
}

constexpr int kAhead = 4;  // rows whose target pixels are fetched ahead

// Fetches the first and last of the n target pixels from `first` (target rows ahead are mostly
// outside the first-level caches).
VG_AVX2_STEP inline void FetchEnds(const uint32_t* first, int n) {
    _mm_prefetch(reinterpret_cast<const char*>(first), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(first + n - 1), _MM_HINT_T0);
}

// Fetches the target pixels of the row kAhead rows on, if there is one (of `left` rows from here).
VG_AVX2_STEP inline void FetchAhead(const SampleSpan* sp, int left) {
    if (kAhead < left) FetchEnds(sp[kAhead].dst, sp[kAhead].n);
}

// Fetches the n target pixels of the row kAhead rows below `row` (rows of `stride`), if there is
// one (of `left` rows from this one).
VG_AVX2_STEP inline void FetchRowAhead(const uint32_t* row, ptrdiff_t stride, int n, int left) {
    if (kAhead < left) FetchEnds(row + ptrdiff_t(kAhead) * stride, n);
}

// Rows at least this long are sampled sixteen pixels a step where the processor can: a row of more
// than eight takes one such step (its second half masked) rather than a group of eight and a piece
// of a shared group.
constexpr int kWideRow = 9;

// The pixels at the end of a row of n that such a step leaves to the shared groups: the last one to
// seven past a multiple of sixteen (more are covered by a step's half).
constexpr int WideRowRest(int n) {
    return (n & 15) < 8 ? n & 7 : 0;
}

// The rows from `spans` on (of `left`) while they belong to polygon `current` (steps dU, dV) and are
// at least minRow pixels long, each (but its WideRowRest unless `whole`) sampled sixteen pixels a
// step while more than eight are left, each half tinted and blended as BlendSink does (a last half
// past the row's end masked), or, untinted "over" an opaque target, all sixteen blended at once; the
// last eight or fewer through the eight-lane taps, but for bilinear pictures "over" an opaque target,
// whose eight-lane taps and blend cost more than a sixteen-lane step masked to them. The lanes'
// positions are raised 64-bit values, lanes 0-7 and 8-15 in two registers. Returns the rows done.
template <bool kTinted, typename Taps, typename Blend>
VG_AVX512VL int WideRows(const Taps& taps, const SampleSpan* spans, int left, int current, int64_t dU,
                         int64_t dV, bool whole, const Blend& blend, const Tint& t, int minRow = kWideRow) {
    const std::conditional_t<std::is_same_v<Taps, ClampedTaps>, WideClampedTaps, WideNearestTaps> wide(taps);
    // "Over" an opaque target, adding or subtracting, untinted: sixteen pixels blended at once.
    constexpr bool kWideBlend = !kTinted && (kBlendsWide<Blend> || kAddsWide<Blend>);
    constexpr int kLast = kWideBlend && std::is_same_v<Taps, ClampedTaps> ? 0 : 8;  // left to the taps
    const auto over = WideFormOf<kTinted>(blend);
    // Lane offsets l dU, l dV for l = 0..15 and the sixteen-lane steps, raised.
    const __m512i eightU = _mm512_set1_epi64(Raised(8 * dU)), eightV = _mm512_set1_epi64(Raised(8 * dV));
    const __m512i ou0 = LaneMultiples(Raised(dU)), ou1 = _mm512_add_epi64(ou0, eightU);
    const __m512i ov0 = LaneMultiples(Raised(dV)), ov1 = _mm512_add_epi64(ov0, eightV);
    const __m512i su = _mm512_add_epi64(eightU, eightU), sv = _mm512_add_epi64(eightV, eightV);
    int r = 0;
    for (; r < left && spans[r].steps == current && spans[r].n >= minRow; ++r) {
        const SampleSpan& sp = spans[r];
        FetchAhead(spans + r, left - r);
        const int n = whole ? sp.n : sp.n - WideRowRest(sp.n);
        const BlendSink<Blend, kTinted> sink{blend, t, sp.dst, n};
        const __m512i u = _mm512_set1_epi64(Raised(sp.U)), v = _mm512_set1_epi64(Raised(sp.V));
        __m512i u0 = _mm512_add_epi64(u, ou0), u1 = _mm512_add_epi64(u, ou1);
        __m512i v0 = _mm512_add_epi64(v, ov0), v1 = _mm512_add_epi64(v, ov1);
        int k = 0;
        for (; n - k > kLast; k += 16) {
            const __m512i HU = HighHalves(u0, u1), HV = HighHalves(v0, v1);
            if constexpr (kWideBlend) {
                // Lanes past the row's end blend whatever and are not written.
                uint32_t* d = sp.dst + k;
                const __mmask16 m = n - k >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - k)) - 1);
                __m512i to = _mm512_maskz_loadu_epi32(m, d);
                SampleOver(wide, over, HU, HV, to);
                _mm512_mask_storeu_epi32(d, m, to);
            } else {
                const __m512i px = wide(HU, HV);
                sink(k, _mm512_castsi512_si256(px));
                sink(k + 8, _mm512_extracti64x4_epi64(px, 1));
            }
            u0 = _mm512_add_epi64(u0, su);
            u1 = _mm512_add_epi64(u1, su);
            v0 = _mm512_add_epi64(v0, sv);
            v1 = _mm512_add_epi64(v1, sv);
        }
        if (k < n)
            sink(k, taps(_mm512_castsi512_si256(HighHalves(u0, u1)),
                         _mm512_castsi512_si256(HighHalves(v0, v1))));
    }
    return r;
}

// Every span sampled, tinted when asked and blended, in order. With `pack`, the rows' whole groups
// are drawn as they come and the rest of each row fills groups shared with the next rows and
// polygons (the source must not be the target's memory, as a group then reads rows before the
// earlier ones in it are written). With `kWide`, each run of a polygon's rows of kWideRow pixels or
// more is drawn by WideRows in one call, then their WideRowRests go to the shared groups.
template <bool kTinted, bool kWide, typename Group, typename Taps, typename Blend>
VG_AVX2 void SpansAndBlend(const Taps& taps, const SampleSpan* spans, int count, const SampleSteps* steps,
                           bool pack, const Blend& blend, const Tint& t) {
    Group group(taps, blend, t);
    int current = -1;
    int64_t dU = 0, dV = 0;
    LaneSteps ls(0, 0);
    // Row sp's pixels from k on into the shared groups.
    auto rest = [&](const SampleSpan& sp, int k) VG_AVX2_STEP {
        while (k < sp.n) {
            const int n = std::min(sp.n - k, Group::kLanes - group.fill);
            group.Add(sp.dst + k, sp.U + dU * k, sp.V + dV * k, n, ls, dU, dV);
            k += n;
        }
    };
    for (int i = 0; i < count; ++i) {
        const SampleSpan& sp = spans[i];
        FetchAhead(spans + i, count - i);
        if (sp.steps != current) {  // the next polygon
            current = sp.steps;
            dU = steps[current].dU;
            dV = steps[current].dV;
            ls = LaneSteps(dU, dV);
            group.Steps(dU, dV);
            group.own = group.pieces;
        }
        if constexpr (kWide) {
            if (__builtin_expect(sp.n >= kWideRow, 0)) {  // keeps the narrow path's registers
                // The shared groups are drawn first when they hold pixels of other polygons that
                // the rows meet.
                for (int r = i; group.own && r < count && spans[r].steps == current && spans[r].n >= kWideRow;
                     ++r)
                    if (group.Meets(spans[r].dst, spans[r].n)) group.Draw();
                const int rows =
                    WideRows<kTinted>(taps, spans + i, count - i, current, dU, dV, !pack, blend, t);
                if (pack)
                    for (int r = i; r < i + rows; ++r) rest(spans[r], spans[r].n - WideRowRest(spans[r].n));
                i += rows - 1;
                continue;
            }
        }
        if (!pack) {
            ClampedLoop(taps, sp.U, sp.V, ls, sp.n, BlendSink<Blend, kTinted>{blend, t, sp.dst, sp.n});
            continue;
        }
        if (group.own && group.Meets(sp.dst, sp.n)) group.Draw();
        // A row of eight fills a group whole.
        const int k = sp.n & ~7;
        if (k) ClampedLoop(taps, sp.U, sp.V, ls, k, BlendSink<Blend, kTinted>{blend, t, sp.dst, k});
        rest(sp, k);
    }
    group.Draw();
}

// Lane masks of the first n of sixteen lanes, n = 0-16, each read straight into a mask register.
struct FirstLanes {
    __mmask16 m[17];
    constexpr FirstLanes() : m() {
        for (int n = 0; n <= 16; ++n) m[n] = __mmask16((1u << n) - 1);
    }
};
constexpr FirstLanes kFirstLanes;

VG_AVX512VL_STEP inline __mmask16 First(int n) {
    return _load_mask16(const_cast<__mmask16*>(&kFirstLanes.m[n]));
}

// The mean row length from which a bilinear polygon's rows are drawn whole rather than as one run: the
// steps along a long row cost less than a run's steps, each of which works out its lanes' rows.
constexpr int kLongRows = 64;

// Untinted pictures "over" an opaque target, each polygon's rows taken as one run of pixels, sixteen a
// step: a step that reaches a row's end takes its last lanes from the start of the polygon's next row
// (their positions from that row's start, the target read and written as the two rows' pieces), so
// that short rows and rows' ends share steps instead of each taking a step of its own. A polygon's rows
// hold distinct pixels and each lane is sampled and blended as in its own row; clear nearest source
// pixels keep their target pixels one by one (as BlendPixel does). The picture must not be the
// target's memory: a step samples the next row before the row above it is written. Given
// `longRows`, a polygon whose rows are kLongRows pixels long on average goes to longRows(its rows,
// their count) instead, found by the same pass over the rows that finds each polygon's end.
template <bool kWords = false, typename WideTaps, typename Over, typename LongRows = std::nullptr_t>
VG_AVX512VL_STEP inline void RunsOver(const WideTaps& taps, const Over& over, const SampleSpan* spans,
                                      int count, const SampleSteps* steps,
                                      const LongRows& longRows = nullptr) {
    constexpr bool kNearest = std::is_same_v<WideTaps, WideNearestTaps>;
    bool keeps = false;
    if constexpr (kNearest) keeps = over.trans;
    for (int i = 0; i < count;) {
        const int current = spans[i].steps;
        int end = i + 1;
        int pixels = spans[i].n;
        for (; end < count && spans[end].steps == current; ++end) pixels += spans[end].n;
        if constexpr (!std::is_null_pointer_v<LongRows>) {
            if (pixels >= kLongRows * (end - i)) {
                longRows(spans + i, end - i);
                i = end;
                continue;
            }
        }
        const int64_t dU = Raised(steps[current].dU), dV = Raised(steps[current].dV);
        const __m512i ou0 = LaneMultiples(dU), ou1 = _mm512_add_epi64(ou0, _mm512_set1_epi64(8 * dU));
        const __m512i ov0 = LaneMultiples(dV), ov1 = _mm512_add_epi64(ov0, _mm512_set1_epi64(8 * dV));
        for (int r = i, k = 0; r < end;) {
            const SampleSpan& a = spans[r];
            if (k == 0) FetchAhead(spans + r, count - r);
            const int left = a.n - k;
            // Row a's pixels from k on in the first lanes; the next row's from lane `left` on.
            const int64_t ua = Raised(a.U) + k * dU, va = Raised(a.V) + k * dV;
            __m512i u0 = _mm512_set1_epi64(ua), u1 = u0, v0 = _mm512_set1_epi64(va), v1 = v0;
            // The lane masks are read from a table into mask registers rather than made by shifts in
            // general registers and moved over (a nearest step's first one stays made by a shift,
            // which measured faster there).
            __mmask16 m0, m1 = 0;
            if constexpr (kNearest)
                m0 = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << std::max(left, 0)) - 1);
            else
                m0 = First(std::clamp(left, 0, 16));
            uint32_t* out0 = a.dst + k;
            uint32_t* out1 = out0;
            int nextR = r + 1, nextK = 0;
            if (left > 16) {
                nextR = r;
                nextK = k + 16;
            } else if (left < 16 && r + 1 < end) {
                const SampleSpan& b = spans[r + 1];
                const int nb = std::min(b.n, 16 - left);
                m1 = _kandn_mask16(m0, First(left + nb));
                const __mmask8 m1hi = __mmask8(_kshiftri_mask16(m1, 8));
                // Its lane l: row b's pixel l - left.
                out1 = reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(b.dst) - 4 * uintptr_t(left));
                const __m512i ub = _mm512_set1_epi64(Raised(b.U) - left * dU),
                              vb = _mm512_set1_epi64(Raised(b.V) - left * dV);
                u0 = _mm512_mask_mov_epi64(u0, __mmask8(m1), ub);
                u1 = _mm512_mask_mov_epi64(u1, m1hi, ub);
                v0 = _mm512_mask_mov_epi64(v0, __mmask8(m1), vb);
                v1 = _mm512_mask_mov_epi64(v1, m1hi, vb);
                if (nb < b.n) {
                    nextK = nb;
                } else {
                    nextR = r + 2;
                }
            }
            const __m512i HU = HighHalves(_mm512_add_epi64(u0, ou0), _mm512_add_epi64(u1, ou1));
            const __m512i HV = HighHalves(_mm512_add_epi64(v0, ov0), _mm512_add_epi64(v1, ov1));
            __m512i d = _mm512_mask_loadu_epi32(_mm512_maskz_loadu_epi32(m0, out0), m1, out1);
            __mmask16 k0 = m0, k1 = m1;
            if constexpr (kNearest) {
                const __m512i s = taps(HU, HV);
                if (keeps) {  // each piece's store mask tested against the source at once
                    k0 = _mm512_mask_test_epi32_mask(m0, s, over.opaque);
                    k1 = _mm512_mask_test_epi32_mask(m1, s, over.opaque);
                }
                over(s, d);
            } else {
                SampleOver<kWords>(taps, over, HU, HV, d);
            }
            _mm512_mask_storeu_epi32(out0, k0, d);
            _mm512_mask_storeu_epi32(out1, k1, d);
            r = nextR;
            k = nextK;
        }
        i = end;
    }
}

// RunsOver for a nearest picture that is not the target's memory, its sixteen-lane taps and rule made
// at once from the draw's, without the dispatch of the group rules (which costs more than the few rows
// of a small picture's polygon take).
template <bool kInvert>
VG_AVX512VL void NearestRunsOverOpaque(const uint32_t* pixels, int stride, const int lim[4],
                                       const SampleSpan* spans, int count, const SampleSteps* steps,
                                       const BlendOp& op) {
    const bool full = op.mode == BlendMode::None || op.param == 255;
    OverOpaqueWide<kInvert> over(OverOpaqueBlend<kInvert, false>{op, full, OverWeights(op)});
    over.keepClear = false;
    RunsOver(WideNearestTaps(NearestTaps(pixels, stride, lim)), over, spans, count, steps);
}

// PolygonRowsAvx512's work, inlined where it is used.
VG_AVX512VL_STEP inline int PolygonRows(const SampleSpan* spans, int count, int& pixels) {
    static_assert(sizeof(SampleSpan) == 32 && offsetof(SampleSpan, n) == 24 &&
                  offsetof(SampleSpan, steps) == 28);
    const __m512i polygon = _mm512_set1_epi64(spans[0].steps), low = _mm512_set1_epi64(0xFFFFFFFF);
    // Field 3 (n | steps << 32) of the four rows of each pair of loads: lanes 0-3 and 4-7.
    const __m512i pick = _mm512_setr_epi64(3, 7, 11, 15, 3, 7, 11, 15);
    __m512i sum = _mm512_setzero_si512();
    const int64_t* at = reinterpret_cast<const int64_t*>(spans);
    for (int j = 0;; j += 8, at += 32) {
        const int left = count - j;
        __m512i a, b, c, d;
        __mmask8 rows = 0xFF;
        if (left >= 8) {
            a = _mm512_loadu_si512(at), b = _mm512_loadu_si512(at + 8), c = _mm512_loadu_si512(at + 16),
            d = _mm512_loadu_si512(at + 24);
        } else {  // the rows past the count not read: each load's lanes masked, four a row
            auto two = [&](int first) { return __mmask8((1u << (4 * std::clamp(left - first, 0, 2))) - 1); };
            a = _mm512_maskz_loadu_epi64(two(0), at), b = _mm512_maskz_loadu_epi64(two(2), at + 8),
            c = _mm512_maskz_loadu_epi64(two(4), at + 16), d = _mm512_maskz_loadu_epi64(two(6), at + 24);
            rows = __mmask8((1u << left) - 1);
        }
        const __m512i w = _mm512_mask_blend_epi64(0xF0, _mm512_permutex2var_epi64(a, pick, b),
                                                  _mm512_permutex2var_epi64(c, pick, d));
        const __mmask8 same = _mm512_mask_cmpeq_epi64_mask(rows, _mm512_srli_epi64(w, 32), polygon);
        sum = _mm512_mask_add_epi64(sum, same, sum, _mm512_and_si512(w, low));
        if (same != 0xFF) {
            pixels = int(_mm512_reduce_add_epi64(sum));
            return j + __builtin_ctz(~unsigned(same));
        }
    }
}

// RunsOver's drawing of a polygon's long rows: `n` rows from `rows`, each whole, sixteen pixels a step.
template <typename Blend>
VG_AVX512VL_STEP inline auto WholeRows(const ClampedTaps& taps, const SampleSteps* steps, const Blend& blend,
                                       const Tint& t) {
    return [&taps, steps, &blend, &t](const SampleSpan* rows, int n) VG_AVX512VL_STEP {
        const SampleSteps& st = steps[rows[0].steps];
        WideRows<false>(taps, rows, n, rows[0].steps, st.dU, st.dV, true, blend, t, 0);
    };
}

// Untinted bilinear "over" an opaque target from another picture: the polygons of short rows as runs,
// those of long rows whole.
template <typename Blend>
VG_AVX512VL_STEP inline void ClampedRunsOver(const ClampedTaps& taps, const SampleSpan* spans, int count,
                                             const SampleSteps* steps, const Blend& blend, const Tint& t) {
    const WideClampedTaps wide(taps);
    const OverOpaqueWide over(blend);
    const auto whole = WholeRows(taps, steps, blend, t);
    // The plain "over" of the source's own alpha (every sprite drawn as it is) in a loop of its own,
    // the steps taking its 16-bit lanes without asking.
    if (over.words)
        RunsOver<true>(wide, over, spans, count, steps, whole);
    else
        RunsOver(wide, over, spans, count, steps, whole);
}

// Untinted bilinear adding or subtracting from another picture: the polygons of short rows as runs,
// those of long rows whole, as ClampedRunsOver draws them.
template <bool kAdd>
VG_AVX512VL_STEP inline void ClampedRunsAddSub(const ClampedTaps& taps, const SampleSpan* spans, int count,
                                               const SampleSteps* steps, const AddSubBlend<kAdd>& blend,
                                               const Tint& t) {
    const auto whole = WholeRows(taps, steps, blend, t);
    RunsOver(WideClampedTaps(taps), AddSubWide<kAdd>(blend), spans, count, steps, whole);
}

// SpansAndBlend with its groups in mask registers of eight lanes and its long rows sixteen pixels a
// step, compiled for AVX-512VL as one body; untinted bilinear "over" an opaque target takes each
// polygon's rows as one run of sixteen pixels a step instead, or whole when they are long
// (ClampedRunsOver), and untinted "over" an opaque target from the target's own memory every row whole.
template <bool kTinted, typename Taps, typename Blend>
VG_AVX512VL_FLAT void MaskedSpansAndBlend(const Taps& taps, const SampleSpan* spans, int count,
                                          const SampleSteps* steps, bool pack, const Blend& blend,
                                          const Tint& t) {
    if constexpr (!kTinted && kBlendsWide<Blend>) {
        // Untinted "over" an opaque target: a bilinear polygon's rows as one run, or whole when they
        // are long (nearest ones from another picture come to RunsOver straight from the blend entry);
        // from the target's own memory, every row whole and in order, however short (eight pixels or
        // fewer of nearest pictures through the eight-lane taps).
        if constexpr (std::is_same_v<Taps, ClampedTaps>)
            if (pack) return ClampedRunsOver(taps, spans, count, steps, blend, t);
        for (int i = 0; i < count;) {
            const int current = spans[i].steps;
            i += WideRows<false>(taps, spans + i, count - i, current, steps[current].dU, steps[current].dV,
                                 true, blend, t, 0);
        }
    } else {
        // Untinted bilinear adding or subtracting from another picture (glowing sprites, bullets):
        // each polygon's rows as one run.
        if constexpr (!kTinted && kAddsWide<Blend> && std::is_same_v<Taps, ClampedTaps>)
            if (pack) return ClampedRunsAddSub(taps, spans, count, steps, blend, t);
        using Group = MaskPack<Taps, Blend, kTinted>;
        SpansAndBlend<kTinted, true, Group>(taps, spans, count, steps, pack, blend, t);
    }
}

template <typename Taps, typename Blend>
VG_AVX2 void SampleAndBlend(const Taps& taps, const SampleSpan* spans, int count, const SampleSteps* steps,
                            bool pack, const Blend& blend, const int tint[3], bool wide) {
    const Tint t(tint[0], tint[1], tint[2]);
    const bool tinted = (tint[0] & tint[1] & tint[2]) != 255;
    if (wide) {
        if (tinted) return MaskedSpansAndBlend<true>(taps, spans, count, steps, pack, blend, t);
        return MaskedSpansAndBlend<false>(taps, spans, count, steps, pack, blend, t);
    }
    if (tinted)
        SpansAndBlend<true, false, Pack<Taps, Blend, true>>(taps, spans, count, steps, pack, blend, t);
    else
        SpansAndBlend<false, false, Pack<Taps, Blend, false>>(taps, spans, count, steps, pack, blend, t);
}

// Calls f with the rule; for "over" an opaque target with the picture's own alpha at full strength
// (a layer's usual rule), with a copy whose flags are constants, so that a loop holding it drops
// their tests.
template <typename Blend, typename F>
VG_AVX2_STEP inline void WithFlagsFolded(const Blend& blend, F&& f) {
    if constexpr (std::is_same_v<Blend, OverOpaqueBlend<false>>) {
        if (blend.op.trans && blend.full) {
            Blend b = blend;
            b.op.trans = b.full = b.weights.trans = true;
            b.weights.scaled = false;
            return f(b);
        }
    }
    f(blend);
}

template <typename Blend>
VG_AVX2 void TintAndBlend(const uint32_t* src, const Blend& blend, const int tint[3], uint32_t* dst, int n) {
    WithFlagsFolded(blend, [&](const Blend& b) VG_AVX2_STEP {
        const BlendSink<Blend, true> sink{b, Tint(tint[0], tint[1], tint[2]), dst, n};
        const bool ahead = n >= kFetchAhead;
        int k = 0;
        for (; k + 8 <= n; k += 8) {
            if (ahead && k % 16 == 0) FetchSpanAhead(src + k, dst + k);
            sink(k, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k)));
        }
        if (k < n) sink(k, _mm256_maskload_epi32(reinterpret_cast<const int*>(src + k), TailMask(n - k)));
    });
}

// A coverage row: groups of eight mask bytes become pixels of one colour with the coverage as
// alpha and are blended onto dst; groups without coverage are passed over without reading dst.
template <typename Blend>
VG_AVX2 void CoverageAndBlend(const uint8_t* mask, uint32_t rgb, const Blend& blend, uint32_t* dst, int n) {
    const __m256i colour = _mm256_set1_epi32(int(rgb & 0xFFFFFF));
    int k = 0;
    __m256i r;
    for (; k + 8 <= n; k += 8) {
        uint64_t m8;
        std::memcpy(&m8, mask + k, 8);
        if (!m8) continue;
        const __m256i s = _mm256_or_si256(
            _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(m8))), 24), colour);
        if (blend(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + k)), r))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), r);
    }
    if (k < n) {  // the last one to seven pixels, masked; lanes past the end count as clear
        // The last eight bytes of the row, shifted down past those already done (a short row is
        // read byte by byte).
        const int rest = n - k;
        uint64_t m8 = 0;
        if (n >= 8) {
            std::memcpy(&m8, mask + n - 8, 8);
            m8 >>= 8 * (8 - rest);
        } else {
            for (int i = rest - 1; i >= 0; --i) m8 = m8 << 8 | mask[k + i];
        }
        if (!m8) return;
        const __m256i m = TailMask(n - k);
        const __m256i s = _mm256_and_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(m8))), 24),
                            colour),
            m);
        if (blend(s, _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + k), m), r))
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + k), m, r);
    }
}

// How a group of eight columns of a nearest stretch is picked from a picture row: the columns run
// one way (a stretch, mirrored or not), so the group's lowest column is at one of its ends. Where
// the eight lie within the eight columns of the row from `at` on, they come from one load and a
// lane permute by `lanes`; otherwise (at < 0) they are gathered at `lanes`. A last group's lanes
// past the end read its lowest column again.
struct PickGroup {
    __m256i lanes;
    int at;
};

VG_AVX2_STEP inline PickGroup PickGroupOf(const int* x, int count, int rowLen) {
    const int last = count - 1;
    const int b = std::min(x[0], x[last]);
    __m256i ix;
    if (last == 7) {
        ix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    } else {
        const __m256i m = TailMask(count);
        ix = _mm256_blendv_epi8(_mm256_set1_epi32(b), _mm256_maskload_epi32(x, m), m);
    }
    const int at = std::min(b, rowLen - 8);  // the eight columns loaded stay inside the row
    const __m256i d = _mm256_sub_epi32(ix, _mm256_set1_epi32(at));
    if (at >= 0 && _mm256_testz_si256(d, _mm256_set1_epi32(~7))) return PickGroup{d, at};
    return PickGroup{ix, -1};
}

VG_AVX2_STEP inline __m256i Pick(const PickGroup& g, const uint32_t* row) {
    if (g.at >= 0)
        return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + g.at)),
                                           g.lanes);
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), g.lanes, 4);
}

// Nearest samples of picture rows rowY[0..rows) at the columns x[0..n) tinted (when asked) and
// blended onto the rows of dst, the columns' groups worked out once for every row (in chunks of
// up to 512 columns). The target row has `room` pixels from dst on: where the last group's eight
// pixels lie inside it, they are read and written whole, the pixels past n written back as they
// were (masked loads and stores cost more than the group's blend on some processors).
template <bool kTinted, typename Blend>
VG_AVX2 void PickRowsAndBlend(const Blend& blend, const Tint& t, const uint32_t* pixels, ptrdiff_t stride,
                              int rowLen, const int* rowY, const int* x, int n, int room, uint32_t* dst,
                              ptrdiff_t dstStride, int rows) {
    constexpr int kChunk = 64;
    PickGroup groups[kChunk];
    for (int c0 = 0; c0 < n; c0 += 8 * kChunk) {
        const int cn = std::min(n - c0, 8 * kChunk), count = (cn + 7) / 8, lastLanes = cn - 8 * (count - 1);
        for (int g = 0; g < count; ++g)
            groups[g] = PickGroupOf(x + c0 + 8 * g, g + 1 < count ? 8 : lastLanes, rowLen);
        const __m256i tail = TailMask(lastLanes);
        const bool whole = lastLanes == 8 || c0 + 8 * count <= room;
        const int lastAt = 8 * (count - 1);
        for (int r = 0; r < rows; ++r) {
            uint32_t* out = dst + ptrdiff_t(r) * dstStride + c0;
            FetchRowAhead(out, dstStride, cn, rows - r);
            const uint32_t* row = pixels + ptrdiff_t(rowY[r]) * stride;
            __m256i b;
            for (int g = 0; g + 1 < count; ++g) {
                __m256i* d = reinterpret_cast<__m256i*>(out + 8 * g);
                if (TintThenBlend<kTinted>(blend, t, Pick(groups[g], row), _mm256_loadu_si256(d), b))
                    _mm256_storeu_si256(d, b);
            }
            const __m256i p = Pick(groups[count - 1], row);
            uint32_t* last = out + lastAt;
            if (lastLanes == 8) {
                __m256i* d = reinterpret_cast<__m256i*>(last);
                if (TintThenBlend<kTinted>(blend, t, p, _mm256_loadu_si256(d), b)) _mm256_storeu_si256(d, b);
            } else if (whole) {
                __m256i* d = reinterpret_cast<__m256i*>(last);
                const __m256i was = _mm256_loadu_si256(d);
                if (TintThenBlend<kTinted>(blend, t, _mm256_and_si256(p, tail), was, b))
                    _mm256_storeu_si256(d, _mm256_blendv_epi8(was, b, tail));
            } else {
                int* d = reinterpret_cast<int*>(last);
                if (TintThenBlend<kTinted>(blend, t, _mm256_and_si256(p, tail),
                                           _mm256_maskload_epi32(d, tail), b))
                    _mm256_maskstore_epi32(d, tail, b);
            }
        }
    }
}

}  // namespace

// Rows of more than sixteen and fewer than 32 pixels, all of whose columns lie in the sixteen of
// the picture row from column a on, untinted "over" an opaque target: the rows' pixels taken as one
// run, sixteen a step, the lanes past a row's end from the start of the next row, so that few lanes
// go unused. Each step's lanes are picked from the two picture rows by one two-source permute; its
// target pixels are read and written as the two rows' pieces.
// xa, xb: the columns of pixels 0-15 and 16..n - 1 (lanes past n unused).
template <bool kInvert>
VG_AVX512VL_STEP inline void PickOverShortRows(const OverOpaqueWide<kInvert>& over, const uint32_t* pixels,
                                               ptrdiff_t stride, int a, const int* rowY, __m512i xa,
                                               __m512i xb, int n, uint32_t* dst, ptrdiff_t dstStride,
                                               int rows) {
    // Columns less a.
    const __m512i base = _mm512_set1_epi32(a),
                  iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i x0 = _mm512_sub_epi32(xa, base), x1 = _mm512_sub_epi32(xb, base);
    const __m512i width = _mm512_set1_epi32(n), second = _mm512_set1_epi32(16);
    const bool keeps = over.trans;
    // The step whose lane l is pixel c + l of row r or, past its end and when `two`, pixel c + l - n of
    // row r + 1.
    auto step = [&](int r, int c, bool two) VG_AVX512VL_STEP {
        __m512i j = _mm512_add_epi32(_mm512_set1_epi32(c), iota);
        const __mmask16 wraps = _mm512_cmpge_epi32_mask(j, width);
        j = _mm512_mask_sub_epi32(j, wraps, j, width);
        const __mmask16 m0 = __mmask16(~wraps), m1 = two ? wraps : __mmask16(0);
        uint32_t* out0 = dst + ptrdiff_t(r) * dstStride + c;
        uint32_t* out1 = out0 + dstStride - n;  // its lane l: row r + 1's pixel c + l - n
        const uint32_t* row0 = pixels + ptrdiff_t(rowY[r]) * stride + a;
        const uint32_t* row1 = two ? pixels + ptrdiff_t(rowY[r + 1]) * stride + a : row0;
        __m512i at = _mm512_permutex2var_epi32(x0, j, x1);
        at = _mm512_mask_add_epi32(at, wraps, at, second);
        const __m512i s = _mm512_permutex2var_epi32(_mm512_loadu_si512(row0), at, _mm512_loadu_si512(row1));
        __m512i d = _mm512_mask_loadu_epi32(_mm512_maskz_loadu_epi32(m0, out0), m1, out1);
        // Clear source pixels leave their target pixels alone: each piece's store mask tested against
        // the source at once (the masks then stay in mask registers).
        const __mmask16 k0 = keeps ? _mm512_mask_test_epi32_mask(m0, s, over.opaque) : m0;
        const __mmask16 k1 = keeps ? _mm512_mask_test_epi32_mask(m1, s, over.opaque) : m1;
        over(s, d);
        _mm512_mask_storeu_epi32(out0, k0, d);
        if (two) _mm512_mask_storeu_epi32(out1, k1, d);
    };
    // Every row but the last has a next row (a loop of its own, so the steps need not ask); the last
    // one's steps leave their lanes past its end.
    int r = 0, c = 0;
    while (r + 1 < rows) {
        step(r, c, true);
        c += 16;
        if (c >= n) {
            c -= n;
            ++r;
        }
    }
    if (r < rows)
        for (; c < n; c += 16) step(r, c, false);
}

// Sixteen columns ready to be picked from a picture row of rowLen pixels: their lanes less `at`, the
// first of the sixteen columns of the row they all lie in, or (at -1) as they are, to be gathered. b:
// the lowest of them.
VG_AVX512VL_STEP inline void PickGroupWide(__m512i ix, int b, int rowLen, __m512i& lanes, int& at) {
    const int a = std::min(b, rowLen - 16);  // the sixteen columns loaded stay inside the row
    const __m512i d = _mm512_sub_epi32(ix, _mm512_set1_epi32(a));
    const bool near = a >= 0 && _mm512_test_epi32_mask(d, _mm512_set1_epi32(~15)) == 0;
    lanes = near ? d : ix;
    at = near ? a : -1;
}

// Rows of `count` groups of sixteen columns (PickGroupWide's), the last group's lanes past lastLanes
// masked, picked from the picture rows rowY[r] and blended onto dst + r dstStride.
template <bool kInvert>
VG_AVX512VL_STEP inline void PickOverGroups(const OverOpaqueWide<kInvert>& over, const uint32_t* pixels,
                                            ptrdiff_t stride, const int* rowY, const __m512i* lanes,
                                            const int* at, int count, int lastLanes, uint32_t* dst,
                                            ptrdiff_t dstStride, int rows) {
    const __mmask16 tail = __mmask16((1u << lastLanes) - 1);
    const int cn = 16 * (count - 1) + lastLanes;
    for (int r = 0; r < rows; ++r) {
        uint32_t* out = dst + ptrdiff_t(r) * dstStride;
        FetchRowAhead(out, dstStride, cn, rows - r);
        const uint32_t* row = pixels + ptrdiff_t(rowY[r]) * stride;
        for (int g = 0; g < count; ++g) {
            const __m512i s = at[g] >= 0 ? _mm512_permutexvar_epi32(lanes[g], _mm512_loadu_si512(row + at[g]))
                                         : _mm512_i32gather_epi32(lanes[g], row, 4);
            __mmask16 m = g + 1 < count ? __mmask16(0xFFFF) : tail;
            __m512i d = _mm512_maskz_loadu_epi32(m, out + 16 * g);
            if (over.trans) m = _mm512_mask_test_epi32_mask(m, s, over.opaque);
            over(s, d);
            _mm512_mask_storeu_epi32(out + 16 * g, m, d);
        }
    }
}

// PickRowsAndBlend untinted "over" an opaque target on AVX-512: groups of sixteen columns, each
// picked from one load and a lane permute where its columns lie within sixteen of the row (or
// gathered), blended sixteen pixels at once, the last group's lanes past n masked; rows of 17 to 31
// pixels within sixteen columns of the picture as PickOverShortRows.
template <bool kInvert, bool kGroupTests>
VG_AVX512VL void PickOverRowsWide(const OverOpaqueBlend<kInvert, kGroupTests>& blend, const uint32_t* pixels,
                                  ptrdiff_t stride, int rowLen, const int* rowY, const int* x, int n,
                                  uint32_t* dst, ptrdiff_t dstStride, int rows) {
    // Clear source pixels leave their target pixels alone, each on its own (as BlendPixel does): a
    // store mask, cheaper than picking out the halves of sixteen all clear.
    OverOpaqueWide<kInvert> over(blend);
    over.keepClear = false;
    if (n > 16 && n < 32) {
        // The columns run one way: the lowest and highest are at the ends.
        const int lo = std::min(x[0], x[n - 1]), hi = std::max(x[0], x[n - 1]);
        const int a = std::min(lo, rowLen - 16);
        if (a >= 0 && hi - a < 16)
            return PickOverShortRows(over, pixels, stride, a, rowY, _mm512_loadu_si512(x),
                                     _mm512_maskz_loadu_epi32(__mmask16((1u << (n - 16)) - 1), x + 16), n,
                                     dst, dstStride, rows);
    }
    constexpr int kChunk = 32;
    __m512i lanes[kChunk];
    int at[kChunk];
    for (int c0 = 0; c0 < n; c0 += 16 * kChunk) {
        const int cn = std::min(n - c0, 16 * kChunk), count = (cn + 15) / 16,
                  lastLanes = cn - 16 * (count - 1);
        const __mmask16 tail = __mmask16((1u << lastLanes) - 1);
        for (int g = 0; g < count; ++g) {
            const int* xg = x + c0 + 16 * g;
            const int last = g + 1 < count ? 15 : lastLanes - 1;
            // The columns run one way: the lowest is at an end. Lanes past the last read it again.
            const int b = std::min(xg[0], xg[last]);
            PickGroupWide(
                _mm512_mask_loadu_epi32(_mm512_set1_epi32(b), g + 1 < count ? __mmask16(0xFFFF) : tail, xg),
                b, rowLen, lanes[g], at[g]);
        }
        PickOverGroups(over, pixels, stride, rowY, lanes, at, count, lastLanes, dst + c0, dstStride, rows);
    }
}

// Nearest stretched rows picked, tinted when asked and blended onto the target with op in one pass;
// with `wide`, untinted "over" an opaque target sixteen pixels a step (AVX-512 with VL and BW).
VG_AVX2 bool PickBlendRowsAvx2(const BlendOp& op, const int tint[3], const uint32_t* pixels, ptrdiff_t stride,
                               int rowLen, const int* rowY, const int* x, int n, int room, uint32_t* dst,
                               ptrdiff_t dstStride, int rows, bool wide) {
    if (n <= 0) return true;
    const Tint t(tint[0], tint[1], tint[2]);
    const bool tinted = (tint[0] & tint[1] & tint[2]) != 255;
    WithBlend(op, [&](const auto& blend) VG_AVX2 {
        if constexpr (kBlendsWide<std::decay_t<decltype(blend)>>)
            if (wide && !tinted)
                return PickOverRowsWide(blend, pixels, stride, rowLen, rowY, x, n, dst, dstStride, rows);
        if (tinted)
            PickRowsAndBlend<true>(blend, t, pixels, stride, rowLen, rowY, x, n, room, dst, dstStride, rows);
        else
            PickRowsAndBlend<false>(blend, t, pixels, stride, rowLen, rowY, x, n, room, dst, dstStride, rows);
    });
    return true;
}

namespace {

// Sixteen indices at a time of one axis of a nearest stretch (NearestAxis): k's quotient
// m = floor(p / q) estimated in single precision, which below 2^22 is within one of p / q, and put
// right by its remainder.
struct NearestLanes {
    __m512i k0, last, twoLen, len, q, from, lo, hi;
    __m512 invQ;
    bool mirror;
    VG_AVX512VL_STEP explicit NearestLanes(const NearestAxis& a)
        : k0(_mm512_set1_epi32(int(a.k0))),
          last(_mm512_set1_epi32(a.count - 1)),
          twoLen(_mm512_set1_epi32(int(2 * a.len))),
          len(_mm512_set1_epi32(int(a.len))),
          q(_mm512_set1_epi32(int(2 * a.dest))),
          from(_mm512_set1_epi32(int(a.mirror ? a.start + a.len : a.start))),
          lo(_mm512_set1_epi32(a.lo)),
          hi(_mm512_set1_epi32(a.hi)),
          invQ(_mm512_set1_ps(1.0f / float(2 * a.dest))),
          mirror(a.mirror) {}
    // Indices first .. first + 15; lanes past the last index repeat it.
    VG_AVX512VL_STEP __m512i At(int first) const {
        const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                      one = _mm512_set1_epi32(1);
        const __m512i k =
            _mm512_add_epi32(k0, _mm512_min_epi32(_mm512_add_epi32(iota, _mm512_set1_epi32(first)), last));
        const __m512i p = _mm512_add_epi32(_mm512_mullo_epi32(k, twoLen), len);
        __m512i m = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(p), invQ));
        __m512i r = _mm512_sub_epi32(p, _mm512_mullo_epi32(m, q));
        const __mmask16 high = _mm512_cmplt_epi32_mask(r, _mm512_setzero_si512());  // m one too high
        m = _mm512_mask_sub_epi32(m, high, m, one);
        r = _mm512_mask_add_epi32(r, high, r, q);
        const __mmask16 low = _mm512_cmpge_epi32_mask(r, q);  // m one too low
        m = _mm512_mask_add_epi32(m, low, m, one);
        r = _mm512_mask_sub_epi32(r, low, r, q);
        // Mirrored: start + len - m - (r != 0); else start + m.
        __m512i at = mirror ? _mm512_mask_sub_epi32(_mm512_sub_epi32(from, m), _mm512_test_epi32_mask(r, r),
                                                    _mm512_sub_epi32(from, m), one)
                            : _mm512_add_epi32(from, m);
        return _mm512_min_epi32(_mm512_max_epi32(at, lo), hi);
    }
};

// A vector's first and last lanes.
VG_AVX512VL_STEP inline int FirstLane(__m512i v) {
    return _mm_cvtsi128_si32(_mm512_castsi512_si128(v));
}
VG_AVX512VL_STEP inline int LastLane(__m512i v) {
    return _mm_extract_epi32(_mm512_extracti32x4_epi32(v, 3), 3);
}

// PickOverRowsWide of a small nearest stretch whose columns are x[0..(n + 15) / 16) (lanes past n
// repeating the last column) and rows rowY.
template <bool kInvert, bool kGroupTests>
VG_AVX512VL_STEP inline void PickOverStretchColumns(const OverOpaqueBlend<kInvert, kGroupTests>& blend,
                                                    const uint32_t* pixels, ptrdiff_t stride, int rowLen,
                                                    const int* rowY, const __m512i* x, int n, uint32_t* dst,
                                                    ptrdiff_t dstStride, int rows) {
    OverOpaqueWide<kInvert> over(blend);
    over.keepClear = false;
    const int count = (n + 15) / 16;
    if (n > 16 && n < 32) {
        // The columns run one way: the lowest and highest are at the ends.
        const int first = FirstLane(x[0]), end = LastLane(x[1]);
        const int lo = std::min(first, end), hi = std::max(first, end), a = std::min(lo, rowLen - 16);
        if (a >= 0 && hi - a < 16)
            return PickOverShortRows(over, pixels, stride, a, rowY, x[0], x[1], n, dst, dstStride, rows);
    }
    __m512i lanes[kSmallStretchGroups];
    int at[kSmallStretchGroups];
    for (int g = 0; g < count; ++g)
        PickGroupWide(x[g], std::min(FirstLane(x[g]), LastLane(x[g])), rowLen, lanes[g], at[g]);
    PickOverGroups(over, pixels, stride, rowY, lanes, at, count, n - 16 * (count - 1), dst, dstStride, rows);
}

// Whether an axis is one the sixteen-lane steps give exactly: every p below 2^30 (32-bit lanes, with a
// quotient one too high still in range) and every quotient below 2^22.
[[gnu::always_inline]] inline bool NearestLanesFit(const NearestAxis& a) {
    constexpr int64_t kLimit = int64_t(1) << 30;
    if (a.count <= 0 || a.count > 16 * kSmallStretchGroups || a.dest <= 0 || a.dest >= (int64_t(1) << 19) ||
        a.len <= 0 || a.len >= kLimit || a.start <= -kLimit || a.start >= kLimit || a.k0 < 0 ||
        a.k0 >= kLimit)
        return false;
    const int64_t p = (2 * (a.k0 + a.count - 1) + 1) * a.len;
    return p < kLimit && (p >> 22) < 2 * a.dest;
}

}  // namespace

// The stretch's rows and columns sixteen at a time, the columns kept in registers; then PickOverRowsWide
// with its rule made at once from the draw's, without the group rules' dispatch.
VG_AVX512VL bool PickOverStretchAvx512(const BlendOp& op, const uint32_t* pixels, ptrdiff_t stride,
                                       int rowLen, const NearestAxis& cols, const NearestAxis& rows,
                                       uint32_t* dst, ptrdiff_t dstStride) {
    if (!NearestLanesFit(cols) || !NearestLanesFit(rows)) return false;
    alignas(64) int rowY[16 * kSmallStretchGroups];
    const NearestLanes ys(rows), xs(cols);
    for (int g = 0; 16 * g < rows.count; ++g) _mm512_store_si512(rowY + 16 * g, ys.At(16 * g));
    __m512i x[kSmallStretchGroups];
    for (int g = 0; 16 * g < cols.count; ++g) x[g] = xs.At(16 * g);
    const bool full = op.mode == BlendMode::None || op.param == 255;
    if (op.mode == BlendMode::InvSrc)
        PickOverStretchColumns(OverOpaqueBlend<true, true>{op, full, OverWeights(op)}, pixels, stride, rowLen,
                               rowY, x, cols.count, dst, dstStride, rows.count);
    else
        PickOverStretchColumns(OverOpaqueBlend<false, true>{op, full, OverWeights(op)}, pixels, stride,
                               rowLen, rowY, x, cols.count, dst, dstStride, rows.count);
    return true;
}

namespace {

// OverOpaqueTintedMath and the tint on sixteen pixels (the same lane arithmetic on twice the lanes,
// inside 128-bit lanes), made once for a span.
struct TintedOverWide {
    bool trans, full, scaled;
    __m512i opaque, fixed, scale, back, div, even, odd;
    VG_AVX512VL TintedOverWide(const OverOpaqueBlend<false>& blend, const Tint& t)
        : trans(blend.op.trans),
          full(blend.full),
          scaled(blend.weights.scaled),
          opaque(Wide(blend.weights.opaque)),
          fixed(Wide(blend.weights.fixed)),
          scale(Wide(blend.weights.scale)),
          back(Wide(blend.weights.back)),
          div(Wide(blend.weights.div)),
          even(Wide(t.even)),
          odd(Wide(t.odd)) {}
    VG_AVX512VL_STEP __m512i Even(__m512i s) const {
        return _mm512_mulhrs_epi16(_mm512_and_si512(s, _mm512_set1_epi32(0x00FF00FF)), even);
    }
    VG_AVX512VL_STEP __m512i Odd(__m512i s) const {
        return _mm512_mulhrs_epi16(_mm512_srli_epi16(s, 8), odd);
    }
    VG_AVX512VL_STEP __m512i Tinted(__m512i s) const {
        return _mm512_or_si512(Even(s), _mm512_slli_epi16(Odd(s), 8));
    }
    // The tinted source "over" the target, every lane weighed.
    VG_AVX512VL_STEP __m512i Over(__m512i s, __m512i d) const {
        const __m512i high = _mm512_set1_epi32(int(0xFF00FF00u)), bias = _mm512_set1_epi8(char(0x80));
        __m512i w = fixed;
        if (trans && !scaled) {
            const __m512i spread =
                _mm512_broadcast_i32x4(_mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
            w = _mm512_xor_si512(_mm512_shuffle_epi8(s, spread), high);
        } else {
            if (trans) {
                const __m512i a = _mm512_mulhrs_epi16(_mm512_srli_epi32(s, 24), scale);
                w = _mm512_xor_si512(_mm512_mullo_epi16(a, _mm512_set1_epi32(0x0101)),
                                     _mm512_set1_epi32(0xFF00));
            }
            w = _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
        }
        const __m512i de = _mm512_xor_si512(_mm512_slli_epi16(d, 8), bias);
        const __m512i dodd = _mm512_xor_si512(_mm512_and_si512(d, high), bias);
        __m512i e = _mm512_maddubs_epi16(w, _mm512_xor_si512(Even(s), de));
        __m512i o = _mm512_maddubs_epi16(w, _mm512_xor_si512(Odd(s), dodd));
        e = _mm512_mulhi_epu16(_mm512_add_epi16(e, back), div);
        o = _mm512_mulhi_epu16(_mm512_add_epi16(o, back), div);
        return _mm512_or_si512(_mm512_or_si512(e, _mm512_slli_epi16(o, 8)), opaque);
    }
};

// A span tinted and blended "over" an opaque target sixteen pixels a step, with the bytes of
// TintAndBlend's groups of eight: sixteen clear pixels are not stored, a half (group of eight) all
// clear keeps its target pixels, and at full strength sixteen opaque pixels are only tinted (the
// math would give those bytes); the last one to fifteen through masked loads and stores (lanes past
// the end read as clear pixels).
VG_AVX512VL void TintOverGroupsWide(const OverOpaqueBlend<false>& blend, const Tint& t,
                                    const uint32_t* srcRows, ptrdiff_t srcStride, uint32_t* dstRows,
                                    ptrdiff_t dstStride, int n, int rows) {
    const TintedOverWide over(blend, t);
    // The sixteen results (nothing stored when every pixel is clear), from the target read by d().
    auto step = [&](__m512i s, auto&& d, __m512i& r) VG_AVX512VL_STEP {
        __mmask16 clear = 0;
        if (over.trans) {
            clear = _mm512_testn_epi32_mask(s, over.opaque);
            if (clear == 0xFFFF) return false;
        }
        if (over.full && (!over.trans || _mm512_cmplt_epu32_mask(s, over.opaque) == 0)) {
            r = over.trans ? over.Tinted(s) : _mm512_or_si512(over.Tinted(s), over.opaque);
            return true;
        }
        const __m512i target = d();
        r = over.Over(s, target);
        if (clear) r = _mm512_mask_mov_epi32(r, ClearHalves(clear), target);
        return true;
    };
    const bool ahead = n >= kFetchAhead;
    for (int row = 0; row < rows; ++row) {
        const uint32_t* src = srcRows + row * srcStride;
        uint32_t* dst = dstRows + row * dstStride;
        int i = 0;
        __m512i r;
        for (; i + 16 <= n; i += 16) {
            if (ahead) FetchSpanAhead(src + i, dst + i);
            if (step(
                    _mm512_loadu_si512(src + i), [&]() VG_AVX512VL_STEP { return _mm512_loadu_si512(dst + i); },
                    r))
                _mm512_storeu_si512(dst + i, r);
        }
        if (i < n) {
            const __mmask16 m = __mmask16((1u << (n - i)) - 1);
            if (step(
                    _mm512_maskz_loadu_epi32(m, src + i),
                    [&]() VG_AVX512VL_STEP { return _mm512_maskz_loadu_epi32(m, dst + i); }, r))
                _mm512_mask_storeu_epi32(dst + i, m, r);
        }
    }
}

}  // namespace

// Rows of n source pixels tinted and blended onto dst with op in one pass, the rule made once.
VG_AVX2 bool TintBlendRowsAvx2(const BlendOp& op, const int tint[3], const uint32_t* src, ptrdiff_t srcStride,
                               uint32_t* dst, ptrdiff_t dstStride, int n, int rows, bool wide) {
    WithBlend(op, [&](const auto& blend) VG_AVX2 {
        if constexpr (std::is_same_v<std::decay_t<decltype(blend)>, OverOpaqueBlend<false>>)
            if (wide)
                return TintOverGroupsWide(blend, Tint(tint[0], tint[1], tint[2]), src, srcStride, dst,
                                          dstStride, n, rows);
        for (int row = 0; row < rows; ++row)
            TintAndBlend(src + row * srcStride, blend, tint, dst + row * dstStride, n);
    });
    return true;
}

// Clamped bilinear or nearest spans, tinted when asked, blended straight onto the target with op.
VG_AVX2 bool ClampedBlendAvx2(bool bilinear, const uint32_t* pixels, int stride, const SampleSpan* spans,
                              int count, const SampleSteps* steps, const int lim[4], bool pack,
                              const BlendOp& op, const int tint[3], bool wide) {
    // Untinted nearest "over" an opaque target from another picture.
    if (!bilinear && wide && pack && (tint[0] & tint[1] & tint[2]) == 255 && !op.dstAlpha &&
        (op.mode == BlendMode::None || op.mode == BlendMode::Alpha || op.mode == BlendMode::InvSrc)) {
        if (op.mode == BlendMode::InvSrc)
            NearestRunsOverOpaque<true>(pixels, stride, lim, spans, count, steps, op);
        else
            NearestRunsOverOpaque<false>(pixels, stride, lim, spans, count, steps, op);
        return true;
    }
    WithBlend<false>(op, [&](const auto& blend) VG_AVX2 {
        if (bilinear)
            SampleAndBlend(ClampedTaps(pixels, stride, lim), spans, count, steps, pack, blend, tint, wide);
        else
            SampleAndBlend(NearestTaps(pixels, stride, lim), spans, count, steps, pack, blend, tint, wide);
    });
    return true;
}

VG_AVX512VL int PolygonRowsAvx512(const SampleSpan* spans, int count, int& pixels) {
    return PolygonRows(spans, count, pixels);
}

// The box's rows eight columns at a time: a lane is outside when any edge value is negative, so
// the sign bits of the values OR-ed together mark the pixels left out. Each row's covered pixels
// become a span as they are found (see CoverSpans).
template <int kEdges, int kGroups>
VG_AVX2 int CoverRows(const int32_t* e0, const int32_t* dx, const int32_t* dy, int w, int rows, uint32_t* row,
                      ptrdiff_t stride, int64_t U, int64_t V, const int64_t* dQ, const int64_t* dQy,
                      int steps, SampleSpan* out) {
    static_assert(offsetof(SampleSpan, V) == offsetof(SampleSpan, U) + 8);
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i at[kEdges], down[kEdges], across[kEdges];
    for (int k = 0; k < kEdges; ++k) {
        at[k] =
            _mm256_add_epi32(_mm256_set1_epi32(e0[k]), _mm256_mullo_epi32(iota, _mm256_set1_epi32(dx[k])));
        down[k] = _mm256_set1_epi32(dy[k]);
        across[k] = _mm256_set1_epi32(dx[k] * 8);
    }
    const uint32_t keep = (uint32_t(1) << w) - 1;
    // (U, V) in one register; column c's offset c (dQ[0], dQ[1]) (mod 2^64) from a table.
    __m128i uv = _mm_set_epi64x(V, U);
    const __m128i qDown = _mm_set_epi64x(dQy[1], dQy[0]);
    alignas(32) int64_t column[2 * 8 * kGroups];
    {
        const __m256i q = _mm256_setr_epi64x(dQ[0], dQ[1], dQ[0], dQ[1]), twice = _mm256_add_epi64(q, q);
        __m256i at2 = _mm256_setr_epi64x(0, 0, dQ[0], dQ[1]);
        for (int c = 0; c < 8 * kGroups; c += 2, at2 = _mm256_add_epi64(at2, twice))
            _mm256_store_si256(reinterpret_cast<__m256i*>(column + 2 * c), at2);
    }
    int n = 0;
    for (int r = 0; r < rows; ++r, row += stride, uv = _mm_add_epi64(uv, qDown)) {
        __m256i s = at[0];
        for (int k = 1; k < kEdges; ++k) s = _mm256_or_si256(s, at[k]);
        uint32_t m = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(s)));
        if constexpr (kGroups == 2) {
            __m256i s2 = _mm256_add_epi32(at[0], across[0]);
            for (int k = 1; k < kEdges; ++k) s2 = _mm256_or_si256(s2, _mm256_add_epi32(at[k], across[k]));
            m |= uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(s2))) << 8;
        }
        m = ~m & keep;
        const int lo = __builtin_ctz(m | uint32_t(1) << 31), hi = 31 - __builtin_clz(m | 1);
        const __m128i start = _mm_add_epi64(
            uv, _mm_load_si128(reinterpret_cast<const __m128i*>(column + 2 * (lo & (8 * kGroups - 1)))));
        SampleSpan& o = out[n];
        o.dst = row + lo;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&o.U), start);
        o.n = hi - lo + 1;
        o.steps = steps;
        n += m != 0;
        for (int k = 0; k < kEdges; ++k) at[k] = _mm256_add_epi32(at[k], down[k]);
    }
    return n;
}

VG_AVX2 int CoverSpansAvx2(const int32_t* e0, const int32_t* dx, const int32_t* dy, int edges, int w,
                           int rows, uint32_t* row, ptrdiff_t stride, int64_t U, int64_t V, const int64_t* dQ,
                           const int64_t* dQy, int steps, SampleSpan* out) {
    if (edges == 3)
        return w > 8 ? CoverRows<3, 2>(e0, dx, dy, w, rows, row, stride, U, V, dQ, dQy, steps, out)
                     : CoverRows<3, 1>(e0, dx, dy, w, rows, row, stride, U, V, dQ, dQy, steps, out);
    return w > 8 ? CoverRows<4, 2>(e0, dx, dy, w, rows, row, stride, U, V, dQ, dQy, steps, out)
                 : CoverRows<4, 1>(e0, dx, dy, w, rows, row, stride, U, V, dQ, dQy, steps, out);
}

#define VG_AVX512BOX_ISA "avx2,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi,avx512vbmi2,avx512vnni"
#define VG_AVX512BOX __attribute__((target(VG_AVX512BOX_ISA)))
#define VG_AVX512BOX_STEP __attribute__((target(VG_AVX512BOX_ISA), always_inline))
#define VG_AVX512BOX_FLAT __attribute__((target(VG_AVX512BOX_ISA), flatten))

bool HasCoveredBoxes() {
    static const bool has = HasAvx512VL() && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                            __builtin_cpu_supports("avx512vnni");
    return has;
}

namespace {

// Lane l's position P + c dP + r dPy (c, r the lane's column and row in its box) as W >> 24 of the
// 32.32 value, as LanesFrom gives it: the parts below and above bit 24 summed apart, the low sum's
// overflow (c below 16, r below 32) carried into the high one. The lanes hold c and r as the two
// halves of a 32-bit word, so each part's c d + r dy (mod 2^32) is two word multiply-adds, one by the
// steps' signed low 16 bits (vpdpwssd, added to the part's start) and one by the rest, shifted up 16.
struct BoxAxis {
    __m512i low, high, lowBelow, lowAbove, highBelow, highAbove;
    // From the word pairs StepPairs gives for the axis.
    VG_AVX512BOX BoxAxis(int64_t P, const int32_t* pairs)
        : low(_mm512_set1_epi32(int(P & 0xFFFFFF))),
          high(_mm512_set1_epi32(int(uint32_t(uint64_t(P) >> 24)))),
          lowBelow(_mm512_set1_epi32(pairs[0])),
          lowAbove(_mm512_set1_epi32(pairs[1])),
          highBelow(_mm512_set1_epi32(pairs[2])),
          highAbove(_mm512_set1_epi32(pairs[3])) {}
    // Both axes' word pairs (d, dy) at once, u's from (dU, dUy) and v's from (dV, dVy): lowBelow,
    // lowAbove, highBelow and highAbove, of each step's low 24 bits and of the rest, each split into
    // its low 16 bits taken as signed and the rest. Each step's four pieces are found in its 64-bit
    // lane, then the pieces of d and dy interleaved.
    static VG_AVX512BOX_STEP void StepPairs(const SampleSteps& st, int32_t* u, int32_t* v) {
        static_assert(sizeof(SampleSteps) == 32 && offsetof(SampleSteps, dUy) == 16);
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&st));  // dU, dV, dUy, dVy
        const __m256i m16 = _mm256_set1_epi64x(0xFFFF), one = _mm256_set1_epi64x(1);
        // A piece above 16 bits is the bits above plus the carry of the piece below taken as signed.
        const __m256i lowAbove =
            _mm256_add_epi64(_mm256_and_si256(_mm256_srli_epi64(x, 16), _mm256_set1_epi64x(0xFF)),
                             _mm256_and_si256(_mm256_srli_epi64(x, 15), one));
        // (Shifted to the top of the lane below, which drops what lies past 16 bits.)
        const __m256i highAbove =
            _mm256_add_epi64(_mm256_srli_epi64(x, 40), _mm256_and_si256(_mm256_srli_epi64(x, 39), one));
        const __m256i w = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(x, m16), _mm256_slli_epi64(lowAbove, 16)),
            _mm256_or_si256(_mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi64(x, 24), m16), 32),
                            _mm256_slli_epi64(highAbove, 48)));
        const __m128i along = _mm256_castsi256_si128(w), down = _mm256_extracti128_si256(w, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm_unpacklo_epi16(along, down));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_unpackhi_epi16(along, down));
    }
    // cr: c in the low half of each lane, r in the high one.
    VG_AVX512BOX_STEP __m512i At(__m512i cr) const {
        auto sum = [cr](__m512i base, __m512i below, __m512i above) VG_AVX512BOX_STEP {
            return _mm512_add_epi32(_mm512_dpwssd_epi32(base, cr, below),
                                    _mm512_slli_epi32(_mm512_madd_epi16(cr, above), 16));
        };
        return _mm512_add_epi32(sum(high, highBelow, highAbove),
                                _mm512_srli_epi32(sum(low, lowBelow, lowAbove), 24));
    }
};

#define VG_AVX512VBMI __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512vbmi")))
#define VG_AVX512VBMI_STEP __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512vbmi"), always_inline))

// Whether the processor has the byte permutes of AVX512-VBMI besides AVX-512 with BW and VL.
bool HasAvx512Vbmi() {
    static const bool has = HasAvx512VL() && __builtin_cpu_supports("avx512vbmi");
    return has;
}

// The runs FetchRowsWhileBlending keeps on this thread: the next line to fetch and the end of each.
// Those before gRunHead are fetched, and kept so that the same rows are not taken again.
struct RunAhead {
    const char* next;
    const char* end;
};
thread_local RunAhead gRunsAhead[4];
thread_local int gRunHead = 0, gRunCount = 0;

// The run FetchRowsWhileBlending's rows are fetched from, a line at each Step, for a loop of groups;
// Keep leaves what is left of it for the next.
struct FetchLater {
    RunAhead run = gRunHead < gRunCount ? gRunsAhead[gRunHead] : RunAhead{nullptr, nullptr};
    VG_AVX512VL_STEP void Step() {
        if (run.next < run.end) {
            _mm_prefetch(run.next, _MM_HINT_T1);
            run.next += 64;
        }
    }
    void Keep() const {
        if (gRunHead == gRunCount) return;
        gRunsAhead[gRunHead] = run;
        if (run.next >= run.end) ++gRunHead;
    }
};

// Byte b of 64-bit lane q: the alpha byte of pixel b of q's half (of eight pixels).
VG_AVX512VL_STEP inline __m512i HalfAlphas() {
    return _mm512_set_epi64(0x3F3B37332F2B2723, 0x3F3B37332F2B2723, 0x3F3B37332F2B2723, 0x3F3B37332F2B2723,
                            0x1F1B17130F0B0703, 0x1F1B17130F0B0703, 0x1F1B17130F0B0703, 0x1F1B17130F0B0703);
}

// A span blended "over" an opaque target sixteen pixels a step, the last one to fifteen through
// masked loads and stores (lanes past the end read as clear pixels); sixteen clear pixels are not
// stored, as a group of eight is not, and at full strength sixteen opaque ones are the source's (the
// math would give those bytes). The other groups are weighed whole and stored but for their halves
// (groups of eight) that are all clear: one byte permute spreads each half's eight alpha bytes over
// the half's four 64-bit lanes, which then test as the store mask, so no branch or general register
// picks the kept halves.
// Rows of such spans (`rows` of n pixels, `srcStride` and `dstStride` apart) share the rule's
// sixteen-lane constants.
template <bool kInvert>
VG_AVX512VBMI void OverGroupsWide(const OverOpaqueBlend<kInvert>& blend, const uint32_t* srcRows,
                                  ptrdiff_t srcStride, uint32_t* dstRows, ptrdiff_t dstStride, int n,
                                  int rows) {
    const OverOpaqueWide<kInvert> over(blend);
    OverOpaqueWide<kInvert> weighed = over;
    weighed.keepClear = false;
    const bool copies = over.trans && over.full;
    const __m512i invert = _mm512_set1_epi32(kInvert ? 0x00FFFFFF : 0);
    const __m512i halfAlphas = HalfAlphas();
    const bool ahead = n >= kFetchAhead;
    // A line of the runs handed over, fetched where a group costs little (all clear or copied), so
    // that pictures weighed throughout, whose rows are not waited for, do not pay for it.
    FetchLater later;
    auto fetchLater = [&]() VG_AVX512VL_STEP { later.Step(); };
    typename OverOpaqueWide<kInvert>::HeldConstants k;
    k.Hold();
    for (int row = 0; row < rows; ++row) {
        const uint32_t* src = srcRows + row * srcStride;
        uint32_t* dst = dstRows + row * dstStride;
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            if (ahead) FetchSpanAhead(src + i, dst + i);
            const __m512i s = _mm512_loadu_si512(src + i);
            __m512i d;
            if (over.trans) {
                const __m512i alphas = _mm512_permutexvar_epi8(halfAlphas, s);
                const __mmask8 stored = _mm512_test_epi64_mask(alphas, alphas);
                if (stored == 0) {
                    fetchLater();
                    continue;
                }
                if (copies && _mm512_cmplt_epu32_mask(s, over.opaque) == 0) {
                    _mm512_storeu_si512(dst + i, _mm512_xor_si512(s, invert));
                    fetchLater();
                    continue;
                }
                d = _mm512_loadu_si512(dst + i);
                weighed(s, d, k);
                _mm512_mask_storeu_epi64(dst + i, stored, d);
            } else {
                d = _mm512_loadu_si512(dst + i);
                over(s, d, k);
                _mm512_storeu_si512(dst + i, d);
            }
        }
        if (i < n) {
            const __mmask16 m = __mmask16((1u << (n - i)) - 1);
            const __m512i s = _mm512_maskz_loadu_epi32(m, src + i);
            if (over.trans && _mm512_test_epi32_mask(s, over.opaque) == 0) continue;
            __m512i d = _mm512_maskz_loadu_epi32(m, dst + i);
            over(s, d);
            _mm512_mask_storeu_epi32(dst + i, m, d);
        }
    }
    later.Keep();
}

// OverGroupsWide of k pictures under one rule onto the same target rows, after a picture copied whole
// under copiedBlend (its opaque bits ORed into the pixels) when `copied` is not nullptr: each group of
// sixteen target pixels is loaded once (not at all after the copy), blended by every picture's group
// in order as OverGroupsWide blends it (clear groups passed over, opaque ones copied at full
// strength, the clear halves of the others kept), and stored once.
VG_AVX512VBMI void OverTogetherWide(const OverOpaqueBlend<false>& blend, const BlendedRows* copied,
                                    const OverOpaqueBlend<false>& copiedBlend, const BlendedRows* draws,
                                    int k) {
    const int n = draws[0].n, rows = draws[0].rows;
    const __m512i lift = OverOpaqueWide<false>(copiedBlend).opaque;
    const OverOpaqueWide<false> over(blend);
    OverOpaqueWide<false> weighed = over;
    weighed.keepClear = false;
    const bool copies = over.trans && over.full;
    const __m512i halfAlphas = HalfAlphas();
    const bool ahead = n >= kFetchAhead;
    // A line of the runs handed over, fetched where a group costs little (all clear or copied), so
    // that pictures weighed throughout, whose rows are not waited for, do not pay for it.
    FetchLater later;
    auto fetchLater = [&]() VG_AVX512VL_STEP { later.Step(); };
    typename OverOpaqueWide<false>::HeldConstants held;
    held.Hold();
    for (int row = 0; row < rows; ++row) {
        const uint32_t* src[kRowsTogether];
        for (int j = 0; j < k; ++j) src[j] = draws[j].src + row * draws[j].srcStride;
        const uint32_t* under = copied ? copied->src + row * copied->srcStride : nullptr;
        uint32_t* dst = draws[0].dst + row * draws[0].dstStride;
        // Group at i blended by picture j.
        auto blendGroup = [&](int j, int i, __m512i& d) VG_AVX512VBMI_STEP {
            const __m512i s = _mm512_loadu_si512(src[j] + i);
            if (!over.trans) return over(s, d, held);
            const __m512i alphas = _mm512_permutexvar_epi8(halfAlphas, s);
            const __mmask8 stored = _mm512_test_epi64_mask(alphas, alphas);
            if (stored == 0) return fetchLater();
            if (copies && _mm512_cmplt_epu32_mask(s, over.opaque) == 0) {
                d = s;
                return fetchLater();
            }
            __m512i w = d;
            weighed(s, w, held);
            d = _mm512_mask_mov_epi64(d, stored, w);
        };
        auto load = [&](int i) VG_AVX512VL_STEP {
            return under ? _mm512_or_si512(_mm512_loadu_si512(under + i), lift) : _mm512_loadu_si512(dst + i);
        };
        // The rows read, each once (the same picture drawn again is read from the caches).
        const uint32_t* streams[kRowsTogether + 1];
        int nstreams = 0;
        if (under) streams[nstreams++] = under;
        for (int j = 0; j < k; ++j)
            if (std::find(streams, streams + nstreams, src[j]) == streams + nstreams)
                streams[nstreams++] = src[j];
        auto fetch = [&](int i) VG_AVX512VL_STEP {
            FetchSpanAhead(streams[0] + i, dst + i);
            for (int t = 1; t < nstreams; ++t) FetchSpanAhead(streams[t] + i, streams[t] + i);
        };
        int i = 0;
        // Four groups a step, so that the processor weighs them side by side: each group's pictures
        // are blended one after the other.
        for (; i + 64 <= n; i += 64) {
            if (ahead)
                for (int q = 0; q < 64; q += 16) fetch(i + q);
            __m512i d0 = load(i), d1 = load(i + 16), d2 = load(i + 32), d3 = load(i + 48);
            for (int j = 0; j < k; ++j) {
                blendGroup(j, i, d0);
                blendGroup(j, i + 16, d1);
                blendGroup(j, i + 32, d2);
                blendGroup(j, i + 48, d3);
            }
            _mm512_storeu_si512(dst + i, d0);
            _mm512_storeu_si512(dst + i + 16, d1);
            _mm512_storeu_si512(dst + i + 32, d2);
            _mm512_storeu_si512(dst + i + 48, d3);
        }
        for (; i + 16 <= n; i += 16) {
            if (ahead) fetch(i);
            __m512i d = load(i);
            for (int j = 0; j < k; ++j) blendGroup(j, i, d);
            _mm512_storeu_si512(dst + i, d);
        }
        if (i < n) {
            const __mmask16 m = __mmask16((1u << (n - i)) - 1);
            __m512i d = under ? _mm512_or_si512(_mm512_maskz_loadu_epi32(m, under + i), lift)
                              : _mm512_maskz_loadu_epi32(m, dst + i);
            for (int j = 0; j < k; ++j) {
                const __m512i s = _mm512_maskz_loadu_epi32(m, src[j] + i);
                if (over.trans && _mm512_test_epi32_mask(s, over.opaque) == 0) continue;
                over(s, d);
            }
            _mm512_mask_storeu_epi32(dst + i, m, d);
        }
    }
    later.Keep();
}

}  // namespace

void FetchRowsWhileBlending(const uint32_t* first, ptrdiff_t stride, int n, int rows) {
    if (stride != n || rows <= 0 || gRunCount == 4) return;
    const char* from = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(first) & ~uintptr_t(63));
    const char* end = reinterpret_cast<const char*>(first + ptrdiff_t(n) * rows);
    for (int k = 0; k < gRunCount; ++k)
        if (gRunsAhead[k].end == end) return;  // taken already (the same picture drawn again)
    gRunsAhead[gRunCount++] = RunAhead{from, end};
}

void ForgetRowsAhead() {
    gRunHead = gRunCount = 0;
}

namespace {

// Rows of a coverage mask "over" an opaque target sixteen pixels a step, with the bytes of
// CoverageAndBlend's groups of eight: per channel div255(c a + d (255 - a)), a the coverage (times
// the parameter), c the colour, the same in every pixel, so its channels are offset to signed
// once and the weights come straight from the coverage bytes. Sixteen pixels without coverage are
// passed over, and eight without coverage keep their target pixels, as a group of eight does. Only
// with the source alpha counted (coverage draws always count it).
template <bool kInvert>
VG_AVX512VL void CoverageOverWide(const OverOpaqueBlend<kInvert>& blend, const CoverageRun* runs, int count,
                                  ptrdiff_t pitch, ptrdiff_t stride) {
    const OverOpaqueWide<kInvert> over(blend);
    const __m512i bias = _mm512_set1_epi8(char(0x80));
    // Lane l holds the coverage of pixels 4l..4l + 3, its complement, 255s and 0s, from which each
    // pixel's weights are picked for the four channel pairs of pixels 4l, 4l + 1 (low) and 4l + 2,
    // 4l + 3 (high): (a, 255 - a) for the colour channels and (255, 0) for alpha, whose colour byte
    // is 255, so the result's alpha is 255.
    const __m512i spread = _mm512_setr_epi32(0, 0, 4, 4, 1, 1, 4, 4, 2, 2, 4, 4, 3, 3, 4, 4);
    const __m512i flip = _mm512_set4_epi32(0, -1, -1, 0);
    const __m512i pickLo =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 0, 4, 0, 4, 8, 12, 1, 5, 1, 5, 1, 5, 8, 12));
    const __m512i pickHi =
        _mm512_broadcast_i32x4(_mm_setr_epi8(2, 6, 2, 6, 2, 6, 8, 12, 3, 7, 3, 7, 3, 7, 8, 12));
    const __m256i scale = _mm512_castsi512_si256(over.scale);
    __m512i colour;
    auto group = [&](__m128i m, uint32_t* d, __mmask16 lanes, __mmask16 weigh) VG_AVX512VL_STEP {
        __m128i a = m;
        if (over.scaled) a = _mm256_cvtepi16_epi8(_mm256_mulhrs_epi16(_mm256_cvtepu8_epi16(m), scale));
        const __m512i w = _mm512_xor_si512(_mm512_permutexvar_epi32(spread, _mm512_zextsi128_si512(a)), flip);
        const __m512i t = _mm512_xor_si512(_mm512_maskz_loadu_epi32(lanes, d), bias);
        __m512i lo = _mm512_maddubs_epi16(_mm512_shuffle_epi8(w, pickLo), _mm512_unpacklo_epi8(colour, t));
        __m512i hi = _mm512_maddubs_epi16(_mm512_shuffle_epi8(w, pickHi), _mm512_unpackhi_epi8(colour, t));
        lo = _mm512_mulhi_epu16(_mm512_add_epi16(lo, over.back), over.div);
        hi = _mm512_mulhi_epu16(_mm512_add_epi16(hi, over.back), over.div);
        _mm512_mask_storeu_epi32(d, weigh, _mm512_packus_epi16(lo, hi));
    };
    // The groups of eight with coverage, from the two halves' bits.
    auto weighed = [](unsigned halves) { return __mmask16((halves & 1) * 0xFFu | (halves & 2) * 0x7F80u); };
    for (const CoverageRun* run = runs; run < runs + count; ++run) {
        colour = _mm512_set1_epi32(int(((kInvert ? ~run->rgb : run->rgb) | 0xFF000000u) ^ 0x80808080u));
        const int n = run->n;
        const __mmask16 last = __mmask16((1u << (n % 16)) - 1);
        const uint8_t* mask = run->mask;
        uint32_t* dst = run->dst;
        for (int r = 0; r < run->rows; ++r, mask += pitch, dst += stride) {
            int k = 0;
            for (; k + 16 <= n; k += 16) {
                uint64_t q[2];
                std::memcpy(q, mask + k, 16);
                const unsigned halves = unsigned(q[0] != 0) | unsigned(q[1] != 0) << 1;
                if (halves)
                    group(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + k)), dst + k, 0xFFFF,
                          weighed(halves));
            }
            if (k < n) {  // lanes past the end read as no coverage
                const __m128i m = _mm_maskz_loadu_epi8(last, mask + k);
                const unsigned halves = _mm_test_epi64_mask(m, m);
                if (halves) group(m, dst + k, last, weighed(halves) & last);
            }
        }
    }
}

// The lanes of `clear` (pixels k.. of a unit's stream [from, to)) whose half rows have only clear
// pixels: a half row's pixels lie one after another in the stream, with the same `halves` key.
inline __mmask16 ClearHalfRows(__mmask16 clear, int k, int from, int to, const int32_t* samples,
                               const int32_t* halves) {
    unsigned keep = 0;
    for (unsigned c = clear; c; c &= c - 1) {
        const int i = k + __builtin_ctz(c);
        int lo = i, hi = i;
        while (lo > from && halves[lo - 1] == halves[i]) --lo;
        while (hi + 1 < to && halves[hi + 1] == halves[i]) ++hi;
        bool all = true;
        for (int q = lo; q <= hi; ++q) all = all && (uint32_t(samples[q]) >> 24) == 0;
        if (all) keep |= 1u << (i - k);
    }
    return __mmask16(keep);
}

// The four window entries (at, lanes, from, to as 16-bit words) of a unit of n = 0..64 pixels at the
// stream's start: window j at 16 j with its lanes up to the unit's end (none past it), from 0, to n.
struct UnitWindows {
    alignas(32) uint16_t w[65][16];
    constexpr UnitWindows() : w() {
        for (int n = 0; n <= 64; ++n)
            for (int j = 0; j < 4; ++j) {
                const int lanes = std::clamp(n - 16 * j, 0, 16);
                w[n][4 * j] = uint16_t(16 * j);
                w[n][4 * j + 1] = uint16_t((1u << lanes) - 1);
                w[n][4 * j + 3] = uint16_t(n);
            }
    }
};
constexpr UnitWindows kUnitWindows;

// The boxes in turn, in groups of up to kGroup pixels made of units (consecutive boxes of one
// polygon, up to 64 pixels): the sample positions of each unit's covered pixels are found sixteen
// at a time (its places packed into lanes) and stored one unit after the other, so the whole group is
// sampled sixteen at a time without the half-empty last windows of its units. Untinted "over" then
// blends each unit's pixels sixteen at a time as they lie in that stream, the target pixels gathered
// and scattered back by their offsets; the other rules tint and blend each box's rows with their
// samples where they are (masked loads and stores), box after box. Either way a pixel that several
// polygons cover is blended once for each, in order: a unit's pixels are read after the units before
// it are written.
template <bool kTinted, typename Taps, typename Blend>
VG_AVX512BOX_FLAT void BoxesAndBlend(const Taps& taps, const CoveredBox* boxes, int count,
                                     const SampleSteps* steps, ptrdiff_t stride, const Blend& blend,
                                     const Tint& t) {
    alignas(64) static constexpr std::array<uint8_t, 64> kIota = [] {
        std::array<uint8_t, 64> a{};
        for (int k = 0; k < 64; ++k) a[size_t(k)] = uint8_t(k);
        return a;
    }();
    constexpr int kGroup = 512;
    const __m512i iota = _mm512_load_si512(kIota.data());
    const __m512i lanes = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(iota));
    // A lane's (c, r) to c + r stride (a picture's side is at most 2^14).
    const __m512i rowStride = _mm512_set1_epi32(int32_t(1 | uint32_t(stride) << 16));
    // The group's sample positions (W >> 24 of each coordinate) and samples, sixteen past the last
    // for a unit's last window's lanes past its end.
    alignas(64) int32_t hu[kGroup + 16], hv[kGroup + 16], samples[kGroup + 16];
    constexpr bool kWide = !kTinted && kBlendsWide<Blend>;
    const auto over = WideFormOf<kTinted>(blend);
    // For the sixteen-lane "over": each pixel's offset from the group's first box's first pixel (the
    // largest picture's pixels fit in 32 bits); its half row (r, c >> 3) when a half row whose
    // covered pixels are all clear keeps its target pixels, as the boxes' rows of eight do; the
    // windows of sixteen lanes, each within one unit (its pixels [from, to) in the stream): four
    // written for each unit, of which those with pixels are counted.
    alignas(64) int32_t offsets[kWide ? kGroup + 16 : 1], halves[kWide ? kGroup + 16 : 1];
    struct Window {
        int16_t at;
        uint16_t lanes;
        int16_t from, to;
    };
    Window windows[kWide ? kGroup + 3 : 1];  // a unit has a pixel at least
    bool keeps = false;
    auto plain = over;
    if constexpr (kWide) {
        keeps = over.trans && over.keepClear;
        plain.keepClear = false;
    }
    for (int b = 0; b < count;) {
        int total = 0, nWindows = 0;
        const int group = b;
        uint32_t* const base = boxes[b].dst;
        do {
            const CoveredBox& first = boxes[b];
            const int wide = first.wide;
            const int rowShift = wide == 8 ? 3 : 4;
            // Each pixel's place (r wide + c, r counted from the first box's first row) as a byte.
            __m512i at = _mm512_setzero_si512();
            int n = 0, e = b;
            do {
                const CoveredBox& box = boxes[e];
                const uint64_t mask = box.mask;
                const int more = __builtin_popcountll(mask);
                const int rows = box.row - first.row;
                if (total + n + more > kGroup ||
                    (e > b && (box.steps != first.steps || n + more > 64 || rows * wide + 64 > 256)))
                    break;
                const __m512i placed = _mm512_add_epi8(_mm512_maskz_compress_epi8(mask, iota),
                                                       _mm512_set1_epi8(char(rows * wide)));
                const __m512i from = _mm512_set1_epi8(char(n));
                at = _mm512_mask_permutexvar_epi8(at, _mm512_cmpge_epu8_mask(iota, from),
                                                  _mm512_sub_epi8(iota, from), placed);
                n += more;
            } while (++e < count);
            if (e == b) break;  // the group is full
            const SampleSteps& st = steps[first.steps];
            // Positions from the first box's first row on.
            auto down = [&](int64_t P, int64_t dy) {
                return int64_t(uint64_t(P) + uint64_t(first.row) * uint64_t(dy));
            };
            alignas(16) int32_t pu[4], pv[4];
            BoxAxis::StepPairs(st, pu, pv);
            const BoxAxis u(down(first.U, st.dUy), pu), v(down(first.V, st.dVy), pv);
            // A lane's place r wide + c to c in the low half and r in the high one.
            const __m512i up = _mm512_set1_epi32(16 - rowShift),
                          keep = _mm512_set1_epi32(int(0xFFFF0000u | uint32_t(wide - 1)));
            for (int k = 0; k < n; k += 16) {
                // Places k.. into the low bytes of the lanes, the other bytes zero.
                const __m512i idx = _mm512_maskz_permutexvar_epi8(
                    __mmask64(0x1111111111111111ull), _mm512_add_epi8(lanes, _mm512_set1_epi8(char(k))), at);
                const __m512i cr = _mm512_ternarylogic_epi32(_mm512_sllv_epi32(idx, up), idx, keep, 0xA8);
                _mm512_storeu_si512(hu + total + k, u.At(cr));
                _mm512_storeu_si512(hv + total + k, v.At(cr));
                if constexpr (kWide) {
                    _mm512_storeu_si512(offsets + total + k,
                                        _mm512_add_epi32(_mm512_set1_epi32(int32_t(first.dst - base)),
                                                         _mm512_madd_epi16(cr, rowStride)));
                    if (keeps)
                        _mm512_storeu_si512(halves + total + k,
                                            _mm512_andnot_si512(_mm512_set1_epi32(7), cr));
                }
            }
            if constexpr (kWide) {
                // The unit's four entries from kUnitWindows, moved to `total` by one add.
                static_assert(sizeof(Window) == 8);
                const __m256i from =
                    _mm256_set1_epi64x(int64_t(uint64_t(uint16_t(total)) * 0x0001000100000001ull));
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i*>(windows + nWindows),
                    _mm256_add_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(kUnitWindows.w[n])),
                                     from));
                nWindows += (n + 15) >> 4;
            }
            total += n;
            b = e;
        } while (b < count);
        for (int k = 0; k < total; k += 16)
            _mm512_store_si512(samples + k, taps(_mm512_load_si512(hu + k), _mm512_load_si512(hv + k)));
        if constexpr (kWide) {
            for (const Window* w = windows; w < windows + nWindows; ++w) {
                const int k = w->at;
                const __mmask16 m = w->lanes;
                const __m512i at = _mm512_loadu_si512(offsets + k), s = _mm512_loadu_si512(samples + k);
                const __m512i d = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, at, base, 4);
                __m512i r = d;
                plain(s, r);
                if (keeps) {
                    const __mmask16 clear = _mm512_mask_testn_epi32_mask(m, s, over.opaque);
                    if (clear)
                        r = _mm512_mask_mov_epi32(r, ClearHalfRows(clear, k, w->from, w->to, samples, halves),
                                                  d);
                }
                _mm512_mask_i32scatter_epi32(base, m, at, r, 4);
            }
        } else {
            // Each box's rows (two of eight or one of sixteen a step) tinted and blended with their
            // samples, spread over their covered lanes, where they are (eight lanes at a time).
            const int32_t* sample = samples;
            for (int c = group; c < b; ++c) {
                const CoveredBox& box = boxes[c];
                const uint64_t mask = box.mask;
                const int parts = (64 - __builtin_clzll(mask) + 15) >> 4;
                uint32_t* row = box.dst;
                for (int p = 0; p < parts; ++p) {
                    const __mmask16 m = __mmask16(mask >> (16 * p));
                    __m512i d;
                    if (box.wide == 8)
                        d = _mm512_inserti64x4(
                            _mm512_castsi256_si512(_mm256_maskz_loadu_epi32(__mmask8(m), row)),
                            _mm256_maskz_loadu_epi32(__mmask8(m >> 8), row + stride), 1);
                    else
                        d = _mm512_maskz_loadu_epi32(m, row);
                    const __m512i s = _mm512_maskz_expandloadu_epi32(m, sample);
                    sample += __builtin_popcount(m);
                    __m256i lo, hi;
                    const __m256i dlo = _mm512_castsi512_si256(d), dhi = _mm512_extracti64x4_epi64(d, 1);
                    if (!TintThenBlend<kTinted>(blend, t, _mm512_castsi512_si256(s), dlo, lo)) lo = dlo;
                    if (!TintThenBlend<kTinted>(blend, t, _mm512_extracti64x4_epi64(s, 1), dhi, hi)) hi = dhi;
                    d = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
                    if (box.wide == 8) {
                        _mm256_mask_storeu_epi32(row, __mmask8(m), _mm512_castsi512_si256(d));
                        _mm256_mask_storeu_epi32(row + stride, __mmask8(m >> 8),
                                                 _mm512_extracti64x4_epi64(d, 1));
                        row += 2 * stride;
                    } else {
                        _mm512_mask_storeu_epi32(row, m, d);
                        row += stride;
                    }
                }
            }
        }
    }
}

}  // namespace

VG_AVX512BOX int CoverBoxes(const int32_t* e0, const int32_t* dx, const int32_t* dy, int edges, int w,
                            int rows, uint32_t* row, ptrdiff_t stride, int64_t U, int64_t V, int steps,
                            CoveredBox* out) {
    if (edges == 3)
        return w > 8 ? CoverBoxRows<3, 16>(e0, dx, dy, w, rows, row, stride, U, V, steps, out)
                     : CoverBoxRows<3, 8>(e0, dx, dy, w, rows, row, stride, U, V, steps, out);
    return w > 8 ? CoverBoxRows<4, 16>(e0, dx, dy, w, rows, row, stride, U, V, steps, out)
                 : CoverBoxRows<4, 8>(e0, dx, dy, w, rows, row, stride, U, V, steps, out);
}

VG_AVX512BOX void BoxesBlend(bool bilinear, const uint32_t* pixels, ptrdiff_t stride, const CoveredBox* boxes,
                             int count, const SampleSteps* steps, const int lim[4], ptrdiff_t dstStride,
                             const BlendOp& op, const int tint[3]) {
    const Tint t(tint[0], tint[1], tint[2]);
    const bool tinted = (tint[0] & tint[1] & tint[2]) != 255;
    WithBlend(op, [&](const auto& blend) VG_AVX512BOX {
        auto run = [&](const auto& taps) VG_AVX512BOX {
            if (tinted)
                BoxesAndBlend<true>(taps, boxes, count, steps, dstStride, blend, t);
            else
                BoxesAndBlend<false>(taps, boxes, count, steps, dstStride, blend, t);
        };
        if (bilinear)
            run(WideClampedTaps(ClampedTaps(pixels, int(stride), lim)));
        else
            run(WideNearestTaps(NearestTaps(pixels, int(stride), lim)));
    });
}

// Rows of source pixels blended onto dst with op, the rule made once: Add and Sub by their own
// loops, the other rules group by group.
VG_AVX2 void BlendRowsAvx2(const BlendOp& op, const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst,
                           ptrdiff_t dstStride, int n, int rows, bool wide) {
    auto each = [&](auto&& span) VG_AVX2 {
        for (int row = 0; row < rows; ++row) span(src + row * srcStride, dst + row * dstStride);
    };
    if (op.mode == BlendMode::Add) {
        each([&](const uint32_t* s, uint32_t* d) VG_AVX2 { AddSubAvx2<true>(op, s, d, n); });
    } else if (op.mode == BlendMode::Sub) {
        each([&](const uint32_t* s, uint32_t* d) VG_AVX2 { AddSubAvx2<false>(op, s, d, n); });
    } else {
        WithBlend(op, [&](const auto& blend) VG_AVX2 {
            if constexpr (kBlendsWide<std::decay_t<decltype(blend)>>)
                if (wide && HasAvx512Vbmi())
                    return OverGroupsWide(blend, src, srcStride, dst, dstStride, n, rows);
            each([&](const uint32_t* s, uint32_t* d) VG_AVX2 { BlendGroups(blend, s, d, n); });
        });
    }
}

// BlendRowsTogether with `wide` (the sixteen-lane "over"): only draws "over" an opaque target by the
// source's alpha or none, the rule made once for each.
VG_AVX2 bool BlendRowsTogetherAvx2(const BlendedRows* draws, int k, bool wide) {
    if (!wide || k < 2 || k > kRowsTogether || !HasAvx512Vbmi()) return false;
    auto overs = [](const BlendOp& op) {
        return (op.mode == BlendMode::None || op.mode == BlendMode::Alpha) && !op.dstAlpha;
    };
    auto same = [](const BlendOp& a, const BlendOp& b) {
        return a.mode == b.mode && a.trans == b.trans && (a.mode == BlendMode::None || a.param == b.param);
    };
    // A first draw copied whole: opaque, at full strength.
    const BlendOp& first = draws[0].op;
    const bool copied = overs(first) && !first.trans && (first.mode == BlendMode::None || first.param == 255);
    const BlendedRows* rest = draws + (copied ? 1 : 0);
    const int m = k - (copied ? 1 : 0);
    if (!overs(rest[0].op)) return false;
    for (int j = 1; j < m; ++j)
        if (!same(rest[j].op, rest[0].op)) return false;
    bool done = false;
    WithBlend(rest[0].op, [&](const auto& blend) VG_AVX2 {
        if constexpr (std::is_same_v<std::decay_t<decltype(blend)>, OverOpaqueBlend<false>>) {
            if (!copied) {
                OverTogetherWide(blend, nullptr, blend, rest, m);
                done = true;
                return;
            }
            WithBlend(first, [&](const auto& under) VG_AVX2 {
                if constexpr (std::is_same_v<std::decay_t<decltype(under)>, OverOpaqueBlend<false>>) {
                    OverTogetherWide(blend, draws, under, rest, m);
                    done = true;
                }
            });
        }
    });
    return done;
}

// Runs of rows of one colour with the coverage mask as alpha blended onto the target with op; the
// rule is chosen once for all of them.
VG_AVX2 bool CoverageBlendRowsAvx2(const BlendOp& op, const CoverageRun* runs, int count, ptrdiff_t pitch,
                                   ptrdiff_t stride, bool wide) {
    WithBlend(op, [&](const auto& blend) VG_AVX2 {
        if constexpr (kBlendsWide<std::decay_t<decltype(blend)>>)
            if (wide && op.trans) return CoverageOverWide(blend, runs, count, pitch, stride);
        for (const CoverageRun* run = runs; run < runs + count; ++run)
            for (int r = 0; r < run->rows; ++r)
                CoverageAndBlend(run->mask + r * pitch, run->rgb, blend, run->dst + r * stride, run->n);
    });
    return true;
}

// The horizontal stage on eight pixels at a time. Where the group's left taps lie within eight
// columns, and so do its right taps (any stretch that enlarges), each set comes from one load
// and a lane permute; other groups gather their taps. The last group of one to seven pixels is
// left to the caller.
VG_AVX2 int LerpColumnsAvx2(const uint32_t* row, int rowLen, const int* x0, const int* x1, const uint16_t* f,
                            uint32_t* out, int n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i far = _mm256_set1_epi32(~7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i i0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x0 + i));
        const __m256i i1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x1 + i));
        const int b0 = x0[i], b1 = x1[i];
        const __m256i d0 = _mm256_sub_epi32(i0, _mm256_set1_epi32(b0));
        const __m256i d1 = _mm256_sub_epi32(i1, _mm256_set1_epi32(b1));
        __m256i a, b;
        if (_mm256_testz_si256(_mm256_or_si256(d0, d1), far) && b0 >= 0 && b1 >= 0 && b0 <= rowLen - 8 &&
            b1 <= rowLen - 8) {
            a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + b0)),
                                            d0);
            b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + b1)),
                                            d1);
        } else {
            a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), i0, 4);
            b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), i1, 4);
        }
        // Each pixel's fraction spread over its four 16-bit channels: pixels 0, 1 | 4, 5 in the
        // low halves of the lanes, 2, 3 | 6, 7 in the high halves.
        __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i)));
        w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
        const __m256i wlo = _mm256_unpacklo_epi32(w, w), whi = _mm256_unpackhi_epi32(w, w);
        const __m256i lo = Lerp16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), wlo);
        const __m256i hi = Lerp16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), whi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// The horizontal stage on sixteen pixels at a time, as above.
__attribute__((target("avx512f,avx512bw"))) int LerpColumnsAvx512(const uint32_t* row, int rowLen,
                                                                  const int* x0, const int* x1,
                                                                  const uint16_t* f, uint32_t* out, int n) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i far = _mm512_set1_epi32(~15);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i i0 = _mm512_loadu_si512(x0 + i), i1 = _mm512_loadu_si512(x1 + i);
        const int b0 = x0[i], b1 = x1[i];
        const __m512i d0 = _mm512_sub_epi32(i0, _mm512_set1_epi32(b0));
        const __m512i d1 = _mm512_sub_epi32(i1, _mm512_set1_epi32(b1));
        __m512i a, b;
        if (_mm512_test_epi32_mask(_mm512_or_si512(d0, d1), far) == 0 && b0 >= 0 && b1 >= 0 &&
            b0 <= rowLen - 16 && b1 <= rowLen - 16) {
            a = _mm512_permutexvar_epi32(d0, _mm512_loadu_si512(row + b0));
            b = _mm512_permutexvar_epi32(d1, _mm512_loadu_si512(row + b1));
        } else {
            a = _mm512_i32gather_epi32(i0, row, 4);
            b = _mm512_i32gather_epi32(i1, row, 4);
        }
        __m512i w = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + i)));
        w = _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
        const __m512i wlo = _mm512_unpacklo_epi32(w, w), whi = _mm512_unpackhi_epi32(w, w);
        // The stage as in Lerp16: a + ((b - a) 128 f + 2^14) >> 15.
        const __m512i al = _mm512_unpacklo_epi8(a, zero), ah = _mm512_unpackhi_epi8(a, zero);
        const __m512i lo = _mm512_add_epi16(
            al, _mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(_mm512_unpacklo_epi8(b, zero), al), 7),
                                    wlo));
        const __m512i hi = _mm512_add_epi16(
            ah, _mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(_mm512_unpackhi_epi8(b, zero), ah), 7),
                                    whi));
        _mm512_storeu_si512(out + i, _mm512_packus_epi16(lo, hi));
    }
    return i;
}

#define VG_AVX512 __attribute__((target("avx512f,avx512bw")))
#define VG_AVX512_STEP __attribute__((target("avx512f,avx512bw"), always_inline))

namespace {

// The vertical stage of rows a and b with fraction fy on 16-bit channels (v, four to a column, as
// LerpRows before its packing) and each column's step to the next times 128 (d, 0 for the last),
// for cols columns; both tables have room for eight columns more.
VG_AVX512 void VerticalStage16(const uint32_t* a, const uint32_t* b, uint32_t fy, int cols, uint16_t* v,
                               uint16_t* d) {
    const __m512i w = _mm512_set1_epi16(short(fy));
    // Eight columns from c on; past the last, the last again.
    auto load = [cols](const uint32_t* p, int c) VG_AVX512 {
        if (c + 8 <= cols) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + c));
        uint32_t tail[8];
        for (int l = 0; l < 8; ++l) tail[l] = p[std::min(c + l, cols - 1)];
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail));
    };
    for (int c = 0; c < cols; c += 8) {
        __m512i x = _mm512_cvtepu8_epi16(load(a, c));
        if (fy) {
            const __m512i y = _mm512_cvtepu8_epi16(load(b, c));
            x = _mm512_add_epi16(x, _mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(y, x), 7), w));
        }
        _mm512_storeu_si512(v + 4 * c, x);
    }
    // The column past the last repeats it, so the last step is 0.
    std::memcpy(v + 4 * cols, v + 4 * (cols - 1), 8);
    for (int c = 0; c < cols; c += 8) {
        const __m512i x = _mm512_loadu_si512(v + 4 * c), y = _mm512_loadu_si512(v + 4 * c + 4);
        _mm512_storeu_si512(d + 4 * c, _mm512_slli_epi16(_mm512_sub_epi16(y, x), 7));
    }
}

// The horizontal stage of a stretched row's group g of eight pixels, from its vertical stage (v, d):
// each pixel's channels in 16-bit lanes.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i HorizontalStage16(
    const int* base, const int32_t* lanes, const uint16_t* weight, const uint16_t* v, const uint16_t* d,
    int g) {
    const __m512i at = _mm512_loadu_si512(lanes + 16 * g);
    const int col = 4 * base[g];
    const __m512i x = _mm512_permutexvar_epi32(at, _mm512_loadu_si512(v + col));
    const __m512i step = _mm512_permutexvar_epi32(at, _mm512_loadu_si512(d + col));
    return _mm512_add_epi16(x, _mm512_mulhrs_epi16(step, _mm512_loadu_si512(weight + 32 * g)));
}

template <bool kTinted, typename Blend>
VG_AVX512 void LerpRowsAndBlend(const Blend& blend, const Tint& t, const StretchRows& s,
                                const StretchGroupsView& cg, uint16_t* v, uint16_t* d, uint32_t* dst,
                                ptrdiff_t dstStride) {
    // Kept in locals: the stores below could alias anything reached through memory.
    const int n = s.n, rows = s.rows;
    const int* const base = cg.base;
    const int32_t* const lanes = cg.lanes;
    const uint16_t* const weight = cg.weight;
    for (int r = 0; r < rows; ++r) {
        uint32_t* out = dst + ptrdiff_t(r) * dstStride;
        if (r + kAhead < rows) {  // target rows are mostly outside the first-level caches
            const uint32_t* next = out + ptrdiff_t(kAhead) * dstStride;
            for (int k = 0; k < n; k += 16)
                _mm_prefetch(reinterpret_cast<const char*>(next + k), _MM_HINT_T0);
        }
        VerticalStage16(s.pixels + ptrdiff_t(s.y0[r]) * s.stride, s.pixels + ptrdiff_t(s.y1[r]) * s.stride,
                        s.fy[r], s.cols, v, d);
        const BlendSink<Blend, kTinted> sink{blend, t, out, n};
        for (int g = 0, k = 0; k < n; ++g, k += 8)
            sink(k, _mm512_cvtepi16_epi8(HorizontalStage16(base, lanes, weight, v, d, g)));
    }
}

// The vertical stage as VerticalStage16 works it, sixteen columns a step, with each column's blue
// and red channels in one 32-bit lane (br) and its green and alpha in another (ga), alpha taken as
// 255; with each column's steps to the next times 128 (dbr, dga; the last column's step is never
// weighed: a pixel reading it reads it alone) and, when kWeigh, br and ga weighed as x ws + 128 (a
// fade's source share and its rounding, exact modulo 2^16), alpha then as 0xFFFF, which the fade
// rounds to 255 whatever the target's share (0 for alpha). Each table has room for 32 columns more.
template <bool kWeigh>
VG_AVX512 void VerticalStagePairs(const uint32_t* a, const uint32_t* b, uint32_t fy, int cols, __m512i ws,
                                  uint32_t* br, uint32_t* ga, uint32_t* dbr, uint32_t* dga) {
    const __m512i w = _mm512_set1_epi16(short(fy)), low = _mm512_set1_epi32(0x00FF00FF);
    const __m512i opaque = _mm512_set1_epi32(kWeigh ? int(0xFFFF0000u) : 0x00FF0000);
    const __m512i half = _mm512_set1_epi16(128);
    // Sixteen columns from c on, those past the last as 0.
    auto column = [&](int c, __m512i& xbr, __m512i& xga) VG_AVX512_STEP {
        const int left = cols - c;
        const __mmask16 m = left >= 16 ? __mmask16(0xFFFF) : left <= 0 ? 0 : __mmask16((1u << left) - 1);
        const __m512i p = _mm512_maskz_loadu_epi32(m, a + c);
        xbr = _mm512_and_si512(p, low);
        xga = _mm512_srli_epi16(p, 8);
        if (fy) {
            auto lerp = [w](__m512i x, __m512i y) VG_AVX512_STEP {
                return _mm512_add_epi16(x,
                                        _mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(y, x), 7), w));
            };
            const __m512i q = _mm512_maskz_loadu_epi32(m, b + c);
            xbr = lerp(xbr, _mm512_and_si512(q, low));
            xga = lerp(xga, _mm512_srli_epi16(q, 8));
        }
        if constexpr (!kWeigh) xga = _mm512_or_si512(xga, opaque);
    };
    auto store = [&](uint32_t* x, uint32_t* d, __m512i here, __m512i next, bool alpha) VG_AVX512_STEP {
        const __m512i step = _mm512_slli_epi16(_mm512_sub_epi16(_mm512_alignr_epi32(next, here, 1), here), 7);
        if constexpr (kWeigh) {
            here = _mm512_add_epi16(_mm512_mullo_epi16(here, ws), half);
            if (alpha) here = _mm512_or_si512(here, opaque);
        }
        _mm512_storeu_si512(x, here);
        // Alpha's step, whatever the picture's alpha, is 0.
        _mm512_storeu_si512(d, kWeigh && alpha ? _mm512_andnot_si512(opaque, step) : step);
    };
    __m512i hereBr, hereGa;
    column(0, hereBr, hereGa);
    for (int c = 0; c < cols; c += 16) {
        __m512i nextBr, nextGa;
        column(c + 16, nextBr, nextGa);
        store(br + c, dbr + c, hereBr, nextBr, false);
        store(ga + c, dga + c, hereGa, nextGa, true);
        hereBr = nextBr;
        hereGa = nextGa;
    }
}

// An opaque picture's stretched rows (source alpha counting as 255, untinted) over an opaque
// target at strength `param`, or copied (kCopy), sixteen pixels a step from the vertical stage in
// channel pairs (VerticalStagePairs, in `tables`: four of s.cols + 32 lanes): per pair, two lane
// permutes, one rounding multiply and an add give the horizontal stage, weighed as s param + d (255 -
// param) + 128 and rounded as in OverOpaqueMath (every product and the sum below 2^16). The
// target's share comes from one multiply-add of its bytes per pair while 255 - param fits a signed
// byte (kNarrow), else from its bytes widened. One pack and one byte shuffle put the pixels back
// together. The target row kAhead rows on is fetched a line a step.
template <bool kCopy, bool kNarrow>
VG_AVX512 void LerpPairsFadeOpaque(int param, const StretchRows& s, const StretchGroupsView& cg,
                                   uint32_t* tables, uint32_t* dst, ptrdiff_t dstStride) {
    const int n = s.n, rows = s.rows, room = s.cols + 32;
    uint32_t *const br = tables, *const ga = br + room, *const dbr = ga + room, *const dga = dbr + room;
    const int* const base = cg.pairBase;
    const int32_t* const lanes = cg.pairLanes;
    const uint16_t* const weight = cg.pairWeight;
    const int wd = 255 - param;
    const __m512i ws = _mm512_set1_epi16(short(param)), div = _mm512_set1_epi16(257);
    // The target's weight on blue and red, and on green alone: as signed bytes when narrow (its
    // blue and red bytes, its green byte), else on 16-bit lanes.
    const __m512i wdBr = _mm512_set1_epi16(short(wd)), wdG = _mm512_set1_epi32(kNarrow ? wd << 8 : wd);
    const __m512i low = _mm512_set1_epi32(0x00FF00FF);
    // A pack of the pairs gives, per 128-bit lane, four pixels' blue and red bytes then their green
    // and alpha: back to each pixel's blue, green, red, alpha.
    const __m512i order =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
    auto sixteen = [&](int g, __m512i t) VG_AVX512_STEP {
        const __m512i at = _mm512_loadu_si512(lanes + 16 * g), w = _mm512_loadu_si512(weight + 32 * g);
        const int col = base[g];
        auto pair = [&](const uint32_t* v, const uint32_t* d, __m512i share) VG_AVX512_STEP {
            const __m512i x = _mm512_permutexvar_epi32(at, _mm512_loadu_si512(v + col));
            const __m512i m =
                _mm512_mulhrs_epi16(_mm512_permutexvar_epi32(at, _mm512_loadu_si512(d + col)), w);
            if constexpr (kCopy) return _mm512_add_epi16(x, m);
            return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(x, _mm512_mullo_epi16(m, ws)), share),
                                      div);
        };
        __m512i tbr = t, tg = t;
        if constexpr (!kCopy && kNarrow) {
            tbr = _mm512_maddubs_epi16(t, wdBr);
            tg = _mm512_maddubs_epi16(t, wdG);
        } else if constexpr (!kCopy) {
            tbr = _mm512_mullo_epi16(_mm512_and_si512(t, low), wdBr);
            tg = _mm512_mullo_epi16(_mm512_srli_epi16(t, 8), wdG);
        }
        return _mm512_shuffle_epi8(_mm512_packus_epi16(pair(br, dbr, tbr), pair(ga, dga, tg)), order);
    };
    for (int r = 0; r < rows; ++r) {
        uint32_t* out = dst + ptrdiff_t(r) * dstStride;
        const uint32_t* next = r + kAhead < rows ? out + ptrdiff_t(kAhead) * dstStride : out;
        VerticalStagePairs<!kCopy>(s.pixels + ptrdiff_t(s.y0[r]) * s.stride,
                                   s.pixels + ptrdiff_t(s.y1[r]) * s.stride, s.fy[r], s.cols, ws, br, ga, dbr,
                                   dga);
        int k = 0, g = 0;
        for (; k + 16 <= n; k += 16, ++g) {
            _mm_prefetch(reinterpret_cast<const char*>(next + k), _MM_HINT_T0);
            const __m512i t = kCopy ? _mm512_setzero_si512() : _mm512_loadu_si512(out + k);
            _mm512_storeu_si512(out + k, sixteen(g, t));
        }
        if (k < n) {  // 1 to 15 pixels
            const __mmask16 m = __mmask16((1u << (n - k)) - 1);
            const __m512i t = kCopy ? _mm512_setzero_si512() : _mm512_maskz_loadu_epi32(m, out + k);
            _mm512_mask_storeu_epi32(out + k, m, sixteen(g, t));
        }
    }
}

}  // namespace

// An enlarging bilinear stretch's rows in one pass: each row's vertical stage on 16-bit channels
// with the steps between columns, then for eight pixels at a time two lane permutes, one rounding
// multiply and an add give the horizontal stage, which is tinted (when asked) and blended.
VG_AVX512 bool LerpBlendRowsAvx512(const BlendOp& op, const int tint[3], const StretchRows& s, uint32_t* dst,
                                   ptrdiff_t dstStride) {
    thread_local StretchGroups built;
    thread_local std::vector<uint16_t> v, d;
    if (s.n <= 0 || s.cols <= 0) return false;
    StretchGroupsView cg;
    if (s.groups) {
        cg = *s.groups;
    } else {
        if (!built.Build(s.x0, s.x1, s.f, s.n, s.cols)) return false;
        cg = built.View();
    }
    const bool tinted = (tint[0] & tint[1] & tint[2]) != 255;
    if (!tinted && !op.trans && !op.dstAlpha && (op.mode == BlendMode::None || op.mode == BlendMode::Alpha)) {
        thread_local std::vector<uint32_t> tables;
        tables.resize(4 * size_t(s.cols + 32));
        const int param = op.mode == BlendMode::None ? 255 : op.param;
        if (param == 255)
            LerpPairsFadeOpaque<true, true>(255, s, cg, tables.data(), dst, dstStride);
        else if (param >= 128)
            LerpPairsFadeOpaque<false, true>(param, s, cg, tables.data(), dst, dstStride);
        else
            LerpPairsFadeOpaque<false, false>(param, s, cg, tables.data(), dst, dstStride);
        return true;
    }
    v.resize(4 * size_t(s.cols + 16));
    d.resize(4 * size_t(s.cols + 16));
    const Tint t(tint[0], tint[1], tint[2]);
    WithBlend(op, [&](const auto& blend) VG_AVX512 {
        if (tinted)
            LerpRowsAndBlend<true>(blend, t, s, cg, v.data(), d.data(), dst, dstStride);
        else
            LerpRowsAndBlend<false>(blend, t, s, cg, v.data(), d.data(), dst, dstStride);
    });
    return true;
}

// Nearest samples on eight pixels at a time, picked as in the horizontal stage above.
VG_AVX2 int PickColumnsAvx2(const uint32_t* row, int rowLen, const int* x, uint32_t* out, int n) {
    const __m256i far = _mm256_set1_epi32(~7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i ix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        const int b = x[i];
        const __m256i d = _mm256_sub_epi32(ix, _mm256_set1_epi32(b));
        __m256i p;
        if (_mm256_testz_si256(d, far) && b >= 0 && b <= rowLen - 8)
            p = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + b)), d);
        else
            p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), ix, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), p);
    }
    return i;
}

// The rule cross-fade's source alpha on whole groups of eight pixels; the rest is left to the
// caller. The ramp's quotient (r - t) 255 / w comes from single-precision products: below 256 it
// is within 4e-5 of the true one, whose fraction is 0 or between 1/255 and 254/255, so adding
// 2^-10 and truncating gives it exactly; at 256 and above, and below 0, the clamp decides.
VG_AVX2 int RuleFadeSpanAvx2(const uint32_t* src, const RuleRamp* ramp, int fade, bool trans, uint32_t* out,
                             int n) {
    const __m256i m8 = _mm256_set1_epi32(255), colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i t = _mm256_set1_epi32(ramp ? ramp->t : 0), constant = _mm256_set1_epi32(fade);
    const __m256 scale = _mm256_set1_ps(ramp ? 255.0f / float(ramp->w) : 0.0f);
    const __m256 bias = _mm256_set1_ps(1.0f / 1024);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        __m256i a = constant;
        if (ramp) {
            const __m256i r =
                _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + k)), m8);
            const __m256 q =
                _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(r, t)), scale), bias);
            a = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(q), _mm256_setzero_si256()), m8);
        }
        if (trans) a = Div255x16(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_or_si256(_mm256_and_si256(s, colour), _mm256_slli_epi32(a, 24)));
    }
    return k;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}

bool HasAvx512VL() {
    static const bool has = HasAvx512() && __builtin_cpu_supports("avx512vl");
    return has;
}

bool HasAvx512DQ() {
    static const bool has = HasAvx512VL() && __builtin_cpu_supports("avx512dq");
    return has;
}

}  // namespace plat::gfx

#else

namespace plat::gfx {
bool HasAvx2() {
    return false;
}
bool HasAvx512() {
    return false;
}
void FetchRowsWhileBlending(const uint32_t*, ptrdiff_t, int, int) {}
void ForgetRowsAhead() {}
bool BlendRowsTogetherAvx2(const BlendedRows*, int, bool) {
    return false;
}
bool HasAvx512VL() {
    return false;
}
bool HasAvx512DQ() {
    return false;
}
int LerpColumnsAvx512(const uint32_t*, int, const int*, const int*, const uint16_t*, uint32_t*, int) {
    return 0;
}
int LerpColumnsAvx2(const uint32_t*, int, const int*, const int*, const uint16_t*, uint32_t*, int) {
    return 0;
}
bool HasCoveredBoxes() {
    return false;
}
int CoverBoxes(const int32_t*, const int32_t*, const int32_t*, int, int, int, uint32_t*, ptrdiff_t, int64_t,
               int64_t, int, CoveredBox*) {
    return 0;
}
void BoxesBlend(bool, const uint32_t*, ptrdiff_t, const CoveredBox*, int, const SampleSteps*, const int*,
                ptrdiff_t, const BlendOp&, const int*) {}
int CoverSpansAvx2(const int32_t*, const int32_t*, const int32_t*, int, int, int, uint32_t*, ptrdiff_t,
                   int64_t, int64_t, const int64_t*, const int64_t*, int, SampleSpan*) {
    return -1;
}
int PickColumnsAvx2(const uint32_t*, int, const int*, uint32_t*, int) {
    return 0;
}
bool PickBlendRowsAvx2(const BlendOp&, const int*, const uint32_t*, ptrdiff_t, int, const int*, const int*,
                       int, int, uint32_t*, ptrdiff_t, int, bool) {
    return false;
}
bool PickOverStretchAvx512(const BlendOp&, const uint32_t*, ptrdiff_t, int, const NearestAxis&,
                           const NearestAxis&, uint32_t*, ptrdiff_t) {
    return false;
}
bool LerpBlendRowsAvx512(const BlendOp&, const int*, const StretchRows&, uint32_t*, ptrdiff_t) {
    return false;
}
void BilinearClampedAvx2(const uint32_t*, int, int64_t, int64_t, int64_t, int64_t, const int*, uint32_t*,
                         int) {}
bool ClampedBlendAvx2(bool, const uint32_t*, int, const SampleSpan*, int, const SampleSteps*, const int*,
                      bool, const BlendOp&, const int*, bool) {
    return false;
}
int TintSpanAvx2(uint32_t*, int, int, int, int) {
    return 0;
}
bool CoverageBlendRowsAvx2(const BlendOp&, const CoverageRun*, int, ptrdiff_t, ptrdiff_t, bool) {
    return false;
}
bool TintBlendRowsAvx2(const BlendOp&, const int*, const uint32_t*, ptrdiff_t, uint32_t*, ptrdiff_t, int, int,
                       bool) {
    return false;
}
void BlendRowsAvx2(const BlendOp&, const uint32_t*, ptrdiff_t, uint32_t*, ptrdiff_t, int, int, bool) {}
int RuleFadeSpanAvx2(const uint32_t*, const RuleRamp*, int, bool, uint32_t*, int) {
    return 0;
}
int PolygonRowsAvx512(const SampleSpan*, int, int&) {
    return 0;
}
}  // namespace plat::gfx

#endif
