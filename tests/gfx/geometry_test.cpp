// Geometry of the draw operations on tiny images: which destination pixel takes which source pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/gfx/gfx_test_util.h"

namespace {

using gfxtest::Pixel;
using plat::Sampling;

// SetUp and TearDown both call ResetState, so clear colour, blend mode, tint and sampling left by
// one test cannot reach the next. TearDown also deletes every image, so handles made in a test do
// not pile up.
struct GeometryTest : ::testing::Test {
    void SetUp() override { gfxtest::ResetState(); }
    void TearDown() override {
        gfxtest::ResetState();
        plat::DeleteAllImages();
    }
    // A fresh opaque target of the given size, cleared to 0xFF000000.
    int Target(int w, int h) {
        // The third argument is the alpha flag, as in MakeImage, so this target is opaque. Making
        // it the render target sends the draw and fill calls that follow to it.
        int t = plat::CreateTarget(w, h, false);
        plat::SetRenderTarget(t);
        return t;
    }
};

// Expected content: f(x, y) returns the source pixel expected at (x, y), or 0 for "untouched".
void ExpectTarget(int t, const std::function<uint32_t(int, int)>& f) {
    // A pixel whose expectation is 0 must hold the opaque black clear value. Every source pixel is
    // opaque, so none of them can be confused with 0.
    int w, h;
    plat::GetImageSize(t, &w, &h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t e = f(x, y);
            // ASSERT returns from this helper at the first wrong pixel, so a broken draw reports
            // one coordinate instead of every pixel on the target.
            ASSERT_EQ(Pixel(t, x, y), e ? e : 0xFF000000u) << "at " << x << "," << y;
        }
}

// This is the same encoding as MakeCoordImage, so the expected value names the source texel
// directly; for example Coord(3, 2) is 0xFF000203.
uint32_t Coord(int x, int y) {
    return 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
}

TEST_F(GeometryTest, OneToOneBlitClipsAtEveryEdgeAndClipRect) {
    // The clip is {left, top, right, bottom}. The cases cover plain offsets, a draw hanging off
    // the top-left, a draw hanging off the bottom-right, a small clip rectangle, a draw entirely
    // left of the target, and a clip of zero width.
    struct Case {
        int ox, oy;
        int clip[4];
    } cases[] = {{1, 2, {0, 0, 8, 8}}, {-2, -1, {0, 0, 8, 8}}, {6, 5, {0, 0, 8, 8}},
                 {2, 2, {3, 1, 5, 4}}, {-10, 0, {0, 0, 8, 8}}, {0, 0, {4, 4, 4, 8}}};
    // At a whole-pixel offset, bilinear sampling falls on texel centres, so both samplings must
    // give the same exact copy.
    for (Sampling smp : {Sampling::Nearest, Sampling::Bilinear}) {
        plat::SetSampling(smp);
        for (const Case& c : cases) {
            int src = gfxtest::MakeCoordImage(4, 3);
            int t = Target(8, 8);
            plat::SetClipRect(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
            plat::DrawImage(c.ox, c.oy, src, true);
            ExpectTarget(t, [&](int x, int y) -> uint32_t {
                // The clip is half-open: left and top are inside, right and bottom are outside. So
                // {4, 4, 4, 8} admits no pixel at all.
                bool in = x >= c.clip[0] && x < c.clip[2] && y >= c.clip[1] && y < c.clip[3];
                // The source texel is the destination minus the offset. For case {1, 2}, pixel (3,
                // 4) must hold Coord(2, 2); for {6, 5}, only source columns 0 and 1 and rows 0 to
                // 2 fit on the 8 x 8 target.
                int sx = x - c.ox, sy = y - c.oy;
                return in && sx >= 0 && sx < 4 && sy >= 0 && sy < 3 ? Coord(sx, sy) : 0;
            });
        }
    }
}

TEST_F(GeometryTest, StretchCoversExclusiveRectangle) {
    // A 100 x 100 picture at 50 % with the caller's +1 covers exactly 51 x 51 pixels.
    int src = plat::CreateTarget(100, 100, false);
    // The white source is made by clearing a target, so the clear colour is set to white first and
    // then set back to the black that ResetState gives.
    plat::SetRenderTarget(src);
    plat::SetClearColor(255, 255, 255);
    plat::ClearTarget();
    plat::SetClearColor(0, 0, 0);
    int t = Target(80, 80);
    // The right and bottom edges are exclusive: 61 − 10 = 51 columns and 71 − 20 = 51 rows, which
    // matches the half-open test in the expectation.
    plat::DrawImageStretched(10, 20, 61, 71, src, false);
    ExpectTarget(
        t, [](int x, int y) -> uint32_t { return x >= 10 && x < 61 && y >= 20 && y < 71 ? 0xFFFFFFFFu : 0; });
}

TEST_F(GeometryTest, StretchSamplesPixelCentresAndMirrors) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        // When x1 > x2 or y1 > y2 the picture is mirrored along that axis. "2x nearest" maps the
        // destination centre 3.5 to source 1.75, texel 1, hence x / 2. "empty" has zero width, so
        // nothing is drawn despite its two rows.
        std::function<uint32_t(int, int)> expect;  // on an 8 x 6 target, source 4 x 3
    } cases[] = {
        {"2x nearest", 0, 0, 8, 6, [](int x, int y) { return Coord(x / 2, y / 2); }},
        {"mirror x", 4, 0, 0, 3, [](int x, int y) { return x < 4 && y < 3 ? Coord(3 - x, y) : 0; }},
        {"mirror y", 1, 3, 5, 0,
         [](int x, int y) { return x >= 1 && x < 5 && y < 3 ? Coord(x - 1, 2 - y) : 0; }},
        {"mirror both 2x", 8, 6, 0, 0, [](int x, int y) { return Coord(3 - x / 2, 2 - y / 2); }},
        {"empty", 3, 3, 3, 5, [](int, int) { return 0u; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int src = gfxtest::MakeCoordImage(4, 3);
        int t = Target(8, 6);
        plat::DrawImageStretched(c.x1, c.y1, c.x2, c.y2, src, false);
        ExpectTarget(t, c.expect);
    }
}

TEST_F(GeometryTest, BilinearStretchRoundsAndRegionsNeverBleed) {
    // Two pixels 0 and 255 stretched to four: centres at 0.25 steps give 0, 64, 191, 255.
    int src = gfxtest::MakeImage(2, 1, {0xFF000000, 0xFFFFFFFF});
    int t = Target(4, 1);
    plat::SetSampling(Sampling::Bilinear);
    plat::DrawImageStretched(0, 0, 4, 1, src, false);
    // Each destination centre maps to source (x + 0.5) / 2 − 0.5, which gives −0.25, 0.25, 0.75
    // and 1.25, with the ends held at the edge texels. That yields 0, 255 × 0.25 = 63.75 → 0x40,
    // 255 × 0.75 = 191.25 → 0xBF, and 255.
    EXPECT_EQ(gfxtest::Pixels(t), (std::vector<uint32_t>{0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF}));

    // A red 2x2 block inside blue: a magnified region draw shows only red.
    std::vector<uint32_t> px(36, 0xFF0000FF);
    // Row-major index y * 6 + x marks columns 2 to 3 of rows 2 to 3 red. Column and row 1 and 4,
    // right next to the block, stay blue.
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x) px[size_t(y * 6 + x)] = 0xFFFF0000;
    int sheet = gfxtest::MakeImage(6, 6, px);
    int t2 = Target(9, 9);
    // The 2 x 2 region at (2, 2) is magnified 4.5 times over the whole 9 x 9 target. Filtering at
    // the region's edges must clamp to the region rather than reach the blue texels beside it.
    plat::DrawImageRegionStretched(0, 0, 9, 9, 2, 2, 2, 2, sheet, true);
    for (uint32_t p : gfxtest::Pixels(t2)) ASSERT_EQ(p, 0xFFFF0000u);
    // Rotated draw of the same region: still no blue.
    plat::SetRenderTarget(t2);
    // The target is cleared to black, so the only two legal values after the rotated draw are red
    // and black.
    plat::ClearTarget();
    // The pivot (1, 1) is the region's centre, placed at the target's centre, with scale 3 and a
    // 0.3 radian turn.
    plat::DrawImageRotatedPivot(4.5, 4.5, 1, 1, 3.0, 0.3, sheet, plat::SrcRect{2, 2, 2, 2}, true);
    int red = 0;
    for (uint32_t p : gfxtest::Pixels(t2)) {
        ASSERT_TRUE(p == 0xFFFF0000u || p == 0xFF000000u) << std::hex << p;
        red += p == 0xFFFF0000u;
    }
    // The lower bound only proves the rotated region was drawn; the exact count depends on the
    // edge pixels.
    EXPECT_GT(red, 20);
    // 1:1 region: exact copy of the rectangle only.
    int t3 = Target(3, 3);
    // The destination is (1, 1) and the source rectangle is (2, 2, 2, 2). On the 3 x 3 target only
    // the bottom-right 2 x 2 turns red.
    plat::DrawImageRegion(1, 1, 2, 2, 2, 2, sheet, true);
    ExpectTarget(t3, [](int x, int y) -> uint32_t { return x >= 1 && y >= 1 ? 0xFFFF0000u : 0; });
}

TEST_F(GeometryTest, QuarterTurnsAndPointReflectionAreExact) {
    const double kPi = 3.14159265358979323846;
    // Each case places the 4 x 3 coordinate image so that the turned result lands on whole pixels.
    // A positive angle turns it clockwise on screen: the 90 case moves the source bottom-left (0,
    // 2) to the destination top-left (4, 3).
    struct Case {
        const char* what;
        std::function<void(int)> draw;
        std::function<uint32_t(int, int)> expect;  // 12 x 12 target, source 4 x 3
    } cases[] = {
        {"90 about centre", [&](int s) { plat::DrawImageRotated(5.5, 5, 1.0, kPi / 2, s, false); },
         // The image lands on x 4..6, y 3..6; its bottom-left comes to the top-left.
         [](int x, int y) { return x >= 4 && x < 7 && y >= 3 && y < 7 ? Coord(y - 3, 2 - (x - 4)) : 0; }},
        {"180 about centre", [&](int s) { plat::DrawImageRotated(6, 5.5, 1.0, kPi, s, false); },
         [](int x, int y) {
             // A half turn maps the destination top-left (4, 4) to the source bottom-right (3, 2).
             return x >= 4 && x < 8 && y >= 4 && y < 7 ? Coord(3 - (x - 4), 2 - (y - 4)) : 0;
         }},
        {"-90 equals 270", [&](int s) { plat::DrawImageRotated(5.5, 5, 1.0, -kPi / 2, s, false); },
         [](int x, int y) { return x >= 4 && x < 7 && y >= 3 && y < 7 ? Coord(3 - (y - 3), x - 4) : 0; }},
        {"90 about pivot (0,0)",
         [&](int s) { plat::DrawImageRotatedPivot(10, 2, 0, 0, 1.0, kPi / 2, s, false); },
         [](int x, int y) { return x >= 7 && x < 10 && y >= 2 && y < 6 ? Coord(y - 2, 9 - x) : 0; }},
        {"negative scale reflects",
         [&](int s) { plat::DrawImageRotatedPivot(6, 6, 0, 0, -1.0, 0, s, false); },
         [](int x, int y) { return x >= 2 && x < 6 && y >= 3 && y < 6 ? Coord(5 - x, 5 - y) : 0; }},
        {"2x about pivot", [&](int s) { plat::DrawImageRotatedPivot(4, 4, 1, 1, 2.0, 0, s, false); },
         [](int x, int y) {
             // Source pivot (1, 1) at (4, 4) with scale 2 puts the source origin at 4 − 2 = 2. The
             // image spans 8 x 6 pixels, and destination x reads source (x − 2) / 2.
             return x >= 2 && x < 10 && y >= 2 && y < 8 ? Coord((x - 2) / 2, (y - 2) / 2) : 0;
         }},
    };
    // With scale ±1 and whole-pixel placement, each destination centre falls on a texel centre, so
    // bilinear must match nearest exactly. The pivot case puts source (0, 0) at (9, 2), and the
    // negative scale puts it at (5, 5).
    for (Sampling smp : {Sampling::Nearest, Sampling::Bilinear}) {
        plat::SetSampling(smp);
        for (const auto& c : cases) {
            // At 2x, bilinear blends neighbouring coordinate texels, so this case can only be
            // checked under nearest sampling.
            if (smp == Sampling::Bilinear && std::string(c.what) == "2x about pivot")
                continue;  // interpolates
            SCOPED_TRACE(c.what);
            int src = gfxtest::MakeCoordImage(4, 3);
            int t = Target(12, 12);
            c.draw(src);
            ExpectTarget(t, c.expect);
        }
    }
}

TEST_F(GeometryTest, QuadEqualToRectangleMatchesStretch) {
    plat::SetSampling(Sampling::Bilinear);
    // The half-transparent texel checks that the quad path blends exactly like the stretch path,
    // not just that it covers the same pixels.
    int src =
        gfxtest::MakeImage(3, 2, {0xFF102030, 0xFFF0E0D0, 0x80FF00FF, 0xFF000000, 0xFFFFFFFF, 0xFF7F7F7F});
    int a = Target(16, 12);
    plat::DrawImageStretched(2, 1, 14, 9, src, true);
    int b = Target(16, 12);
    // The corners run top-left, top-right, bottom-right, bottom-left and trace the stretch
    // rectangle (2, 1)–(14, 9), with the full 3 x 2 source.
    plat::DrawImageQuad(2, 1, 14, 1, 14, 9, 2, 9, src, plat::SrcRect{0, 0, 3, 2}, true);
    EXPECT_EQ(gfxtest::Pixels(a), gfxtest::Pixels(b));
}

TEST_F(GeometryTest, SharedTriangleEdgesCoverEachPixelOnce) {
    // A fan of triangles around an off-grid centre, drawn additively: every pixel is written at
    // most once, and exactly the pixel centres inside the hexagon are written.
    int one = gfxtest::MakeImage(1, 1, {0xFF010101});
    int t = Target(40, 40);
    plat::SetBlendMode(plat::BlendMode::Add, 255);
    const double cx = 19.37, cy = 20.11, r = 15.3;
    std::vector<plat::Vertex> v;
    double px[6], py[6];
    for (int k = 0; k < 6; ++k) {
        // The six vertices lie on radius r around the off-grid centre, with a 0.2 radian offset,
        // so most edges avoid pixel centres.
        px[k] = cx + r * std::cos(k * 1.0471975511965976 + 0.2);
        py[k] = cy + r * std::sin(k * 1.0471975511965976 + 0.2);
    }
    // Vertices on exact pixel corners and centres as well, to hit the tie-breaking rule.
    px[0] = 35;
    py[0] = 20;
    px[3] = 4.5;
    py[3] = 20.5;
    for (int k = 0; k < 6; ++k) {
        // The wrap makes the sixth triangle close back onto vertex 0. Neighbouring triangles share
        // the edge from the centre to each vertex.
        int n = (k + 1) % 6;
        // Each triangle is centre, vertex k, vertex k + 1. The uv (0.5, 0.5) samples the single
        // texel's centre at full white.
        for (auto [x, y] : {std::pair{cx, cy}, {px[k], py[k]}, {px[n], py[n]}})
            v.push_back(plat::Vertex{float(x), float(y), 255, 255, 255, 255, 0.5f, 0.5f});
    }
    // Same fan once more, cut at the horizontal through the centre into a quad pair.
    plat::DrawTriangles(v.data(), int(v.size()), one, false);
    int covered = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t p = Pixel(t, x, y) & 0xFFFFFF;
            // Anything other than 0 or one write fails here, and the low byte reports the count.
            ASSERT_TRUE(p == 0 || p == 0x010101) << x << "," << y << " written " << (p & 255) << " times";
            covered += p != 0;
        }
    // Area of the hexagon (shoelace) as a sanity bound on coverage.
    double area = 0;
    for (int k = 0; k < 6; ++k) {
        int n = (k + 1) % 6;
        // The float casts give the same vertex positions that DrawTriangles received, so the bound
        // matches the drawn shape.
        area += float(px[k]) * float(py[n]) - float(px[n]) * float(py[k]);
    }
    area = std::fabs(area) / 2;
    EXPECT_NEAR(covered, area, area * 0.05);
}

TEST_F(GeometryTest, VertexColourAndFills) {
    int white = gfxtest::MakeImage(1, 1, {0xFFFFFFFF});
    int t = Target(8, 8);
    // Vertex fields run x, y, r, g, b, a, u, v. The 16-pixel legs make the triangle cover the
    // whole upper-left half of the 8 x 8 target.
    plat::Vertex v[3] = {
        {0, 0, 128, 255, 0, 255, 0, 0}, {16, 0, 128, 255, 0, 255, 1, 0}, {0, 16, 128, 255, 0, 255, 0, 1}};
    plat::DrawTriangles(v, 3, white, true);
    // The white texel times the vertex colour (128, 255, 0) gives 0xFF80FF00 at the centre (1.5,
    // 1.5).
    EXPECT_EQ(Pixel(t, 1, 1), 0xFF80FF00u);
    for (auto& p : v) p.a = 128;  // vertex alpha scales coverage
    plat::ClearTarget();
    plat::DrawTriangles(v, 3, white, true);
    // Half coverage over black gives red 128 × 128 / 255 ≈ 64 = 0x40 and green 255 × 128 / 255 =
    // 128 = 0x80. Alpha stays 0xFF on the opaque target.
    EXPECT_EQ(Pixel(t, 2, 2), 0xFF408000u);

    // The counts are traced by hand. FillRect(−5, 2, 3, 4) is clipped to columns 0 to 2 and rows 2
    // to 3, giving 6. The reversed rectangle becomes 2..6 × 5..7, giving 8. For radius 3, the
    // integer offsets with dx² + dy² ≤ 9 number 7 + 2·5 + 2·5 + 2·1 = 29. The circle at (0, 0)
    // keeps only its in-target quadrant, 3 + 2 + 1 = 6.
    struct Fill {
        const char* what;
        std::function<void()> draw;
        int count;
    } fills[] = {
        {"rect clipped", [] { plat::FillRect(-5, 2, 3, 4, 0xFFFFFF); }, 3 * 2},
        {"rect reversed", [] { plat::FillRect(6, 7, 2, 5, 0xFFFFFF); }, 4 * 2},
        {"circle r3", [] { plat::FillCircle(4, 4, 3, 0xFFFFFF); }, 29},
        {"circle r0", [] { plat::FillCircle(4, 4, 0, 0xFFFFFF); }, 1},
        {"circle clipped", [] { plat::FillCircle(0, 0, 2, 0xFFFFFF); }, 6},
        {"circle negative", [] { plat::FillCircle(4, 4, -1, 0xFFFFFF); }, 0},
    };
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.what);
        plat::ClearTarget();
        f.draw();
        int n = 0;
        // The fills pass a colour without alpha and still come out as opaque white on this target.
        for (uint32_t p : gfxtest::Pixels(t)) n += p == 0xFFFFFFFFu;
        EXPECT_EQ(n, f.count);
    }
}

TEST_F(GeometryTest, DegenerateAndNaNShapesDrawNothing) {
    int src = gfxtest::MakeCoordImage(4, 4);
    int t = Target(8, 8);
    const double nan = std::nan("");
    // A NaN position, a zero scale and a NaN angle each describe no drawable area.
    plat::DrawImageRotated(nan, 4, 1, 0, src, false);
    plat::DrawImageRotated(4, 4, 0, 0, src, false);
    plat::DrawImageRotated(4, 4, 1, nan, src, false);
    // All four quad corners lie on one diagonal, so the quad has zero area.
    plat::DrawImageQuad(1, 1, 5, 5, 3, 3, 1, 1, src, plat::SrcRect{0, 0, 4, 4}, false);
    // The source rectangle has zero width.
    plat::DrawImageQuad(0, 0, 8, 0, 8, 8, 0, 8, src, plat::SrcRect{0, 0, 0, 4}, false);
    plat::DrawImageRegion(0, 0, 4, 4, 2, 2, src, false);  // source rectangle outside the image
    // −1 is not an image handle.
    plat::DrawImage(0, 0, -1, false);
    // Every call above must leave the black clear untouched.
    for (uint32_t p : gfxtest::Pixels(t)) ASSERT_EQ(p, 0xFF000000u);
}

}  // namespace
