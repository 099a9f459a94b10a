// Span kernels of the software renderer (platform-internal). Each kernel composites n source
// pixels onto n destination pixels with one blend rule; the reference versions are plain loops
// that the tests hold the fast ones to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gfx/raster.h"

namespace plat::gfx {

// Rounded x / 255, exact for 0..65025.
inline uint32_t Div255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// No padding: a queued draw's bytes are compared from frame to frame (draw_queue.h).
struct BlendOp {
    BlendMode mode = BlendMode::None;
    uint8_t spare0[3] = {};
    int param = 255;        // ignored by None
    bool trans = true;      // false: source alpha counts as 255
    bool dstAlpha = false;  // the target keeps an alpha channel
    uint8_t spare1[2] = {};
    constexpr BlendOp() = default;
    constexpr BlendOp(BlendMode m, int p, bool t, bool d) : mode(m), param(p), trans(t), dstAlpha(d) {}
};

// Composites src over dst with the op's rule.
void BlendSpan(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n);
void BlendSpanRef(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n);
// BlendSpan on `rows` rows of n pixels, source and target rows srcStride and dstStride pixels apart,
// the rule made once for all of them.
void BlendRows(const BlendOp& op, const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst,
               ptrdiff_t dstStride, int n, int rows);
// BlendRows' arguments: one picture's rows blended onto the target.
struct BlendedRows {
    BlendOp op;
    const uint32_t* src;
    ptrdiff_t srcStride;
    uint32_t* dst;
    ptrdiff_t dstStride;
    int n, rows;
};
// Draws BlendRowsTogether takes in one pass at most.
constexpr int kRowsTogether = 8;
// BlendRows of k draws onto the same target rows (the same dst, dstStride, n and rows), in order, in
// one pass: each group of target pixels is read once, blended by every draw, and written once, with
// the bytes of drawing them one after the other. False, with nothing drawn, when their rules have no
// such pass.
bool BlendRowsTogether(const BlendedRows* draws, int k);
// One after the other (BlendRows of each).
void BlendRowsInTurn(const BlendedRows* draws, int k);
// Rows of n pixels (`stride` pixels apart, kept only when that is n: one run) that the next
// BlendRows calls on this thread that blend pictures with alpha "over" an opaque target sixteen
// pixels a step fetch into the second-level cache, a line at each step that costs little (sixteen
// clear or copied pixels): a banded draw's rows of its next band, brought in while this band's draws
// compute instead of waited for when it is drawn. Up to four runs are taken, first in first out,
// each once (the same rows handed over again are passed over), until ForgetRowsAhead drops them and
// what is left to fetch: at the end of each band.
void FetchRowsWhileBlending(const uint32_t* first, ptrdiff_t stride, int n, int rows);
void ForgetRowsAhead();
// Multiplies the RGB of n pixels by (r, g, b)/255, rounded.
void TintSpan(uint32_t* px, int n, int r, int g, int b);
void TintSpanRef(uint32_t* px, int n, int r, int g, int b);
// The source tinted by tint[0..2] (red, green, blue) and blended onto dst with op in one pass;
// false, doing nothing, without a vector unit for it.
bool TintBlendSpan(const BlendOp& op, const int tint[3], const uint32_t* src, uint32_t* dst, int n);
// TintBlendSpan on rows as BlendRows takes them.
bool TintBlendRows(const BlendOp& op, const int tint[3], const uint32_t* src, ptrdiff_t srcStride,
                   uint32_t* dst, ptrdiff_t dstStride, int n, int rows);
// Bilinear interpolation with 8-bit fractions, vertical first, each stage rounded:
// v0 = (c00 (256-fy) + c01 fy + 128) >> 8, v1 likewise from c10/c11,
// out = (v0 (256-fx) + v1 fx + 128) >> 8, per channel. c00 top-left, c10 top-right,
// c01 bottom-left, c11 bottom-right.
inline uint32_t Bilerp(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i top =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(c00)), _mm_cvtsi32_si128(int(c10))), zero);
    __m128i bot =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(c01)), _mm_cvtsi32_si128(int(c11))), zero);
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - fy))),
                              _mm_mullo_epi16(bot, _mm_set1_epi16(short(fy))));
    v = _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(128)), 8);
    // Weights (256 - fx) x4, fx x4.
    __m128i w = _mm_cvtsi32_si128(int((256 - fx) | fx << 16));
    w = _mm_unpacklo_epi32(_mm_shufflelo_epi16(w, 0x50), _mm_shufflelo_epi16(w, 0x50));
    v = _mm_mullo_epi16(v, w);
    v = _mm_add_epi16(v, _mm_srli_si128(v, 8));
    v = _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(128)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
#else
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        uint32_t v0 = (((c00 >> sh) & 255) * (256 - fy) + ((c01 >> sh) & 255) * fy + 128) >> 8;
        uint32_t v1 = (((c10 >> sh) & 255) * (256 - fy) + ((c11 >> sh) & 255) * fy + 128) >> 8;
        out |= ((v0 * (256 - fx) + v1 * fx + 128) >> 8) << sh;
    }
    return out;
#endif
}
// Bilinear samples along a line: pixel k reads at (U + k dU, V + k dV) - 0.5 in 32.32 fixed
// point (U, V already include the -0.5), without clamping: every sample and its right and lower
// neighbours must lie inside the image.
void BilinearSpan(const uint32_t* pixels, ptrdiff_t stride, int64_t U, int64_t V, int64_t dU, int64_t dV,
                  uint32_t* out, int n);
// Bilinear samples with clamped taps: pixel k reads at (U + k dU, V + k dV) in 32.32 fixed point
// (U, V already include the -0.5); each tap column is clamped to [lim[0], lim[1]] and each tap row
// to [lim[2], lim[3]], exactly as one sample at a time would. Writes n rounded up to a multiple of
// eight pixels, so out needs that room (the extra ones are clamped samples too). Returns false,
// writing nothing, when no vector unit for it is present, the clamp range is a single column or
// row, or the coordinates leave its range; the caller then samples one pixel at a time.
bool BilinearClampedSpan(const uint32_t* pixels, ptrdiff_t stride, int rows, int64_t U, int64_t V, int64_t dU,
                         int64_t dV, const int lim[4], uint32_t* out, int n);
// One row of samples for ClampedBlend: n pixels at dst, the first read at (U, V) in 32.32 fixed
// point (for bilinear sampling already including the -0.5), stepping by the polygon's steps.
struct SampleSpan {
    uint32_t* dst;
    int64_t U, V;
    int n;
    int steps;  // index of the row's polygon in the steps table
};
// A polygon's steps (dU, dV) from one pixel of a row to the next and (dUy, dVy) from one row to the
// next.
struct SampleSteps {
    int64_t dU, dV, dUy, dVy;
};
// What the vector paths may use, kept by SetFastPaths and SetWideVectors so that a draw and the blend
// entries read them without calls: the vector kernels, AVX2 (with them), sixteen-lane blends (wide
// vectors and AVX-512 with VL and BW), the AVX-512 row walk (WideRowWalk) and the sixteen-lane covered
// boxes (CoveredBoxes).
struct PolyPaths {
    bool fast = false, avx2 = false, wideLanes = false, wideWalk = false, coveredBoxes = false;
};
extern PolyPaths gPolyPaths;
// Whether ClampedBlend takes steps (dU, dV) over an image of `rows` rows of `stride` pixels
// clamped to lim (as in BilinearClampedSpan), and a span of n pixels from (U, V) with them.
inline bool ClampedStepsFit(ptrdiff_t stride, int rows, int64_t dU, int64_t dV, const int lim[4]) {
    // Gather offsets are 32-bit; lane coordinates (in 1/256 pixel) must stay inside 32 bits over the
    // whole padded span, which a bound on the ends covers as the positions are linear in k.
    constexpr int64_t kStepMax = int64_t(1) << 40;
    if (!gPolyPaths.avx2) return false;
    if (lim[1] <= lim[0] || lim[3] <= lim[2]) return false;  // pairs of columns and rows
    // Strides, rows and limits below 2^15 (pictures are smaller): row offsets are 16-bit products
    // and clamped positions (8 fraction bits) fit in 32 bits.
    constexpr int kSide = 1 << 15;
    if (stride <= 0 || rows <= 0 || stride >= kSide || rows >= kSide || lim[1] >= kSide || lim[3] >= kSide)
        return false;
    return dU > -kStepMax && dU < kStepMax && dV > -kStepMax && dV < kStepMax;
}
inline bool ClampedSpanInRange(int64_t U, int64_t V, int64_t dU, int64_t dV, int n) {
    constexpr int64_t kPosMax = int64_t(1) << 61, kLane = int64_t(1) << 30;
    if (n >= (1 << 20)) return false;
    if (U <= -kPosMax || U >= kPosMax || V <= -kPosMax || V >= kPosMax) return false;
    const int64_t last = ((int64_t(n) + 7) & ~int64_t(7)) - 1;
    for (int64_t w : {U, U + dU * last, V, V + dV * last})
        if ((w >> 24) <= -kLane || (w >> 24) >= kLane) return false;
    return true;
}
// The samples along each span in turn (every span's steps having passed the two checks above):
// bilinear as BilinearClampedSpan, or nearest (the texel at floor(U / 2^32), floor(V / 2^32), its
// column clamped to [lim[0], lim[1]] and its row to [lim[2], lim[3]]), tinted by tint[0..2] (red,
// green, blue) and blended onto the span's pixels with op in one pass. Returns false, doing
// nothing, without a vector unit; the caller then samples into a span and blends that. One call
// serves every row of several polygons: the set-up is done once. Every rule onto either kind of
// target has a fused form. With `pack`, rows shorter than a vector group share groups (the source
// must then not be the target's memory); pixels drawn twice are drawn in order.
bool ClampedBlend(bool bilinear, const uint32_t* pixels, ptrdiff_t stride, const SampleSpan* spans, int count,
                  const SampleSteps* steps, const int lim[4], bool pack, const BlendOp& op,
                  const int tint[3]);
// How many rows of spans[0..count) (count >= 1) from the first on are of the first row's polygon, up
// to a row of another, and their pixels in `pixels`, found eight rows at a time; no row past the count
// is read. Only where HasAvx512VL() holds.
int PolygonRowsAvx512(const SampleSpan* spans, int count, int& pixels);
// The rows of a box of w (1..16) columns and `rows` rows that a convex polygon covers, as spans:
// pixel (c, r) is covered when every edge value e0[k] + c dx[k] + r dy[k] (k < edges, 3 or 4) is
// >= 0 (every such value, also for the columns up to seven past the box, must fit in 32 bits).
// Row r's covered pixels lo..hi become out[n] = {row + r stride + lo, U + lo dQ[0] + r dQy[0],
// V + lo dQ[1] + r dQy[1], hi - lo + 1, steps}; every row is written to out[n] (room for `rows`)
// and n moves past those with pixels. Returns n, or -1, writing nothing, without a vector unit.
int CoverSpans(const int32_t* e0, const int32_t* dx, const int32_t* dy, int edges, int w, int rows,
               uint32_t* row, ptrdiff_t stride, int64_t U, int64_t V, const int64_t* dQ, const int64_t* dQy,
               int steps, SampleSpan* out);
// The pixels a small polygon covers in a box of up to 64: `wide` (8 or 16) columns by 64 / wide rows
// from dst, `row` rows below the polygon's first; pixel (c, r) covered when bit r wide + c of mask
// is set, sampled from (U + c dU + (row + r) dUy, V + c dV + (row + r) dVy) with the steps of
// polygon `steps`.
struct CoveredBox {
    uint32_t* dst;
    int64_t U, V;
    uint64_t mask;
    int32_t steps, wide, row;
};
// Whether the processor and the switches let small polygons go as covered boxes (CoverBoxes and
// BoxesBlend below: AVX-512 with VL, BW, DQ, VBMI, VBMI2 and VNNI).
bool CoveredBoxes();
// CoverSpans' box of w (1..16) columns and `rows` rows as covered boxes of polygon `steps`
// sampled from (U, V) at the box's first pixel, the same pixels: rows of w <= 8 columns eight at a
// time, wider ones four at a time. Boxes with pixels are written to out (room for (rows + 3) / 4)
// and counted; returns the count. Only where CoveredBoxes() holds.
int CoverBoxes(const int32_t* e0, const int32_t* dx, const int32_t* dy, int edges, int w, int rows,
               uint32_t* row, ptrdiff_t stride, int64_t U, int64_t V, int steps, CoveredBox* out);
// ClampedBlend's samples, tint and blend on the pixels of each box in turn, on a target of rows of
// dstStride pixels (the source must not be the target's memory). Only where CoveredBoxes() holds.
void BoxesBlend(bool bilinear, const uint32_t* pixels, ptrdiff_t stride, const CoveredBox* boxes, int count,
                const SampleSteps* steps, const int lim[4], ptrdiff_t dstStride, const BlendOp& op,
                const int tint[3]);
// Rows of pixels of colour rgb (0x00RRGGBB) with alpha from a mask: row r of `rows` takes
// mask[r pitch ..] for its n pixels at dst[r stride ..].
struct CoverageRun {
    const uint8_t* mask;
    uint32_t rgb;
    uint32_t* dst;
    int n, rows;
};
// The runs (masks `pitch` apart, target rows `stride` apart) blended onto the target in turn with op,
// each in one pass, as BlendSpan on their pixels would. False, doing nothing, without a vector unit.
bool CoverageBlendRows(const BlendOp& op, const CoverageRun* runs, int count, ptrdiff_t pitch,
                       ptrdiff_t stride);
// A rule wipe's ramp at one moment: rule value r (0..255) gives alpha
// clamp((r - t) 255 / w, 0, 255), the division truncating; w in 1..255, t in -w..255.
struct RuleRamp {
    int t, w;
    // At border position v (0..255, clamped) with border width w (below 1 counts as 1, above 255
    // as 255): t = v (255 + w) / 255 - w.
    static RuleRamp At(int v, int w);
    int Alpha(int r) const;
};
// The source of a rule cross-fade: out[k] = (src[k] & 0xFFFFFF) | a << 24 with
// a = trans ? Div255((src[k] >> 24) ra) : ra, where ra = ramp->Alpha(out[k] & 255) (out holds the
// rule's pixels on entry) or, without a ramp, ra = fade.
void RuleFadeSpan(const uint32_t* src, const RuleRamp* ramp, int fade, bool trans, uint32_t* out, int n);
void RuleFadeSpanRef(const uint32_t* src, const RuleRamp* ramp, int fade, bool trans, uint32_t* out, int n);
// Turns the vector kernels off (tests compare the plain loops with them); on by default.
void SetFastPaths(bool on);
bool FastPaths();
// Turns the rasteriser's coverage test of small shapes off (tests compare it with the edge walk);
// on by default. Fast paths off turn it off too.
void SetSmallShapes(bool on);
// Turns the tiles of small turned cells added or taken bilinear off (tests compare them with the exact
// path) or on, as by default, keeping at most about `budget` bytes of them; forgets those kept.
constexpr size_t kTurnedTileBudget = size_t(8) << 20;
void SetTurnedTiles(bool on, size_t budget = kTurnedTileBudget);
struct TurnedTileStats {
    size_t tiles, bytes;  // kept
};
TurnedTileStats GetTurnedTileStats();
// out[i] = vertical stage of rows a and b with fraction fy, for n pixels.
void LerpRows(const uint32_t* a, const uint32_t* b, uint32_t fy, uint32_t* out, int n);
// out[k] = horizontal stage of row[x0[k]] and row[x1[k]] with fraction f[k]; every index lies in
// 0..rowLen-1.
void LerpColumns(const uint32_t* row, int rowLen, const int* x0, const int* x1, const uint16_t* f,
                 uint32_t* out, int n);
// The vector versions of LerpColumns on whole groups of 8 and 16 pixels (how many they did), and
// whether the processor has them (AVX-512 with AVX512BW).
bool HasAvx2();
bool HasAvx512();
bool HasAvx512VL();  // AVX-512 with BW and VL
bool HasAvx512DQ();  // and DQ
// Lets the vector kernels use AVX-512 where the processor has it (tests compare it with AVX2); on
// by default.
void SetWideVectors(bool on);
// Whether the rasteriser steps a turned rectangle's rows with AVX-512 (with VL and DQ): the fast
// paths and wide vectors are on and the processor has them.
bool WideRowWalk();
int LerpColumnsAvx2(const uint32_t* row, int rowLen, const int* x0, const int* x1, const uint16_t* f,
                    uint32_t* out, int n);
int LerpColumnsAvx512(const uint32_t* row, int rowLen, const int* x0, const int* x1, const uint16_t* f,
                      uint32_t* out, int n);
// out[k] = row[x[k]], every index in 0..rowLen-1.
void PickColumns(const uint32_t* row, int rowLen, const int* x, uint32_t* out, int n);
// Row r (of `rows`) of a nearest stretch in one pass: the picture row rowY[r] (rows of `stride`
// pixels) picked at the columns x[0..n) (running one way, each in 0..rowLen-1), tinted by
// tint[0..2] and blended onto dst + r dstStride with op, as PickColumns, TintSpan and BlendSpan
// would. Each target row has `room` (>= n) pixels from its start on, which no other thread draws
// on meanwhile: those past n may be read and written back unchanged. The picture must not be the
// target's memory. False, doing nothing, without a vector unit.
bool PickBlendRows(const BlendOp& op, const int tint[3], const uint32_t* pixels, ptrdiff_t stride, int rowLen,
                   const int* rowY, const int* x, int n, int room, uint32_t* dst, ptrdiff_t dstStride,
                   int rows);
// One axis of a nearest stretch onto `dest` pixels: its destination indices k0 .. k0 + count - 1 sample
// the picture at start + floor(p / q), mirrored at start + len - ceil(p / q), with p = (2k + 1) len
// and q = 2 dest, clamped to [lo, hi].
struct NearestAxis {
    int64_t start, len, dest, k0;
    int count, lo, hi;
    bool mirror;
};
// Small stretches have at most this many groups of sixteen columns and rows.
constexpr int kSmallStretchGroups = 4;
// PickBlendRows untinted "over" (op's mode None, Alpha or InvSrc) onto a target without alpha of a
// small nearest stretch's columns and rows (at most 16 kSmallStretchGroups each), worked out sixteen a
// step in the kernel itself. False, doing nothing, without AVX-512 (with VL and BW), with the wide lanes
// or the fast paths off, or for sizes and offsets the steps do not take.
bool PickOverStretch(const BlendOp& op, const uint32_t* pixels, ptrdiff_t stride, int rowLen,
                     const NearestAxis& cols, const NearestAxis& rows, uint32_t* dst, ptrdiff_t dstStride);

// The columns of an enlarging bilinear stretch laid out for the vector horizontal stage on 16-bit
// channels, per group of eight pixels: the first of the eight picture columns the group reads,
// each pixel's two 32-bit lanes (its column's four channels) among them, and each pixel's fraction
// over its four channels, 0 where both taps are one column. Also per group of sixteen pixels, for
// a stage that keeps each column's blue and red channels in one 32-bit lane and its green and
// alpha in another: the first of the sixteen columns the group reads, each pixel's column among
// them, and each pixel's fraction twice.
struct StretchGroupsView {
    const int* base;
    const int32_t* lanes;
    const uint16_t* weight;
    const int* pairBase;
    const int32_t* pairLanes;
    const uint16_t* pairWeight;
};
struct StretchGroups {
    std::vector<int> base;
    std::vector<int32_t> lanes;    // 16 a group
    std::vector<uint16_t> weight;  // 32 a group
    std::vector<int> pairBase;
    std::vector<int32_t> pairLanes;    // 16 a group of sixteen
    std::vector<uint16_t> pairWeight;  // 32 a group of sixteen
    // From the columns x0, x1 and fractions f of n pixels reading a row of cols columns; false when
    // a group's taps span more than eight columns (a shrink) or a pixel's right tap is not its left
    // one or the next.
    bool Build(const int* x0, const int* x1, const uint16_t* f, int n, int cols);
    StretchGroupsView View() const {
        return {base.data(),     lanes.data(),     weight.data(),
                pairBase.data(), pairLanes.data(), pairWeight.data()};
    }
};

// The rows of a bilinear stretch: row r of `rows` is the vertical stage (LerpRows) of picture rows
// y0[r] and y1[r] with fraction fy[r], `cols` columns from `pixels` (rows of `stride` pixels),
// then the horizontal stage (LerpColumns) at x0, x1 and f for n pixels. `groups`: those columns'
// groups built beforehand (PrepareStretchGroups), or nullptr.
struct StretchRows {
    const uint32_t* pixels;
    ptrdiff_t stride;
    int cols;
    const int *y0, *y1;
    const uint16_t* fy;
    int rows;
    const int *x0, *x1;
    const uint16_t* f;
    int n;
    const StretchGroupsView* groups = nullptr;
};
// Builds into g the groups LerpBlendRows would build from those columns on every call: for a
// stretch drawn in bands, once for all of them. False, with g of no use, when LerpBlendRows would
// not take them (no vector unit for it, or not an enlargement).
bool PrepareStretchGroups(const int* x0, const int* x1, const uint16_t* f, int n, int cols, StretchGroups& g);
// Those rows tinted by tint[0..2] and blended onto dst (row r at dst + r dstStride) with op in one
// pass, as LerpRows, LerpColumns, TintSpan and BlendSpan would. The picture must not be the
// target's memory. False, doing nothing, without a vector unit for it or when the stretch is not
// an enlargement (a group of eight pixels reading more than eight columns).
bool LerpBlendRows(const BlendOp& op, const int tint[3], const StretchRows& s, uint32_t* dst,
                   ptrdiff_t dstStride);

}  // namespace plat::gfx
