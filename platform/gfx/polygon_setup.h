// The set-up of a triangle or parallelogram before its pixels are found: corners snapped to 1/256
// pixel and wound one way, the box of pixels it may cover within the clip and band, and its
// attribute planes (picture position, corner colours) in 32.32 fixed point over screen pixels.
// SetUpTriangles does four triangles at once with the same operations in the same order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::gfx {

// A corner of a polygon: its place on the target and in the picture (source pixels).
struct Corner {
    double x, y;
    double u, v;
};
// A corner's colour 0..255: red, green, blue, alpha.
using CornerColour = double[4];

// Corners at or past this distance from the origin (or NaN) leave their polygon undrawn.
constexpr double kMaxCoord = 1 << 21;

// Rounds half away from zero, like llround, without the library call.
inline int64_t RoundI64(double x) {
    return int64_t(x + std::copysign(0.5, x));  // x - 0.5 below zero, x + 0.5 otherwise
}

// std::clamp's result (NaN stays NaN) without branches.
inline double ClampD(double x, double lo, double hi) {
#if defined(__SSE2__)
    // maxsd and minsd give their second operand when one is NaN.
    const __m128d v = _mm_max_sd(_mm_set_sd(lo), _mm_set_sd(x));
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(hi), v));
#else
    x = lo > x ? lo : x;
    return x > hi ? hi : x;
#endif
}

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Where a polygon may draw: columns [cl, cr) and rows [ct, cb) of the clip, rows [bt, bb) of the
// band being drawn.
struct DrawArea {
    int cl, cr, ct, cb, bt, bb;
};

template <int NV>
struct PolygonSetUp {
    int64_t X[NV], Y[NV];  // the corners in 1/256 pixels, counter-clockwise on screen
    int at[NV];            // corner k is the caller's corner at[k]
    int64_t minX, maxX, minY, maxY;
    int i0, i1, j0, js, je;  // columns [i0, i1); rows from j0, drawn [js, je) (the band's)
    int nAttr;               // 2 (picture position) or 6 (and the colour's four channels)
    // Attribute k at the centre of pixel (i, j) is base[k] + dQ[k] (i - i0) + dQy[k] (j - j0).
    int64_t base[6], dQ[6], dQy[6];
};

// Sets up a triangle or parallelogram (NV 3 or 4; a four-sided shape is a parallelogram with one
// affine map, from its first three corners). False when it has no pixels to draw in the area:
// a corner not finite or too far, no area, a box outside the clip or band.
template <int NV>
[[gnu::always_inline]] inline bool SetUpPolygon(const Corner* vin, const CornerColour* colour, const DrawArea& a,
                                                PolygonSetUp<NV>& s) {
    static_assert(NV == 3 || NV == 4);
    int64_t* const X = s.X;
    int64_t* const Y = s.Y;
    for (int k = 0; k < NV; ++k) {
        if (!(std::fabs(vin[k].x) < kMaxCoord && std::fabs(vin[k].y) < kMaxCoord)) return false;  // also NaN
        X[k] = RoundI64(vin[k].x * 256);
        Y[k] = RoundI64(vin[k].y * 256);
    }
    int64_t area = 0;  // twice the signed area (shoelace)
    for (int k = 0; k < NV; ++k) {
        const int f = k + 1 == NV ? 0 : k + 1;
        area += X[k] * Y[f] - X[f] * Y[k];
    }
    if (area == 0) return false;
    // One winding for all: corner k is vin[at[k]] (the order reversed after the first corner).
    for (int k = 0; k < NV; ++k) s.at[k] = area < 0 && k ? NV - k : k;
    if (area < 0) {
        std::reverse(X + 1, X + NV);
        std::reverse(Y + 1, Y + NV);
    }
    int64_t minX = X[0], maxX = X[0], minY = Y[0], maxY = Y[0];
    for (int k = 1; k < NV; ++k) {
        minX = std::min(minX, X[k]);
        maxX = std::max(maxX, X[k]);
        minY = std::min(minY, Y[k]);
        maxY = std::max(maxY, Y[k]);
    }
    s.minX = minX, s.maxX = maxX, s.minY = minY, s.maxY = maxY;
    s.i0 = int(std::max<int64_t>(a.cl, FloorDiv(minX, 256)));
    s.i1 = int(std::min<int64_t>(a.cr, FloorDiv(maxX, 256) + 1));
    s.j0 = int(std::max<int64_t>(a.ct, FloorDiv(minY, 256)));
    const int j1 = int(std::min<int64_t>(a.cb, FloorDiv(maxY, 256) + 1));
    // The attribute planes start at (i0, j0) whatever the band, so every band rounds alike; the
    // rows drawn are the band's.
    s.js = std::max(s.j0, a.bt);
    s.je = std::min(j1, a.bb);
    if (s.i0 >= s.i1 || s.js >= s.je) return false;

    // Attribute planes over screen pixels, from the snapped positions of the first three corners.
    const double x0 = X[0] / 256.0, y0 = Y[0] / 256.0;
    const double dx1 = X[1] / 256.0 - x0, dy1 = Y[1] / 256.0 - y0, dx2 = X[2] / 256.0 - x0,
                 dy2 = Y[2] / 256.0 - y0;
    const double det = dx1 * dy2 - dy1 * dx2;
    if (det == 0) return false;
    const Corner &v0 = vin[s.at[0]], &v1 = vin[s.at[1]], &v2 = vin[s.at[2]];
    double q0[6] = {v0.u, v0.v}, q1[6] = {v1.u, v1.v}, q2[6] = {v2.u, v2.v};
    if (colour)
        for (int ch = 0; ch < 4; ++ch) {
            q0[2 + ch] = colour[s.at[0]][ch];
            q1[2 + ch] = colour[s.at[1]][ch];
            q2[2 + ch] = colour[s.at[2]][ch];
        }
    s.nAttr = colour ? 6 : 2;
    const double kFix = 4294967296.0;  // 32.32 fixed point
    const double ci = s.i0 + 0.5 - x0, cj = s.j0 + 0.5 - y0;
    auto plane = [&](int k) {
        double ddx = ((q1[k] - q0[k]) * dy2 - (q2[k] - q0[k]) * dy1) / det;
        double ddy = ((q2[k] - q0[k]) * dx1 - (q1[k] - q0[k]) * dx2) / det;
        double q = q0[k] + ddx * ci + ddy * cj;
        s.base[k] = RoundI64(ClampD(q, -1e9, 1e9) * kFix);
        s.dQ[k] = RoundI64(ClampD(ddx, -1e6, 1e6) * kFix);
        s.dQy[k] = RoundI64(ClampD(ddy, -1e6, 1e6) * kFix);
    };
    plane(0);
    plane(1);
    for (int k = 2; k < s.nAttr; ++k) plane(k);
    return true;
}

// Sets up triangles t[3 k .. 3 k + 2] (k < 4, without colours) as SetUpPolygon<3> does, with AVX2.
// Bit k of the result is set when triangle k has pixels to draw (SetUpPolygon's result); out[k]
// then holds its set-up. Only for processors with AVX2.
int SetUpTriangles(const Corner* t, const DrawArea& a, PolygonSetUp<3>* out);

}  // namespace plat::gfx
