// Drawing operations: the axis-aligned paths (1:1, stretched, mirrored, regions), the triangle
// rasteriser behind rotations, quads and triangle lists, fills and coverage masks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/filters.h"
#include "platform/gfx/gfx_internal.h"
#include "platform/gfx/kernels.h"

namespace plat::gfx {
namespace {

struct DrawCtx {
    Surface* dst = nullptr;
    BlendOp op;
    bool tinted = false;
    int tr = 255, tg = 255, tb = 255;
    int cl = 0, ct = 0, cr = 0, cb = 0;
    Sampling sampling = Sampling::Nearest;
};

bool Begin(DrawCtx& c, bool trans) {
    RenderState& st = State();
    c.dst = TargetSurface();
    if (!c.dst) return false;
    c.op.mode = st.mode;
    c.op.param = st.param;
    c.op.trans = trans;
    c.op.dstAlpha = c.dst->hasAlpha;
    c.tr = st.tintR;
    c.tg = st.tintG;
    c.tb = st.tintB;
    c.tinted = (c.tr & c.tg & c.tb) != 255;
    c.cl = std::clamp(st.clipL, 0, c.dst->width);
    c.ct = std::clamp(st.clipT, 0, c.dst->height);
    c.cr = std::clamp(st.clipR, c.cl, c.dst->width);
    c.cb = std::clamp(st.clipB, c.ct, c.dst->height);
    c.sampling = st.sampling;
    return c.cl < c.cr && c.ct < c.cb;
}

uint32_t* Scratch(size_t n) {
    static std::vector<uint32_t> buf;
    if (buf.size() < n) buf.resize(n);
    return buf.data();
}

// Tints (when needed) and blends a span of source pixels held in scratch memory.
inline void Emit(const DrawCtx& c, uint32_t* src, int x, int y, int n) {
    if (c.tinted) TintSpan(src, n, c.tr, c.tg, c.tb);
    BlendSpan(c.op, src, c.dst->pixels + ptrdiff_t(y) * c.dst->stride + x, n);
}

// Blends a span read straight from an image.
inline void EmitDirect(const DrawCtx& c, const uint32_t* src, int x, int y, int n, uint32_t* tmp) {
    if (c.tinted) {
        std::memcpy(tmp, src, size_t(n) * 4);
        TintSpan(tmp, n, c.tr, c.tg, c.tb);
        src = tmp;
    }
    BlendSpan(c.op, src, c.dst->pixels + ptrdiff_t(y) * c.dst->stride + x, n);
}

// The source rectangle limited to the image; false when nothing is left.
bool ClampSrc(const Surface& s, SrcRect& r) {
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

// Draws src (a rectangle of img) into the destination rectangle given by its corners; x2 < x1 or
// y2 < y1 mirror.
void DrawAxisAligned(const Surface& img, SrcRect src, int x1, int y1, int x2, int y2, bool trans) {
    DrawCtx c;
    if (!Begin(c, trans)) return;
    if (src.w <= 0 || src.h <= 0) return;
    SrcRect valid = src;
    if (!ClampSrc(img, valid)) return;
    Axis ax{std::max(src.x, 0), int(std::min<int64_t>(int64_t(src.x) + src.w, img.width) - 1)};
    Axis ay{std::max(src.y, 0), int(std::min<int64_t>(int64_t(src.y) + src.h, img.height) - 1)};
    bool mirrorX = x2 < x1, mirrorY = y2 < y1;
    int dx1 = std::min(x1, x2), dx2 = std::max(x1, x2), dy1 = std::min(y1, y2), dy2 = std::max(y1, y2);
    int64_t W = int64_t(dx2) - dx1, H = int64_t(dy2) - dy1;
    if (W <= 0 || H <= 0) return;
    int i0 = std::max(dx1, c.cl), i1 = std::min(dx2, c.cr), j0 = std::max(dy1, c.ct),
        j1 = std::min(dy2, c.cb);
    if (i0 >= i1 || j0 >= j1) return;
    int n = i1 - i0;
    uint32_t* tmp = Scratch(size_t(n));

    // 1:1 without mirror: an exact copy under either sampling.
    if (W == src.w && H == src.h && !mirrorX && !mirrorY) {
        int ox = src.x - dx1, oy = src.y - dy1;
        for (int j = j0; j < j1; ++j) {
            int sy = j + oy;
            if (sy < ay.lo || sy > ay.hi) continue;
            int a = std::max(i0, ax.lo - ox), b = std::min(i1, ax.hi + 1 - ox);
            if (a >= b) continue;
            EmitDirect(c, img.pixels + ptrdiff_t(sy) * img.stride + (a + ox), a, j, b - a, tmp);
        }
        return;
    }

    bool bil = c.sampling == Sampling::Bilinear;
    static std::vector<AxisSample> colBuf;
    if (colBuf.size() < size_t(n)) colBuf.resize(size_t(n));
    AxisSample* cols = colBuf.data();
    for (int i = i0; i < i1; ++i) {
        double t = (double(i - dx1) * 2 + 1) * src.w / (2.0 * double(W));
        double u = mirrorX ? src.x + src.w - t : src.x + t;
        cols[i - i0] = SampleAt(u, ax, bil);
    }
    for (int j = j0; j < j1; ++j) {
        double t = (double(j - dy1) * 2 + 1) * src.h / (2.0 * double(H));
        double v = mirrorY ? src.y + src.h - t : src.y + t;
        AxisSample ys = SampleAt(v, ay, bil);
        const uint32_t* r0 = img.pixels + ptrdiff_t(ys.i0) * img.stride;
        const uint32_t* r1 = img.pixels + ptrdiff_t(ys.i1) * img.stride;
        if (!bil) {
            for (int k = 0; k < n; ++k) tmp[k] = r0[cols[k].i0];
        } else if (ys.f == 0) {
            for (int k = 0; k < n; ++k) {
                const AxisSample& s = cols[k];
                tmp[k] = s.f ? Bilerp(r0[s.i0], r0[s.i1], r0[s.i0], r0[s.i1], s.f, 0) : r0[s.i0];
            }
        } else {
            for (int k = 0; k < n; ++k) {
                const AxisSample& s = cols[k];
                tmp[k] = Bilerp(r0[s.i0], r0[s.i1], r1[s.i0], r1[s.i1], s.f, ys.f);
            }
        }
        Emit(c, tmp, i0, j, n);
    }
}

// ---- triangles ----

struct TriVert {
    double x, y;
    double u, v;        // source pixels
    double r, g, b, a;  // vertex colour 0..255
};

constexpr double kMaxCoord = 1 << 21;

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Rasterises one triangle with the top-left rule; each covered pixel centre samples the image
// (clamped to the source rectangle) and, when hasColor, multiplies by the vertex colour.
void RasterTriangle(const DrawCtx& c, const Surface& img, const SrcRect& src, TriVert v0, TriVert v1,
                    TriVert v2, bool hasColor) {
    for (const TriVert* p : {&v0, &v1, &v2})
        if (!(std::fabs(p->x) < kMaxCoord && std::fabs(p->y) < kMaxCoord)) return;  // also NaN
    int64_t X[3] = {std::llround(v0.x * 256), std::llround(v1.x * 256), std::llround(v2.x * 256)};
    int64_t Y[3] = {std::llround(v0.y * 256), std::llround(v1.y * 256), std::llround(v2.y * 256)};
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v1, v2);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int i0 = int(std::max<int64_t>(c.cl, FloorDiv(minX, 256))),
        i1 = int(std::min<int64_t>(c.cr, FloorDiv(maxX, 256) + 1));
    int j0 = int(std::max<int64_t>(c.ct, FloorDiv(minY, 256))),
        j1 = int(std::min<int64_t>(c.cb, FloorDiv(maxY, 256) + 1));
    if (i0 >= i1 || j0 >= j1) return;

    // Edge e runs from vertex e to e+1; inside when E >= bias (0 on top and left edges).
    int64_t ex[3], ey[3], bias[3];
    for (int e = 0; e < 3; ++e) {
        int f = (e + 1) % 3;
        ex[e] = X[f] - X[e];
        ey[e] = Y[f] - Y[e];
        bool topLeft = (ey[e] == 0 && ex[e] > 0) || ey[e] < 0;
        bias[e] = topLeft ? 0 : 1;
    }

    // Attribute planes over screen pixels, from the snapped positions.
    const double x0 = X[0] / 256.0, y0 = Y[0] / 256.0;
    const double dx1 = X[1] / 256.0 - x0, dy1 = Y[1] / 256.0 - y0, dx2 = X[2] / 256.0 - x0,
                 dy2 = Y[2] / 256.0 - y0;
    const double det = dx1 * dy2 - dy1 * dx2;
    auto plane = [&](double q0, double q1, double q2, double& ddx, double& ddy) {
        ddx = ((q1 - q0) * dy2 - (q2 - q0) * dy1) / det;
        ddy = ((q2 - q0) * dx1 - (q1 - q0) * dx2) / det;
    };
    double q0[6] = {v0.u, v0.v, v0.r, v0.g, v0.b, v0.a};
    double q1[6] = {v1.u, v1.v, v1.r, v1.g, v1.b, v1.a};
    double q2[6] = {v2.u, v2.v, v2.r, v2.g, v2.b, v2.a};
    int nAttr = hasColor ? 6 : 2;
    double ddx[6], ddy[6];
    for (int k = 0; k < nAttr; ++k) plane(q0[k], q1[k], q2[k], ddx[k], ddy[k]);

    const int sxLo = std::max(src.x, 0), syLo = std::max(src.y, 0);
    const int sxHi = int(std::min<int64_t>(int64_t(src.x) + src.w, img.width)) - 1;
    const int syHi = int(std::min<int64_t>(int64_t(src.y) + src.h, img.height)) - 1;
    const bool bil = c.sampling == Sampling::Bilinear;
    const double kFix = 4294967296.0;  // 32.32 fixed point
    uint32_t* tmp = Scratch(size_t(i1 - i0));

    for (int j = j0; j < j1; ++j) {
        int64_t py = int64_t(j) * 256 + 128;
        int64_t lo = i0, hi = int64_t(i1) - 1;
        for (int e = 0; e < 3 && lo <= hi; ++e) {
            // E(i) = C + A * i with px = 256 i + 128.
            int64_t C = ex[e] * (py - Y[e]) - ey[e] * (128 - X[e]);
            int64_t A = -ey[e] * 256;
            int64_t t = bias[e] - C;  // need A * i >= t
            if (A > 0) {
                lo = std::max(lo, -FloorDiv(-t, A));
            } else if (A < 0) {
                hi = std::min(hi, FloorDiv(-t, -A));
            } else if (t > 0) {
                lo = hi + 1;
            }
        }
        if (lo > hi) continue;
        int a = int(lo), n = int(hi - lo + 1);
        double cx = a + 0.5 - x0, cy = j + 0.5 - y0;
        int64_t Q[6], dQ[6];
        for (int k = 0; k < nAttr; ++k) {
            double val = q0[k] + ddx[k] * cx + ddy[k] * cy;
            Q[k] = std::llround(std::clamp(val, -1e9, 1e9) * kFix);
            dQ[k] = std::llround(std::clamp(ddx[k], -1e9, 1e9) * kFix);
        }
        for (int k = 0; k < n; ++k) {
            uint32_t px;
            if (bil) {
                int64_t fu = (Q[0] - (int64_t(1) << 31)) >> 24, fv = (Q[1] - (int64_t(1) << 31)) >> 24;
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
                int xa = int(std::clamp<int64_t>(Q[0] >> 32, sxLo, sxHi));
                int ya = int(std::clamp<int64_t>(Q[1] >> 32, syLo, syHi));
                px = img.pixels[ptrdiff_t(ya) * img.stride + xa];
            }
            if (hasColor) {
                uint32_t out = 0;
                for (int ch = 0; ch < 4; ++ch) {
                    int64_t cv = std::clamp<int64_t>((Q[2 + ch] + (int64_t(1) << 31)) >> 32, 0, 255);
                    int sh = ch == 3 ? 24 : 16 - 8 * ch;
                    out |= Div255(((px >> sh) & 255) * uint32_t(cv)) << sh;
                }
                px = out;
            }
            tmp[k] = px;
            for (int q = 0; q < nAttr; ++q) Q[q] += dQ[q];
        }
        Emit(c, tmp, a, j, n);
    }
}

// Draws the rectangle src of img mapped onto the quad p[0..3] (top-left, top-right,
// bottom-right, bottom-left) as triangles (0,1,2) and (0,2,3).
void DrawQuadImpl(const Surface& img, SrcRect src, const double* px, const double* py, bool trans) {
    DrawCtx c;
    if (!Begin(c, trans) || src.w <= 0 || src.h <= 0) return;
    SrcRect valid = src;
    if (!ClampSrc(img, valid)) return;
    double u[4] = {double(src.x), double(src.x) + src.w, double(src.x) + src.w, double(src.x)};
    double v[4] = {double(src.y), double(src.y), double(src.y) + src.h, double(src.y) + src.h};
    TriVert t[4];
    for (int k = 0; k < 4; ++k) t[k] = TriVert{px[k], py[k], u[k], v[k], 255, 255, 255, 255};
    RasterTriangle(c, img, src, t[0], t[1], t[2], false);
    RasterTriangle(c, img, src, t[0], t[2], t[3], false);
}

// Rotation by angle (clockwise on screen) and scale about the pivot (source pixels relative to
// src), which lands at (x, y).
void DrawRotatedImpl(const Surface& img, const SrcRect& src, double x, double y, double pivX, double pivY,
                     double scale, double angle, bool trans) {
    if (!std::isfinite(angle) || !std::isfinite(scale) || scale == 0) return;
    double cs = std::cos(angle), sn = std::sin(angle);
    double q = std::remainder(angle, M_PI / 2);
    if (std::fabs(q) < 1e-9) {  // exact quarter turns
        long k = std::lround((angle - q) / (M_PI / 2)) & 3;
        static const double kC[4] = {1, 0, -1, 0}, kS[4] = {0, 1, 0, -1};
        cs = kC[k];
        sn = kS[k];
    }
    double px[4], py[4];
    double lx[4] = {0, double(src.w), double(src.w), 0}, ly[4] = {0, 0, double(src.h), double(src.h)};
    for (int k = 0; k < 4; ++k) {
        double ax = (lx[k] - pivX) * scale, ay = (ly[k] - pivY) * scale;
        px[k] = x + ax * cs - ay * sn;
        py[k] = y + ax * sn + ay * cs;
    }
    DrawQuadImpl(img, src, px, py, trans);
}

}  // namespace
}  // namespace plat::gfx

namespace plat {

using namespace gfx;

void DrawImage(int x, int y, int img, bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{0, 0, s->width, s->height}, x, y, x + s->width, y + s->height, trans);
}

void DrawImageStretched(int x1, int y1, int x2, int y2, int img, bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{0, 0, s->width, s->height}, x1, y1, x2, y2, trans);
}

void DrawImageRegion(int dx, int dy, int sx, int sy, int sw, int sh, int img, bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{sx, sy, sw, sh}, dx, dy, dx + sw, dy + sh, trans);
}

void DrawImageRegionStretched(int dx1, int dy1, int dx2, int dy2, int sx, int sy, int sw, int sh, int img,
                              bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    DrawAxisAligned(*s, SrcRect{sx, sy, sw, sh}, dx1, dy1, dx2, dy2, trans);
}

void DrawImageRotated(double cx, double cy, double scale, double angle, int img, bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    DrawRotatedImpl(*s, SrcRect{0, 0, s->width, s->height}, cx, cy, s->width / 2.0, s->height / 2.0, scale,
                    angle, trans);
}

void DrawImageRotatedPivot(double x, double y, double pivotX, double pivotY, double scale, double angle,
                           int img, bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    DrawRotatedImpl(*s, SrcRect{0, 0, s->width, s->height}, x, y, pivotX, pivotY, scale, angle, trans);
}

void DrawImageRotatedPivot(double x, double y, double pivotX, double pivotY, double scale, double angle,
                           int img, const SrcRect& src, bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    DrawRotatedImpl(*s, src, x, y, pivotX, pivotY, scale, angle, trans);
}

void DrawImageQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   int img, const SrcRect& src, bool trans) {
    const Surface* s = LookupSurface(img);
    if (!s) return;
    double px[4] = {x1, x2, x3, x4}, py[4] = {y1, y2, y3, y4};
    DrawQuadImpl(*s, src, px, py, trans);
}

void DrawTriangles(const Vertex* v, int count, int img, bool trans) {
    const Surface* s = LookupSurface(img);
    DrawCtx c;
    if (!s || !v || count < 3 || !Begin(c, trans)) return;
    SrcRect src{0, 0, s->width, s->height};
    auto tv = [&](const Vertex& p) {
        return TriVert{p.x,
                       p.y,
                       double(p.u) * s->width,
                       double(p.v) * s->height,
                       double(p.r),
                       double(p.g),
                       double(p.b),
                       double(p.a)};
    };
    for (int i = 0; i + 2 < count; i += 3)
        RasterTriangle(c, *s, src, tv(v[i]), tv(v[i + 1]), tv(v[i + 2]), true);
}

void FillRect(int x1, int y1, int x2, int y2, uint32_t color) {
    DrawCtx c;
    if (!Begin(c, true)) return;
    int i0 = std::max({std::min(x1, x2), c.cl}), i1 = std::min(std::max(x1, x2), c.cr);
    int j0 = std::max({std::min(y1, y2), c.ct}), j1 = std::min(std::max(y1, y2), c.cb);
    if (i0 >= i1 || j0 >= j1) return;
    int n = i1 - i0;
    uint32_t* tmp = Scratch(size_t(n));
    uint32_t px = 0xFF000000u | (color & 0xFFFFFF);
    if (c.tinted) TintSpan(&px, 1, c.tr, c.tg, c.tb);
    std::fill_n(tmp, n, px);
    for (int j = j0; j < j1; ++j) BlendSpan(c.op, tmp, c.dst->pixels + ptrdiff_t(j) * c.dst->stride + i0, n);
}

void FillCircle(int cx, int cy, int r, uint32_t color) {
    DrawCtx c;
    if (r < 0 || !Begin(c, true)) return;
    uint32_t px = 0xFF000000u | (color & 0xFFFFFF);
    if (c.tinted) TintSpan(&px, 1, c.tr, c.tg, c.tb);
    int64_t r2 = int64_t(r) * r;
    int j0 = int(std::max<int64_t>(c.ct, int64_t(cy) - r)),
        j1 = int(std::min<int64_t>(c.cb, int64_t(cy) + r + 1));
    uint32_t* tmp = Scratch(size_t(c.cr - c.cl));
    std::fill_n(tmp, c.cr - c.cl, px);
    for (int j = j0; j < j1; ++j) {
        int64_t dy = int64_t(j) - cy, rest = r2 - dy * dy;
        if (rest < 0) continue;
        int64_t h = int64_t(std::sqrt(double(rest)));
        while (h * h > rest) --h;
        while ((h + 1) * (h + 1) <= rest) ++h;
        int a = int(std::max<int64_t>(c.cl, cx - h)), b = int(std::min<int64_t>(c.cr, cx + h + 1));
        if (a < b) BlendSpan(c.op, tmp, c.dst->pixels + ptrdiff_t(j) * c.dst->stride + a, b - a);
    }
}

void DrawCoverageMask(int x, int y, const uint8_t* mask, int w, int h, int pitch, uint32_t color) {
    DrawCtx c;
    if (!mask || w <= 0 || h <= 0 || !Begin(c, true)) return;
    int i0 = std::max(x, c.cl), i1 = int(std::min<int64_t>(int64_t(x) + w, c.cr));
    int j0 = std::max(y, c.ct), j1 = int(std::min<int64_t>(int64_t(y) + h, c.cb));
    if (i0 >= i1 || j0 >= j1) return;
    uint32_t rgb = color & 0xFFFFFF;
    if (c.tinted) TintSpan(&rgb, 1, c.tr, c.tg, c.tb);
    int n = i1 - i0;
    uint32_t* tmp = Scratch(size_t(n));
    for (int j = j0; j < j1; ++j) {
        const uint8_t* m = mask + ptrdiff_t(j - y) * pitch + (i0 - x);
        for (int k = 0; k < n; ++k) tmp[k] = (uint32_t(m[k]) << 24) | rgb;
        BlendSpan(c.op, tmp, c.dst->pixels + ptrdiff_t(j) * c.dst->stride + i0, n);
    }
}

void DrawImageWithRule(int x, int y, int img, bool trans, int rule, int v, int w) {
    const Surface* s = LookupSurface(img);
    const Surface* r = LookupSurface(rule);
    DrawCtx c;
    if (!s || !Begin(c, true)) return;
    uint8_t lut[256];
    for (int k = 0; k < 256; ++k) lut[k] = uint8_t(RuleAlpha(k, v, w));
    int fade = 255 - std::clamp(v, 0, 255);  // without a rule: a plain cross-fade
    int i0 = std::max(x, c.cl), i1 = int(std::min<int64_t>(int64_t(x) + s->width, c.cr));
    int j0 = std::max(y, c.ct), j1 = int(std::min<int64_t>(int64_t(y) + s->height, c.cb));
    if (i0 >= i1 || j0 >= j1) return;
    int n = i1 - i0;
    uint32_t* tmp = Scratch(size_t(n));
    static std::vector<int> ruleCols;
    if (r) {
        ruleCols.resize(size_t(n));
        for (int i = i0; i < i1; ++i)
            ruleCols[size_t(i - i0)] = int((int64_t(i - x) * 2 + 1) * r->width / (2 * int64_t(s->width)));
    }
    for (int j = j0; j < j1; ++j) {
        const uint32_t* sp = s->pixels + ptrdiff_t(j - y) * s->stride + (i0 - x);
        const uint32_t* rp =
            r ? r->pixels +
                    ptrdiff_t((int64_t(j - y) * 2 + 1) * r->height / (2 * int64_t(s->height))) * r->stride
              : nullptr;
        for (int k = 0; k < n; ++k) {
            uint32_t ra = rp ? lut[rp[ruleCols[size_t(k)]] & 255] : uint32_t(fade);
            uint32_t sa = trans ? Div255((sp[k] >> 24) * ra) : ra;
            tmp[k] = (sp[k] & 0xFFFFFF) | sa << 24;
        }
        Emit(c, tmp, i0, j, n);
    }
}

}  // namespace plat
