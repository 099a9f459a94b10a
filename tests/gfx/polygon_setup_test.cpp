// Four triangles set up side by side in vector lanes against one at a time: the same corners,
// boxes and attribute planes to the last bit, and the same triangles left undrawn.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "platform/gfx/kernels.h"
#include "platform/gfx/polygon_setup.h"

namespace {

using plat::gfx::Corner;
using plat::gfx::DrawArea;
using plat::gfx::PolygonSetUp;

// A corner coordinate: mostly on screen, often on a half or quarter of 1/256 pixel (rounding
// ties), sometimes negative, near the drawable limit, past it, or not a number.
double Coordinate(std::mt19937& rng, double centre, double size) {
    std::uniform_real_distribution<double> uni(-1, 1);
    switch (rng() % 40) {
        case 0: return std::round((centre + uni(rng) * size) * 1024) / 1024;  // ties at 1/512
        case 1: return -centre + uni(rng) * size;
        case 2: return std::copysign(plat::gfx::kMaxCoord - std::ldexp(1.0, -int(rng() % 40)), uni(rng));
        case 3: return rng() % 4 ? std::copysign(plat::gfx::kMaxCoord, uni(rng)) : uni(rng) * 1e7;
        case 4:
            return rng() % 2 ? std::numeric_limits<double>::quiet_NaN()
                             : std::copysign(std::numeric_limits<double>::infinity(), uni(rng));
        default: return centre + uni(rng) * size;
    }
}

// A picture coordinate: in the picture, far off it (planes clamped), or not a number.
double PictureCoordinate(std::mt19937& rng) {
    std::uniform_real_distribution<double> uni(-1, 1);
    switch (rng() % 24) {
        case 0: return uni(rng) * 1e12;
        case 1: return std::numeric_limits<double>::quiet_NaN();
        case 2: return 0;
        default: return 64 + uni(rng) * 64;
    }
}

TEST(PolygonSetUpTest, FourTrianglesAtOnceMatchOneAtATime) {
    if (!plat::gfx::HasAvx2()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> uni(-1, 1);
    int drawn = 0, left = 0;
    for (int round = 0; round < 60000; ++round) {
        // Small skeleton-sized triangles mostly; large ones, slivers and repeated corners too.
        const double size = round % 5 == 0 ? 400 : round % 5 == 1 ? 0.6 : 12;
        const double cx = 160 + uni(rng) * 200, cy = 120 + uni(rng) * 150;
        Corner t[12];
        for (int k = 0; k < 12; ++k) {
            Corner& c = t[k];
            c = {Coordinate(rng, cx, size), Coordinate(rng, cy, size), PictureCoordinate(rng),
                 PictureCoordinate(rng)};
            if (k % 3 && rng() % 12 == 0) c = t[k - 1];                            // two corners alike
            if (k % 3 == 2 && rng() % 12 == 0) {                                    // on one line
                const double f = uni(rng) * 2;
                c.x = t[k - 2].x + (t[k - 1].x - t[k - 2].x) * f;
                c.y = t[k - 2].y + (t[k - 1].y - t[k - 2].y) * f;
            }
        }
        DrawArea area{int(rng() % 40), 280 + int(rng() % 60), int(rng() % 40), 200 + int(rng() % 60), INT_MIN,
                      INT_MAX};
        if (round % 3 == 0) {  // a band of the target
            area.bt = int(rng() % 240);
            area.bb = area.bt + 1 + int(rng() % 60);
        }
        PolygonSetUp<3> vec[4];
        const int mask = plat::gfx::SetUpTriangles(t, area, vec);
        for (int k = 0; k < 4; ++k) {
            PolygonSetUp<3> one;
            const bool draws = plat::gfx::SetUpPolygon<3>(t + 3 * k, nullptr, area, one);
            ASSERT_EQ(draws, (mask >> k & 1) != 0) << "round " << round << " triangle " << k;
            if (!draws) {
                ++left;
                continue;
            }
            ++drawn;
            const PolygonSetUp<3>& s = vec[k];
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(s.X[c], one.X[c]) << round;
                ASSERT_EQ(s.Y[c], one.Y[c]) << round;
                ASSERT_EQ(s.at[c], one.at[c]) << round;
            }
            const int64_t got[] = {s.minX, s.maxX, s.minY, s.maxY, s.i0, s.i1, s.j0, s.js, s.je, s.nAttr},
                          want[] = {one.minX, one.maxX, one.minY, one.maxY, one.i0,
                                    one.i1,   one.j0,   one.js,   one.je,   one.nAttr};
            for (int f = 0; f < 10; ++f) ASSERT_EQ(got[f], want[f]) << "round " << round << " field " << f;
            for (int q = 0; q < 2; ++q) {
                ASSERT_EQ(s.base[q], one.base[q]) << "round " << round << " attribute " << q;
                ASSERT_EQ(s.dQ[q], one.dQ[q]) << "round " << round << " attribute " << q;
                ASSERT_EQ(s.dQy[q], one.dQy[q]) << "round " << round << " attribute " << q;
            }
        }
    }
    // Both outcomes well represented.
    EXPECT_GT(drawn, 50000);
    EXPECT_GT(left, 100000);
}

}  // namespace
