// Drawing operations: the axis-aligned paths (1:1, stretched, mirrored, regions), the triangle
// rasteriser behind rotations, quads and triangle lists, fills and coverage masks.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/gfx/box_cover.h"
#include "platform/gfx/draw_batch.h"
#include "platform/gfx/draw_queue.h"
#include "platform/gfx/filters.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/kernels.h"
#include "platform/gfx/polygon_setup.h"

#include "platform/gfx/simd_intrinsics.h"

namespace plat::gfx {
namespace {

// No padding (nor in what the queued draws add to it): a queued draw's bytes are compared from frame
// to frame (draw_queue.h), and padding would hold whatever the stack held.
struct DrawCtx {
    Surface* dst = nullptr;
    BlendOp op;
    bool tinted = false;
    uint8_t spare0[3] = {};
    int tr = 255, tg = 255, tb = 255;
    int cl = 0, ct = 0, cr = 0, cb = 0;
    Sampling sampling = Sampling::Nearest;
    uint8_t spare1[3] = {};
    int bt = INT_MIN, bb = INT_MAX;  // the band of rows this replay writes
    int bn = 0;                      // and the rows of the next one to fetch ahead (Band::next)
    int spare2 = 0;

    // Limited to the band b too (a draw of a batch is limited to its own band already).
    DrawCtx In(Band b) const {
        DrawCtx c = *this;
        c.bt = std::max(bt, b.top);
        c.bb = std::min(bb, b.bottom);
        c.bn = b.next;
        return c;
    }
    // Rows [j0, j1) limited to the band.
    int RowFrom(int j0) const { return std::max(j0, bt); }
    int RowTo(int j1) const { return std::min(j1, bb); }
};

// The context of a draw onto c.dst under the render state, or a batched draw's (both have these
// fields).
template <class State>
[[gnu::always_inline]] inline bool TakeState(DrawCtx& c, const State& st, bool trans) {
    c.op.mode = st.mode;
    c.op.param = st.param;
    c.op.trans = trans;
    c.op.dstAlpha = c.dst->hasAlpha;
    c.tr = st.tintR;
    c.tg = st.tintG;
    c.tb = st.tintB;
    c.tinted = (c.tr & c.tg & c.tb) != 255;
    // The clip lies inside the target already: setting the target resets it, setting it clamps it.
    c.cl = st.clipL;
    c.ct = st.clipT;
    c.cr = st.clipR;
    c.cb = st.clipB;
    c.sampling = st.sampling;
    return c.cl < c.cr && c.ct < c.cb;
}

[[gnu::always_inline]] inline bool Begin(DrawCtx& c, bool trans) {
    // A draw of a batch (draw_batch.h) being replayed has its own state and is drawn at once within
    // its band.
    if (const BatchedState* b = batch::Drawing()) [[unlikely]] {
        c.dst = b->dst;
        c.bt = b->band.top;
        c.bb = b->band.bottom;
        return TakeState(c, *b, trans);
    }
    c.dst = DrawTarget();
    if (!c.dst) return false;
    return TakeState(c, State(), trans);
}

uint32_t* Scratch(size_t n) {
    thread_local std::vector<uint32_t> buf;
    if (buf.size() < n) buf.resize(n);
    return buf.data();
}

// Tints (when needed) and blends a span of source pixels held in scratch memory.
inline void Emit(const DrawCtx& c, uint32_t* src, int x, int y, int n) {
    uint32_t* dst = c.dst->pixels + ptrdiff_t(y) * c.dst->stride + x;
    if (c.tinted) {
        const int tint[3] = {c.tr, c.tg, c.tb};
        if (TintBlendSpan(c.op, tint, src, dst, n)) return;
        TintSpan(src, n, c.tr, c.tg, c.tb);
    }
    BlendSpan(c.op, src, dst, n);
}

// Blends a span read straight from an image.
inline void EmitDirect(const DrawCtx& c, const uint32_t* src, int x, int y, int n, uint32_t* tmp) {
    uint32_t* dst = c.dst->pixels + ptrdiff_t(y) * c.dst->stride + x;
    const int tint[3] = {c.tr, c.tg, c.tb};
    if (c.tinted && TintBlendSpan(c.op, tint, src, dst, n)) return;
    if (c.tinted) {
        std::memcpy(tmp, src, size_t(n) * 4);
        TintSpan(tmp, n, c.tr, c.tg, c.tb);
        src = tmp;
    }
    BlendSpan(c.op, src, dst, n);
}

// The source rectangle limited to the image; false when nothing is left.
[[gnu::always_inline]] inline bool ClampSrc(const Surface& s, SrcRect& r) {
    int x1 = std::max(r.x, 0), y1 = std::max(r.y, 0);
    int x2 = std::min<int64_t>(int64_t(r.x) + r.w, s.width),
        y2 = std::min<int64_t>(int64_t(r.y) + r.h, s.height);
    if (r.w <= 0 || r.h <= 0 || x1 >= x2 || y1 >= y2) return false;
    return true;
}

struct Axis {
    int lo, hi;  // valid source range (inclusive)
};

// Sample positions along one axis of an axis-aligned stretch: destination index k of n maps to
// source coordinate u = s0 + (k + 0.5) * len / n (mirrored: from the far end).
struct AxisSample {
    int i0, i1;
    uint32_t f;
};
inline AxisSample SampleAt(double u, const Axis& a, bool bilinear) {
    AxisSample r;
    if (bilinear) {
        double t = std::floor((u - 0.5) * 256.0);
        int64_t f = int64_t(std::clamp(t, -1e9, 1e9));
        int64_t i = f >> 8;
        r.f = uint32_t(f & 255);
        r.i0 = int(std::clamp<int64_t>(i, a.lo, a.hi));
        r.i1 = int(std::clamp<int64_t>(i + 1, a.lo, a.hi));
    } else {
        double t = std::floor(u);
        r.i0 = r.i1 = int(std::clamp<double>(t, a.lo, a.hi));
        r.f = 0;
    }
    return r;
}

#if defined(__x86_64__)
// NearestSteps' indices eight at a time (AVX-512 F, DQ), from index 0's quotient m and remainder r by
// one index's steps dm, dr: lane l holds index k + l's quotient and remainder and steps by eight
// indices' worth, carrying on its own.
__attribute__((target("avx2,avx512f,avx512vl,avx512dq"))) void NearestStepsWide(
    int64_t start, int64_t len, bool mirror, int64_t m, int64_t r, int64_t dm, int64_t dr, int64_t q,
    int count, const Axis& a, int* out) {
    const __m512i Q = _mm512_set1_epi64(q), one = _mm512_set1_epi64(1);
    // Lane l from m + l dm and r + l dr (below 8 q: dm, dr < 2^31) less the whole q's in it, taken
    // as 4, 2 and 1 q (built in registers: a vector load of eight scalar stores waits for them).
    const __m512i lane = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    __m512i M = _mm512_add_epi64(_mm512_set1_epi64(m), _mm512_mul_epu32(lane, _mm512_set1_epi64(dm)));
    __m512i R = _mm512_add_epi64(_mm512_set1_epi64(r), _mm512_mul_epu32(lane, _mm512_set1_epi64(dr)));
    for (int whole = 4; whole >= 1; whole /= 2) {
        const __m512i wq = _mm512_set1_epi64(whole * q);
        const __mmask8 over = _mm512_cmpge_epi64_mask(R, wq);
        R = _mm512_mask_sub_epi64(R, over, R, wq);
        M = _mm512_mask_add_epi64(M, over, M, _mm512_set1_epi64(whole));
    }
    const __m512i dm8 = _mm512_set1_epi64(8 * dm + 8 * dr / q), dr8 = _mm512_set1_epi64(8 * dr % q);
    const __m512i lo = _mm512_set1_epi64(a.lo), hi = _mm512_set1_epi64(a.hi);
    // Mirrored: start + len - m - (r != 0); else start + m.
    const __m512i from = _mm512_set1_epi64(mirror ? start + len : start);
    for (int k = 0; k < count; k += 8) {
        __m512i at;
        if (mirror)
            at = _mm512_mask_sub_epi64(_mm512_sub_epi64(from, M), _mm512_test_epi64_mask(R, R),
                                       _mm512_sub_epi64(from, M), one);
        else
            at = _mm512_add_epi64(from, M);
        at = _mm512_min_epi64(_mm512_max_epi64(at, lo), hi);
        const __mmask8 keep = count - k >= 8 ? __mmask8(0xFF) : __mmask8((1u << (count - k)) - 1);
        _mm512_mask_cvtepi64_storeu_epi32(out + k, keep, at);
        M = _mm512_add_epi64(M, dm8);
        R = _mm512_add_epi64(R, dr8);
        const __mmask8 carry = _mm512_cmpge_epi64_mask(R, Q);
        R = _mm512_mask_sub_epi64(R, carry, R, Q);
        M = _mm512_mask_add_epi64(M, carry, M, one);
    }
}
#endif

// Nearest sampling of `count` destination indices from k0 on (as SampleAt with u from the
// formula above, s0 = start, n = dest) by exact integer steps, into out; false (nothing done)
// outside the sizes where the two agree. With m = floor(p / q), p = (2k + 1) len, q = 2 n, the
// double quotient lies within 2^-22 of p / q, which (when not whole) is at least 1 / q from a
// whole number, so for q < 2^20 neither it nor its sum with s0 rounds across one: floor(u) is
// s0 + m, mirrored s0 + len - ceil(p / q).
bool NearestSteps(int64_t start, int64_t len, int64_t dest, bool mirror, int64_t k0, int count, const Axis& a,
                  int* out) {
    constexpr int64_t kLimit = int64_t(1) << 30;
    if (!FastPaths() || dest <= 0 || dest >= (int64_t(1) << 19) || len <= 0 || len >= kLimit ||
        start <= -kLimit || start >= kLimit || k0 < 0 || k0 >= kLimit)
        return false;
    const int64_t q = 2 * dest, p = (2 * k0 + 1) * len, dm = 2 * len / q, dr = 2 * len % q;
    int64_t m = p / q, r = p % q;
#if defined(__x86_64__)
    if (count >= 16 && WideRowWalk()) {
        NearestStepsWide(start, len, mirror, m, r, dm, dr, q, count, a, out);
        return true;
    }
#endif
    for (int k = 0; k < count; ++k) {
        const int64_t at = mirror ? start + len - m - (r != 0) : start + m;
        out[k] = int(std::clamp<int64_t>(at, a.lo, a.hi));
        m += dm;
        r += dr;
        if (r >= q) {
            r -= q;
            ++m;
        }
    }
    return true;
}

bool Overlaps(const Surface& a, const Surface& b);

// Bilinear stretches covering at least this many rows have their columns worked out once per draw
// when replayed in bands.
constexpr int kPreparedColumnsRows = 64;

// The picture columns of destination columns [i0, i0 + n) of a bilinear stretch of src's columns
// (range ax) over dx1 + [0, W), mirrored or not: each one's two columns relative to lo, the first
// column used, and its fraction; [lo, hi] the columns read; and the vector stage's groups of them,
// or nullptr.
struct StretchColumns {
    const int *x0, *x1;
    const uint16_t* f;
    int lo, hi;
    const StretchGroupsView* groups;
};
void BilinearColumns(const SrcRect& src, const Axis& ax, bool mirror, int dx1, int64_t W, int i0, int n,
                     int* x0, int* x1, uint16_t* f, int& lo, int& hi) {
    lo = ax.hi;
    hi = ax.lo;
    for (int k = 0; k < n; ++k) {
        double t = (double(i0 + k - dx1) * 2 + 1) * src.w / (2.0 * double(W));
        double u = mirror ? src.x + src.w - t : src.x + t;
        AxisSample sm = SampleAt(u, ax, true);
        x0[k] = sm.i0;
        x1[k] = sm.i1;
        f[k] = uint16_t(sm.f);
        lo = std::min(lo, std::min(sm.i0, sm.i1));
        hi = std::max(hi, std::max(sm.i0, sm.i1));
    }
    for (int k = 0; k < n; ++k) {
        x0[k] -= lo;
        x1[k] -= lo;
    }
}

// An axis-aligned draw's destination box and the picture's valid columns and rows.
struct AxisBox {
    Axis ax, ay;
    bool mirrorX, mirrorY;
    uint8_t spare0[2] = {};
    int dx1, dx2, dy1, dy2;
    int spare1 = 0;
    int64_t W, H;
    // False when nothing would be drawn.
    bool Set(const Surface& img, const SrcRect& src, int x1, int y1, int x2, int y2) {
        SrcRect valid = src;
        if (!ClampSrc(img, valid)) return false;
        ax = Axis{std::max(src.x, 0), int(std::min<int64_t>(int64_t(src.x) + src.w, img.width) - 1)};
        ay = Axis{std::max(src.y, 0), int(std::min<int64_t>(int64_t(src.y) + src.h, img.height) - 1)};
        mirrorX = x2 < x1;
        mirrorY = y2 < y1;
        dx1 = std::min(x1, x2), dx2 = std::max(x1, x2), dy1 = std::min(y1, y2), dy2 = std::max(y1, y2);
        W = int64_t(dx2) - dx1;
        H = int64_t(dy2) - dy1;
        return W > 0 && H > 0;
    }
    // A copy: 1:1 without mirror.
    bool Copy(const SrcRect& src) const { return W == src.w && H == src.h && !mirrorX && !mirrorY; }
};

// Nearest stretches of at most this many columns and rows keep their stepped columns and rows on the
// stack.
constexpr int kSmallStretch = 16 * kSmallStretchGroups;

// Whether a draw is a nearest one, untinted, "over" (None, Alpha or InvSrc) an opaque target.
bool PicksOverOpaque(const DrawCtx& c) {
    return c.sampling == Sampling::Nearest && !c.tinted && !c.op.dstAlpha &&
           (c.op.mode == BlendMode::None || c.op.mode == BlendMode::Alpha || c.op.mode == BlendMode::InvSrc);
}

// Destination columns [i0, i0 + n) and rows [j0, j0 + rows) of such a draw's stretch (not a copy) from a
// picture that is not the target, straight to PickOverStretch. False when the kernel does not take it.
bool PickOverSmall(const DrawCtx& c, const Surface& img, const SrcRect& src, const AxisBox& box, int i0,
                   int n, int j0, int rows) {
    const NearestAxis across{src.x, src.w,     box.W,     int64_t(i0) - box.dx1,
                             n,     box.ax.lo, box.ax.hi, box.mirrorX},
        down{src.y, src.h, box.H, int64_t(j0) - box.dy1, rows, box.ay.lo, box.ay.hi, box.mirrorY};
    return PickOverStretch(c.op, img.pixels, img.stride, img.width, across, down,
                           c.dst->pixels + ptrdiff_t(j0) * c.dst->stride + i0, c.dst->stride);
}

// The rows of the current band of a 1:1 draw without mirror (box.Copy(src)) of src into box, an exact copy
// under either sampling, as BlendRows takes them (tint aside): false when there are none. `weighed` as
// for AxisAlignedRows. The rows of the next band the same thread replays are handed over to be fetched
// while these are blended.
bool CopiedRows(const DrawCtx& c, const Surface& img, const SrcRect& src, const AxisBox& box,
                const uint32_t* weighed, BlendedRows& out) {
    const int i0 = std::max(box.dx1, c.cl), i1 = std::min(box.dx2, c.cr),
              j0 = c.RowFrom(std::max(box.dy1, c.ct)), j1 = c.RowTo(std::min(box.dy2, c.cb));
    const int ox = src.x - box.dx1, oy = src.y - box.dy1;
    // Every row's columns are the same ones.
    const int a = std::max(i0, box.ax.lo - ox), b = std::min(i1, box.ax.hi + 1 - ox);
    const int top = std::max(j0, box.ay.lo - oy), bottom = std::min(j1, box.ay.hi + 1 - oy);
    if (a >= b || top >= bottom) return false;
    out.op = c.op;
    const uint32_t* base = img.pixels;
    if (weighed) {  // the weighing is done: add the copy as it is
        base = weighed;
        out.op.trans = false;
    }
    out.src = base + ptrdiff_t(top + oy) * img.stride + (a + ox);
    out.srcStride = img.stride;
    out.dst = c.dst->pixels + ptrdiff_t(top) * c.dst->stride + a;
    out.dstStride = c.dst->stride;
    out.n = b - a;
    out.rows = bottom - top;
    if (c.bn > 0 && bottom == c.bb) {
        const int last = std::min({box.dy2, c.cb, box.ay.hi + 1 - oy, bottom + c.bn});
        if (bottom < last)
            FetchRowsWhileBlending(out.src + ptrdiff_t(bottom - top) * img.stride, img.stride, b - a,
                                   last - bottom);
    }
    return true;
}

// The rows of the current band of an axis-aligned draw (below) of src into box. `pre`: the bilinear
// stretch's columns worked out once for every band, or nullptr.
void AxisAlignedRows(DrawCtx c, const Surface& img, SrcRect src, const AxisBox& box, const uint32_t* weighed,
                     const StretchColumns* pre) {
    const Axis ax = box.ax, ay = box.ay;
    const bool mirrorX = box.mirrorX, mirrorY = box.mirrorY;
    const int dx1 = box.dx1, dx2 = box.dx2, dy1 = box.dy1, dy2 = box.dy2;
    const int64_t W = box.W, H = box.H;
    int i0 = std::max(dx1, c.cl), i1 = std::min(dx2, c.cr), j0 = c.RowFrom(std::max(dy1, c.ct)),
        j1 = c.RowTo(std::min(dy2, c.cb));
    if (i0 >= i1 || j0 >= j1) return;
    int n = i1 - i0;

    // 1:1 without mirror: an exact copy under either sampling.
    if (box.Copy(src)) {
        BlendedRows r;
        if (!CopiedRows(c, img, src, box, weighed, r)) return;
        if (!c.tinted) return BlendRows(r.op, r.src, r.srcStride, r.dst, r.dstStride, r.n, r.rows);
        const int tint[3] = {c.tr, c.tg, c.tb};
        if (TintBlendRows(r.op, tint, r.src, r.srcStride, r.dst, r.dstStride, r.n, r.rows)) return;
        uint32_t* tmp = Scratch(size_t(n));
        const ptrdiff_t at = r.dst - c.dst->pixels;
        const int a = int(at % c.dst->stride), top = int(at / c.dst->stride);
        for (int j = top; j < top + r.rows; ++j)
            EmitDirect(c, r.src + ptrdiff_t(j - top) * img.stride, a, j, r.n, tmp);
        return;
    }

    bool bil = c.sampling == Sampling::Bilinear;
    thread_local std::vector<int> colX0, colX1;
    thread_local std::vector<uint16_t> colF;
    thread_local std::vector<uint32_t> vrow;
    const int tint[3] = {c.tr, c.tg, c.tb};
    // A small nearest stretch (a sprite's part) first tries the sixteen-lane kernel that works out its
    // columns and rows itself, then its stepped columns and rows held on the stack, picked and blended in
    // one pass.
    if (!bil && n <= kSmallStretch && j1 - j0 <= kSmallStretch && !Overlaps(img, *c.dst)) {
        if (PicksOverOpaque(c) && PickOverSmall(c, img, src, box, i0, n, j0, j1 - j0)) return;
        int cols[kSmallStretch], rows[kSmallStretch];
        if (NearestSteps(src.x, src.w, W, mirrorX, int64_t(i0) - dx1, n, ax, cols) &&
            NearestSteps(src.y, src.h, H, mirrorY, int64_t(j0) - dy1, j1 - j0, ay, rows) &&
            PickBlendRows(c.op, tint, img.pixels, img.stride, img.width, rows, cols, n, c.dst->width - i0,
                          c.dst->pixels + ptrdiff_t(j0) * c.dst->stride + i0, c.dst->stride, j1 - j0))
            return;
    }
    uint32_t* tmp = Scratch(size_t(n));
    int lo = ax.hi, hi = ax.lo;
    const int *x0, *x1c;
    const uint16_t* fc;
    if (bil && pre) {
        x0 = pre->x0;
        x1c = pre->x1;
        fc = pre->f;
        lo = pre->lo;
        hi = pre->hi;
    } else {
        colX0.resize(size_t(n));
        colX1.resize(size_t(n));
        colF.resize(size_t(n));
        x0 = colX0.data();
        x1c = colX1.data();
        fc = colF.data();
    }
    // Nearest columns and rows by integer steps where they give the double formula's indices.
    thread_local std::vector<int> rowY;
    if (!bil) rowY.resize(size_t(j1 - j0));
    const bool stepped = !bil &&
                         NearestSteps(src.x, src.w, W, mirrorX, int64_t(i0) - dx1, n, ax, colX0.data()) &&
                         NearestSteps(src.y, src.h, H, mirrorY, int64_t(j0) - dy1, j1 - j0, ay, rowY.data());
    // Picked and blended in one pass, unless the picture is the target's own memory (each row is
    // then read whole before it is written).
    if (stepped && !Overlaps(img, *c.dst) &&
        PickBlendRows(c.op, tint, img.pixels, img.stride, img.width, rowY.data(), colX0.data(), n,
                      c.dst->width - i0, c.dst->pixels + ptrdiff_t(j0) * c.dst->stride + i0, c.dst->stride,
                      j1 - j0))
        return;
    if (bil) {
        if (!pre)
            BilinearColumns(src, ax, mirrorX, dx1, W, i0, n, colX0.data(), colX1.data(), colF.data(), lo, hi);
    } else {
        for (int i = stepped ? i1 : i0; i < i1; ++i) {
            double t = (double(i - dx1) * 2 + 1) * src.w / (2.0 * double(W));
            double u = mirrorX ? src.x + src.w - t : src.x + t;
            AxisSample sm = SampleAt(u, ax, false);
            colX0[size_t(i - i0)] = sm.i0;
            colX1[size_t(i - i0)] = sm.i1;
            colF[size_t(i - i0)] = uint16_t(sm.f);
        }
    }
    // Destination row j's sample: like the columns, from the far end when mirrored.
    auto rowAt = [&](int j) {
        double t = (double(j - dy1) * 2 + 1) * src.h / (2.0 * double(H));
        double v = mirrorY ? src.y + src.h - t : src.y + t;
        return SampleAt(v, ay, bil);
    };
    if (bil) {
        vrow.resize(size_t(hi - lo + 1));
        // Every row sampled and blended in one pass, unless the picture is the target's own memory.
        if (!Overlaps(img, *c.dst)) {
            thread_local std::vector<int> rowY0, rowY1;
            thread_local std::vector<uint16_t> rowF;
            rowY0.resize(size_t(j1 - j0));
            rowY1.resize(size_t(j1 - j0));
            rowF.resize(size_t(j1 - j0));
            for (int j = j0; j < j1; ++j) {
                const AxisSample ys = rowAt(j);
                rowY0[size_t(j - j0)] = ys.i0;
                rowY1[size_t(j - j0)] = ys.i1;
                rowF[size_t(j - j0)] = uint16_t(ys.f);
            }
            StretchRows rows{img.pixels + lo,
                             img.stride,
                             hi - lo + 1,
                             rowY0.data(),
                             rowY1.data(),
                             rowF.data(),
                             j1 - j0,
                             x0,
                             x1c,
                             fc,
                             n};
            rows.groups = pre ? pre->groups : nullptr;
            if (LerpBlendRows(c.op, tint, rows, c.dst->pixels + ptrdiff_t(j0) * c.dst->stride + i0,
                              c.dst->stride))
                return;
        }
    }
    for (int j = j0; j < j1; ++j) {
        AxisSample ys{};
        if (stepped) {
            ys.i0 = rowY[size_t(j - j0)];
        } else {
            ys = rowAt(j);
        }
        const uint32_t* r0 = img.pixels + ptrdiff_t(ys.i0) * img.stride;
        if (!bil) {
            PickColumns(r0, ax.hi + 1, colX0.data(), tmp, n);
        } else {
            // Vertical stage once per source column, then the horizontal stage per pixel.
            // Column indices are relative to lo, the first source column used.
            const uint32_t* row = r0 + lo;
            if (ys.f) {
                LerpRows(r0 + lo, img.pixels + ptrdiff_t(ys.i1) * img.stride + lo, ys.f, vrow.data(),
                         hi - lo + 1);
                row = vrow.data();
            }
            LerpColumns(row, hi - lo + 1, x0, x1c, fc, tmp, n);
        }
        Emit(c, tmp, i0, j, n);
    }
}

// A small nearest stretch drawn at once, untinted "over" an opaque target from another picture: its
// columns and rows worked out in the sixteen-lane kernel, without a band's set-up and the blend rules'
// dispatch, which cost more than a sprite part's few rows. False when it is not such a draw or the
// kernel does not take it.
bool SmallOverOpaque(const DrawCtx& c, const Surface& img, const SrcRect& src, const AxisBox& box) {
    if (!PicksOverOpaque(c) || box.Copy(src)) return false;
    const int i0 = std::max(box.dx1, c.cl), i1 = std::min(box.dx2, c.cr),
              j0 = c.RowFrom(std::max(box.dy1, c.ct)), j1 = c.RowTo(std::min(box.dy2, c.cb));
    const int n = i1 - i0, rows = j1 - j0;
    return n > 0 && rows > 0 && !Overlaps(img, *c.dst) && PickOverSmall(c, img, src, box, i0, n, j0, rows);
}

// 1:1 draws of at least this many pixels are queued for banded replay even on one thread.
constexpr int64_t kBandedCopyPixels = 64 * 1024;

// Draws src (a rectangle of img) into the destination rectangle given by its corners; x2 < x1 or
// y2 < y1 mirror.
// `weighed` (or nullptr): the picture's colour weighed by alpha, laid out like img, used by 1:1
// full-strength additive and subtractive draws.
void DrawAxisAligned(const Surface& img, SrcRect src, int x1, int y1, int x2, int y2, bool trans,
                     const uint32_t* weighed = nullptr) {
    if (batch::Gathering()) [[unlikely]] {
        BatchedDraw d{BatchedDraw::kAxis,
                      trans,
                      false,
                      {},
                      0,
                      img,
                      src,
                      weighed,
                      {double(x1), double(y1), double(x2), double(y2)}};
        return batch::Take(d);
    }
    DrawCtx c;
    if (!Begin(c, trans)) return;
    if (src.w <= 0 || src.h <= 0) return;
    const Surface im = img;
    AxisBox box;
    if (!box.Set(img, src, x1, y1, x2, y2)) return;
    // A large 1:1 draw is queued even on one thread: several in a row (a background and its layers)
    // are then drawn band by band, each band's target rows read from the caches by all but the first.
    const bool record = batch::Drawing() ? false
                        : box.Copy(src) && box.W * box.H >= kBandedCopyPixels
                            ? queue::BeginBanded(c.dst, &img)
                            : queue::Begin(c.dst, &img);
    // A small nearest stretch drawn now rather than queued may go straight to its kernel.
    if (!record && SmallOverOpaque(c, img, src, box)) return;
    // A bilinear stretch replayed in bands over many rows has its columns, and their vector groups,
    // worked out here, once, instead of in every band.
    const StretchColumns* pre = nullptr;
    if (record && c.sampling == Sampling::Bilinear && !box.Copy(src) &&
        std::min(box.dy2, c.cb) - std::max(box.dy1, c.ct) >= kPreparedColumnsRows && !Overlaps(img, *c.dst)) {
        const int i0 = std::max(box.dx1, c.cl), n = std::min(box.dx2, c.cr) - i0;
        if (n > 0) {
            // The last stretch's columns are kept for the next: a picture stretched the same way
            // every frame (a scaled background, a blur drawn back) has them worked out once.
            thread_local struct {
                std::array<int64_t, 8> key{};
                std::vector<int> x0, x1;
                std::vector<uint16_t> f;
                int lo = 0, hi = 0;
                bool grouped = false;
                StretchGroups groups;
            } last;
            const std::array<int64_t, 8> key{
                src.x,       src.w,   box.ax.lo, box.ax.hi,
                box.mirrorX, box.dx1, box.W,     int64_t(i0) << 32 | uint32_t(n)};
            if (last.x0.empty() || key != last.key) {
                last.key = key;
                last.x0.resize(size_t(n));
                last.x1.resize(size_t(n));
                last.f.resize(size_t(n));
                BilinearColumns(src, box.ax, box.mirrorX, box.dx1, box.W, i0, n, last.x0.data(),
                                last.x1.data(), last.f.data(), last.lo, last.hi);
                last.grouped = PrepareStretchGroups(last.x0.data(), last.x1.data(), last.f.data(), n,
                                                    last.hi - last.lo + 1, last.groups);
            }
            auto keep = [](const auto& v) {
                return static_cast<decltype(v.data())>(queue::Keep(v.data(), sizeof(v[0]) * v.size()));
            };
            StretchColumns cols{keep(last.x0), keep(last.x1), keep(last.f), last.lo, last.hi, nullptr};
            if (last.grouped) {
                const StretchGroupsView view{keep(last.groups.base),      keep(last.groups.lanes),
                                             keep(last.groups.weight),    keep(last.groups.pairBase),
                                             keep(last.groups.pairLanes), keep(last.groups.pairWeight)};
                cols.groups = static_cast<const StretchGroupsView*>(queue::Keep(&view, sizeof view));
            }
            pre = static_cast<const StretchColumns*>(queue::Keep(&cols, sizeof cols));
        }
    }
    if (box.Copy(src)) {
        // Untinted, a band's rows are blended as they are: the queue may blend them with the draws
        // beside it over the same rows.
        struct Copy {
            DrawCtx c;
            Surface im;
            SrcRect src;
            AxisBox box;
            const uint32_t* weighed;
            void operator()(Band b) const { AxisAlignedRows(c.In(b), im, src, box, weighed, nullptr); }
            bool Rows(Band b, BlendedRows* out) const {
                return !c.tinted && CopiedRows(c.In(b), im, src, box, weighed, *out);
            }
        };
        return QueueRowsDraw(record, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                             Copy{c, im, src, box, weighed});
    }
    QueueDraw(
        record, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
        [c, im, src, box, weighed, pre](Band b) { AxisAlignedRows(c.In(b), im, src, box, weighed, pre); });
}

// The weighed copy of a picture for a 1:1 draw under the current state, when that draw is a
// full-strength, untinted additive or subtractive one of a picture with alpha onto another picture.
const uint32_t* WeighedFor(int img, const Surface& s, bool trans) {
    const RenderState& st = State();
    if (!trans || !s.hasAlpha || st.param != 255 ||
        (st.mode != BlendMode::Add && st.mode != BlendMode::Sub) || (st.tintR & st.tintG & st.tintB) != 255 ||
        !FastPaths())
        return nullptr;
    const ImageEntry* e = FindEntry(img);
    const ImageEntry* t = FindEntry(st.target);
    if (!e || !t || e->buffer == t->buffer) return nullptr;
    return WeighedPixels(*e);
}

// ---- triangles ----

// Whether two pictures share any memory.
bool Overlaps(const Surface& a, const Surface& b) {
    auto end = [](const Surface& s) { return s.pixels + ptrdiff_t(s.height) * s.stride; };
    return std::less<const uint32_t*>()(a.pixels, end(b)) && std::less<const uint32_t*>()(b.pixels, end(a));
}

// One edge of a polygon from (x, y) to (x + ex, y + ey) in 1/256 pixels, as a bound on the
// span of each row from `row` on (see RasterPolygon).
struct EdgeWalk {
    int kind;  // 1 lower bound, -1 upper bound, 0 horizontal
    int64_t k, e, q, r, B, t, D;

    // The next row of a lower bound: t' = t - D, so A k' - t' = e + D + A (k' - k).
    void Down() {
        const int64_t x = e + r;
        const bool s = x >= B;
        k -= q + s;
        e = s ? x - B : x;
    }
    // The next row of an upper bound: -t' = -t + D.
    void Up() {
        const int64_t x = e + r;
        const bool s = x >= B;
        k += q + s;
        e = s ? x - B : x;
    }
    // Bounds [lo, hi] by this row's k (or empties it), then steps to the next row.
    void Step(int64_t& lo, int64_t& hi) {
        if (kind > 0) {
            lo = std::max(lo, k);
            Down();
        } else if (kind < 0) {
            hi = std::min(hi, k);
            Up();
        } else {
            if (t > 0) lo = hi + 1;
            t -= D;
        }
    }
};

EdgeWalk EdgeAt(int64_t x, int64_t y, int64_t ex, int64_t ey, int64_t bias, int row) {
    EdgeWalk w;
    int64_t C = ex * (int64_t(row) * 256 + 128 - y) - ey * (128 - x);
    int64_t A = -ey * 256;
    w.t = bias - C;
    w.D = ex * 256;
    if (A > 0) {
        w.kind = 1;
        w.B = A;
        w.k = -FloorDiv(-w.t, A);  // ceil(t / A)
        w.e = A * w.k - w.t;
        w.q = FloorDiv(w.D, A);
        w.r = w.D - w.q * A;
    } else if (A < 0) {
        w.kind = -1;
        w.B = -A;
        w.k = FloorDiv(-w.t, w.B);
        w.e = -w.t - w.B * w.k;
        w.q = FloorDiv(w.D, w.B);
        w.r = w.D - w.q * w.B;
    } else {
        w.kind = 0;
        w.k = w.e = w.q = w.r = w.B = 0;
    }
    return w;
}

#if defined(__x86_64__)
// EdgeAt of the four edges of a parallelogram (corners x, y, counter-clockwise) at once (AVX-512
// F, VL, DQ), each edge's walk laid out whole in one vector and stored at once. The corners lie
// within 2^29 (kMaxCoord in 1/256 pixels) and the row within a picture's side, so every factor of
// an edge's value fits 32 bits. The two divisions of each edge are done in doubles: with a dividend
// and a divisor below 2^53 in magnitude, the quotient's rounding error stays below the distance
// 1 / divisor from an integer it does not reach, so its floor is exact, and the remainder by one
// fused multiply-add is exact too. Returns the edges' kinds: bit 8 set, the lower bounds in bits
// 0-3 and the upper ones in bits 4-7 (bit e + 4 for edge e). 0, writing nothing, when an edge's
// value at the row is that large (the caller then takes EdgeAt).
__attribute__((target("avx2,avx512f,avx512vl,avx512dq"))) int EdgesAt4(const int64_t* x, const int64_t* y,
                                                                       int row, EdgeWalk* out) {
    static_assert(sizeof(EdgeWalk) == 64 && offsetof(EdgeWalk, k) == 8 && offsetof(EdgeWalk, e) == 16 &&
                  offsetof(EdgeWalk, q) == 24 && offsetof(EdgeWalk, r) == 32 && offsetof(EdgeWalk, B) == 40 &&
                  offsetof(EdgeWalk, t) == 48 && offsetof(EdgeWalk, D) == 56);
    static_assert(kMaxCoord * 256 <= double(1 << 29) && kMaxImageSide <= 1 << 20);
    const __m256i X = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)),
                  Y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)), zero = _mm256_setzero_si256(),
                  one = _mm256_set1_epi64x(1);
    // Edge e runs from corner e to corner e + 1.
    const __m256i EX = _mm256_sub_epi64(_mm256_permute4x64_epi64(X, _MM_SHUFFLE(0, 3, 2, 1)), X),
                  EY = _mm256_sub_epi64(_mm256_permute4x64_epi64(Y, _MM_SHUFFLE(0, 3, 2, 1)), Y);
    // Inside reaches the bias 0 on top and left edges, 1 on the others.
    const __mmask8 topLeft = _mm256_cmplt_epi64_mask(EY, zero) |
                             (_mm256_cmpeq_epi64_mask(EY, zero) & _mm256_cmpgt_epi64_mask(EX, zero));
    // s = C - bias = -t, C = ex (256 row + 128 - y) - ey (128 - x), by signed 32-bit products.
    const __m256i C = _mm256_sub_epi64(
        _mm256_mul_epi32(EX, _mm256_sub_epi64(_mm256_set1_epi64x(int64_t(row) * 256 + 128), Y)),
        _mm256_mul_epi32(EY, _mm256_sub_epi64(_mm256_set1_epi64x(128), X)));
    const __m256i s = _mm256_mask_sub_epi64(C, __mmask8(~topLeft), C, one);
    constexpr int64_t kExact = int64_t(1) << 53;
    if (_mm256_cmpge_epu64_mask(_mm256_abs_epi64(s), _mm256_set1_epi64x(kExact))) return 0;
    const __m256i A = _mm256_slli_epi64(_mm256_sub_epi64(zero, EY), 8), D = _mm256_slli_epi64(EX, 8);
    const __mmask8 lower = _mm256_cmpgt_epi64_mask(A, zero), upper = _mm256_cmplt_epi64_mask(A, zero);
    const __mmask8 sloped = lower | upper;
    const __m256i B = _mm256_abs_epi64(A);  // below 2^38: corners lie within 2^29
    // floor(s / B) and floor(D / B) side by side (B taken as 1 for a horizontal edge, then zeroed).
    const __m512d num = _mm512_cvtepi64_pd(_mm512_inserti64x4(_mm512_castsi256_si512(s), D, 1));
    const __m256i B1 = _mm256_mask_blend_epi64(sloped, one, B);
    const __m512d den = _mm512_cvtepi64_pd(_mm512_inserti64x4(_mm512_castsi256_si512(B1), B1, 1));
    const __m512d quo =
        _mm512_roundscale_pd(_mm512_div_pd(num, den), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __mmask8 both = __mmask8(sloped | (sloped << 4));
    // Lanes 0-3: floor(s / B) and s mod B (the bound's k up to its sign, and e); lanes 4-7: q and r.
    const __m512i Q = _mm512_maskz_cvttpd_epi64(both, quo),
                  R = _mm512_maskz_cvttpd_epi64(both, _mm512_fnmadd_pd(quo, den, num));
    // A lower bound's k is ceil(t / A) = -floor(s / B), an upper one's floor(s / B).
    const __m256i fl = _mm512_castsi512_si256(Q);
    const __m256i k = _mm256_mask_sub_epi64(fl, lower, zero, fl);
    const __m256i kind = _mm256_mask_blend_epi64(lower, _mm256_maskz_mov_epi64(upper, _mm256_set1_epi64x(-1)),
                                                 _mm256_set1_epi64x(1));
    // Fields by pairs (lanes 0-3 the first field of edges 0-3, lanes 4-7 the second), then each
    // edge's eight fields gathered: kind k e q, then r B t D.
    const __m512i kindK = _mm512_inserti64x4(_mm512_castsi256_si512(kind), k, 1);
    const __m512i eQ = _mm512_mask_blend_epi64(0xF0, R, Q);
    const __m512i rB = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_extracti64x4_epi64(R, 1)),
                                          _mm256_maskz_mov_epi64(sloped, B), 1);
    const __m512i tD = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_sub_epi64(zero, s)), D, 1);
    const __m512i first = _mm512_setr_epi64(0, 4, 8, 12, 1, 5, 9, 13),
                  second = _mm512_setr_epi64(2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i head01 = _mm512_permutex2var_epi64(kindK, first, eQ),
                  head23 = _mm512_permutex2var_epi64(kindK, second, eQ),
                  tail01 = _mm512_permutex2var_epi64(rB, first, tD),
                  tail23 = _mm512_permutex2var_epi64(rB, second, tD);
    _mm512_storeu_si512(out + 0, _mm512_shuffle_i64x2(head01, tail01, _MM_SHUFFLE(1, 0, 1, 0)));
    _mm512_storeu_si512(out + 1, _mm512_shuffle_i64x2(head01, tail01, _MM_SHUFFLE(3, 2, 3, 2)));
    _mm512_storeu_si512(out + 2, _mm512_shuffle_i64x2(head23, tail23, _MM_SHUFFLE(1, 0, 1, 0)));
    _mm512_storeu_si512(out + 3, _mm512_shuffle_i64x2(head23, tail23, _MM_SHUFFLE(3, 2, 3, 2)));
    return 0x100 | lower | upper << 4;
}
#endif

// The span [lo, hi] of each of `rows` rows within [lo0, hi0] by NL lower and NU upper bounds,
// stepped side by side, given to row(r, lo, hi).
template <int NL, int NU, typename Row>
void WalkRowsOf(const EdgeWalk* const* lower, const EdgeWalk* const* upper, int64_t lo0, int64_t hi0,
                int rows, Row&& row) {
    EdgeWalk l[NL], u[NU];
    for (int k = 0; k < NL; ++k) l[k] = *lower[k];
    for (int k = 0; k < NU; ++k) u[k] = *upper[k];
    for (int r = 0; r < rows; ++r) {
        int64_t lo = lo0, hi = hi0;
        for (EdgeWalk& w : l) {
            lo = std::max(lo, w.k);
            w.Down();
        }
        for (EdgeWalk& w : u) {
            hi = std::min(hi, w.k);
            w.Up();
        }
        row(r, lo, hi);
    }
}

template <typename Row>
void WalkRows(int nl, int nu, const EdgeWalk* const* lower, const EdgeWalk* const* upper, int64_t lo0,
              int64_t hi0, int rows, Row&& row) {
    if (nl == 1 && nu == 1) WalkRowsOf<1, 1>(lower, upper, lo0, hi0, rows, row);
    if (nl == 1 && nu == 2) WalkRowsOf<1, 2>(lower, upper, lo0, hi0, rows, row);
    if (nl == 2 && nu == 1) WalkRowsOf<2, 1>(lower, upper, lo0, hi0, rows, row);
    if (nl == 2 && nu == 2) WalkRowsOf<2, 2>(lower, upper, lo0, hi0, rows, row);
}

#if defined(__x86_64__)
// The spans of `rows` rows of a shape bounded by two lower and two upper edges (a turned
// rectangle) within [lo0, hi0], as WalkRowsOf<2, 2> finds them, the four edges stepped side by side
// in one vector. Row j's span [lo, hi] starts at row + j stride and samples from
// (U + lo dQ[0] + j dQy[0], V + lo dQ[1] + j dQy[1]). Every row is written to out and the count
// moves past those with pixels; returns the count.
__attribute__((target("avx2"))) int WalkSpans22(const EdgeWalk* const* lower, const EdgeWalk* const* upper,
                                                int64_t lo0, int64_t hi0, int rows, uint32_t* row,
                                                ptrdiff_t stride, int64_t U, int64_t V, const int64_t* dQ,
                                                const int64_t* dQy, int steps, SampleSpan* out) {
    const EdgeWalk& l0 = *lower[0];
    const EdgeWalk& l1 = *lower[1];
    const EdgeWalk& u0 = *upper[0];
    const EdgeWalk& u1 = *upper[1];
    __m256i k = _mm256_setr_epi64x(l0.k, l1.k, u0.k, u1.k), e = _mm256_setr_epi64x(l0.e, l1.e, u0.e, u1.e);
    const __m256i r = _mm256_setr_epi64x(l0.r, l1.r, u0.r, u1.r),
                  B = _mm256_setr_epi64x(l0.B, l1.B, u0.B, u1.B);
    // A lower bound falls by q and one more on a carry, an upper one rises: k += g (q + carry).
    const __m256i g = _mm256_setr_epi64x(-1, -1, 1, 1), qg = _mm256_setr_epi64x(-l0.q, -l1.q, u0.q, u1.q);
    alignas(32) int64_t kk[4];
    int n = 0;
    for (int j = 0; j < rows; ++j, row += stride, U += dQy[0], V += dQy[1]) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(kk), k);
        // lo kept within a column past hi0, so an empty row's start stays inside the row.
        const int64_t lo = std::min(std::max({lo0, kk[0], kk[1]}), hi0 + 1),
                      hi = std::min({hi0, kk[2], kk[3]});
        out[n] = SampleSpan{row + lo, U + dQ[0] * lo, V + dQ[1] * lo, int(hi - lo + 1), steps};
        n += lo <= hi;
        const __m256i x = _mm256_add_epi64(e, r);
        const __m256i noCarry = _mm256_cmpgt_epi64(B, x);
        k = _mm256_add_epi64(k, _mm256_add_epi64(qg, _mm256_andnot_si256(noCarry, g)));
        e = _mm256_sub_epi64(x, _mm256_andnot_si256(noCarry, B));
    }
    return n;
}

// WalkSpans22 with AVX-512 (F, VL, DQ), two rows a step, each row's span found and laid out in one
// half of a vector: the low half holds row j, the high half row j + 1, both stepped by two rows at
// once (q and r of twice the row step). In each half, the greater of each pair of bounds gives lo
// (lanes 0-1) and -hi (lanes 2-3, the upper bounds held negated), and the row's SampleSpan
// (dst, U, V, n | steps << 32) is base + lo (4, dQ[0], dQ[1], -1) with hi added to its last lane,
// stored whole. An empty row's store is overwritten by the next one (or left past the count).
// Writes up to rows + 1 spans: with an odd count, the row past the last is stored past the count.
__attribute__((target("avx2,avx512f,avx512vl,avx512dq"))) int WalkSpans22Wide(
    const EdgeWalk* const* lower, const EdgeWalk* const* upper, int64_t lo0, int64_t hi0, int rows,
    uint32_t* row, ptrdiff_t stride, int64_t U, int64_t V, const int64_t* dQ, const int64_t* dQy, int steps,
    SampleSpan* out) {
    static_assert(sizeof(SampleSpan) == 32 && offsetof(SampleSpan, U) == 8 && offsetof(SampleSpan, V) == 16 &&
                  offsetof(SampleSpan, n) == 24 && offsetof(SampleSpan, steps) == 28);
    const EdgeWalk& l0 = *lower[0];
    const EdgeWalk& l1 = *lower[1];
    const EdgeWalk& u0 = *upper[0];
    const EdgeWalk& u1 = *upper[1];
    // The upper bounds negated, so that each row's bounds are the greater of each pair: lo, lo, -hi,
    // -hi. Every bound then falls by q and one more on a carry.
    const __m256i k0 = _mm256_setr_epi64x(l0.k, l1.k, -u0.k, -u1.k),
                  e0 = _mm256_setr_epi64x(l0.e, l1.e, u0.e, u1.e);
    const __m256i r = _mm256_setr_epi64x(l0.r, l1.r, u0.r, u1.r),
                  B = _mm256_setr_epi64x(l0.B, l1.B, u0.B, u1.B);
    const __m256i q = _mm256_setr_epi64x(-l0.q, -l1.q, -u0.q, -u1.q), one = _mm256_set1_epi64x(1);
    // Row j + 1 from row j by one step.
    const __m256i x1 = _mm256_add_epi64(e0, r);
    const __mmask8 c1 = _mm256_cmpge_epi64_mask(x1, B);
    const __m256i k1 = _mm256_mask_sub_epi64(_mm256_add_epi64(k0, q), c1, _mm256_add_epi64(k0, q), one);
    const __m256i e1 = _mm256_mask_sub_epi64(x1, c1, x1, B);
    // Two rows' step: 2 D = 2 q B + 2 r, the remainder 2 r taken below B with one more carry.
    const __m256i r2 = _mm256_add_epi64(r, r);
    const __mmask8 c2 = _mm256_cmpge_epi64_mask(r2, B);
    const __m512i R = _mm512_broadcast_i64x4(_mm256_mask_sub_epi64(r2, c2, r2, B)),
                  Q = _mm512_broadcast_i64x4(
                      _mm256_mask_sub_epi64(_mm256_add_epi64(q, q), c2, _mm256_add_epi64(q, q), one)),
                  BB = _mm512_broadcast_i64x4(B), ones = _mm512_set1_epi64(1);
    __m512i k = _mm512_inserti64x4(_mm512_castsi256_si512(k0), k1, 1),
            e = _mm512_inserti64x4(_mm512_castsi256_si512(e0), e1, 1);
    // lo kept in [lo0, hi0 + 1] and hi in [lo0 - 1, hi0]: an empty row stays empty, its start stays
    // inside the row and its count hi - lo + 1 (at most 0) fits the 32-bit field.
    const __m512i from = _mm512_broadcast_i64x4(_mm256_setr_epi64x(lo0, lo0, -hi0, -hi0)),
                  to = _mm512_broadcast_i64x4(_mm256_setr_epi64x(hi0 + 1, hi0 + 1, 1 - lo0, 1 - lo0));
    const __m256i base0 = _mm256_setr_epi64x(int64_t(reinterpret_cast<uintptr_t>(row)), U, V,
                                             int64_t(uint64_t(uint32_t(steps)) << 32) + 1);
    const __m256i down = _mm256_setr_epi64x(int64_t(stride * ptrdiff_t(sizeof(uint32_t))), dQy[0], dQy[1], 0);
    __m512i base = _mm512_inserti64x4(_mm512_castsi256_si512(base0), _mm256_add_epi64(base0, down), 1);
    const __m512i down2 = _mm512_broadcast_i64x4(_mm256_add_epi64(down, down));
    const __m512i per =
        _mm512_broadcast_i64x4(_mm256_setr_epi64x(int64_t(sizeof(uint32_t)), dQ[0], dQ[1], -1));
    const __m512i perHi = _mm512_srli_epi64(per, 32);
    int n = 0;
    for (int j = 0; j < rows; j += 2) {
        const __m512i swapped = _mm512_permutex_epi64(k, 0xB1);  // each pair's bounds the other way
        const __m512i b = _mm512_min_epi64(_mm512_max_epi64(_mm512_max_epi64(k, swapped), from), to);
        const __m512i lo = _mm512_permutex_epi64(b, 0x00);
        // lo (a target column, 0 <= lo < 2^31) times per, by its low and high halves.
        const __m512i byLo = _mm512_mul_epu32(lo, per),
                      byHi = _mm512_slli_epi64(_mm512_mul_epu32(lo, perHi), 32);
        __m512i span = _mm512_add_epi64(base, _mm512_add_epi64(byLo, byHi));
        span = _mm512_mask_sub_epi64(span, 0x88, span, b);  // the count: 1 - lo + hi
        const unsigned filled = _mm512_mask_cmpgt_epi32_mask(0x4040, span, _mm512_setzero_si512());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), _mm512_castsi512_si256(span));
        n += int(filled >> 6) & 1;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), _mm512_extracti64x4_epi64(span, 1));
        n += j + 1 < rows ? int(filled >> 14) : 0;
        base = _mm512_add_epi64(base, down2);
        const __m512i x = _mm512_add_epi64(e, R);
        const __mmask8 carry = _mm512_cmpge_epi64_mask(x, BB);
        k = _mm512_mask_sub_epi64(_mm512_add_epi64(k, Q), carry, _mm512_add_epi64(k, Q), ones);
        e = _mm512_mask_sub_epi64(x, carry, x, BB);
    }
    return n;
}
#endif

// Limits the rows [from, to) to those a horizontal edge allows: row j when t - D (j - row) <= 0.
void RowsAllowed(int64_t t, int64_t D, int row, int& from, int& to) {
    if (D > 0) {
        if (t > 0) from = int(std::min<int64_t>(to, std::max<int64_t>(from, row - FloorDiv(-t, D))));
    } else if (D < 0 && t <= 0) {
        to = int(std::max<int64_t>(from, std::min<int64_t>(to, row + FloorDiv(-t, -D) + 1)));
    } else if (t > 0) {
        to = from;
    }
}

// Rows (or covered boxes) for the fused sampler and blend, gathered over the polygons of one draw
// and drawn in one call. The polygons of a batch share the picture, clamp, sampling, rule and tint
// and give rows or boxes alike; a polygon that differs, a row drawn another way and the end of the
// draw first draw those gathered.
class SpanBatch {
public:
    // What the polygons of a batch share (no padding: compared as bytes).
    struct Key {
        const uint32_t* pixels;
        ptrdiff_t stride;
        int32_t lim[4];
        int32_t bilinear, pack, mode, param, trans, dstAlpha;
        int32_t tint[3], unused;

        static Key Of(const DrawCtx& c, const Surface& img, const int lim[4], bool bilinear, bool pack) {
            return Key{img.pixels,         img.stride, {lim[0], lim[1], lim[2], lim[3]},
                       bilinear,           pack,       int32_t(c.op.mode),
                       c.op.param,         c.op.trans, c.op.dstAlpha,
                       {c.tr, c.tg, c.tb}, 0};
        }
    };
    static_assert(std::has_unique_object_representations_v<Key> && sizeof(Key) % 8 == 0);
    static bool Same(const Key& a, const Key& b) {
        const char *p = reinterpret_cast<const char*>(&a), *q = reinterpret_cast<const char*>(&b);
        uint64_t diff = 0;
        size_t k = 0;
#if defined(__x86_64__)
        // Sixteen bytes at a time (GCC -O2 leaves the loop below rolled, eight bytes a step).
        __m128i d = _mm_setzero_si128();
#pragma GCC unroll 8
        for (; k + 16 <= sizeof(Key); k += 16)
            d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k))));
        diff = uint64_t(_mm_cvtsi128_si64(d)) | uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(d, d)));
#endif
        for (; k < sizeof(Key); k += 8) {
            uint64_t x, y;
            std::memcpy(&x, p + k, 8);
            std::memcpy(&y, q + k, 8);
            diff |= x ^ y;
        }
        return diff == 0;
    }

    SpanBatch() : spans_(Spans()), boxes_(Boxes()), steps_(Steps()) {}
    SpanBatch(const SpanBatch&) = delete;
    SpanBatch& operator=(const SpanBatch&) = delete;
    ~SpanBatch() {
        Draw();
    }

    // Starts a polygon with steps dQ (along a row) and dQy (down), giving rows or, with `boxes`,
    // covered boxes.
    [[gnu::always_inline]] void Begin(const Key& key, const int64_t* dQ, const int64_t* dQy,
                                      bool boxes = false) {
        Begin(key, SampleSteps{dQ[0], dQ[1], dQy[0], dQy[1]}, boxes);
    }
    [[gnu::always_inline]] void Begin(const Key& key, const SampleSteps& steps, bool boxes) {
        if (nSteps_ == 0 || boxes != inBoxes_ || !Same(key, key_)) {
            Draw();
            key_ = key;
            inBoxes_ = boxes;
        }
        Next(steps);
    }
    // Starts a polygon drawn as the one begun last (since the batch was last drawn, if dropped).
    [[gnu::always_inline]] void Next(const SampleSteps& steps) {
        if (size_t(nSteps_) == steps_.size()) steps_.resize(steps_.size() * 2 + 64);
        steps_[size_t(nSteps_++)] = steps;
    }
    [[gnu::always_inline]] void Add(uint32_t* dst, int64_t U, int64_t V, int n) {
        Room(1)[0] = SampleSpan{dst, U, V, n, Polygon()};
        Added(1);
    }
    // Room for n rows after those gathered, to be written there and then counted by Added.
    [[gnu::always_inline]] SampleSpan* Room(int n) {
        if (size_t(nSpans_) + size_t(n) > spans_.size()) spans_.resize(2 * (size_t(nSpans_) + size_t(n)));
        return spans_.data() + nSpans_;
    }
    void Added(int n) {
        nSpans_ += n;
    }
    // The same for boxes, on a target of rows of `stride` pixels.
    [[gnu::always_inline]] CoveredBox* BoxRoom(int n, ptrdiff_t stride) {
        if (size_t(nBoxes_) + size_t(n) > boxes_.size()) boxes_.resize(2 * (size_t(nBoxes_) + size_t(n)));
        stride_ = stride;
        return boxes_.data() + nBoxes_;
    }
    void BoxesAdded(int n) {
        nBoxes_ += n;
    }
    // Room for `polygons` more polygons and `boxes` more boxes on a target of rows of `stride`
    // pixels, taken at once: until that many are added, NextInRoom and BoxesEnd need no checks.
    [[gnu::always_inline]] void BoxesRoom(int polygons, int boxes, ptrdiff_t stride) {
        if (size_t(nSteps_) + size_t(polygons) > steps_.size())
            steps_.resize(2 * (size_t(nSteps_) + size_t(polygons)));
        BoxRoom(boxes, stride);
    }
    void NextInRoom(const SampleSteps& steps) {
        steps_[size_t(nSteps_++)] = steps;
    }
    CoveredBox* BoxesEnd() {
        return boxes_.data() + nBoxes_;
    }
    // Forgets the polygon begun last, which added no rows.
    void Drop() {
        --nSteps_;
    }
    // The current polygon's index in the steps table.
    int Polygon() const {
        return nSteps_ - 1;
    }
    void Draw() {
        const BlendOp op{BlendMode(key_.mode), key_.param, key_.trans != 0, key_.dstAlpha != 0};
        if (nSpans_)
            ClampedBlend(key_.bilinear != 0, key_.pixels, key_.stride, spans_.data(), nSpans_, steps_.data(),
                         key_.lim, key_.pack != 0, op, key_.tint);
        if (nBoxes_)
            BoxesBlend(key_.bilinear != 0, key_.pixels, key_.stride, boxes_.data(), nBoxes_, steps_.data(),
                       key_.lim, stride_, op, key_.tint);
        nSpans_ = nBoxes_ = nSteps_ = 0;
    }

private:
    // Each thread's buffers, kept from draw to draw (their sizes are the room, not the rows held).
    static std::vector<SampleSpan>& Spans() {
        thread_local std::vector<SampleSpan> spans;
        return spans;
    }
    static std::vector<CoveredBox>& Boxes() {
        thread_local std::vector<CoveredBox> boxes;
        return boxes;
    }
    static std::vector<SampleSteps>& Steps() {
        thread_local std::vector<SampleSteps> steps;
        return steps;
    }
    std::vector<SampleSpan>& spans_;
    std::vector<CoveredBox>& boxes_;
    std::vector<SampleSteps>& steps_;
    int nSpans_ = 0, nBoxes_ = 0, nSteps_ = 0;
    bool inBoxes_ = false;
    ptrdiff_t stride_ = 0;
    Key key_{};
};

bool gSmallShapes = true;

// What the polygons of one draw share, worked out once: the target and state, the picture and its
// clamp, the sampling, and whether its rows may go to the fused sampler.
struct PolyDraw {
    const DrawCtx& c;
    const Surface& img;
    int lim[4];  // the columns and rows sampled: the source rectangle within the picture
    bool bil;
    int64_t off;       // bilinear samples read from the pixel's corner
    bool fast, small;  // the vector paths; the coverage test of small shapes
    bool boxes;        // small shapes drawn as covered boxes
    bool avx2;         // a turned rectangle's edges stepped in one vector
    bool wideWalk;     // and its rows' spans laid out in it (AVX-512)
    bool fusable;      // the fused sampler takes this picture and clamp (given steps that fit)
    Band band;         // the rows drawn: the context's band limited to the one given
    SpanBatch::Key key;

    PolyDraw(const DrawCtx& ctx, const Surface& im, const SrcRect& src, Band rows = Band{})
        : c(ctx),
          img(im),
          lim{std::max(src.x, 0), int(std::min<int64_t>(int64_t(src.x) + src.w, im.width)) - 1,
              std::max(src.y, 0), int(std::min<int64_t>(int64_t(src.y) + src.h, im.height)) - 1},
          bil(ctx.sampling == Sampling::Bilinear),
          off(bil ? int64_t(1) << 31 : 0),
          fast(gPolyPaths.fast),
          small(gPolyPaths.avx2 && gSmallShapes),
          avx2(gPolyPaths.avx2),
          wideWalk(gPolyPaths.wideWalk),
          fusable(ClampedStepsFit(im.stride, im.height, 0, 0, lim)),
          band{std::max(ctx.bt, rows.top), std::min(ctx.bb, rows.bottom)},
          // Short rows share vector groups unless the picture is the target's own memory.
          key(SpanBatch::Key::Of(ctx, im, lim, bil, !Overlaps(im, *ctx.dst))) {
        boxes = small && key.pack && gPolyPaths.coveredBoxes;
    }
    // Whether the fused sampler takes steps (dU, dV) over the picture.
    bool Fused(int64_t dU, int64_t dV) const {
        constexpr int64_t kStepMax = int64_t(1) << 40;
        return fusable && dU > -kStepMax && dU < kStepMax && dV > -kStepMax && dV < kStepMax;
    }
};

// A small triangle or parallelogram whose rows all go to the fused sampler: the pixels it covers
// are found by testing its edges on the pixel centres of its box in 32-bit vector lanes (the same
// values and ties as the edge walk, so the same pixels), its rows then handed to the batch as the
// walk would. False, doing nothing, when the shape is too large or a row may leave the fused
// kernel's range: the caller walks the edges.
template <int NV>
bool SmallShape(const PolyDraw& d, const int64_t* X, const int64_t* Y, const int64_t* ex, const int64_t* ey,
                const int64_t* bias, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, int i0, int i1,
                int js, int je, int j0, const int64_t* base, const int64_t* dQ, const int64_t* dQy,
                SpanBatch& batch) {
    // Edges shorter than 2^14 (64 pixels) and centres within 2^15 of every corner keep each edge
    // value below 2^30 in magnitude. Past two vector groups a row, testing every pixel costs more
    // than stepping the edges.
    constexpr int64_t kBox = 64 * 256;
    constexpr int kWidest = 16;
    constexpr int64_t kStepMax = int64_t(1) << 40;
    if (!d.small || maxX - minX >= kBox || maxY - minY >= kBox || i1 - i0 > kWidest || je - js > 64)
        return false;
    if (dQy[0] <= -kStepMax || dQy[0] >= kStepMax || dQy[1] <= -kStepMax || dQy[1] >= kStepMax) return false;
    const int64_t U0 = base[0] + dQy[0] * (js - j0) - d.off, V0 = base[1] + dQy[1] * (js - j0) - d.off;
    const int rows = je - js;
    // With the first row's start within 2^52 and steps within 2^40 (the caller's and the check
    // above), every sample of the box and the vector groups' padding past it stays within 2^53,
    // well inside the fused kernel's range.
    constexpr int64_t kNear = int64_t(1) << 52;
    const bool near = U0 > -kNear && U0 < kNear && V0 > -kNear && V0 < kNear;
    if (!near &&
        (!ClampedSpanInRange(U0, V0, dQ[0], dQ[1], i1 - i0 + 7) ||
         !ClampedSpanInRange(U0 + dQy[0] * (rows - 1), V0 + dQy[1] * (rows - 1), dQ[0], dQ[1], i1 - i0 + 7)))
        return false;
    // Edge e at the centre (256 i + 128, 256 j + 128): ex (py - Y) - ey (px - X), inside when it
    // reaches bias.
    int32_t e0[4], sx[4], sy[4];
    for (int e = 0; e < NV; ++e) {
        e0[e] = int32_t(ex[e] * (int64_t(js) * 256 + 128 - Y[e]) - ey[e] * (int64_t(i0) * 256 + 128 - X[e]) -
                        bias[e]);
        sx[e] = int32_t(-ey[e] * 256);
        sy[e] = int32_t(ex[e] * 256);
    }
    const ptrdiff_t stride = d.c.dst->stride;
    uint32_t* const row = d.c.dst->pixels + ptrdiff_t(js) * stride + i0;
    if (NV == 3 && d.boxes) {  // turned pictures' longer rows gain nothing from boxes
        batch.Begin(d.key, dQ, dQy, true);
        const int n = CoverBoxes(e0, sx, sy, NV, i1 - i0, rows, row, stride, U0, V0, batch.Polygon(),
                                 batch.BoxRoom((rows + 3) / 4, stride));
        if (n > 0)
            batch.BoxesAdded(n);
        else
            batch.Drop();  // no pixel covered
        return true;
    }
    batch.Begin(d.key, dQ, dQy);
    const int n = CoverSpans(e0, sx, sy, NV, i1 - i0, rows, row, stride, U0, V0, dQ, dQy, batch.Polygon(),
                             batch.Room(rows));
    if (n > 0) {
        batch.Added(n);
    } else {
        batch.Drop();  // no pixel covered (or no vector unit: the caller walks the edges)
        if (n < 0) return false;
    }
    return true;
}

// Rasterises a set-up triangle or parallelogram (NV 3 or 4, corners vin) with the top-left rule;
// each covered pixel centre samples the image (clamped to the source rectangle) and, with corner
// colours, multiplies by the colour.
template <int NV>
void RasterSetUp(const PolyDraw& d, const PolygonSetUp<NV>& s, const CornerColour* colour, SpanBatch& batch) {
    const DrawCtx& c = d.c;
    const Surface& img = d.img;
    const bool hasColor = colour != nullptr;
    const int64_t *const X = s.X, *const Y = s.Y;
    const int64_t minX = s.minX, maxX = s.maxX, minY = s.minY, maxY = s.maxY;
    const int i0 = s.i0, i1 = s.i1, j0 = s.j0, js = s.js, je = s.je;
    const int64_t *const base = s.base, *const dQ = s.dQ, *const dQy = s.dQy;
    const int nAttr = s.nAttr;

    // Edge e runs from vertex e to e+1; inside when E >= bias (0 on top and left edges).
    int64_t ex[4], ey[4], bias[4];
    for (int e = 0; e < NV; ++e) {
        const int f = e + 1 == NV ? 0 : e + 1;
        ex[e] = X[f] - X[e];
        ey[e] = Y[f] - Y[e];
        bool topLeft = (ey[e] == 0 && ex[e] > 0) || ey[e] < 0;
        bias[e] = topLeft ? 0 : 1;
    }

    const int* const lim = d.lim;
    const int sxLo = lim[0], sxHi = lim[1], syLo = lim[2], syHi = lim[3];
    const bool bil = d.bil;
    uint32_t* tmp = nullptr;  // rows drawn another way: room for the vector kernels' last group
    const int64_t kHalf = int64_t(1) << 31;
    const int64_t off = d.off;
    const bool fused = !hasColor && d.Fused(dQ[0], dQ[1]);
    if (fused && SmallShape<NV>(d, X, Y, ex, ey, bias, minX, maxX, minY, maxY, i0, i1, js, je, j0, base, dQ,
                                dQy, batch))
        return;

    // Each edge bounds the span: E(i) = C + A i (px = 256 i + 128) must reach t = bias - C0.
    // The bound k and its remainder e step from row to row without division (t falls by
    // D = 256 ex per row): A > 0 keeps the least k with A k >= t, 0 <= A k - t < A; A < 0 keeps
    // the greatest k with B k <= -t (B = -A), 0 <= -t - B k < B; A == 0 tests t <= 0.
    alignas(64) EdgeWalk walk[4];
    int kinds = 0;  // the edges' kinds as EdgesAt4 gives them, 0 when not found by it
#if defined(__x86_64__)
    if (NV == 4 && d.wideWalk) kinds = EdgesAt4(X, Y, js, walk);
#endif
    if (!kinds)
        for (int e = 0; e < NV; ++e) walk[e] = EdgeAt(X[e], Y[e], ex[e], ey[e], bias[e], js);
    // The fast walk: the rows a horizontal edge allows found once, then the span of every row
    // from the other edges, stepped side by side (a convex shape has one or two lower and one or
    // two upper bounds).
    int rowFrom = js, rowTo = je;
    int lowerEdge[2], upperEdge[2], nl = 0, nu = 0;
    bool fastWalk = d.fast;
    const unsigned lowers = unsigned(kinds) & 15, uppers = unsigned(kinds) >> 4 & 15;
    if ((lowers | uppers) == 15) {
        // A parallelogram without a horizontal edge: two lower and two upper bounds (its opposite
        // edges bound opposite sides), each pair in the order of the loop below, without its
        // branches on the kinds (which follow the angle, different from draw to draw).
        lowerEdge[0] = __builtin_ctz(lowers), lowerEdge[1] = 31 - __builtin_clz(lowers);
        upperEdge[0] = __builtin_ctz(uppers), upperEdge[1] = 31 - __builtin_clz(uppers);
        nl = nu = 2;
    } else {
        for (int e = 0; e < NV && fastWalk; ++e) {
            const EdgeWalk& w = walk[e];
            if (w.kind == 0) {
                RowsAllowed(w.t, w.D, js, rowFrom, rowTo);
            } else if ((w.kind > 0 ? nl : nu) == 2) {
                fastWalk = false;  // not convex: the reference walk
            } else {
                (w.kind > 0 ? lowerEdge[nl++] : upperEdge[nu++]) = e;
            }
        }
    }
    fastWalk = fastWalk && nl > 0 && nu > 0;
    if (!fastWalk) rowFrom = js, rowTo = je;
    // Rows the fused sampler and blend takes are gathered (with other polygons of the draw) and
    // drawn in one call; a row drawn another way first draws those gathered before it, so rows are
    // drawn in order (a picture drawn onto itself reads rows already drawn).
    // When the rows' first and last samples (and the vector groups' padding past them) stay in
    // the fused kernel's range on the first and last rows drawn, at the band's first and last
    // columns, they do on every row between: the positions are affine in column and row.
    constexpr int64_t kStepMax = int64_t(1) << 40;
    const bool allInRange =
        fused && d.fast && rowFrom < rowTo && dQy[0] > -kStepMax && dQy[0] < kStepMax && dQy[1] > -kStepMax &&
        dQy[1] < kStepMax &&
        ClampedSpanInRange(base[0] + dQy[0] * (rowFrom - j0) - off, base[1] + dQy[1] * (rowFrom - j0) - off,
                           dQ[0], dQ[1], i1 - i0 + 7) &&
        ClampedSpanInRange(base[0] + dQy[0] * (rowTo - 1 - j0) - off,
                           base[1] + dQy[1] * (rowTo - 1 - j0) - off, dQ[0], dQ[1], i1 - i0 + 7);
    // Short rows share vector groups unless the picture is the target's own memory.
    if (fused && rowFrom < rowTo) batch.Begin(d.key, dQ, dQy);
    uint32_t* const dstPixels = c.dst->pixels;
    const ptrdiff_t dstStride = c.dst->stride;
    // The walk's edges at its first row: the ones found above unless a horizontal edge moved it, so
    // the walk reads each edge as it was stored (a copy would reload it in pairs of fields, which
    // waits for the separate stores of each pair).
    const EdgeWalk* lower[2] = {walk, walk};
    const EdgeWalk* upper[2] = {walk, walk};
    EdgeWalk moved[4];
    if (fastWalk && rowFrom < rowTo) {
        auto start = [&](int e) {
            if (rowFrom == js) return &walk[e];
            moved[e] = EdgeAt(X[e], Y[e], ex[e], ey[e], bias[e], rowFrom);
            return &moved[e];
        };
        for (int k = 0; k < nl; ++k) lower[k] = start(lowerEdge[k]);
        for (int k = 0; k < nu; ++k) upper[k] = start(upperEdge[k]);
    }
    // Every row fused: each row's span goes to the batch as the walk finds it.
    if (fastWalk && allInRange) {
        const int64_t U0 = base[0] + dQy[0] * (rowFrom - j0) - off,
                      V0 = base[1] + dQy[1] * (rowFrom - j0) - off;
        // One span more than the rows: the wide walk may store one past the last row.
        SampleSpan* const out = batch.Room(rowTo - rowFrom + 1);
        const int steps = batch.Polygon();
        int n = 0;
#if defined(__x86_64__)
        if (nl == 2 && nu == 2 && d.avx2) {
            n = (d.wideWalk ? WalkSpans22Wide : WalkSpans22)(
                lower, upper, i0, int64_t(i1) - 1, rowTo - rowFrom,
                dstPixels + ptrdiff_t(rowFrom) * dstStride, dstStride, U0 - dQ[0] * i0, V0 - dQ[1] * i0, dQ,
                dQy, steps, out);
            batch.Added(n);
            return;
        }
#endif
        WalkRows(nl, nu, lower, upper, i0, int64_t(i1) - 1, rowTo - rowFrom,
                 [&](int r, int64_t lo, int64_t hi) {
                     if (lo > hi) return;
                     out[n++] = SampleSpan{dstPixels + ptrdiff_t(rowFrom + r) * dstStride + lo,
                                           U0 + dQ[0] * (lo - i0) + dQy[0] * r,
                                           V0 + dQ[1] * (lo - i0) + dQy[1] * r, int(hi - lo + 1), steps};
                 });
        batch.Added(n);
        return;
    }
    thread_local std::vector<int64_t> rowBounds;
    int64_t* rowSpans = nullptr;  // [lo, hi] of each row from rowFrom
    if (fastWalk && rowFrom < rowTo) {
        const int rows = rowTo - rowFrom;
        if (rowBounds.size() < 2 * size_t(rows)) rowBounds.resize(2 * size_t(rows));
        rowSpans = rowBounds.data();
        WalkRows(nl, nu, lower, upper, i0, int64_t(i1) - 1, rows, [&](int r, int64_t lo, int64_t hi) {
            rowSpans[2 * r] = lo;
            rowSpans[2 * r + 1] = hi;
        });
    }
    for (int j = rowFrom; j < rowTo; ++j) {
        int64_t lo = i0, hi = int64_t(i1) - 1;
        if (fastWalk) {
            lo = rowSpans[2 * (j - rowFrom)];
            hi = rowSpans[2 * (j - rowFrom) + 1];
        } else {
            for (int e = 0; e < NV; ++e) walk[e].Step(lo, hi);
        }
        if (lo > hi) continue;
        int a = int(lo), n = int(hi - lo + 1);
        // The whole row in one vector pass, edge samples clamped lane by lane.
        if (fused) {
            const int64_t U = base[0] + dQ[0] * (a - i0) + dQy[0] * (j - j0) - off,
                          V = base[1] + dQ[1] * (a - i0) + dQy[1] * (j - j0) - off;
            if (allInRange || ClampedSpanInRange(U, V, dQ[0], dQ[1], n)) {
                batch.Add(dstPixels + ptrdiff_t(j) * dstStride + a, U, V, n);
                continue;
            }
        }
        int64_t Q[6];
        for (int k = 0; k < nAttr; ++k) Q[k] = base[k] + dQ[k] * (a - i0) + dQy[k] * (j - j0);
        // General sample at span index k (clamped to the source rectangle, vertex colour).
        auto sample = [&](int k) {
            int64_t U = Q[0] + dQ[0] * k, V = Q[1] + dQ[1] * k;
            uint32_t px;
            if (bil) {
                int64_t fu = (U - (int64_t(1) << 31)) >> 24, fv = (V - (int64_t(1) << 31)) >> 24;
                int64_t xi = fu >> 8, yi = fv >> 8;
                int xa = int(std::clamp<int64_t>(xi, sxLo, sxHi)),
                    xb = int(std::clamp<int64_t>(xi + 1, sxLo, sxHi));
                int ya = int(std::clamp<int64_t>(yi, syLo, syHi)),
                    yb = int(std::clamp<int64_t>(yi + 1, syLo, syHi));
                const uint32_t* r0 = img.pixels + ptrdiff_t(ya) * img.stride;
                const uint32_t* r1 = img.pixels + ptrdiff_t(yb) * img.stride;
                uint32_t fx = uint32_t(fu & 255), fy = uint32_t(fv & 255);
                px = (fx | fy) ? Bilerp(r0[xa], r0[xb], r1[xa], r1[xb], fx, fy) : r0[xa];
            } else {
                int xa = int(std::clamp<int64_t>(U >> 32, sxLo, sxHi));
                int ya = int(std::clamp<int64_t>(V >> 32, syLo, syHi));
                px = img.pixels[ptrdiff_t(ya) * img.stride + xa];
            }
            if (hasColor) {
                uint32_t out = 0;
                for (int ch = 0; ch < 4; ++ch) {
                    int64_t cv =
                        std::clamp<int64_t>((Q[2 + ch] + dQ[2 + ch] * k + (int64_t(1) << 31)) >> 32, 0, 255);
                    int sh = ch == 3 ? 24 : 16 - 8 * ch;
                    out |= Div255(((px >> sh) & 255) * uint32_t(cv)) << sh;
                }
                px = out;
            }
            return px;
        };
        batch.Draw();
        if (!tmp) tmp = Scratch(size_t(i1 - i0) + 8);
        if (hasColor || !d.fast) {
            for (int k = 0; k < n; ++k) tmp[k] = sample(k);
            Emit(c, tmp, a, j, n);
            continue;
        }
        if (bil && BilinearClampedSpan(img.pixels, img.stride, img.height, Q[0] - kHalf, Q[1] - kHalf, dQ[0],
                                       dQ[1], lim, tmp, n)) {
            Emit(c, tmp, a, j, n);
            continue;
        }
        // Samples that need no clamping form one run [ka, kb] (the constraints are linear in k);
        // it takes the fast loops, the ends the general sample.
        auto interior = [&](int k) {
            int64_t U = Q[0] + dQ[0] * k, V = Q[1] + dQ[1] * k;
            if (bil) {
                int64_t xi = (U - (int64_t(1) << 31)) >> 32, yi = (V - (int64_t(1) << 31)) >> 32;
                return xi >= sxLo && xi + 1 <= sxHi && yi >= syLo && yi + 1 <= syHi;
            }
            return (U >> 32) >= sxLo && (U >> 32) <= sxHi && (V >> 32) >= syLo && (V >> 32) <= syHi;
        };
        int ka = 0;
        while (ka < n && !interior(ka)) {
            tmp[ka] = sample(ka);
            ++ka;
        }
        int kb = n - 1;
        while (kb >= ka && !interior(kb)) {
            tmp[kb] = sample(kb);
            --kb;
        }
        int64_t U = Q[0] + dQ[0] * ka, V = Q[1] + dQ[1] * ka;
        const ptrdiff_t st = img.stride;
        if (bil) {
            if (kb >= ka)
                BilinearSpan(img.pixels, st, U - (int64_t(1) << 31), V - (int64_t(1) << 31), dQ[0], dQ[1],
                             tmp + ka, kb - ka + 1);
        } else {
            for (int k = ka; k <= kb; ++k, U += dQ[0], V += dQ[1])
                tmp[k] = img.pixels[ptrdiff_t(V >> 32) * st + (U >> 32)];
        }
        Emit(c, tmp, a, j, n);
    }
}

// Sets up and rasterises a triangle or a parallelogram (see RasterSetUp).
template <int NV>
void RasterPolygon(const PolyDraw& d, const Corner* vin, const CornerColour* colour, SpanBatch& batch) {
    PolygonSetUp<NV> s;
    const DrawArea area{d.c.cl, d.c.cr, d.c.ct, d.c.cb, d.band.top, d.band.bottom};
    if (SetUpPolygon<NV>(vin, colour, area, s)) RasterSetUp<NV>(d, s, colour, batch);
}

// The rows of band of a quad with corners t (see DrawQuadImpl).
void QuadRows(const DrawCtx& c, const Surface& img, const SrcRect& src, const Corner* t, bool parallelogram,
              Band band) {
    const PolyDraw d(c, img, src, band);
    SpanBatch batch;
    if (parallelogram) {
        RasterPolygon<4>(d, t, nullptr, batch);
        return;
    }
    const Corner a[3] = {t[0], t[1], t[2]}, b[3] = {t[0], t[2], t[3]};
    RasterPolygon<3>(d, a, nullptr, batch);
    RasterPolygon<3>(d, b, nullptr, batch);
}

// What the queued quads drawn under one context from one picture share, kept once in the queue.
struct QuadShared {
    DrawCtx c;
    Surface img;

    bool Same(const DrawCtx& o, const Surface& im) const {
        return c.dst == o.dst && c.op.mode == o.op.mode && c.op.param == o.op.param &&
               c.op.trans == o.op.trans && c.op.dstAlpha == o.op.dstAlpha && c.tinted == o.tinted &&
               c.tr == o.tr && c.tg == o.tg && c.tb == o.tb && c.cl == o.cl && c.ct == o.ct && c.cr == o.cr &&
               c.cb == o.cb && c.sampling == o.sampling && c.bt == o.bt && c.bb == o.bb && c.bn == o.bn &&
               img.pixels == im.pixels && img.width == im.width && img.height == im.height &&
               img.stride == im.stride && img.hasAlpha == im.hasAlpha;
    }
};

// The shared part of a quad queued now: the last one kept while it is the same and still in the
// queue, else a new copy.
const QuadShared* KeptQuadShared(const DrawCtx& c, const Surface& img) {
    thread_local struct {
        uint64_t generation = ~uint64_t(0);
        const QuadShared* kept = nullptr;
    } last;
    const uint64_t generation = queue::KeptGeneration();
    if (last.generation != generation || !last.kept->Same(c, img)) {
        const QuadShared s{c, img};
        last.kept = static_cast<const QuadShared*>(queue::Keep(&s, sizeof s));
        last.generation = generation;
    }
    return last.kept;
}

// The corners t of the rectangle src mapped onto the quad px, py (see DrawQuadImpl), and with `box`
// their least and greatest x and y: false when a corner lies too far off or is not a number (nothing
// is drawn).
[[gnu::always_inline]] inline bool QuadCorners(const double* px, const double* py, bool parallelogram,
                                               const SrcRect& src, Corner* t, double* box = nullptr) {
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(px[k]) < kMaxCoord && std::fabs(py[k]) < kMaxCoord)) return false;  // also NaN
    double x0 = px[0], x1 = px[1], x2 = px[2], x3 = px[3], y0 = py[0], y1 = py[1], y2 = py[2], y3 = py[3];
    if (parallelogram) {
        // Snap three corners and complete the fourth exactly, so one affine map covers all.
        auto snap = [](double v) { return double(RoundI64(v * 256)) / 256; };
        x0 = snap(x0), y0 = snap(y0), x1 = snap(x1), y1 = snap(y1), x3 = snap(x3), y3 = snap(y3);
        x2 = x1 + x3 - x0;
        y2 = y1 + y3 - y0;
    }
    const double u0 = double(src.x), u1 = double(src.x) + src.w, v0 = double(src.y),
                 v1 = double(src.y) + src.h;
    t[0] = {x0, y0, u0, v0}, t[1] = {x1, y1, u1, v0}, t[2] = {x2, y2, u1, v1}, t[3] = {x3, y3, u0, v1};
    if (box) {
        box[0] = std::min({x0, x1, x2, x3}), box[1] = std::min({y0, y1, y2, y3});
        box[2] = std::max({x0, x1, x2, x3}), box[3] = std::max({y0, y1, y2, y3});
    }
    return true;
}

// A queued quad: its corners and source rectangle, the context and picture shared with the quads
// queued around it (each cache line of a queued draw moves from the recording core to the drawing
// ones).
struct QueuedQuad {
    const QuadShared* shared;
    SrcRect src;
    Corner t[4];
    bool parallelogram;

    void operator()(Band band) const { QuadRows(shared->c, shared->img, src, t, parallelogram, band); }
};

// Draws the rectangle src of img mapped onto the quad p[0..3] (top-left, top-right,
// bottom-right, bottom-left) as triangles (0,1,2) and (0,2,3).
void DrawQuadImpl(const Surface& img, const SrcRect& src, const double* px, const double* py, bool trans,
                  bool parallelogram) {
    if (batch::Gathering()) [[unlikely]] {
        BatchedDraw d{BatchedDraw::kQuad,
                      trans,
                      parallelogram,
                      {},
                      0,
                      img,
                      src,
                      nullptr,
                      {px[0], px[1], px[2], px[3], py[0], py[1], py[2], py[3]}};
        return batch::Take(d);
    }
    DrawCtx c;
    if (src.w <= 0 || src.h <= 0 || !Begin(c, trans)) return;
    SrcRect valid = src;
    if (!ClampSrc(img, valid)) return;
    Corner t[4];
    double box[4];
    if (!QuadCorners(px, py, parallelogram, src, t, box)) return;
    // Drawn now, the draw reads the context and corners where they are (a copy of them would load
    // them in pairs of fields just stored one by one, which waits for the stores).
    if (batch::Drawing() || !queue::Begin(c.dst, &img))
        return QuadRows(c, img, src, t, parallelogram, Band{});
    QueuedQuad q{KeptQuadShared(c, img), src, {}, parallelogram};
    std::copy_n(t, 4, q.t);
    QueueDraw(true, int(std::floor(box[0])) - 1, int(std::floor(box[1])) - 1, int(std::floor(box[2])) + 2,
              int(std::floor(box[3])) + 2, q);
}

// False when angle lies clearly away from every multiple of a quarter turn (more than 1e-6 of a
// quarter turn, far beyond the rounding of the product below, so its remainder by a quarter turn is
// at least 1e-9), which spares the exact remainder; true when it may lie near one or is too large
// for the test.
bool NearQuarterTurn(double angle) {
    const double r = angle * (2 / M_PI);
    if (!(std::fabs(r) < 1e6)) return true;
    constexpr double kRound = 0x1.8p52;  // adding and taking it away rounds to an integer
    return std::fabs(r - ((r + kRound) - kRound)) <= 1e-6;
}

// The cosine and sine of a finite angle, exact at quarter turns.
void CosSin(double angle, double& cs, double& sn) {
    cs = std::cos(angle);
    sn = std::sin(angle);
    const double q = NearQuarterTurn(angle) ? std::remainder(angle, M_PI / 2) : 1;
    if (std::fabs(q) < 1e-9) {  // exact quarter turns
        long k = std::lround((angle - q) / (M_PI / 2)) & 3;
        static const double kC[4] = {1, 0, -1, 0}, kS[4] = {0, 1, 0, -1};
        cs = kC[k];
        sn = kS[k];
    }
}

// CosSin of the last angles on this thread, kept by their bits: the parts of a sprite are often
// turned alike, and so are the bullets of one volley, and the same angle (the same bits) gives the
// same values.
[[gnu::always_inline]] inline void TurnCosSin(double angle, double& cs, double& sn) {
    struct Turn {
        uint64_t angle;
        double cs, sn;
    };
    constexpr int kTurnBits = 7;
    struct Turns {
        Turn at[1 << kTurnBits];
        constexpr Turns() : at() {
            for (Turn& t : at) t = Turn{~uint64_t(0), 1, 0};  // a NaN's bits: never a finite angle's
        }
    };
    thread_local Turns turns;
    uint64_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    Turn& last = turns.at[(bits * 0x9E3779B97F4A7C15u) >> (64 - kTurnBits)];
    if (bits != last.angle) {
        CosSin(angle, last.cs, last.sn);
        last.angle = bits;
    }
    cs = last.cs;
    sn = last.sn;
}

// The corners of src scaled by `scale` and turned by (cs, sn) about the pivot, which lands at (x, y).
[[gnu::always_inline]] inline void TurnedCorners(const SrcRect& src, double x, double y, double pivX,
                                                 double pivY, double scale, double cs, double sn, double* px,
                                                 double* py) {
    // The corners' offsets from the pivot, each written out (an array of them is stored in
    // overlapping pairs and reloaded across them, which waits for the stores).
    const double left = (0.0 - pivX) * scale, right = (double(src.w) - pivX) * scale;
    const double top = (0.0 - pivY) * scale, bottom = (double(src.h) - pivY) * scale;
    auto corner = [&](int k, double ax, double ay) {
        px[k] = x + ax * cs - ay * sn;
        py[k] = y + ax * sn + ay * cs;
    };
    corner(0, left, top);
    corner(1, right, top);
    corner(2, right, bottom);
    corner(3, left, bottom);
}

// A queued turned picture: the drawing threads work out its turn and corners in their bands (as
// DrawRotatedImpl would at once), the recording thread only the box they lie in.
struct QueuedTurn {
    const QuadShared* shared;
    SrcRect src;
    double x, y, pivX, pivY, scale, angle;

    void operator()(Band band) const {
        double cs, sn, px[4], py[4];
        TurnCosSin(angle, cs, sn);
        TurnedCorners(src, x, y, pivX, pivY, scale, cs, sn, px, py);
        Corner t[4];
        if (QuadCorners(px, py, true, src, t)) QuadRows(shared->c, shared->img, src, t, true, band);
    }
};

// Queues the turned picture of DrawRotatedImpl for the drawing threads to turn: false, nothing done,
// when it is to be drawn at once.
bool QueueTurned(const Surface& img, const SrcRect& src, double x, double y, double pivX, double pivY,
                 double scale, double angle, bool trans) {
    // Whatever the turn, every corner lies within this distance of where the pivot lands (a pixel
    // more than its offsets' length: the corners are snapped to 1/256 pixel and rounded).
    const double far = std::max(std::fabs(pivX), std::fabs(double(src.w) - pivX)),
                 down = std::max(std::fabs(pivY), std::fabs(double(src.h) - pivY));
    const double reach = std::fabs(scale) * std::sqrt(far * far + down * down) + 1;
    if (!(std::fabs(x) + reach < kMaxCoord && std::fabs(y) + reach < kMaxCoord)) return false;
    DrawCtx c;
    if (src.w <= 0 || src.h <= 0 || !Begin(c, trans)) return true;
    SrcRect valid = src;
    if (!ClampSrc(img, valid)) return true;
    if (!queue::Begin(c.dst, &img)) return false;
    const QueuedTurn q{KeptQuadShared(c, img), src, x, y, pivX, pivY, scale, angle};
    QueueDraw(true, int(std::floor(x - reach)) - 1, int(std::floor(y - reach)) - 1,
              int(std::floor(x + reach)) + 2, int(std::floor(y + reach)) + 2, q);
    return true;
}

// ---- turned tiles ----
//
// A small cell drawn turned, sampled bilinear and added to (or taken from) the target is drawn from
// a tile: what that draw adds at full strength, worked out once per picture, cell, pivot, scale,
// turn in steps of kTileTurns a turn and position in steps of 1/kTileSubpixel pixel, by the
// exact path onto a cleared canvas, and then added row by row wherever the cell is drawn again. The
// pixels are those of the exact draw at the position and turn rounded to those steps; the draw's
// parameter and tint weigh the tile's colour. The tiles made on the recording thread are kept (a few
// megabytes, the least recently used given up once the queue is finished); a draw replayed on a
// drawing thread makes its tile for the rows of its band only, the same pixels.

constexpr int kTileTurns = 1024;
constexpr int kTileSubpixel = 8;
constexpr int kTileCellMax = 64;  // cells drawn larger keep the exact path
bool gTurnedTiles = true;
size_t gTileBudget = kTurnedTileBudget;

// What a tile is made of (no padding: hashed and compared as bytes).
struct TileKey {
    uint64_t picture, writes;  // the picture's cache id and the writes to it when the tile was made
    const uint32_t* pixels;
    int64_t stride;
    int32_t sx, sy, sw, sh;
    uint64_t pivX, pivY, scale;  // bits
    int32_t turn;                // in steps of a turn
    uint8_t fx, fy, trans, paths;

    // The bits of the key that differ from o's, or'd; `turns`: with the turn's. Field by field: a key
    // is made just before it is compared, and words read over fields stored one by one would wait for
    // those stores to land in the cache.
    uint64_t Differ(const TileKey& o, bool turns) const {
        uint64_t d = (picture ^ o.picture) | (writes ^ o.writes) |
                     (reinterpret_cast<uintptr_t>(pixels) ^ reinterpret_cast<uintptr_t>(o.pixels)) |
                     uint64_t(stride ^ o.stride) | (pivX ^ o.pivX) | (pivY ^ o.pivY) | (scale ^ o.scale);
        d |= uint32_t(sx ^ o.sx) | uint32_t(sy ^ o.sy) | uint32_t(sw ^ o.sw) | uint32_t(sh ^ o.sh);
        d |=
            uint32_t(fx ^ o.fx) | uint32_t(fy ^ o.fy) | uint32_t(trans ^ o.trans) | uint32_t(paths ^ o.paths);
        if (turns) d |= uint32_t(turn ^ o.turn);
        return d;
    }
    bool operator==(const TileKey& o) const { return Differ(o, true) == 0; }
    // The same but for the turn.
    bool SameCell(const TileKey& o) const { return Differ(o, false) == 0; }
    uint64_t Hash() const {
        // The key's words as its bytes lie (little-endian), made from its fields (see Differ).
        const uint64_t w[] = {picture,
                              writes,
                              reinterpret_cast<uintptr_t>(pixels),
                              uint64_t(stride),
                              uint32_t(sx) | uint64_t(uint32_t(sy)) << 32,
                              uint32_t(sw) | uint64_t(uint32_t(sh)) << 32,
                              pivX,
                              pivY,
                              scale,
                              uint32_t(turn) | uint64_t(fx) << 32 | uint64_t(fy) << 40 |
                                  uint64_t(trans) << 48 | uint64_t(paths) << 56};
        static_assert(sizeof w == sizeof(TileKey));
        // The words' products side by side, then mixed.
        uint64_t h = 0;
        for (size_t i = 0; i < std::size(w); ++i) h += (w[i] ^ (w[i] >> 29)) * (0x9E3779B97F4A7C15u + 2 * i);
        h ^= h >> 32;
        h *= 0xBF58476D1CE4E5B9u;
        return h ^ (h >> 29);
    }
};
static_assert(std::has_unique_object_representations_v<TileKey> && sizeof(TileKey) % 8 == 0 &&
              offsetof(TileKey, turn) == sizeof(TileKey) - 8 && std::endian::native == std::endian::little);

struct TurnedTile {
    TileKey key;
    uint64_t hash;
    int left = 0, top = 0;  // the tile's first pixel from the whole pixel holding the pivot
    int width = 0, height = 0;
    uint64_t lastUse = 0;
    // width x height pixels, then each row's run [lo, hi) of pixels that add anything (lo | hi << 16):
    // all that a drawing thread reads of a tile (the fields above are the recording thread's).
    std::unique_ptr<uint32_t[]> px;
    const uint32_t* Spans() const { return px.get() + size_t(width) * size_t(height); }
    size_t Bytes() const { return size_t(width) * size_t(height) * 4 + size_t(height) * 4 + sizeof *this; }
};

// The kept tiles, found by their keys (open addressing, at most half full).
struct TileTable {
    std::vector<std::unique_ptr<TurnedTile>> slots;
    size_t count = 0, bytes = 0;
    uint64_t uses = 0;

    TurnedTile* Find(const TileKey& key, uint64_t hash) const {
        if (slots.empty()) return nullptr;
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            TurnedTile* t = slots[i].get();
            if (!t) return nullptr;
            if (t->hash == hash && t->key == key) return t;
        }
    }
    void Put(std::unique_ptr<TurnedTile> tile) {
        const size_t mask = slots.size() - 1;
        size_t i = tile->hash & mask;
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = std::move(tile);
    }
    TurnedTile* Add(std::unique_ptr<TurnedTile> tile) {
        if (2 * (count + 1) > slots.size()) Rebuild(std::max<size_t>(64, 2 * slots.size()));
        TurnedTile* t = tile.get();
        bytes += t->Bytes();
        ++count;
        Put(std::move(tile));
        return t;
    }
    // Keeps the most recently used tiles that fit in `keep` bytes, in a table of `size` slots.
    void Rebuild(size_t size, size_t keep = SIZE_MAX) {
        std::vector<std::unique_ptr<TurnedTile>> tiles;
        tiles.reserve(count);
        for (auto& s : slots)
            if (s) tiles.push_back(std::move(s));
        std::sort(tiles.begin(), tiles.end(),
                  [](const auto& a, const auto& b) { return a->lastUse > b->lastUse; });
        slots.clear();
        slots.resize(size);
        count = bytes = 0;
        for (auto& t : tiles) {
            if (bytes + t->Bytes() > keep) break;
            bytes += t->Bytes();
            ++count;
            Put(std::move(t));
        }
    }
};
// Never destroyed: drawing threads still replaying a queue at the program's end may read its tiles.
TileTable& Tiles() {
    static TileTable& table = *new TileTable;
    return table;
}

// The tiles of one cell at whole-pixel places by turn, for the cell drawn last: the bullets of a
// volley share their picture, cell, pivot and scale and differ in turn, so most look-ups are one
// comparison and one index. Entries of another cell or of a table since rebuilt are told by `cell`.
struct TurnsOfCell {
    TileKey key{};  // the cell's key at some turn, place 0 (picture 0: none)
    uint64_t cell = 0;
    struct Entry {
        TurnedTile* tile = nullptr;
        uint64_t cell = 0;
    } at[kTileTurns];
};
TurnsOfCell& LastCell() {
    static TurnsOfCell last;
    return last;
}
uint64_t gTileCells = 0;  // raised for every new cell and whenever kept tiles may have been given up

// The kept tile of `key` or nullptr, through the last cell's turns for whole-pixel places.
// `whole`: the key's place is a whole pixel (fx and fy 0, told by the caller from what it made them
// of, rather than read back from the key just stored).
TurnedTile* FindTile(TileTable& t, const TileKey& key, bool whole, uint64_t& hash,
                     TurnsOfCell::Entry*& entry) {
    entry = nullptr;
    hash = 0;
    if (whole) {
        TurnsOfCell& last = LastCell();
        if (!key.SameCell(last.key) || last.cell == 0) {
            last.key = key;
            last.cell = ++gTileCells;
        }
        entry = &last.at[key.turn];
        if (entry->cell == last.cell) return entry->tile;
        entry->cell = last.cell;
    }
    hash = key.Hash();
    TurnedTile* tile = t.Find(key, hash);
    if (entry) entry->tile = tile;
    return tile;
}

// Where a tile is drawn: the whole pixel holding the pivot, the position's steps past it, the turn.
struct TilePlace {
    int ix, iy;
    int fx, fy;
    int turn;
};

// Whether a draw under c of src turned by angle and scaled by scale takes a tile: false when it keeps
// the exact path. Its place in `p`.
bool TakesTile(const DrawCtx& c, const Surface& img, const SrcRect& src, double x, double y, double scale,
               double angle, TilePlace& p) {
    if (!gTurnedTiles || (c.op.mode != BlendMode::Add && c.op.mode != BlendMode::Sub) ||
        c.sampling != Sampling::Bilinear || angle == 0)
        return false;
    const double side = std::fabs(scale) * std::max(src.w, src.h);
    if (!(side <= kTileCellMax) || src.w > kTileCellMax || src.h > kTileCellMax) return false;
    if (!(std::fabs(x) < (1 << 20) && std::fabs(y) < (1 << 20) && std::fabs(angle) < 1e6)) return false;
    if (Overlaps(img, *c.dst)) return false;  // a picture drawn onto itself reads what it draws
    const int64_t X = RoundI64(x * kTileSubpixel), Y = RoundI64(y * kTileSubpixel);
    p.ix = int(X >> 3), p.iy = int(Y >> 3);
    p.fx = int(X & 7), p.fy = int(Y & 7);
    p.turn = int(RoundI64(angle * (kTileTurns / (2 * M_PI))) & (kTileTurns - 1));
    static_assert(kTileSubpixel == 8 && (kTileTurns & (kTileTurns - 1)) == 0);
    return true;
}

// A tile's canvas: its pivot's whole pixel at (m, m), the canvas side.
struct TileCanvas {
    int m, side;
};
TileCanvas CanvasOf(const SrcRect& src, double pivX, double pivY, double scale) {
    const double far = std::max(std::fabs(pivX), std::fabs(double(src.w) - pivX)),
                 down = std::max(std::fabs(pivY), std::fabs(double(src.h) - pivY));
    const int m = int(std::ceil(std::fabs(scale) * std::sqrt(far * far + down * down))) + 3;
    return TileCanvas{m, 2 * m + 2};
}

// Draws rows [rows.top, rows.bottom) of the cell at p's turn and steps past the pixel (m, m) of a
// canvas cleared to 0 as a full-strength additive draw: each pixel then holds what the draw adds.
void DrawCanvas(const Surface& img, const SrcRect& src, double pivX, double pivY, double scale, bool trans,
                const TilePlace& p, const TileCanvas& cv, uint32_t* pixels, Band rows) {
    Surface canvas{pixels, cv.side, cv.side, cv.side, true};
    DrawCtx c;
    c.dst = &canvas;
    c.op = BlendOp{BlendMode::Add, 255, trans, true};
    c.cl = c.ct = 0;
    c.cr = c.cb = cv.side;
    c.sampling = Sampling::Bilinear;
    c.bt = rows.top;
    c.bb = rows.bottom;
    double cs, sn, px[4], py[4];
    TurnCosSin(p.turn * (2 * M_PI / kTileTurns), cs, sn);
    TurnedCorners(src, cv.m + p.fx * (1.0 / kTileSubpixel), cv.m + p.fy * (1.0 / kTileSubpixel), pivX, pivY,
                  scale, cs, sn, px, py);
    Corner t[4];
    if (QuadCorners(px, py, true, src, t)) QuadRows(c, img, src, t, true, Band{});
}

uint32_t* CanvasMemory(size_t n) {
    thread_local std::vector<uint32_t> canvas;
    if (canvas.size() < n) canvas.resize(n);
    return canvas.data();
}

std::unique_ptr<TurnedTile> MakeTile(const Surface& img, const SrcRect& src, double pivX, double pivY,
                                     double scale, bool trans, const TilePlace& p) {
    const TileCanvas cv = CanvasOf(src, pivX, pivY, scale);
    const size_t n = size_t(cv.side) * size_t(cv.side);
    uint32_t* canvas = CanvasMemory(n);
    std::fill_n(canvas, n, 0u);
    DrawCanvas(img, src, pivX, pivY, scale, trans, p, cv, canvas, Band{});
    // The box of the pixels that add anything, and each row's run of them.
    int r0 = cv.side, r1 = 0, c0 = cv.side, c1 = 0;
    thread_local std::vector<int> runs;
    runs.assign(2 * size_t(cv.side), 0);
    for (int j = 0; j < cv.side; ++j) {
        const uint32_t* row = canvas + size_t(j) * size_t(cv.side);
        int lo = 0, hi = cv.side;
        while (lo < hi && !(row[lo] & 0xFFFFFFu)) ++lo;
        while (hi > lo && !(row[hi - 1] & 0xFFFFFFu)) --hi;
        runs[2 * size_t(j)] = lo, runs[2 * size_t(j) + 1] = hi;
        if (lo == hi) continue;
        r0 = std::min(r0, j), r1 = j + 1;
        c0 = std::min(c0, lo), c1 = std::max(c1, hi);
    }
    auto tile = std::make_unique<TurnedTile>();
    if (r0 >= r1) return tile;  // nothing added
    tile->left = c0 - cv.m, tile->top = r0 - cv.m;
    tile->width = c1 - c0, tile->height = r1 - r0;
    tile->px = std::make_unique<uint32_t[]>(size_t(tile->width) * size_t(tile->height) + size_t(tile->height));
    uint32_t* spans = tile->px.get() + size_t(tile->width) * size_t(tile->height);
    for (int j = 0; j < tile->height; ++j) {
        const int lo = runs[2 * size_t(r0 + j)], hi = runs[2 * size_t(r0 + j) + 1];
        spans[j] = lo < hi ? uint32_t(lo - c0) | uint32_t(hi - c0) << 16 : 0;
        std::copy_n(canvas + size_t(r0 + j) * size_t(cv.side) + c0, tile->width,
                    tile->px.get() + size_t(j) * size_t(tile->width));
    }
    return tile;
}

// How a tile's colour is weighed and put onto the target.
struct TileBlend {
    bool sub = false;
    bool weighed = false;                // k below is not all 255
    uint16_t k[4] = {255, 255, 255, 0};  // blue, green, red, (alpha) weights 0..255
};
TileBlend TileBlendOf(const DrawCtx& c) {
    TileBlend b;
    b.sub = c.op.mode == BlendMode::Sub;
    const int param = std::clamp(c.op.param, 0, 255);
    const int tint[3] = {c.tb, c.tg, c.tr};
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t t = c.tinted ? uint32_t(std::clamp(tint[ch], 0, 255)) : 255;
        b.k[ch] = uint16_t(Div255(t * uint32_t(param)));
        b.weighed = b.weighed || b.k[ch] != 255;
    }
    return b;
}

void AddRowScalar(uint32_t* d, const uint32_t* s, int n, const TileBlend& b) {
    for (int i = 0; i < n; ++i) {
        uint32_t out = d[i] & 0xFF000000u;
        for (int ch = 0; ch < 3; ++ch) {
            const int sh = 8 * ch;
            uint32_t v = (s[i] >> sh) & 255;
            if (b.weighed) v = Div255(v * b.k[ch]);
            const int dv = int((d[i] >> sh) & 255);
            out |= uint32_t(b.sub ? std::max(0, dv - int(v)) : std::min(255, dv + int(v))) << sh;
        }
        d[i] = out;
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void AddRowAvx2(uint32_t* d, const uint32_t* s, int n, const TileBlend& b) {
    const __m256i k = _mm256_setr_epi16(short(b.k[0]), short(b.k[1]), short(b.k[2]), 0, short(b.k[0]),
                                        short(b.k[1]), short(b.k[2]), 0, short(b.k[0]), short(b.k[1]),
                                        short(b.k[2]), 0, short(b.k[0]), short(b.k[1]), short(b.k[2]), 0);
    const __m256i r128 = _mm256_set1_epi16(128), m257 = _mm256_set1_epi16(257), zero = _mm256_setzero_si256();
    auto one = [&](__m256i dv, __m256i sv) __attribute__((target("avx2"))) {
        if (b.weighed) {
            const __m256i lo = _mm256_mulhi_epu16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), k), r128), m257);
            const __m256i hi = _mm256_mulhi_epu16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), k), r128), m257);
            sv = _mm256_packus_epi16(lo, hi);
        }
        return b.sub ? _mm256_subs_epu8(dv, sv) : _mm256_adds_epu8(dv, sv);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), one(dv, sv));
    }
    if (i < n) {
        const __m256i m =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i sv = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), m);
        const __m256i dv = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), m);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), m, one(dv, sv));
    }
}
#endif

// Rows of a tile onto the target: row r's pixels [lo, hi) of src (lo | hi << 16 from spans, or 0 and
// width without them, limited to [left, right)) onto the same pixels of dst.
struct TileRows {
    uint32_t* dst;
    ptrdiff_t dstStride;
    const uint32_t* src;
    ptrdiff_t srcStride;
    const uint32_t* spans;
    int width, rows, left, right;
};

template <typename Row>
[[gnu::always_inline]] inline void EachTileRow(const TileRows& t, Row row) {
    for (int r = 0; r < t.rows; ++r) {
        const int lo = std::max(t.spans ? int(t.spans[r] & 0xFFFF) : 0, t.left),
                  hi = std::min(t.spans ? int(t.spans[r] >> 16) : t.width, t.right);
        if (lo < hi) row(t.dst + r * t.dstStride + lo, t.src + r * t.srcStride + lo, hi - lo);
    }
}

#if defined(__x86_64__)
// Sixteen pixels a step, the row's last step masked (AVX-512 F, BW).
template <bool kSub, bool kWeighed>
__attribute__((target("avx512f,avx512bw"))) void AddTileAvx512(const TileRows& t, const TileBlend& b) {
    const __m512i k = _mm512_broadcast_i32x4(_mm_setr_epi16(short(b.k[0]), short(b.k[1]), short(b.k[2]), 0,
                                                            short(b.k[0]), short(b.k[1]), short(b.k[2]), 0));
    const __m512i r128 = _mm512_set1_epi16(128), m257 = _mm512_set1_epi16(257), zero = _mm512_setzero_si512();
    EachTileRow(
        t, [&](uint32_t * d, const uint32_t* s, int n) __attribute__((target("avx512f,avx512bw"))) {
            for (int i = 0; i < n; i += 16) {
                const __mmask16 m = n - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - i)) - 1);
                __m512i sv = _mm512_maskz_loadu_epi32(m, s + i);
                const __m512i dv = _mm512_maskz_loadu_epi32(m, d + i);
                if constexpr (kWeighed) {
                    const __m512i lo = _mm512_mulhi_epu16(
                        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(sv, zero), k), r128), m257);
                    const __m512i hi = _mm512_mulhi_epu16(
                        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(sv, zero), k), r128), m257);
                    sv = _mm512_packus_epi16(lo, hi);
                }
                _mm512_mask_storeu_epi32(d + i, m,
                                         kSub ? _mm512_subs_epu8(dv, sv) : _mm512_adds_epu8(dv, sv));
            }
        });
}
#endif

void AddTile(const TileRows& t, const TileBlend& b) {
#if defined(__x86_64__)
    if (gPolyPaths.wideLanes) {
        if (b.sub) return b.weighed ? AddTileAvx512<true, true>(t, b) : AddTileAvx512<true, false>(t, b);
        return b.weighed ? AddTileAvx512<false, true>(t, b) : AddTileAvx512<false, false>(t, b);
    }
    if (gPolyPaths.avx2)
        return EachTileRow(t, [&](uint32_t* d, const uint32_t* s, int n) { AddRowAvx2(d, s, n, b); });
#endif
    EachTileRow(t, [&](uint32_t* d, const uint32_t* s, int n) { AddRowScalar(d, s, n, b); });
}

// Adds (takes) rows of pixels `stride` apart whose first lies at (ox, oy) of the target, within the
// context's clip and band and the rows `band`, as b says; runs of each row from `spans` (nullptr: whole
// rows).
void AddTileRows(const DrawCtx& c, const TileBlend& b, const uint32_t* px, ptrdiff_t stride,
                 const uint32_t* spans, int width, int height, int ox, int oy, Band band) {
    const int top = std::max({c.ct, c.bt, band.top, oy}),
              bottom = std::min({c.cb, c.bb, band.bottom, oy + height});
    if (top >= bottom) return;
    const ptrdiff_t dstStride = c.dst->stride;
    const TileRows t{c.dst->pixels + ptrdiff_t(top) * dstStride + ox,
                     dstStride,
                     px + ptrdiff_t(top - oy) * stride,
                     stride,
                     spans ? spans + (top - oy) : nullptr,
                     width,
                     bottom - top,
                     c.cl - ox,
                     c.cr - ox};
    AddTile(t, b);
}

// A tile drawn: its pixels and runs (TurnedTile::px), its size, and where its first pixel lands.
struct TileDraw {
    const uint32_t* px;
    int32_t ox, oy;
    uint16_t width, height;
};
static_assert(sizeof(TileDraw) == 24);

// Tiles drawn one after another under one context, queued as one command: the recording thread adds
// a draw to the run it queued last while no drawing thread may read it yet, so a bullet costs it a
// few stores rather than a command, and a drawing thread one check of its rows rather than one.
struct TileRun {
    static constexpr int kMax = 64;
    const QuadShared* shared;
    int n;
    TileDraw at[kMax];

    void operator()(Band band) const {
        const DrawCtx& c = shared->c;
        const int top = std::max({c.ct, c.bt, band.top}), bottom = std::min({c.cb, c.bb, band.bottom});
        const TileBlend b = TileBlendOf(c);
        for (int i = 0; i < n; ++i) {
            const TileDraw& d = at[i];
            if (d.oy >= bottom || d.oy + d.height <= top) continue;
            const size_t w = d.width, h = d.height;
            AddTileRows(c, b, d.px, ptrdiff_t(w), d.px + w * h, int(w), int(h), d.ox, d.oy, band);
        }
    }
};

// Gives up the least recently used tiles until the kept ones take at most half the budget, once no
// queued draw can read them.
void TrimTiles(TileTable& t) {
    FlushDraws();
    t.Rebuild(t.slots.size(), gTileBudget / 2);
    LastCell().cell = 0;  // its tiles may be gone
}

// Draws a turned cell from its tile: true when done, false when it keeps the exact path. `pc` the
// picture's cache (nullptr: not known, the exact path; a draw replayed from a batch makes its tile for
// its band).
bool DrawTurnedTile(const Surface& img, const SrcRect& src, double x, double y, double pivX, double pivY,
                    double scale, double angle, bool trans, const PixelCache* pc) {
    const bool replayed = batch::Drawing() != nullptr;
    if (!gTurnedTiles || (!pc && !replayed)) return false;
    DrawCtx c;
    if (src.w <= 0 || src.h <= 0 || !Begin(c, trans)) return true;
    SrcRect valid = src;
    if (!ClampSrc(img, valid)) return true;
    TilePlace p;
    if (!TakesTile(c, img, src, x, y, scale, angle, p)) return false;
    if (replayed) {
        // Only this band's rows of the canvas, drawn here (the kept tiles belong to the recording thread).
        const TileCanvas cv = CanvasOf(src, pivX, pivY, scale);
        const int oy = p.iy - cv.m, ox = p.ix - cv.m;
        const int top = std::clamp(std::max(c.ct, c.bt) - oy, 0, cv.side),
                  bottom = std::clamp(std::min(c.cb, c.bb) - oy, 0, cv.side);
        if (top >= bottom) return true;
        uint32_t* canvas = CanvasMemory(size_t(cv.side) * size_t(cv.side));
        std::fill_n(canvas + size_t(top) * size_t(cv.side), size_t(bottom - top) * size_t(cv.side), 0u);
        DrawCanvas(img, src, pivX, pivY, scale, trans, p, cv, canvas, Band{top, bottom});
        AddTileRows(c, TileBlendOf(c), canvas, cv.side, nullptr, cv.side, cv.side, ox, oy, Band{});
        return true;
    }
    const TileKey key{pc->id,
                      pc->writes,
                      img.pixels,
                      img.stride,
                      src.x,
                      src.y,
                      src.w,
                      src.h,
                      std::bit_cast<uint64_t>(pivX),
                      std::bit_cast<uint64_t>(pivY),
                      std::bit_cast<uint64_t>(scale),
                      p.turn,
                      uint8_t(p.fx),
                      uint8_t(p.fy),
                      uint8_t(trans),
                      uint8_t(gPolyPaths.fast | gPolyPaths.avx2 << 1 | gPolyPaths.wideLanes << 2 |
                              gPolyPaths.wideWalk << 3 | gPolyPaths.coveredBoxes << 4 | gSmallShapes << 5)};
    TileTable& t = Tiles();
    uint64_t hash;
    TurnsOfCell::Entry* entry;
    TurnedTile* tile = FindTile(t, key, (p.fx | p.fy) == 0, hash, entry);
    if (!tile && t.bytes > gTileBudget) {
        TrimTiles(t);
        entry = nullptr;
    }
    // After this only draws onto c.dst are queued, and img is not its memory: img's pixels are final.
    const bool record = queue::Begin(c.dst, &img);
    if (!tile) {
        std::unique_ptr<TurnedTile> made = MakeTile(img, src, pivX, pivY, scale, trans, p);
        made->key = key;
        made->hash = hash ? hash : key.Hash();
        tile = t.Add(std::move(made));
        if (entry) entry->tile = tile;
    }
    tile->lastUse = ++t.uses;
    if (tile->height == 0) return true;
    const int ox = p.ix + tile->left, oy = p.iy + tile->top;
    if (!record) {
        AddTileRows(c, TileBlendOf(c), tile->px.get(), tile->width, tile->Spans(), tile->width, tile->height, ox,
                    oy, Band{});
        return true;
    }
    // Queued only when it reaches the clip (a run takes draws the queue would have dropped).
    if (ox >= c.cr || oy >= c.cb || ox + tile->width <= c.cl || oy + tile->height <= c.ct) return true;
    const QuadShared* shared = KeptQuadShared(c, img);
    const TileDraw d{tile->px.get(), ox, oy, uint16_t(tile->width), uint16_t(tile->height)};
    queue::Note(&key, sizeof key);  // the cached tile the draw reads
    auto* run = static_cast<TileRun*>(queue::Last(&queue::Invoke<TileRun>));
    if (run && run->shared == shared && run->n < TileRun::kMax) {
        run->at[run->n++] = d;
        queue::Widen(ox, oy, ox + tile->width, oy + tile->height);
        return true;
    }
    TileRun first;
    first.shared = shared;
    first.n = 1;
    first.at[0] = d;
    QueueDraw(true, ox, oy, ox + tile->width, oy + tile->height, first);
    return true;
}

// Rotation by angle (clockwise on screen) and scale about the pivot (source pixels relative to
// src), which lands at (x, y).
// `pc`: the picture's cache, for a draw of a small cell that may be drawn from a tile (nullptr: the
// exact path, but for a draw replayed from a batch).
void DrawRotatedImpl(const Surface& img, const SrcRect& src, double x, double y, double pivX, double pivY,
                     double scale, double angle, bool trans, const PixelCache* pc = nullptr) {
    if (batch::Gathering()) [[unlikely]] {
        BatchedDraw d{BatchedDraw::kRotated,           trans, false, {}, 0, img, src, nullptr,
                      {x, y, pivX, pivY, scale, angle}};
        return batch::Take(d);
    }
    if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0) return;
    if (DrawTurnedTile(img, src, x, y, pivX, pivY, scale, angle, trans, pc)) return;
    if (!batch::Drawing() && queue::Threaded() &&
        QueueTurned(img, src, x, y, pivX, pivY, scale, angle, trans))
        return;
    double cs, sn, px[4], py[4];
    TurnCosSin(angle, cs, sn);
    TurnedCorners(src, x, y, pivX, pivY, scale, cs, sn, px, py);
    DrawQuadImpl(img, src, px, py, trans, true);
}

}  // namespace

void DrawBatched(const BatchedDraw& d) {
    const double* v = d.v;
    switch (d.kind) {
        case BatchedDraw::kAxis:
            DrawAxisAligned(d.img, d.src, int(v[0]), int(v[1]), int(v[2]), int(v[3]), d.trans, d.weighed);
            break;
        case BatchedDraw::kRotated:
            DrawRotatedImpl(d.img, d.src, v[0], v[1], v[2], v[3], v[4], v[5], d.trans);
            break;
        case BatchedDraw::kQuad:
            DrawQuadImpl(d.img, d.src, v, v + 4, d.trans, d.parallelogram);
            break;
    }
}

void SetSmallShapes(bool on) {
    gSmallShapes = on;
}

void SetTurnedTiles(bool on, size_t budget) {
    FlushDraws();  // queued draws may read the kept tiles
    gTurnedTiles = on;
    gTileBudget = budget;
    Tiles() = TileTable{};
    LastCell().cell = 0;
}

TurnedTileStats GetTurnedTileStats() {
    return TurnedTileStats{Tiles().count, Tiles().bytes};
}

#if defined(__x86_64__)
namespace {

// Four triangles set up side by side (lane k triangle k), as SetUpPolygon<3> leaves them.
struct TriangleLanes {
    __m128i X[3], Y[3];  // the corners in 1/256 pixels, counter-clockwise
    __m128i minX, maxX, minY, maxY, i0, i1, j0, js, je;
    __m256d base[2], dQ[2], dQy[2];  // in fixed point, plus 0.5 with the sign: truncated when taken
    __m256i flip;                    // all ones where the second and third corners were swapped
    int drawn;                       // bit k: triangle k has pixels to draw
};

// Each step of SetUpPolygon<3> on the four triangles of lanes x, y, u, v (corner c of triangle k in
// lane k of x[c] ...): the same double operations in the same order (the build contracts none into
// fused multiply-adds), the integer ones exact in 32 bits (snapped corners stay below 2^29) or 64
// (products).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void SetUpLanes(const __m256d* x,
                                                                              const __m256d* y, __m256d* u,
                                                                              __m256d* v, const DrawArea& a,
                                                                              TriangleLanes& L) {
    const __m256d sign = _mm256_set1_pd(-0.0), half = _mm256_set1_pd(0.5), lim = _mm256_set1_pd(kMaxCoord),
                  k256 = _mm256_set1_pd(256.0);
    __m256d finite = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // Rounded half away from zero: the value plus 0.5 with its sign, truncated.
    auto snap = [&](__m256d p) __attribute__((target("avx2"))) {
        finite = _mm256_and_pd(finite, _mm256_cmp_pd(_mm256_andnot_pd(sign, p), lim, _CMP_LT_OQ));
        const __m256d s = _mm256_mul_pd(p, k256);
        return _mm256_cvttpd_epi32(_mm256_add_pd(s, _mm256_or_pd(half, _mm256_and_pd(sign, s))));
    };
    __m128i* const X = L.X;
    __m128i* const Y = L.Y;
    // The loops over corners and edges unrolled (GCC -O2 leaves them rolled, their arrays on the stack).
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) X[c] = snap(x[c]), Y[c] = snap(y[c]);
    // Twice the signed area in 64 bits.
    __m256i X64[3], Y64[3];
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) X64[c] = _mm256_cvtepi32_epi64(X[c]), Y64[c] = _mm256_cvtepi32_epi64(Y[c]);
    __m256i area = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int k = 0; k < 3; ++k) {
        const int f = k == 2 ? 0 : k + 1;
        area = _mm256_add_epi64(
            area, _mm256_sub_epi64(_mm256_mul_epi32(X64[k], Y64[f]), _mm256_mul_epi32(X64[f], Y64[k])));
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i flip = _mm256_cmpgt_epi64(zero, area), flat = _mm256_cmpeq_epi64(area, zero);
    L.flip = flip;
    // Clockwise ones swap their second and third corners.
    const __m128i flip32 =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(flip, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m256d flipD = _mm256_castsi256_pd(flip);
    auto swap32 = [&](__m128i * p) __attribute__((target("avx2"))) {
        const __m128i p1 = _mm_blendv_epi8(p[1], p[2], flip32), p2 = _mm_blendv_epi8(p[2], p[1], flip32);
        p[1] = p1, p[2] = p2;
    };
    auto swapD = [&](__m256d * p) __attribute__((target("avx2"))) {
        const __m256d p1 = _mm256_blendv_pd(p[1], p[2], flipD), p2 = _mm256_blendv_pd(p[2], p[1], flipD);
        p[1] = p1, p[2] = p2;
    };
    swap32(X);
    swap32(Y);
    swapD(u);
    swapD(v);
    // The box within the clip and band.
    L.minX = _mm_min_epi32(X[0], _mm_min_epi32(X[1], X[2]));
    L.maxX = _mm_max_epi32(X[0], _mm_max_epi32(X[1], X[2]));
    L.minY = _mm_min_epi32(Y[0], _mm_min_epi32(Y[1], Y[2]));
    L.maxY = _mm_max_epi32(Y[0], _mm_max_epi32(Y[1], Y[2]));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i i0 = _mm_max_epi32(_mm_set1_epi32(a.cl), _mm_srai_epi32(L.minX, 8)),
                  i1 = _mm_min_epi32(_mm_set1_epi32(a.cr), _mm_add_epi32(_mm_srai_epi32(L.maxX, 8), one)),
                  j0 = _mm_max_epi32(_mm_set1_epi32(a.ct), _mm_srai_epi32(L.minY, 8)),
                  j1 = _mm_min_epi32(_mm_set1_epi32(a.cb), _mm_add_epi32(_mm_srai_epi32(L.maxY, 8), one)),
                  js = _mm_max_epi32(j0, _mm_set1_epi32(a.bt)), je = _mm_min_epi32(j1, _mm_set1_epi32(a.bb));
    L.i0 = i0, L.i1 = i1, L.j0 = j0, L.js = js, L.je = je;
    const __m128i full = _mm_and_si128(_mm_cmpgt_epi32(i1, i0), _mm_cmpgt_epi32(je, js));
    // Planes from the snapped corners.
    const __m256d k1 = _mm256_set1_pd(1.0 / 256);
    const __m256d x0 = _mm256_mul_pd(_mm256_cvtepi32_pd(X[0]), k1),
                  y0 = _mm256_mul_pd(_mm256_cvtepi32_pd(Y[0]), k1);
    const __m256d dx1 = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(X[1]), k1), x0),
                  dy1 = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(Y[1]), k1), y0),
                  dx2 = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(X[2]), k1), x0),
                  dy2 = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(Y[2]), k1), y0);
    const __m256d det = _mm256_sub_pd(_mm256_mul_pd(dx1, dy2), _mm256_mul_pd(dy1, dx2));
    const __m256d ci = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(i0), half), x0),
                  cj = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(j0), half), y0);
    const __m256d kFix = _mm256_set1_pd(4294967296.0);
    // Clamped (maxpd and minpd give their second operand when one is NaN, as ClampD), in fixed
    // point, plus 0.5 with the sign.
    auto fixed = [&](__m256d p, double bound) __attribute__((target("avx2"))) {
        p = _mm256_min_pd(_mm256_set1_pd(bound), _mm256_max_pd(_mm256_set1_pd(-bound), p));
        p = _mm256_mul_pd(p, kFix);
        return _mm256_add_pd(p, _mm256_or_pd(half, _mm256_and_pd(sign, p)));
    };
#pragma GCC unroll 4
    for (int k = 0; k < 2; ++k) {
        const __m256d* q = k == 0 ? u : v;
        const __m256d d1 = _mm256_sub_pd(q[1], q[0]), d2 = _mm256_sub_pd(q[2], q[0]);
        const __m256d ddx = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(d1, dy2), _mm256_mul_pd(d2, dy1)), det);
        const __m256d ddy = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(d2, dx1), _mm256_mul_pd(d1, dx2)), det);
        const __m256d at = _mm256_add_pd(_mm256_add_pd(q[0], _mm256_mul_pd(ddx, ci)), _mm256_mul_pd(ddy, cj));
        L.base[k] = fixed(at, 1e9);
        L.dQ[k] = fixed(ddx, 1e6);
        L.dQy[k] = fixed(ddy, 1e6);
    }
    const __m256d bad =
        _mm256_or_pd(_mm256_castsi256_pd(flat), _mm256_cmp_pd(det, _mm256_setzero_pd(), _CMP_EQ_OQ));
    L.drawn = _mm256_movemask_pd(_mm256_andnot_pd(bad, finite)) & _mm_movemask_ps(_mm_castsi128_ps(full));
}

// The set-ups of the triangles of `which` (bits k) out of their lanes.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void TakeSetUps(const TriangleLanes& L,
                                                                              int which,
                                                                              PolygonSetUp<3>* out) {
    alignas(16) int32_t xs[3][4], ys[3][4], box[9][4];
    for (int c = 0; c < 3; ++c) {
        _mm_store_si128(reinterpret_cast<__m128i*>(xs[c]), L.X[c]);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys[c]), L.Y[c]);
    }
    const __m128i boxes[9] = {L.minX, L.maxX, L.minY, L.maxY, L.i0, L.i1, L.j0, L.js, L.je};
    for (int b = 0; b < 9; ++b) _mm_store_si128(reinterpret_cast<__m128i*>(box[b]), boxes[b]);
    alignas(32) double base[2][4], dQ[2][4], dQy[2][4];
    for (int q = 0; q < 2; ++q) {
        _mm256_store_pd(base[q], L.base[q]);
        _mm256_store_pd(dQ[q], L.dQ[q]);
        _mm256_store_pd(dQy[q], L.dQy[q]);
    }
    alignas(32) int64_t flips[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(flips), L.flip);
    for (int k = 0; k < 4; ++k) {
        if (!(which >> k & 1)) continue;
        PolygonSetUp<3>& s = out[k];
        for (int c = 0; c < 3; ++c) s.X[c] = xs[c][k], s.Y[c] = ys[c][k];
        s.at[0] = 0, s.at[1] = flips[k] ? 2 : 1, s.at[2] = flips[k] ? 1 : 2;
        s.minX = box[0][k], s.maxX = box[1][k], s.minY = box[2][k], s.maxY = box[3][k];
        s.i0 = box[4][k], s.i1 = box[5][k], s.j0 = box[6][k], s.js = box[7][k], s.je = box[8][k];
        s.nAttr = 2;
        for (int q = 0; q < 2; ++q) {
            s.base[q] = _mm_cvttsd_si64(_mm_set_sd(base[q][k]));
            s.dQ[q] = _mm_cvttsd_si64(_mm_set_sd(dQ[q][k]));
            s.dQy[q] = _mm_cvttsd_si64(_mm_set_sd(dQy[q][k]));
        }
    }
}

// Corner c of triangles vx[3 k .. 3 k + 2] (k < 4) of a w x h picture as lanes k of x[c], y[c], u[c],
// v[c]: the corners {x, y, u w, v h} in doubles, as DrawTriangles makes them one at a time.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void LoadCorners(const Vertex* vx, double w,
                                                                               double h, __m256d* x,
                                                                               __m256d* y, __m256d* u,
                                                                               __m256d* v) {
    const __m256d pw = _mm256_set1_pd(w), ph = _mm256_set1_pd(h);
    // Two corners' pairs of floats (x, y or u, v) as (a0, a1, b0, b1) in doubles.
    auto two = [&](const float* a, const float* b) __attribute__((target("avx2"))) {
        const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
        return _mm256_cvtps_pd(_mm_loadh_pi(lo, reinterpret_cast<const __m64*>(b)));
    };
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) {
        const Vertex *p0 = vx + c, *p1 = vx + 3 + c, *p2 = vx + 6 + c, *p3 = vx + 9 + c;
        const __m256d xy02 = two(&p0->x, &p2->x), xy13 = two(&p1->x, &p3->x), uv02 = two(&p0->u, &p2->u),
                      uv13 = two(&p1->u, &p3->u);
        x[c] = _mm256_unpacklo_pd(xy02, xy13);
        y[c] = _mm256_unpackhi_pd(xy02, xy13);
        u[c] = _mm256_mul_pd(_mm256_unpacklo_pd(uv02, uv13), pw);
        v[c] = _mm256_mul_pd(_mm256_unpackhi_pd(uv02, uv13), ph);
    }
}

// SetUpTriangles on triangles vx[0..11] of a w x h picture, their corners loaded as LoadCorners does.
__attribute__((target("avx2"))) int SetUpVertexTriangles(const Vertex* vx, double w, double h,
                                                         const DrawArea& a, PolygonSetUp<3>* out) {
    __m256d x[3], y[3], u[3], v[3];
    LoadCorners(vx, w, h, x, y, u, v);
    TriangleLanes L;
    SetUpLanes(x, y, u, v, a, L);
    TakeSetUps(L, L.drawn, out);
    return L.drawn;
}

}  // namespace

__attribute__((target("avx2"))) int SetUpTriangles(const Corner* t, const DrawArea& a, PolygonSetUp<3>* out) {
    // Corner c of the four triangles as (x, y, u, v) vectors of four lanes.
    __m256d x[3], y[3], u[3], v[3];
    for (int c = 0; c < 3; ++c) {
        const __m256d r0 = _mm256_loadu_pd(&t[c].x), r1 = _mm256_loadu_pd(&t[3 + c].x),
                      r2 = _mm256_loadu_pd(&t[6 + c].x), r3 = _mm256_loadu_pd(&t[9 + c].x);
        const __m256d xu01 = _mm256_unpacklo_pd(r0, r1), yv01 = _mm256_unpackhi_pd(r0, r1),
                      xu23 = _mm256_unpacklo_pd(r2, r3), yv23 = _mm256_unpackhi_pd(r2, r3);
        x[c] = _mm256_permute2f128_pd(xu01, xu23, 0x20);
        u[c] = _mm256_permute2f128_pd(xu01, xu23, 0x31);
        y[c] = _mm256_permute2f128_pd(yv01, yv23, 0x20);
        v[c] = _mm256_permute2f128_pd(yv01, yv23, 0x31);
    }
    TriangleLanes L;
    SetUpLanes(x, y, u, v, a, L);
    TakeSetUps(L, L.drawn, out);
    return L.drawn;
}
#endif

#if defined(__x86_64__)
namespace {

#define VG_BOX_SETUP __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq")))

// Four triangles vx[0..11] (corner c of triangle k is vx[3 k + c]) of a w x h picture, drawn without
// their corners' colours by d (white ones, or those of one opaque colour by d tinted by it), whose
// small shapes go as covered boxes: set up side by side, and the boxes of those RasterSetUp would
// hand to CoverBoxes found straight from their lanes, with the same values; the others drawn by
// RasterSetUp, all in their order. Only where CoveredBoxes() holds.
VG_BOX_SETUP void BoxTriangles(const PolyDraw& d, const Vertex* vx, double w, double h, const DrawArea& a,
                               SpanBatch& batch) {
    __m256d x[3], y[3], u[3], v[3];
    LoadCorners(vx, w, h, x, y, u, v);
    TriangleLanes L;
    SetUpLanes(x, y, u, v, a, L);
    if (!L.drawn) return;
    const __m256i dU = _mm256_cvttpd_epi64(L.dQ[0]), dV = _mm256_cvttpd_epi64(L.dQ[1]),
                  dUy = _mm256_cvttpd_epi64(L.dQy[0]), dVy = _mm256_cvttpd_epi64(L.dQy[1]);
    const __m256i down = _mm256_cvtepi32_epi64(_mm_sub_epi32(L.js, L.j0)), off = _mm256_set1_epi64x(d.off);
    const __m256i U0 = _mm256_sub_epi64(
                      _mm256_add_epi64(_mm256_cvttpd_epi64(L.base[0]), _mm256_mullo_epi64(dUy, down)), off),
                  V0 = _mm256_sub_epi64(
                      _mm256_add_epi64(_mm256_cvttpd_epi64(L.base[1]), _mm256_mullo_epi64(dVy, down)), off);
    // RasterSetUp's and SmallShape's tests for covered boxes: steps within 2^40, the box under
    // 64 pixels each way and at most 16 columns by 64 rows, the first row's start within 2^52.
    auto within = [&](__m256i q, int shift) VG_BOX_SETUP {
        const __m256i lim = _mm256_set1_epi64x(int64_t(1) << shift);
        return _mm256_cmpgt_epi64_mask(q, _mm256_sub_epi64(_mm256_setzero_si256(), lim)) &
               _mm256_cmpgt_epi64_mask(lim, q);
    };
    const __m128i box = _mm_set1_epi32(64 * 256);
    const int boxes = d.fusable ? L.drawn & within(dU, 40) & within(dV, 40) & within(dUy, 40) &
                                      within(dVy, 40) & within(U0, 52) & within(V0, 52) &
                                      _mm_cmpgt_epi32_mask(box, _mm_sub_epi32(L.maxX, L.minX)) &
                                      _mm_cmpgt_epi32_mask(box, _mm_sub_epi32(L.maxY, L.minY)) &
                                      _mm_cmple_epi32_mask(_mm_sub_epi32(L.i1, L.i0), _mm_set1_epi32(16)) &
                                      _mm_cmple_epi32_mask(_mm_sub_epi32(L.je, L.js), _mm_set1_epi32(64))
                                : 0;
    // SmallShape's edge values: edge e at the first box row's pixel centres, ex (py - Y) - ey (px - X)
    // less the bias (0 on top and left edges), and its steps; in 32 bits, where they wrap as the
    // 64-bit values cut to 32 do.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1), centre = _mm_set1_epi32(128);
    const __m128i px = _mm_add_epi32(_mm_slli_epi32(L.i0, 8), centre),
                  py = _mm_add_epi32(_mm_slli_epi32(L.js, 8), centre);
    // Edge e's value, column step and row step of triangle k are edge[0][e][k], edge[1][e][k] and
    // edge[2][e][k], read four apart by CoverBoxRows.
    alignas(16) int32_t edge[3][3][4], i0[4], i1[4], js[4], je[4];
#pragma GCC unroll 4
    for (int e = 0; e < 3; ++e) {
        const int f = e == 2 ? 0 : e + 1;
        const __m128i ex = _mm_sub_epi32(L.X[f], L.X[e]), ey = _mm_sub_epi32(L.Y[f], L.Y[e]);
        const __m128i topLeft = _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi32(ey, zero), _mm_cmpgt_epi32(ex, zero)), _mm_cmpgt_epi32(zero, ey));
        const __m128i at = _mm_sub_epi32(_mm_mullo_epi32(ex, _mm_sub_epi32(py, L.Y[e])),
                                         _mm_mullo_epi32(ey, _mm_sub_epi32(px, L.X[e])));
        _mm_store_si128(reinterpret_cast<__m128i*>(edge[0][e]),
                        _mm_sub_epi32(at, _mm_andnot_si128(topLeft, one)));
        _mm_store_si128(reinterpret_cast<__m128i*>(edge[1][e]), _mm_slli_epi32(_mm_sub_epi32(zero, ey), 8));
        _mm_store_si128(reinterpret_cast<__m128i*>(edge[2][e]), _mm_slli_epi32(ex, 8));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(i0), L.i0);
    _mm_store_si128(reinterpret_cast<__m128i*>(i1), L.i1);
    _mm_store_si128(reinterpret_cast<__m128i*>(js), L.js);
    _mm_store_si128(reinterpret_cast<__m128i*>(je), L.je);
    // Each triangle's steps (dU, dV, dUy, dVy) from the four lanes.
    const __m256i uv02 = _mm256_unpacklo_epi64(dU, dV), uv13 = _mm256_unpackhi_epi64(dU, dV),
                  uvy02 = _mm256_unpacklo_epi64(dUy, dVy), uvy13 = _mm256_unpackhi_epi64(dUy, dVy);
    alignas(32) SampleSteps steps[4];
    static_assert(sizeof(SampleSteps) == 32);
    _mm256_store_si256(reinterpret_cast<__m256i*>(&steps[0]), _mm256_permute2x128_si256(uv02, uvy02, 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i*>(&steps[1]), _mm256_permute2x128_si256(uv13, uvy13, 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i*>(&steps[2]), _mm256_permute2x128_si256(uv02, uvy02, 0x31));
    _mm256_store_si256(reinterpret_cast<__m256i*>(&steps[3]), _mm256_permute2x128_si256(uv13, uvy13, 0x31));
    alignas(32) int64_t U[4], V[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(U), U0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(V), V0);
    const int rest = L.drawn & ~boxes;
    PolygonSetUp<3> set[4];
    if (rest) TakeSetUps(L, rest, set);
    // Room for the group's polygons and boxes (at most 16 a triangle: 64 rows of four) taken once.
    const ptrdiff_t stride = d.c.dst->stride;
    uint32_t* const pixels = d.c.dst->pixels;
    batch.BoxesRoom(4, 4 * 16, stride);
    bool next = false;  // the polygon begun last one of these boxes
    for (int k = 0; k < 4; ++k) {
        if (boxes >> k & 1) {
            if (next)
                batch.NextInRoom(steps[k]);
            else
                batch.Begin(d.key, steps[k], true);
            const int w = i1[k] - i0[k], rows = je[k] - js[k];
            uint32_t* const row = pixels + ptrdiff_t(js[k]) * stride + i0[k];
            const int32_t *e0 = &edge[0][0][k], *sx = &edge[1][0][k], *sy = &edge[2][0][k];
            const int n = w > 8 ? CoverBoxRows<3, 16, 4>(e0, sx, sy, w, rows, row, stride, U[k], V[k],
                                                         batch.Polygon(), batch.BoxesEnd())
                                : CoverBoxRows<3, 8, 4>(e0, sx, sy, w, rows, row, stride, U[k], V[k],
                                                        batch.Polygon(), batch.BoxesEnd());
            if (n > 0)
                batch.BoxesAdded(n);
            else
                batch.Drop();  // no pixel covered
            next = true;
        } else if (rest >> k & 1) {
            RasterSetUp<3>(d, set[k], nullptr, batch);
            batch.BoxesRoom(4, 4 * 16, stride);  // the polygons it began took some of the room
            next = false;
        }
    }
}

#undef VG_BOX_SETUP

}  // namespace
#endif

}  // namespace plat::gfx

namespace plat {

using namespace gfx;

namespace {

// A picture's cache, which keys the tiles made from it (nullptr on a bad handle).
const PixelCache* CacheOf(int img) {
    const ImageEntry* e = FindEntry(img);
    return e ? e->cache.get() : nullptr;
}

}  // namespace

void DrawImage(int x, int y, int img, bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{0, 0, s->width, s->height}, x, y, x + s->width, y + s->height, trans,
                    WeighedFor(img, *s, trans));
}

void DrawImageStretched(int x1, int y1, int x2, int y2, int img, bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{0, 0, s->width, s->height}, x1, y1, x2, y2, trans);
}

void DrawImageRegion(int dx, int dy, int sx, int sy, int sw, int sh, int img, bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{sx, sy, sw, sh}, dx, dy, dx + sw, dy + sh, trans, WeighedFor(img, *s, trans));
}

void DrawImageRegionStretched(int dx1, int dy1, int dx2, int dy2, int sx, int sy, int sw, int sh, int img,
                              bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{sx, sy, sw, sh}, dx1, dy1, dx2, dy2, trans);
}

void DrawImageRotated(double cx, double cy, double scale, double angle, int img, bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    DrawRotatedImpl(*s, SrcRect{0, 0, s->width, s->height}, cx, cy, s->width / 2.0, s->height / 2.0, scale,
                    angle, trans, CacheOf(img));
}

void DrawImageRotatedPivot(double x, double y, double pivotX, double pivotY, double scale, double angle,
                           int img, bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    DrawRotatedImpl(*s, SrcRect{0, 0, s->width, s->height}, x, y, pivotX, pivotY, scale, angle, trans,
                    CacheOf(img));
}

void DrawImageRotatedPivot(double x, double y, double pivotX, double pivotY, double scale, double angle,
                           int img, const SrcRect& src, bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    DrawRotatedImpl(*s, src, x, y, pivotX, pivotY, scale, angle, trans, CacheOf(img));
}

void DrawImageQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   int img, const SrcRect& src, bool trans) {
    const Surface* s = PeekSurface(img);
    if (!s) return;
    double px[4] = {x1, x2, x3, x4}, py[4] = {y1, y2, y3, y4};
    DrawQuadImpl(*s, src, px, py, trans, false);
}

namespace {
// A triangle's set-up, in pixels blended at the same cost (see DrawTriangles).
constexpr int64_t kTriangleSetUpPixels = 64;

bool SameColor(const Vertex& a, const Vertex& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Whether all four channels of n corners are 255.
bool AllWhite(const Vertex* v, int n) {
    static_assert(offsetof(Vertex, a) == offsetof(Vertex, r) + 3);
    uint32_t all = ~0u;
    for (int k = 0; k < n; ++k) {
        uint32_t rgba;
        std::memcpy(&rgba, &v[k].r, 4);
        all &= rgba;
    }
    return all == ~0u;
}
// Whether all n corners lie above row `above` or all below row `below` (NaN ones neither).
bool RowsMissed(const Vertex* v, int n, float above, float below) {
    bool over = true, under = true;
    for (int k = 0; k < n; ++k) {
        over &= v[k].y < above;
        under &= v[k].y > below;
    }
    return over || under;
}
// Whether n corners have the colour of the first.
bool OneColour(const Vertex* v, int n) {
    for (int k = 1; k < n; ++k)
        if (!SameColor(v[k], v[0])) return false;
    return true;
}
}  // namespace

void DrawTriangles(const Vertex* v, int count, int img, bool trans) {
    const Surface* s = PeekSurface(img);
    DrawCtx c;
    if (!s || !v || count < 3 || !Begin(c, trans)) return;
    count -= count % 3;
    const bool record = queue::Begin(c.dst, s);
    // A queued draw needs the box of its corners, NaN ones left out (their triangles are not
    // drawn; a NaN first corner must not empty the box of the others).
    int left = 0, top = 0, right = 0, bottom = 0;
    int64_t pixels = -1;
    if (record) {
        float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        int i = 0;
#if defined(__SSE2__)
        // (x, y) of two corners at a time, each into its own bounds: minps and maxps keep their
        // second operand, the bound, when the corner is NaN, as the comparisons below do.
        static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + 4);
        __m128 lo[2] = {_mm_set1_ps(INFINITY), _mm_set1_ps(INFINITY)},
               hi[2] = {_mm_set1_ps(-INFINITY), _mm_set1_ps(-INFINITY)};
        for (; i + 2 <= count; i += 2)
            for (int k = 0; k < 2; ++k) {
                const __m128 p =
                    _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[i + k].x)));
                lo[k] = _mm_min_ps(p, lo[k]);
                hi[k] = _mm_max_ps(p, hi[k]);
            }
        // Zeros of either sign may differ from the loop's but floor the same.
        const __m128 lo2 = _mm_min_ps(lo[0], lo[1]), hi2 = _mm_max_ps(hi[0], hi[1]);
        x0 = _mm_cvtss_f32(lo2);
        y0 = _mm_cvtss_f32(_mm_shuffle_ps(lo2, lo2, 1));
        x1 = _mm_cvtss_f32(hi2);
        y1 = _mm_cvtss_f32(_mm_shuffle_ps(hi2, hi2, 1));
#endif
        for (; i < count; ++i) {
            x0 = v[i].x < x0 ? v[i].x : x0;
            x1 = v[i].x > x1 ? v[i].x : x1;
            y0 = v[i].y < y0 ? v[i].y : y0;
            y1 = v[i].y > y1 ? v[i].y : y1;
        }
        // Outside the drawable range: each triangle is left out by the rasteriser anyway.
        auto bound = [](float f, int extra) {
            return f > -kMaxCoord && f < kMaxCoord ? int(std::floor(f)) + extra : f > 0 ? INT_MAX : INT_MIN;
        };
        left = bound(x0, -1), top = bound(y0, -1), right = bound(x1, 2), bottom = bound(y1, 2);
        v = static_cast<const Vertex*>(queue::Keep(v, sizeof(Vertex) * size_t(count)));
        // What the list costs to draw, in pixels of the box: each triangle's set-up costs about as much
        // as blending kTriangleSetUpPixels, so the drawing threads are handed a long list (a
        // skeleton's) and woken for it as soon as its cost, not its box, is worth it.
        const int64_t w = std::clamp(right, 0, c.dst->width) - std::clamp(left, 0, c.dst->width),
                      h = std::clamp(bottom, 0, c.dst->height) - std::clamp(top, 0, c.dst->height);
        pixels =
            std::max<int64_t>(w, 0) * std::max<int64_t>(h, 0) + int64_t(count / 3) * kTriangleSetUpPixels;
    }
    const Surface im = *s;
    const auto replay = [c, im, v, count](Band band) {
        const DrawCtx cb = c.In(band);
        const SrcRect src{0, 0, im.width, im.height};
        const double w = im.width, h = im.height;
        auto corner = [&](const Vertex& p) { return Corner{p.x, p.y, double(p.u) * w, double(p.v) * h}; };
        auto white = [](const Vertex& p) { return (p.r & p.g & p.b & p.a) == 255; };
        const PolyDraw plain(cb, im, src);
        // One-colour triangles draw tinted by their colour: the state for the last colour seen.
        DrawCtx tinted = cb;
        tinted.tinted = true;
        std::optional<PolyDraw> inColour;
        auto ofColour = [&](const Vertex& p) -> const PolyDraw& {
            if (!inColour || tinted.tr != p.r || tinted.tg != p.g || tinted.tb != p.b) {
                tinted.tr = p.r;
                tinted.tg = p.g;
                tinted.tb = p.b;
                inColour.emplace(tinted, im, src);
            }
            return *inColour;
        };
        SpanBatch batch;
        // Triangle i (its first corner's index) with corners t: set is its set-up when one was
        // done for it, with drawn telling whether it has pixels to draw.
        auto draw = [&](int i, const Corner* t, const gfx::PolygonSetUp<3>* set, bool drawn) {
            auto raster = [&](const PolyDraw& d) {
                if (!set)
                    RasterPolygon<3>(d, t, nullptr, batch);
                else if (drawn)
                    RasterSetUp<3>(d, *set, nullptr, batch);
            };
            // A white triangle multiplies by 255/255: the plain sampling paths give the same pixels.
            if (white(v[i]) && white(v[i + 1]) && white(v[i + 2])) return raster(plain);
            // One opaque colour on all three corners of an untinted draw multiplies every texel's
            // red, green and blue by it with the tint's rounding: the triangle is drawn tinted.
            const Vertex& p = v[i];
            if (plain.fast && !cb.tinted && p.a == 255 && SameColor(p, v[i + 1]) && SameColor(p, v[i + 2]))
                return raster(ofColour(p));
            CornerColour rgba[3];
            for (int k = 0; k < 3; ++k) {
                const Vertex& q = v[i + k];
                rgba[k][0] = q.r;
                rgba[k][1] = q.g;
                rgba[k][2] = q.b;
                rgba[k][3] = q.a;
            }
            RasterPolygon<3>(plain, t, rgba, batch);
        };
        int i = 0;
#if defined(__x86_64__)
        // Four triangles at a time set up side by side (for the small-shape path).
        if (plain.small) {
            const gfx::DrawArea area{cb.cl, cb.cr, cb.ct, cb.cb, cb.bt, cb.bb};
            // The rows a triangle may draw, a row of margin either side (see the loop below).
            const float above = float(std::max(cb.bt, cb.ct)) - 1, below = float(std::min(cb.bb, cb.cb)) + 1;
            for (; i + 12 <= count; i += 12) {
                // Four triangles wholly above or below the band's rows are passed over without being
                // set up: a list crossing several bands sets up each triangle in the bands it meets
                // only.
                if (RowsMissed(v + i, 12, above, below)) continue;
                // Four white triangles, or four of one opaque colour (drawn as in draw), go straight
                // from their corners to the rasteriser (as covered boxes where they may).
                const PolyDraw* const one = AllWhite(v + i, 12) ? &plain
                                            : !cb.tinted && v[i].a == 255 && OneColour(v + i, 12)
                                                ? &ofColour(v[i])
                                                : nullptr;
                if (one && plain.boxes) {
                    gfx::BoxTriangles(*one, v + i, w, h, area, batch);
                    continue;
                }
                gfx::PolygonSetUp<3> set[4];
                if (one) {
                    const int drawn = gfx::SetUpVertexTriangles(v + i, w, h, area, set);
                    for (int k = 0; k < 4; ++k)
                        if (drawn >> k & 1) RasterSetUp<3>(*one, set[k], nullptr, batch);
                    continue;
                }
                Corner t[12];
                for (int k = 0; k < 12; ++k) t[k] = corner(v[i + k]);
                const int drawn = gfx::SetUpTriangles(t, area, set);
                for (int k = 0; k < 4; ++k) draw(i + 3 * k, t + 3 * k, set + k, drawn >> k & 1);
            }
        }
#endif
        for (; i < count; i += 3) {
            // Triangles wholly above or below the band are passed over (NaN ones are drawn by
            // none anyway).
            const float top = std::min({v[i].y, v[i + 1].y, v[i + 2].y}),
                        bottom = std::max({v[i].y, v[i + 1].y, v[i + 2].y});
            if (bottom < float(cb.bt) - 1 || top > float(cb.bb) + 1) continue;
            const Corner t[3] = {corner(v[i]), corner(v[i + 1]), corner(v[i + 2])};
            draw(i, t, nullptr, false);
        }
    };
    QueueDraw(record, left, top, right, bottom, replay, nullptr, pixels);
}

void FillRect(int x1, int y1, int x2, int y2, uint32_t color) {
    DrawCtx c;
    if (!Begin(c, true)) return;
    int i0 = std::max({std::min(x1, x2), c.cl}), i1 = std::min(std::max(x1, x2), c.cr);
    int j0 = std::max({std::min(y1, y2), c.ct}), j1 = std::min(std::max(y1, y2), c.cb);
    if (i0 >= i1 || j0 >= j1) return;
    uint32_t px = 0xFF000000u | (color & 0xFFFFFF);
    if (c.tinted) TintSpan(&px, 1, c.tr, c.tg, c.tb);
    QueueDraw(queue::Begin(c.dst, nullptr), i0, j0, i1, j1, [c, i0, i1, j0, j1, px, spare = 0](Band b) {
        (void)spare;  // no padding: the draw is compared as bytes
        int n = i1 - i0;
        uint32_t* tmp = Scratch(size_t(n));
        std::fill_n(tmp, n, px);
        for (int j = std::max(j0, b.top); j < std::min(j1, b.bottom); ++j)
            BlendSpan(c.op, tmp, c.dst->pixels + ptrdiff_t(j) * c.dst->stride + i0, n);
    });
}

void FillCircle(int cx, int cy, int r, uint32_t color) {
    DrawCtx c;
    if (r < 0 || !Begin(c, true)) return;
    uint32_t px = 0xFF000000u | (color & 0xFFFFFF);
    if (c.tinted) TintSpan(&px, 1, c.tr, c.tg, c.tb);
    int j0 = int(std::max<int64_t>(c.ct, int64_t(cy) - r)),
        j1 = int(std::min<int64_t>(c.cb, int64_t(cy) + r + 1));
    if (j0 >= j1) return;
    QueueDraw(queue::Begin(c.dst, nullptr), c.cl, j0, c.cr, j1, [c, cx, cy, r, px, j0, j1](Band b) {
        int64_t r2 = int64_t(r) * r;
        uint32_t* tmp = Scratch(size_t(c.cr - c.cl));
        std::fill_n(tmp, c.cr - c.cl, px);
        for (int j = std::max(j0, b.top); j < std::min(j1, b.bottom); ++j) {
            int64_t dy = int64_t(j) - cy, rest = r2 - dy * dy;
            if (rest < 0) continue;
            int64_t h = int64_t(std::sqrt(double(rest)));
            while (h * h > rest) --h;
            while ((h + 1) * (h + 1) <= rest) ++h;
            int a = int(std::max<int64_t>(c.cl, cx - h)), e = int(std::min<int64_t>(c.cr, cx + h + 1));
            if (a < e) BlendSpan(c.op, tmp, c.dst->pixels + ptrdiff_t(j) * c.dst->stride + a, e - a);
        }
    });
}

namespace {

constexpr int kMaxMaskCopies = 16;  // copies of a mask one draw holds

// A copy of a coverage mask: its rows [j0, j1) of n pixels from column i0, mask rows from m0.
struct MaskRowsAt {
    const uint8_t* m0;
    uint32_t rgb;
    int i0, j0, j1, n;
    int pitch = 0;  // of the mask's rows, where the one given with the copies is not used (MaskRun)
};

// The copies' rows within band b, in turn (at most kMaxMaskCopies; mask rows `pitch` apart).
void CoverageRows(const DrawCtx& c, const MaskRowsAt* copies, int count, ptrdiff_t pitch, Band b) {
    CoverageRun runs[kMaxMaskCopies];
    int n = 0;
    for (const MaskRowsAt* o = copies; o < copies + count; ++o) {
        const int top = std::max(o->j0, b.top), bottom = std::min(o->j1, b.bottom);
        if (top < bottom)
            runs[n++] =
                CoverageRun{o->m0 + ptrdiff_t(top - o->j0) * pitch, o->rgb,
                            c.dst->pixels + ptrdiff_t(top) * c.dst->stride + o->i0, o->n, bottom - top};
    }
    if (n == 0 || CoverageBlendRows(c.op, runs, n, pitch, c.dst->stride)) return;
    for (int k = 0; k < n; ++k) {
        const CoverageRun& run = runs[k];
        uint32_t* tmp = Scratch(size_t(run.n));
        for (int r = 0; r < run.rows; ++r) {
            const uint8_t* m = run.mask + ptrdiff_t(r) * pitch;
            for (int i = 0; i < run.n; ++i) tmp[i] = (uint32_t(m[i]) << 24) | run.rgb;
            BlendSpan(c.op, tmp, run.dst + ptrdiff_t(r) * c.dst->stride, run.n);
        }
    }
}

// Masks drawn one after another under one state.
struct MaskRun {
    static constexpr int kMax = 32;
    DrawCtx c;
    int n;
    int spare;
    MaskRowsAt at[kMax];

    void operator()(Band band) const {
        for (int i = 0; i < n; ++i) {
            const MaskRowsAt& o = at[i];
            if (o.j0 < band.bottom && o.j1 > band.top) CoverageRows(c, &o, 1, o.pitch, band);
        }
    }
};
// Its bytes are what a still frame is compared by: no padding.
static_assert(std::has_unique_object_representations_v<MaskRun>);

}  // namespace

void DrawCoverageMask(int x, int y, const uint8_t* mask, int w, int h, int pitch, uint32_t color) {
    DrawKeptCoverageMask(x, y, mask, w, h, pitch, color, 0);
}

void DrawKeptCoverageMask(int x, int y, const uint8_t* mask, int w, int h, int pitch, uint32_t color,
                          uint64_t serial) {
    DrawCtx c;
    if (!mask || w <= 0 || h <= 0 || !Begin(c, true)) return;
    int i0 = std::max(x, c.cl), i1 = int(std::min<int64_t>(int64_t(x) + w, c.cr));
    int j0 = std::max(y, c.ct), j1 = int(std::min<int64_t>(int64_t(y) + h, c.cb));
    if (i0 >= i1 || j0 >= j1) return;
    uint32_t rgb = color & 0xFFFFFF;
    if (c.tinted) TintSpan(&rgb, 1, c.tr, c.tg, c.tb);
    const int n = i1 - i0;
    const uint8_t* m0 = mask + ptrdiff_t(j0 - y) * pitch + (i0 - x);
    if (!queue::Begin(c.dst, nullptr)) {
        const MaskRowsAt at{m0, rgb, i0, j0, j1, n, pitch};
        CoverageRows(c, &at, 1, pitch, Band{});
        return;
    }
    // A queued draw reads a kept mask where it is, and keeps its own copy of the rows it covers of
    // any other; it joins the run of masks queued last under the same state (a text's glyphs),
    // which the threads replay as one draw.
    MaskRowsAt at{m0, rgb, i0, j0, j1, n, pitch};
    if (serial) {
        queue::Note(&serial, sizeof serial);
    } else {
        auto* kept = static_cast<uint8_t*>(queue::KeepRoom(size_t(n) * size_t(j1 - j0)));
        if (pitch == n)
            std::memcpy(kept, m0, size_t(n) * size_t(j1 - j0));
        else
            for (int j = j0; j < j1; ++j)
                std::memcpy(kept + size_t(j - j0) * n, m0 + ptrdiff_t(j - j0) * pitch, size_t(n));
        at.m0 = kept;
        at.pitch = n;
    }
    auto* run = static_cast<MaskRun*>(queue::Last(&queue::Invoke<MaskRun>));
    if (run && run->n < MaskRun::kMax && std::memcmp(&run->c, &c, sizeof c) == 0) {
        run->at[run->n++] = at;
        queue::Widen(i0, j0, i1, j1);
        return;
    }
    MaskRun first{};
    first.c = c;
    first.n = 1;
    first.at[0] = at;
    QueueDraw(true, i0, j0, i1, j1, first);
}

void DrawCoverageMaskCopies(int x, int y, const uint8_t* mask, int w, int h, int pitch,
                            const MaskCopy* copies, int count) {
    for (; count > kMaxMaskCopies; count -= kMaxMaskCopies, copies += kMaxMaskCopies)
        DrawCoverageMaskCopies(x, y, mask, w, h, pitch, copies, kMaxMaskCopies);
    DrawCtx c;
    if (!mask || !copies || w <= 0 || h <= 0 || count <= 0 || !Begin(c, true)) return;
    // Each copy's pixels, as DrawCoverageMask finds them; `at` is its first pixel's coverage.
    struct Copy {
        int i0, j0, j1, n;
        ptrdiff_t at;
        uint32_t rgb;
        int spare = 0;
    };
    struct Copies {
        Copy list[kMaxMaskCopies];
        int count = 0;
        int spare = 0;
    } cp;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    const bool record = queue::Begin(c.dst, nullptr);
    const ptrdiff_t keptPitch = record ? w : pitch;  // a queued draw keeps its own copy of the mask
    for (int k = 0; k < count; ++k) {
        const int64_t cx = int64_t(x) + copies[k].dx, cy = int64_t(y) + copies[k].dy;
        const int i0 = int(std::clamp<int64_t>(cx, c.cl, c.cr)),
                  i1 = int(std::clamp<int64_t>(cx + w, c.cl, c.cr));
        const int j0 = int(std::clamp<int64_t>(cy, c.ct, c.cb)),
                  j1 = int(std::clamp<int64_t>(cy + h, c.ct, c.cb));
        if (i0 >= i1 || j0 >= j1) continue;
        Copy& o = cp.list[cp.count++];
        o = Copy{i0, j0, j1, i1 - i0, (j0 - cy) * keptPitch + (i0 - cx), copies[k].color & 0xFFFFFF};
        if (c.tinted) TintSpan(&o.rgb, 1, c.tr, c.tg, c.tb);
        left = std::min(left, i0);
        right = std::max(right, i1);
        top = std::min(top, j0);
        bottom = std::max(bottom, j1);
    }
    if (cp.count == 0) return;
    const uint8_t* m = mask;
    if (record) {
        auto* kept = static_cast<uint8_t*>(queue::KeepRoom(size_t(w) * size_t(h)));
        for (int r = 0; r < h; ++r) std::memcpy(kept + size_t(r) * w, mask + ptrdiff_t(r) * pitch, size_t(w));
        m = kept;
    }
    auto draw = [c, m, keptPitch](const Copies& cp, Band b) {
        MaskRowsAt at[kMaxMaskCopies];
        for (int k = 0; k < cp.count; ++k) {
            const Copy& o = cp.list[k];
            at[k] = MaskRowsAt{m + o.at, o.rgb, o.i0, o.j0, o.j1, o.n};
        }
        CoverageRows(c, at, cp.count, keptPitch, b);
    };
    if (!record) {  // drawn now: the copies need not be copied into a queued draw
        draw(cp, Band{});
        return;
    }
    QueueDraw(true, left, top, right, bottom, [draw, cp](Band b) { draw(cp, b); });
}

void DrawImageWithRule(int x, int y, int img, bool trans, int rule, int v, int w) {
    const Surface* s = PeekSurface(img);
    const Surface* r = PeekSurface(rule);
    DrawCtx c;
    if (!s || !Begin(c, true)) return;
    const RuleRamp ramp = RuleRamp::At(v, w);
    int fade = 255 - std::clamp(v, 0, 255);  // without a rule: a plain cross-fade
    int i0 = std::max(x, c.cl), i1 = int(std::min<int64_t>(int64_t(x) + s->width, c.cr));
    int j0 = std::max(y, c.ct), j1 = int(std::min<int64_t>(int64_t(y) + s->height, c.cb));
    if (i0 >= i1 || j0 >= j1) return;
    const Surface src = *s, rs = r ? *r : Surface{};
    const bool hasRule = r != nullptr;
    QueueDraw(queue::Begin(c.dst, s, r), i0, j0, i1, j1,
              [c, src, rs, hasRule, ramp, fade, trans, x, y, i0, i1, j0, j1](Band b) {
                  const Surface* s = &src;
                  const Surface* r = hasRule ? &rs : nullptr;
                  int n = i1 - i0;
                  uint32_t* tmp = Scratch(size_t(n));
                  thread_local std::vector<int> ruleCols;
                  if (r) {
                      ruleCols.resize(size_t(n));
                      for (int i = i0; i < i1; ++i)
                          ruleCols[size_t(i - i0)] =
                              int((int64_t(i - x) * 2 + 1) * r->width / (2 * int64_t(s->width)));
                  }
                  for (int j = std::max(j0, b.top); j < std::min(j1, b.bottom); ++j) {
                      const uint32_t* sp = s->pixels + ptrdiff_t(j - y) * s->stride + (i0 - x);
                      const uint32_t* rp = r ? r->pixels + ptrdiff_t((int64_t(j - y) * 2 + 1) * r->height /
                                                                     (2 * int64_t(s->height))) *
                                                               r->stride
                                             : nullptr;
                      if (rp) PickColumns(rp, r->width, ruleCols.data(), tmp, n);
                      RuleFadeSpan(sp, rp ? &ramp : nullptr, fade, trans, tmp, n);
                      Emit(c, tmp, i0, j, n);
                  }
              });
}

}  // namespace plat
