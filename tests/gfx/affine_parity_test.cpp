// Rotated, pivoted and quad draws (and coverage masks, tinted and stretched draws) through the
// vector kernels (eight lanes and, where the processor has them, sixteen) against the plain
// per-pixel loops:
// random angles, scales (negative too), positions half off the target, clip rectangles, source
// rectangles reaching past the image, both samplings, every blend mode, tint, both target kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/gfx/draw_queue.h"
#include "platform/gfx/kernels.h"
#include "tests/gfx/gfx_test_util.h"

namespace {

using plat::BlendMode;

struct AffineParityTest : ::testing::Test {
    void TearDown() override {
        plat::gfx::SetDrawThreads(0);
        plat::gfx::SetFastPaths(true);
        plat::gfx::SetWideVectors(true);
        plat::gfx::SetSmallShapes(true);
        gfxtest::ResetState();
        plat::DeleteAllImages();
    }
};

// The paths a draw is compared over: 0 the plain loops, 1 the vector kernels on eight lanes (AVX2),
// 2 the vector kernels on the widest lanes the processor has.
constexpr int kPaths = 3;
void UsePath(int path) {
    plat::gfx::SetFastPaths(path > 0);
    plat::gfx::SetWideVectors(path == 2);
}

const BlendMode kAllModes[] = {BlendMode::None, BlendMode::Alpha,  BlendMode::Add,
                               BlendMode::Sub,  BlendMode::InvSrc, BlendMode::MulAlpha};

// A picture of random colours, a quarter clear, a third of the rest opaque, the others translucent.
int SpriteOf(int w, int h, std::mt19937& rng) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t& p : px) {
        uint32_t a = rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng() & 255;
        p = a << 24 | (rng() & 0xFFFFFF);
    }
    return gfxtest::MakeImage(w, h, px);
}

// Round r's blend rule: every rule in turn, a quarter of them at full strength, the others at a
// random parameter.
std::pair<BlendMode, int> RuleOfRound(int round, std::mt19937& rng) {
    return {kAllModes[round % 6], round % 4 == 0 ? 255 : int(rng() % 256)};
}

// The blend rule, the sampling and (when tinted) an orange tint for the next draws.
void SetDrawState(BlendMode mode, int param, bool bilinear, bool tint) {
    plat::SetBlendMode(mode, param);
    plat::SetSampling(bilinear ? plat::Sampling::Bilinear : plat::Sampling::Nearest);
    plat::SetTint(tint ? 180 : 255, 255, tint ? 70 : 255);
}

// Random target pixels (opaque unless the target keeps alpha).
std::vector<uint32_t> StartPixels(int w, int h, bool dstAlpha, std::mt19937& rng) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t& p : px) p = dstAlpha ? rng() : rng() | 0xFF000000u;
    return px;
}

// Puts `start` (w x h) back into the target's pixels and makes it the render target.
void Restart(int target, const std::vector<uint32_t>& start, int w, int h) {
    const plat::gfx::Surface* t = plat::gfx::LookupSurface(target);
    for (int row = 0; row < h; ++row)
        std::copy_n(start.data() + ptrdiff_t(row) * w, w, t->pixels + ptrdiff_t(row) * t->stride);
    plat::gfx::NoteWrite(target);
    plat::SetRenderTarget(target);
}

// The next draws on path `path`, the vector paths on `threads` drawing threads (the plain loops on
// one), onto the target put back to `start`, with the rule, sampling and tint, clipped to clip.
void StartPath(int path, int threads, int target, const std::vector<uint32_t>& start, int w, int h,
               BlendMode mode, int param, bool bilinear, bool tint, const int clip[4]) {
    UsePath(path);
    plat::gfx::SetDrawThreads(path > 0 ? threads : 1);
    Restart(target, start, w, h);
    SetDrawState(mode, param, bilinear, tint);
    plat::SetClipRect(clip[0], clip[1], clip[2], clip[3]);
}

// The comparisons below are only as good as the switches: the paths a polygon reads must follow each
// of them as it is turned on its own.
TEST_F(AffineParityTest, ThePolygonPathsFollowTheSwitches) {
    struct Step {
        bool fastSwitch, on;  // which switch is turned, and to what
        bool fast, wide;      // both switches afterwards
    };
    for (const Step& s : {Step{true, false, false, true}, Step{false, false, false, false},
                          Step{true, true, true, false}, Step{false, true, true, true}}) {
        (s.fastSwitch ? plat::gfx::SetFastPaths : plat::gfx::SetWideVectors)(s.on);
        SCOPED_TRACE(testing::Message() << "fast " << s.fast << " wide " << s.wide);
        const plat::gfx::PolyPaths& p = plat::gfx::gPolyPaths;
        EXPECT_EQ(p.fast, s.fast);
        EXPECT_EQ(p.avx2, s.fast && plat::gfx::HasAvx2());
        EXPECT_EQ(p.wideLanes, s.wide && plat::gfx::HasAvx512VL());
        EXPECT_EQ(p.wideWalk, s.fast && s.wide && plat::gfx::HasAvx512DQ());
        EXPECT_EQ(p.wideWalk, plat::gfx::WideRowWalk());
        EXPECT_EQ(p.coveredBoxes, plat::gfx::CoveredBoxes());
    }
}

TEST_F(AffineParityTest, FastPathsMatchTheReferenceLoops) {
    std::mt19937 rng(11);
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    // Sprite content with clear borders, soft edges and random colours, plus a one-pixel column.
    const int sprite = SpriteOf(37, 29, rng);
    struct Shape {
        const char* what;
        int kind;  // 0 rotated about the centre, 1 pivot with a source rectangle, 2 free quad
    } shapes[] = {{"rotated", 0}, {"pivot", 1}, {"quad", 2}};
    int drawn = 0;  // rounds that changed the target at all
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(71, 53, dstAlpha);
        for (const Shape& shape : shapes)
            for (int round = 0; round < 150; ++round) {
                const std::vector<uint32_t> start = StartPixels(71, 53, dstAlpha, rng);
                const BlendMode mode = kAllModes[rng() % 6];
                const int param = rng() % 4 == 0 ? 255 : int(rng() % 256);
                const bool trans = rng() % 4 != 0, bil = rng() % 5 != 0, tint = rng() % 4 == 0;
                const int cx1 = int(rng() % 30) - 5, cy1 = int(rng() % 20) - 5;
                const int cx2 = 40 + int(rng() % 40), cy2 = 30 + int(rng() % 30);
                const double x = uni(-20, 90), y = uni(-20, 70), angle = uni(-7, 7);
                const double scale = (rng() % 2 ? 1 : -1) * uni(0.2, 3.5);
                const plat::SrcRect src{int(rng() % 40) - 4, int(rng() % 32) - 4, int(rng() % 40) + 1,
                                        int(rng() % 32) + 1};
                const double pivX = uni(-3, 20), pivY = uni(-3, 20);
                double qx[4], qy[4];
                for (int k = 0; k < 4; ++k) {
                    qx[k] = uni(-20, 90);
                    qy[k] = uni(-20, 70);
                }
                std::vector<uint32_t> out[kPaths];
                for (int path = 0; path < kPaths; ++path) {
                    UsePath(path);
                    Restart(target, start, 71, 53);
                    plat::SetBlendMode(mode, param);
                    plat::SetSampling(bil ? plat::Sampling::Bilinear : plat::Sampling::Nearest);
                    plat::SetTint(tint ? 200 : 255, tint ? 90 : 255, 255);
                    plat::SetClipRect(cx1, cy1, cx2, cy2);
                    if (shape.kind == 0) {
                        plat::DrawImageRotated(x, y, scale, angle, sprite, trans);
                    } else if (shape.kind == 1) {
                        plat::DrawImageRotatedPivot(x, y, pivX, pivY, scale, angle, sprite, src, trans);
                    } else {
                        plat::DrawImageQuad(qx[0], qy[0], qx[1], qy[1], qx[2], qy[2], qx[3], qy[3], sprite,
                                            src, trans);
                    }
                    out[path] = gfxtest::Pixels(target);
                }
                drawn += out[0] != start;
                for (int path = 1; path < kPaths; ++path)
                    ASSERT_EQ(out[0], out[path]) << shape.what << " round " << round << " mode " << int(mode)
                                                 << " dstAlpha " << dstAlpha << " path " << path;
            }
    }
    EXPECT_GT(drawn, 2 * 3 * 150 / 2);
}

// Tinted 1:1 and stretched draws, tinted and blended in one vector pass, against the plain loops:
// every blend mode, with and without the source's alpha, onto both target kinds, spans of every
// length around the vector group.
TEST_F(AffineParityTest, TintedDrawsMatchTheReferenceLoops) {
    std::mt19937 rng(31);
    const int sprite = SpriteOf(23, 19, rng);
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(40, 30, dstAlpha);
        const std::vector<uint32_t> start = StartPixels(40, 30, dstAlpha, rng);
        for (int round = 0; round < 120; ++round) {
            const BlendMode mode = kAllModes[round % 6];
            const int param = round % 4 == 0 ? 255 : int(rng() % 256);
            const bool trans = round % 5 != 0, stretch = round % 3 == 0;
            const int x = int(rng() % 30) - 10, y = int(rng() % 20) - 5, w = 1 + int(rng() % 30);
            const int tr = int(rng() % 256), tg = round % 2 ? 255 : int(rng() % 256), tb = int(rng() % 256);
            std::vector<uint32_t> out[2];
            for (int fast = 0; fast < 2; ++fast) {
                plat::gfx::SetFastPaths(fast == 1);
                Restart(target, start, 40, 30);
                plat::SetBlendMode(mode, param);
                plat::SetTint(tr, tg, tb);
                if (stretch)
                    plat::DrawImageStretched(x, y, x + w, y + 17, sprite, trans);
                else
                    plat::DrawImageRegion(x, y, 0, 0, w > 23 ? 23 : w, 19, sprite, trans);
                out[fast] = gfxtest::Pixels(target);
            }
            ASSERT_EQ(out[0], out[1])
                << "round " << round << " mode " << int(mode) << " dstAlpha " << dstAlpha;
        }
    }
}

// A small part of a picture rotated onto itself: each row reads rows the draw has already written, so
// the vector path must draw its short rows in order, as the plain loops do (with either sampling: a
// nearest path that takes the next row's first pixels with a row's last ones must not do so here).
TEST_F(AffineParityTest, APictureDrawnOntoItselfReadsItsRowsInOrder) {
    std::mt19937 rng(53);
    std::vector<uint32_t> start(size_t(48 * 40));
    for (uint32_t& p : start) p = rng() | 0xFF000000u;
    const int target = plat::CreateTarget(48, 40, false);
    for (plat::Sampling sampling : {plat::Sampling::Bilinear, plat::Sampling::Nearest}) {
        std::vector<uint32_t> out[kPaths];
        for (int path = 0; path < kPaths; ++path) {
            UsePath(path);
            Restart(target, start, 48, 40);
            plat::SetBlendMode(BlendMode::Alpha, 200);
            plat::SetSampling(sampling);
            for (double angle : {0.3, 1.9, -2.4, 0.05})
                plat::DrawImageRotatedPivot(23.3, 18.6, 3.5, 3.5, 1.0, angle, target,
                                            plat::SrcRect{20, 15, 7, 7}, false);
            // Rows of 20 to 40 pixels, each reading rows the ones before it wrote.
            plat::DrawImageRotatedPivot(24.1, 20.4, 9.5, 8.5, 1.7, 0.4, target, plat::SrcRect{6, 4, 19, 17},
                                        false);
            // Stretched across along rows it reads whole (no vertical blending), both ways.
            plat::DrawImageRegionStretched(4, 2, 44, 12, 10, 2, 20, 10, target, false);
            plat::DrawImageRegionStretched(30, 20, 2, 30, 6, 20, 20, 10, target, false);
            out[path] = gfxtest::Pixels(target);
        }
        const int s = int(sampling);
        EXPECT_NE(out[0], start) << s;
        EXPECT_EQ(out[0], out[1]) << s;
        EXPECT_EQ(out[0], out[2]) << s;
    }
}

// Small triangles (mesh-sized; white, of one colour, or coloured per corner), quads and
// quarter-turned sprites whose corners sit on a quarter-pixel grid: horizontal and vertical edges,
// corners on pixel centres and edges on them, where the fast row walk must pick exactly the
// reference's pixels.
TEST_F(AffineParityTest, SmallShapesOnTheGridMatchTheReferenceWalk) {
    std::mt19937 rng(71);
    const int sprite = SpriteOf(19, 17, rng);
    auto grid = [&](int lo, int hi) { return lo + int(rng() % uint32_t(4 * (hi - lo))) / 4.0; };
    const int target = plat::CreateTarget(40, 36, false);
    std::vector<uint32_t> start(size_t(40 * 36));
    for (uint32_t& p : start) p = rng() | 0xFF000000u;
    int drawn = 0;
    for (int round = 0; round < 300; ++round) {
        const int kind = round % 3;  // 0 triangle list, 1 quad, 2 quarter turn
        std::vector<plat::Vertex> tris;
        for (int t = 0; t < 6; ++t) {
            const double x = grid(-4, 40), y = grid(-4, 36);
            // Corners white, of one colour (drawn as a tint when opaque), or each of its own colour.
            const int colours = int(rng() % 3);
            const uint32_t one = rng() % 2 ? rng() | 0xFF000000u : rng();
            for (int k = 0; k < 3; ++k) {
                // Mostly shared rows and columns: axis-aligned edges and right angles.
                const double vx = rng() % 3 == 0 ? x : grid(int(x) - 6, int(x) + 7);
                const double vy = rng() % 3 == 0 ? y : grid(int(y) - 6, int(y) + 7);
                const uint32_t c = colours == 0 ? 0xFFFFFFFFu : colours == 1 ? one : rng();
                tris.push_back(plat::Vertex{float(vx), float(vy), uint8_t(c >> 16), uint8_t(c >> 8),
                                            uint8_t(c), uint8_t(c >> 24), float(rng() % 9 / 8.0),
                                            float(rng() % 9 / 8.0)});
            }
        }
        const double qx = grid(-6, 36), qy = grid(-6, 32), qw = grid(-8, 12), qh = grid(-8, 12);
        const double angle = (int(rng() % 8) - 4) * M_PI / 2, scale = grid(1, 3) / 2;
        const BlendMode mode = kAllModes[rng() % 6];
        const bool bil = rng() % 3 != 0;
        const int cx1 = int(rng() % 12), cy1 = int(rng() % 12), cx2 = 28 + int(rng() % 13),
                  cy2 = 24 + int(rng() % 13);
        std::vector<uint32_t> out[2];
        for (int fast = 0; fast < 2; ++fast) {
            plat::gfx::SetFastPaths(fast == 1);
            Restart(target, start, 40, 36);
            plat::SetBlendMode(mode, 255);
            plat::SetSampling(bil ? plat::Sampling::Bilinear : plat::Sampling::Nearest);
            plat::SetClipRect(cx1, cy1, cx2, cy2);
            if (kind == 0) {
                plat::DrawTriangles(tris.data(), int(tris.size()), sprite, true);
            } else if (kind == 1) {
                plat::DrawImageQuad(qx, qy, qx + qw, qy, qx + qw, qy + qh, qx, qy + qh, sprite,
                                    plat::SrcRect{0, 0, 19, 17}, true);
            } else {
                plat::DrawImageRotated(qx, qy, scale, angle, sprite, true);
            }
            out[fast] = gfxtest::Pixels(target);
        }
        drawn += out[0] != start;
        ASSERT_EQ(out[0], out[1]) << "round " << round << " kind " << kind;
    }
    EXPECT_GT(drawn, 300 * 2 / 3);
}

// Triangle lists whose triangles overlap (a mesh folded onto itself, triangles repeated): short
// rows of several triangles share vector groups, yet a pixel covered twice is blended twice, in
// list order. Tiny and row-wide triangles, both samplings, every blend mode, tint and one-colour
// corners, both target kinds.
TEST_F(AffineParityTest, OverlappingTrianglesBlendEachPixelInListOrder) {
    std::mt19937 rng(97);
    const int sprite = SpriteOf(21, 18, rng);
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    int drawn = 0;  // rounds that changed the target at all
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(48, 40, dstAlpha);
        const std::vector<uint32_t> start = StartPixels(48, 40, dstAlpha, rng);
        for (int round = 0; round < 120; ++round) {
            std::vector<plat::Vertex> tris;
            const uint32_t one = rng() | 0xFF000000u;
            for (int t = 0; t < 40; ++t) {
                if (t && rng() % 5 == 0) {  // the previous triangle again
                    tris.insert(tris.end(), tris.end() - 3, tris.end());
                    continue;
                }
                const double size = rng() % 6 == 0 ? uni(10, 34) : uni(0.5, 9);
                const double x = uni(4, 24), y = uni(4, 20);
                const bool coloured = rng() % 4 == 0;
                for (int k = 0; k < 3; ++k) {
                    const uint32_t c = coloured ? one : 0xFFFFFFFFu;
                    tris.push_back(plat::Vertex{float(x + uni(0, size)), float(y + uni(0, size)),
                                                uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255,
                                                float(uni(-0.1, 1.1)), float(uni(-0.1, 1.1))});
                }
            }
            const auto [mode, param] = RuleOfRound(round, rng);
            const bool trans = round % 5 != 0, bil = round % 3 != 0, tint = round % 7 == 0;
            std::vector<uint32_t> out[kPaths];
            for (int path = 0; path < kPaths; ++path) {
                UsePath(path);
                Restart(target, start, 48, 40);
                SetDrawState(mode, param, bil, tint);
                plat::DrawTriangles(tris.data(), int(tris.size()), sprite, trans);
                out[path] = gfxtest::Pixels(target);
            }
            drawn += out[0] != start;
            for (int path = 1; path < kPaths; ++path)
                ASSERT_EQ(out[0], out[path]) << "round " << round << " mode " << int(mode) << " dstAlpha "
                                             << dstAlpha << " path " << path;
        }
    }
    EXPECT_GT(drawn, 2 * 120 * 9 / 10);
}

// Triangles whose corners are all white are drawn plainly, and those of one opaque colour tinted by it,
// four at a time: one corner off that colour in a single channel, anywhere in the list (in a group of
// four triangles set up together or among the ones after the groups), must still draw its triangle
// by its corners' colours; so must a list all of one translucent colour.
TEST_F(AffineParityTest, OneOffCornerInAListOfOneColourIsDrawnByItsCorners) {
    std::mt19937 rng(29);
    const int sprite = SpriteOf(16, 16, rng);
    const int target = plat::CreateTarget(64, 48, false);
    const std::vector<uint32_t> start = StartPixels(64, 48, false, rng);
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    auto draw = [&](const std::vector<plat::Vertex>& tris, int path) {
        UsePath(path);
        Restart(target, start, 64, 48);
        SetDrawState(BlendMode::Alpha, 255, true, false);
        plat::DrawTriangles(tris.data(), int(tris.size()), sprite, true);
        return gfxtest::Pixels(target);
    };
    const uint8_t kColours[][4] = {{255, 255, 255, 255}, {200, 120, 60, 255}, {200, 120, 60, 160}};
    for (const uint8_t* colour : kColours)
        for (int count : {1, 4, 5, 8, 9}) {
            std::vector<plat::Vertex> list;
            for (int t = 0; t < count; ++t) {
                // Corners jittered about (0, 0), (9, 0) and (0, 18) of the triangle's cell: never empty.
                const double x = 2 + (t % 5) * 12, y = 2 + (t / 5) * 22;
                for (int k = 0; k < 3; ++k)
                    list.push_back(plat::Vertex{
                        float(x + (k == 1 ? 8 : 0) + uni(0, 2)), float(y + (k == 2 ? 17 : 0) + uni(0, 2)),
                        colour[0], colour[1], colour[2], colour[3], float(uni(0, 1)), float(uni(0, 1))});
            }
            const std::vector<uint32_t> plain = draw(list, 0);
            for (int path = 1; path < kPaths; ++path)
                ASSERT_EQ(plain, draw(list, path)) << count << " triangles of colour " << int(colour[3]);
            for (int corner = 0; corner < count * 3; ++corner)
                for (int channel = 0; channel < 4; ++channel) {
                    std::vector<plat::Vertex> tris = list;
                    uint8_t* rgba[] = {&tris[size_t(corner)].r, &tris[size_t(corner)].g,
                                       &tris[size_t(corner)].b, &tris[size_t(corner)].a};
                    *rgba[channel] = 40;
                    std::vector<uint32_t> out[kPaths];
                    for (int path = 0; path < kPaths; ++path) out[path] = draw(tris, path);
                    EXPECT_NE(out[0], plain)
                        << count << " triangles, corner " << corner << " channel " << channel;
                    for (int path = 1; path < kPaths; ++path)
                        ASSERT_EQ(out[0], out[path])
                            << count << " triangles, corner " << corner << " channel " << channel << " path "
                            << path << " alpha " << int(colour[3]);
                }
        }
}

// Triangles of one opaque colour each are drawn tinted by it, rows of several triangles gathered
// while their state is the same: neighbours (one by one and in groups of four) whose colours differ
// in a single channel must each keep their own tint.
TEST_F(AffineParityTest, NeighbouringColoursDifferingInOneChannelKeepTheirTints) {
    std::mt19937 rng(31);
    const int sprite = SpriteOf(16, 16, rng);
    const int target = plat::CreateTarget(64, 48, false);
    const std::vector<uint32_t> start = StartPixels(64, 48, false, rng);
    for (int channel = 0; channel < 3; ++channel)
        for (int run : {1, 4}) {
            std::vector<plat::Vertex> tris;
            for (int t = 0; t < 16; ++t) {
                uint8_t rgb[3] = {200, 120, 60};
                if (t / run % 2) rgb[channel] = 90;
                const float x = 2 + float(t % 4) * 15, y = 2 + float(t / 4) * 11;
                const float corners[3][2] = {{x, y}, {x + 13, y + 1}, {x + 2, y + 10}};
                for (const auto& c : corners)
                    tris.push_back(
                        plat::Vertex{c[0], c[1], rgb[0], rgb[1], rgb[2], 255, c[0] / 64, c[1] / 48});
            }
            std::vector<uint32_t> out[kPaths];
            for (int path = 0; path < kPaths; ++path) {
                UsePath(path);
                Restart(target, start, 64, 48);
                SetDrawState(BlendMode::Alpha, 255, true, false);
                plat::DrawTriangles(tris.data(), int(tris.size()), sprite, true);
                out[path] = gfxtest::Pixels(target);
            }
            EXPECT_NE(out[0], start);
            for (int path = 1; path < kPaths; ++path)
                ASSERT_EQ(out[0], out[path])
                    << "channel " << channel << ", runs of " << run << ", path " << path;
        }
}

// Tall, narrow triangles (leaning pairs sharing their long edge, 0.4 to 16.4 pixels wide and up to
// 64 rows tall), whose pixels the vector paths gather over several boxes of eight or sixteen
// columns, against the plain loops: clipped, crossing the target's edges, overlapping, every rule,
// tint, both samplings and target kinds; the vector paths on one drawing thread and on four.
TEST_F(AffineParityTest, TallNarrowTrianglesMatchThePlainLoops) {
    std::mt19937 rng(59);
    const int sprite = SpriteOf(17, 29, rng);
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    const double kWidths[] = {0.4, 2.5, 7.9, 8.6, 12, 15.9, 16.4}, kHeights[] = {3, 8.5, 17, 33, 63.5};
    constexpr int kW = 80, kH = 150;
    int drawn = 0;
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(kW, kH, dstAlpha);
        for (int round = 0; round < 60; ++round) {
            std::vector<plat::Vertex> tris;
            auto corner = [&](double x, double y) {
                tris.push_back(plat::Vertex{float(x), float(y), 255, 255, 255, 255, float(uni(-0.1, 1.1)),
                                            float(uni(-0.1, 1.1))});
            };
            for (int t = 0; t < 16; ++t) {
                const double w = kWidths[rng() % std::size(kWidths)],
                             h = kHeights[rng() % std::size(kHeights)];
                const double x = uni(-8, kW), y = uni(-20, kH), lean = uni(-w, w);
                corner(x, y), corner(x + w, y), corner(x + lean, y + h);
                corner(x + w, y), corner(x + w + lean, y + h), corner(x + lean, y + h);
            }
            const auto [mode, param] = RuleOfRound(round, rng);
            const bool trans = round % 5 != 0, bil = round % 3 != 0, tint = round % 7 == 3;
            const int threads = round % 2 ? 4 : 1;
            const int clip[4] = {int(rng() % 10) - 2, int(rng() % 20) - 2, 60 + int(rng() % 30),
                                 120 + int(rng() % 40)};
            const std::vector<uint32_t> start = StartPixels(kW, kH, dstAlpha, rng);
            std::vector<uint32_t> out[kPaths];
            for (int path = 0; path < kPaths; ++path) {
                StartPath(path, threads, target, start, kW, kH, mode, param, bil, tint, clip);
                plat::DrawTriangles(tris.data(), int(tris.size()), sprite, trans);
                out[path] = gfxtest::Pixels(target);
            }
            drawn += out[0] != start;
            for (int path = 1; path < kPaths; ++path)
                ASSERT_EQ(out[0], out[path]) << "round " << round << " mode " << int(mode) << " dstAlpha "
                                             << dstAlpha << " path " << path << " threads " << threads;
        }
    }
    EXPECT_GT(drawn, 2 * 60 * 9 / 10);
}

// Turned rectangles whose corners land on pixel centres: the picture's axes run along whole steps
// (a, b), so the edges pass through pixel centres row after row and the walk meets bounds that lie
// exactly on a centre, where a remainder reaches its divisor. Wider than the small shapes' box test,
// on every path and band split.
TEST_F(AffineParityTest, TurnedRectanglesWithEdgesThroughPixelCentresMatchThePlainLoops) {
    std::mt19937 rng(83);
    const int sprite = SpriteOf(23, 19, rng);
    const int kSteps[][2] = {{2, 1}, {1, 2}, {-1, 3}, {3, -2}, {1, 1}, {-2, -1}, {4, 1}, {1, -4}};
    constexpr int kW = 64, kH = 72;
    const int clip[4] = {0, 0, kW, kH};
    int drawn = 0;
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(kW, kH, dstAlpha);
        for (int round = 0; round < int(std::size(kSteps)) * 4; ++round) {
            const auto [a, b] = kSteps[round % std::size(kSteps)];
            const double scale = std::sqrt(double(a * a + b * b)), angle = std::atan2(b, a);
            const plat::SrcRect src{int(rng() % 8), int(rng() % 8), 6 + int(rng() % 10), 4 + int(rng() % 10)};
            const double x = 20 + int(rng() % 24) + 0.5, y = 10 + int(rng() % 24) + 0.5;
            const auto [mode, param] = RuleOfRound(round, rng);
            const bool bil = round % 2 != 0, tint = round % 5 == 2;
            const int threads = round % 3 == 1 ? 4 : 1;
            const std::vector<uint32_t> start = StartPixels(kW, kH, dstAlpha, rng);
            std::vector<uint32_t> out[kPaths];
            for (int path = 0; path < kPaths; ++path) {
                StartPath(path, threads, target, start, kW, kH, mode, param, bil, tint, clip);
                plat::DrawImageRotatedPivot(x, y, 0, 0, scale, angle, sprite, src, true);
                out[path] = gfxtest::Pixels(target);
            }
            drawn += out[0] != start;
            for (int path = 1; path < kPaths; ++path)
                ASSERT_EQ(out[0], out[path])
                    << "round " << round << " steps " << a << "," << b << " dstAlpha " << dstAlpha << " path "
                    << path << " threads " << threads;
        }
    }
    EXPECT_GT(drawn, 2 * 32 * 9 / 10);
}

// Small triangles and rotated sprites, whose covered pixels come from testing their edges over
// their boxes, against the edge walk (both through the vector kernels): sizes from under a pixel to
// past the box test's limit, slivers, meshes sharing edges, corners and edges on pixel centres,
// degenerate triangles, shapes off the target and clipped; every rule, tint and one-colour corners,
// both samplings, both target kinds; a picture one column wide now and then (no pairs of columns
// for the vector sampler).
TEST_F(AffineParityTest, SmallShapesCoverTheWalksPixels) {
    std::mt19937 rng(43);
    const int sprite = SpriteOf(23, 19, rng), column = SpriteOf(1, 19, rng);
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    // Half the corners on a quarter-pixel grid, so corners and edges meet pixel centres.
    auto at = [&](double x) { return rng() % 2 ? std::round(x * 4) / 4 : x; };
    enum Kind { kFree, kSliver, kMesh, kDegenerate, kOffTarget, kKinds };
    const double kSizes[] = {0.7, 2, 5, 9, 15.5, 16.5, 33, 63.9, 64.1, 80};
    int drawn = 0;
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(96, 80, dstAlpha);
        const std::vector<uint32_t> start = StartPixels(96, 80, dstAlpha, rng);
        for (int round = 0; round < 150; ++round) {
            std::vector<plat::Vertex> tris;
            const uint32_t one = rng() | 0xFF000000u;
            auto corner = [&](double x, double y, bool coloured) {
                const uint32_t c = coloured ? one : 0xFFFFFFFFu;
                tris.push_back(plat::Vertex{float(x), float(y), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c),
                                            255, float(uni(-0.1, 1.1)), float(uni(-0.1, 1.1))});
            };
            for (int t = 0; t < 12; ++t) {
                const double size = kSizes[rng() % std::size(kSizes)];
                const double x = uni(0, 96 - size), y = uni(0, 80 - size);
                const bool coloured = rng() % 4 == 0;
                switch (Kind(rng() % kKinds)) {
                    case kFree:
                        for (int k = 0; k < 3; ++k)
                            corner(at(x + uni(0, size)), at(y + uni(0, size)), coloured);
                        break;
                    case kSliver: {  // long and under a pixel wide
                        const double a = uni(0, 2 * M_PI), w = uni(0.01, 0.8);
                        const double ex = std::cos(a) * size, ey = std::sin(a) * size;
                        corner(at(x), at(y), coloured);
                        corner(at(x + ex), at(y + ey), coloured);
                        corner(at(x + ex / 2 - ey / size * w), at(y + ey / 2 + ex / size * w), coloured);
                        break;
                    }
                    case kMesh: {  // a jittered 3 x 2 grid of cells, two triangles each
                        const double cell = std::max(size / 3, 1.0);
                        double gx[4][3], gy[4][3];
                        for (int i = 0; i < 4; ++i)
                            for (int j = 0; j < 3; ++j) {
                                gx[i][j] = at(x + cell * (i + uni(-0.3, 0.3)));
                                gy[i][j] = at(y + cell * (j + uni(-0.3, 0.3)));
                            }
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 2; ++j) {
                                corner(gx[i][j], gy[i][j], coloured);
                                corner(gx[i + 1][j], gy[i + 1][j], coloured);
                                corner(gx[i][j + 1], gy[i][j + 1], coloured);
                                corner(gx[i + 1][j], gy[i + 1][j], coloured);
                                corner(gx[i + 1][j + 1], gy[i + 1][j + 1], coloured);
                                corner(gx[i][j + 1], gy[i][j + 1], coloured);
                            }
                        break;
                    }
                    case kDegenerate: {  // on one line, or two corners the same
                        const double ex = uni(-size, size), ey = uni(-size, size),
                                     f = rng() % 2 ? 0 : uni(0, 1);
                        corner(x, y, coloured);
                        corner(x + ex, y + ey, coloured);
                        corner(x + ex * f, y + ey * f, coloured);
                        break;
                    }
                    default:  // across or past the target's edges
                        for (int k = 0; k < 3; ++k)
                            corner(at(uni(-size, size) + (rng() % 2 ? 0 : 96)),
                                   at(uni(-size, size) + (rng() % 2 ? 0 : 80)), coloured);
                        break;
                }
            }
            const auto [mode, param] = RuleOfRound(round, rng);
            const bool trans = round % 5 != 0, bil = round % 3 != 0, tint = round % 7 == 0;
            const int cx1 = int(rng() % 20) - 4, cy1 = int(rng() % 20) - 4, cx2 = 60 + int(rng() % 40),
                      cy2 = 50 + int(rng() % 34);
            const double rx = uni(-10, 100), ry = uni(-10, 90), angle = uni(-7, 7), scale = uni(-4, 4);
            std::vector<uint32_t> out[2];
            for (int small = 0; small < 2; ++small) {
                plat::gfx::SetSmallShapes(small == 1);
                Restart(target, start, 96, 80);
                SetDrawState(mode, param, bil, tint);
                plat::SetClipRect(cx1, cy1, cx2, cy2);
                const int picture = round % 8 == 7 ? column : sprite;
                plat::DrawTriangles(tris.data(), int(tris.size()), picture, trans);
                plat::DrawImageRotated(rx, ry, scale, angle, picture, trans);
                out[small] = gfxtest::Pixels(target);
            }
            plat::gfx::SetSmallShapes(true);
            drawn += out[0] != start;
            ASSERT_EQ(out[0], out[1])
                << "round " << round << " mode " << int(mode) << " dstAlpha " << dstAlpha;
        }
    }
    EXPECT_GT(drawn, 2 * 150 * 9 / 10);
}

// Nearest stretched draws, whose columns and rows are found by integer steps (eight at a time on the
// widest lanes), against the per-pixel formula: sizes from a pixel to larger than the target, both
// mirrors, sources reaching past the picture, destinations half off the target.
TEST_F(AffineParityTest, NearestStretchesPickTheReferenceTexels) {
    std::mt19937 rng(83);
    const int picture = gfxtest::MakeCoordImage(61, 47);
    const int target = plat::CreateTarget(90, 70, false);
    const std::vector<uint32_t> start(size_t(90 * 70), 0xFF203040u);
    for (int round = 0; round < 400; ++round) {
        const int sx = int(rng() % 70) - 5, sy = int(rng() % 56) - 5;
        const int sw = 1 + int(rng() % (round % 2 ? 9 : 70)), sh = 1 + int(rng() % (round % 2 ? 9 : 56));
        const int dx = int(rng() % 100) - 20, dy = int(rng() % 80) - 15;
        int dw = 1 + int(rng() % (round % 3 ? 40 : 130)), dh = 1 + int(rng() % (round % 3 ? 40 : 100));
        if (rng() % 2) dw = -dw;  // mirrored
        if (rng() % 2) dh = -dh;
        std::vector<uint32_t> out[kPaths];
        for (int path = 0; path < kPaths; ++path) {
            UsePath(path);
            Restart(target, start, 90, 70);
            plat::SetSampling(plat::Sampling::Nearest);
            plat::DrawImageRegionStretched(dx, dy, dx + dw, dy + dh, sx, sy, sw, sh, picture, false);
            out[path] = gfxtest::Pixels(target);
        }
        for (int path = 1; path < kPaths; ++path)
            ASSERT_EQ(out[0], out[path])
                << "path " << path << " round " << round << " source " << sx << "," << sy << " " << sw << "x"
                << sh << " to " << dx << "," << dy << " " << dw << "x" << dh;
    }
}

// Small windows of stretches far larger than the target pick the per-pixel formula's columns and rows:
// deep inside huge enlargements (up to where the small stretches' 32-bit steps stop), and shrunk so far
// that one pixel steps over up to millions of picture pixels, mirrored or not, along a picture 8,192
// pixels long whose every pixel has its own colour.
TEST_F(AffineParityTest, SmallWindowsOfHugeStretchesPickTheReferencePixels) {
    std::mt19937 rng(97);
    constexpr int kLong = 8192, kWindow = 64;
    std::vector<uint32_t> px(size_t(kLong) * 2);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i);
    const int pictures[2] = {gfxtest::MakeImage(kLong, 2, px), gfxtest::MakeImage(2, kLong, px)};
    const int targets[2] = {plat::CreateTarget(kWindow, 2, false), plat::CreateTarget(2, kWindow, false)};
    const std::vector<uint32_t> start(size_t(kWindow) * 2, 0xFF203040u);
    int drawn = 0;
    for (int round = 0; round < 600; ++round) {
        // Along the long axis: destination pixels k0 .. k0 + 63 of dest, from len picture pixels at from.
        int64_t dest, len, k0;
        if (round % 2 == 0) {  // deep inside an enlargement, p = (2k + 1) len near 2^30 or past 2^31 at times
            dest = kWindow + int64_t(rng() % ((1u << 19) - kWindow));
            k0 = int64_t(rng() % uint32_t(dest - kWindow + 1));
            const int64_t most = std::max<int64_t>(1, ((int64_t(1) << 30) / (2 * (k0 + kWindow) - 1)));
            len = round % 8 == 0   ? most + int64_t(rng() % 3) - 1
                  : round % 8 == 4 ? most * (2 + int64_t(rng() % 3))  // p past 2^31
                                   : 1 + int64_t(rng() % uint32_t(most));
        } else {  // shrunk far: the whole destination in the window
            dest = 1 + int64_t(rng() % kWindow);
            k0 = 0;
            len = int64_t(1) << (10 + rng() % 20);
            len += int64_t(rng() % uint32_t(len));
        }
        len = std::clamp<int64_t>(len, 1, (int64_t(1) << 30) - 1);
        // The picture under a random destination pixel of the window.
        const int64_t k = k0 + int64_t(rng() % uint32_t(std::min<int64_t>(kWindow, dest - k0)));
        const int from = int(std::max<int64_t>(-((2 * k + 1) * len / (2 * dest)) + int64_t(rng() % kLong),
                                               -(int64_t(3) << 29)));
        const bool mirror = rng() % 2, tall = round % 4 >= 2;
        const int a1 = int(-k0), a2 = int(-k0 + dest);
        SCOPED_TRACE(testing::Message() << "round " << round << " from " << from << " len " << len << " dest "
                                        << dest << " k0 " << k0 << " mirror " << mirror << " tall " << tall);
        std::vector<uint32_t> out[kPaths];
        for (int path = 0; path < kPaths; ++path) {
            UsePath(path);
            plat::gfx::SetDrawThreads(path > 0 && round % 3 == 0 ? 4 : 1);  // drawn now or replayed in bands
            Restart(targets[tall], start, tall ? 2 : kWindow, tall ? kWindow : 2);
            SetDrawState(BlendMode::Alpha, 255, false, false);
            const int d1 = mirror ? a2 : a1, d2 = mirror ? a1 : a2;
            if (tall)
                plat::DrawImageRegionStretched(0, d1, 2, d2, 0, from, 2, int(len), pictures[1], false);
            else
                plat::DrawImageRegionStretched(d1, 0, d2, 2, from, 0, int(len), 2, pictures[0], false);
            out[path] = gfxtest::Pixels(targets[tall]);
        }
        drawn += out[0] != start;
        for (int path = 1; path < kPaths; ++path) ASSERT_EQ(out[0], out[path]) << "path " << path;
    }
    EXPECT_GT(drawn, 600 * 3 / 4);
}

// Nearest stretches, picked and blended in one pass, against the plain loops: every rule and
// parameter, tint, both target kinds, enlarged and shrunk (columns too far apart for one load),
// mirrored, cut by the clip rectangle and the target on every side (the last pixels of a row inside
// the target or at its right edge), from parts of a picture ending at its last column, a picture
// stretched onto itself (drawn row by row instead), and rows wider than the kernel's 512 columns.
TEST_F(AffineParityTest, NearestStretchesBlendAsThePlainLoops) {
    std::mt19937 rng(89);
    const int picture = SpriteOf(40, 24, rng);
    // One draw with the plain loops and with the fast paths; how many changed the target.
    int drawn = 0;
    const auto both = [&](int target, const std::vector<uint32_t>& start, int w, int h, int round, int dx,
                          int dy, int dw, int dh, int sx, int sy, int sw, int sh, const int clip[4],
                          bool self) {
        const auto [mode, param] = RuleOfRound(round, rng);
        const bool trans = round % 7 != 3, tinted = round % 5 == 1;
        std::vector<uint32_t> out[2];
        for (int fast = 0; fast < 2; ++fast) {
            plat::gfx::SetFastPaths(fast == 1);
            Restart(target, start, w, h);
            SetDrawState(mode, param, false, tinted);
            plat::SetClipRect(clip[0], clip[1], clip[2], clip[3]);
            plat::DrawImageRegionStretched(dx, dy, dx + dw, dy + dh, sx, sy, sw, sh, self ? target : picture,
                                           trans);
            out[fast] = gfxtest::Pixels(target);
        }
        drawn += out[1] != start;
        ASSERT_EQ(out[0], out[1]);
    };
    const struct {
        const char* what;
        double sx, sy;  // destination size over source size; negative mirrors
    } stretches[] = {{"enlarged by 1.3", 1.3, 1.2}, {"shrunk to 0.7", 0.7, 0.8}, {"shrunk by 3", 0.33, 0.5},
                     {"mirrored", -1.7, -1.1},      {"enlarged by 5", 5, 3},     {"one to one across", 1, 2}};
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(64, 48, dstAlpha);
        const std::vector<uint32_t> start = StartPixels(64, 48, dstAlpha, rng);
        for (const auto& st : stretches) {
            drawn = 0;
            for (int round = 0; round < 36; ++round) {
                // Source rectangles often end at the picture's last column or reach past it.
                const int sw = 1 + int(rng() % 24), sh = 1 + int(rng() % 16);
                const int sx = rng() % 3 == 0 ? 40 - sw : int(rng() % 44) - 2, sy = int(rng() % 26) - 2;
                const int dw = int(std::lround(sw * st.sx)), dh = int(std::lround(sh * st.sy));
                // Centred from just off the target's left and top to just off its right and bottom.
                const int dx = int(rng() % 76) - 6 - dw / 2, dy = int(rng() % 60) - 6 - dh / 2;
                const int clip[4] = {int(rng() % 12), int(rng() % 10), 52 + int(rng() % 20),
                                     38 + int(rng() % 14)};
                SCOPED_TRACE(testing::Message() << st.what << " round " << round << " dstAlpha " << dstAlpha
                                                << " source " << sx << "," << sy << " " << sw << "x" << sh
                                                << " to " << dx << "," << dy << " " << dw << "x" << dh);
                both(target, start, 64, 48, round, dx, dy, dw, dh, sx, sy, sw, sh, clip,
                     round == 35 && !dstAlpha);
            }
            EXPECT_GT(drawn, 36 / 4) << st.what;
        }
    }
    // Rows of 513 to 1,100 pixels, enlarged or mirrored, some reaching the target's right edge.
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(1100, 6, dstAlpha);
        const std::vector<uint32_t> start = StartPixels(1100, 6, dstAlpha, rng);
        drawn = 0;
        for (int round = 0; round < 12; ++round) {
            const int sw = 9 + int(rng() % 31), sh = 1 + int(rng() % 8), sx = int(rng() % 8),
                      sy = int(rng() % 16);
            const int dw = 513 + int(rng() % 588), dx = round % 3 == 0 ? 1100 - dw : int(rng() % (1101 - dw));
            const int clip[4] = {0, 0, round % 4 == 1 ? 1100 - int(rng() % 8) : 1100, 6};
            SCOPED_TRACE(testing::Message()
                         << "wide round " << round << " dstAlpha " << dstAlpha << " to " << dx << " " << dw);
            if (round % 2)
                both(target, start, 1100, 6, round, dx + dw, 0, -dw, 6, sx, sy, sw, sh, clip, false);
            else
                both(target, start, 1100, 6, round, dx, 0, dw, 6, sx, sy, sw, sh, clip, false);
        }
        EXPECT_GT(drawn, 12 / 2);
    }
}

// Coverage masks (glyphs) blended by the vector kernels on eight and on the widest lanes against the
// plain loops: masks with empty and full groups of eight and soft ones, every width around the
// vector groups, every blend mode, tint, both target kinds, masks half off the target.
TEST_F(AffineParityTest, CoverageMasksMatchTheReferenceLoops) {
    std::mt19937 rng(47);
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(40, 30, dstAlpha);
        const std::vector<uint32_t> start = StartPixels(40, 30, dstAlpha, rng);
        for (int round = 0; round < 150; ++round) {
            const BlendMode mode = kAllModes[round % 6];
            const int param = round % 4 == 0 ? 255 : int(rng() % 256);
            const int w = 1 + round % 37, h = 1 + int(rng() % 12), pitch = w + int(rng() % 3);
            const int x = int(rng() % 44) - 8, y = int(rng() % 34) - 6;
            std::vector<uint8_t> mask(size_t(pitch) * h);
            for (size_t i = 0; i < mask.size(); ++i) {
                const size_t group = i / 8 % 3;  // runs of empty, full and soft coverage
                mask[i] = uint8_t(group == 0 ? 0 : group == 1 ? 255 : rng() & 255);
            }
            const uint32_t colour = rng() & 0xFFFFFF;
            std::vector<uint32_t> out[kPaths];
            for (int path = 0; path < kPaths; ++path) {
                UsePath(path);
                Restart(target, start, 40, 30);
                plat::SetBlendMode(mode, param);
                plat::SetTint(255, round % 3 ? 255 : 120, 255);
                plat::DrawCoverageMask(x, y, mask.data(), w, h, pitch, colour);
                out[path] = gfxtest::Pixels(target);
            }
            for (int path = 1; path < kPaths; ++path)
                ASSERT_EQ(out[0], out[path]) << "round " << round << " mode " << int(mode) << " dstAlpha "
                                             << dstAlpha << " path " << path;
        }
    }
}

// A mask drawn several times over in one draw against one coverage draw per copy in turn, with the
// vector kernels and with the plain loops: a text's shadow, eight edges and face, copies on the
// same place, seventeen copies (more than one draw holds) and copies far apart, every blend mode,
// tint, both target kinds, masks cut by the clip rectangle and the target on every side.
TEST_F(AffineParityTest, MaskCopiesMatchOneCoverageDrawPerCopy) {
    std::mt19937 rng(61);
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> at;
    } layouts[] = {
        {"shadow, edges and face",
         {{4, 4}, {-2, 0}, {2, 0}, {0, 2}, {0, -2}, {-2, -2}, {-2, 2}, {2, 2}, {2, -2}, {0, 0}}},
        {"one copy", {{0, 0}}},
        {"the same place three times", {{1, 1}, {1, 1}, {1, 1}}},
        {"seventeen copies",
         {{0, 0},
          {1, 0},
          {2, 0},
          {3, 0},
          {4, 0},
          {5, 0},
          {6, 0},
          {7, 0},
          {8, 0},
          {0, 1},
          {1, 1},
          {2, 1},
          {3, 1},
          {4, 1},
          {5, 1},
          {6, 1},
          {7, 1}}},
        {"far apart", {{-40, 3}, {45, -2}}},
    };
    for (const auto& layout : layouts) {
        int drawn = 0;  // rounds that changed the target at all
        for (bool dstAlpha : {false, true}) {
            const int target = plat::CreateTarget(48, 36, dstAlpha);
            const std::vector<uint32_t> start = StartPixels(48, 36, dstAlpha, rng);
            for (int round = 0; round < 48; ++round) {
                const auto [mode, param] = RuleOfRound(round, rng);
                const int w = 1 + round % 29, h = 1 + int(rng() % 14), pitch = w + int(rng() % 3);
                const int x = int(rng() % 56) - 8 - w / 2, y = int(rng() % 44) - 6 - h / 2;
                std::vector<uint8_t> mask(size_t(pitch) * h);
                for (size_t i = 0; i < mask.size(); ++i) {
                    const size_t group = (i + round) / 5 % 3;  // runs of empty, full and soft coverage
                    mask[i] = uint8_t(group == 0 ? 0 : group == 1 ? 255 : rng() & 255);
                }
                std::vector<plat::MaskCopy> copies;
                for (const auto& [dx, dy] : layout.at) copies.push_back({dx, dy, uint32_t(rng())});
                const int cx1 = int(rng() % 8), cy1 = int(rng() % 6), cx2 = 40 + int(rng() % 10),
                          cy2 = 30 + int(rng() % 8);
                SCOPED_TRACE(testing::Message() << layout.what << " round " << round << " mode " << int(mode)
                                                << " dstAlpha " << dstAlpha << " at " << x << "," << y);
                // Copy by copy plain and vector, then in one draw on eight lanes and on the widest.
                std::vector<uint32_t> out[4];
                for (int way = 0; way < 4; ++way) {
                    plat::gfx::SetFastPaths(way > 0);
                    plat::gfx::SetWideVectors(way != 2);
                    Restart(target, start, 48, 36);
                    plat::SetBlendMode(mode, param);
                    plat::SetTint(255, round % 3 ? 255 : 120, round % 3 ? 255 : 230);
                    plat::SetClipRect(cx1, cy1, cx2, cy2);
                    if (way < 2) {
                        for (const plat::MaskCopy& c : copies)
                            plat::DrawCoverageMask(x + c.dx, y + c.dy, mask.data(), w, h, pitch, c.color);
                    } else {
                        plat::DrawCoverageMaskCopies(x, y, mask.data(), w, h, pitch, copies.data(),
                                                     int(copies.size()));
                    }
                    out[way] = gfxtest::Pixels(target);
                }
                drawn += out[2] != start;
                for (int way = 1; way < 4; ++way) ASSERT_EQ(out[0], out[way]) << "way " << way;
            }
        }
        EXPECT_GT(drawn, 2 * 48 / 4) << layout.what;
    }
}

// Rule cross-fades through the vector kernels against the plain loops: rules of the picture's
// size and of other sizes (their columns picked apart), no rule (a plain fade), every blend mode,
// tint, both target kinds, pictures half off the target.
TEST_F(AffineParityTest, RuleCrossFadesMatchTheReferenceLoops) {
    std::mt19937 rng(53);
    const int sprite = SpriteOf(29, 17, rng);
    std::vector<uint32_t> rulePx(size_t(29 * 17));
    for (uint32_t& p : rulePx) p = rng();
    const int rules[] = {gfxtest::MakeImage(29, 17, rulePx), gfxtest::MakeImage(7, 5, rulePx),
                         gfxtest::MakeImage(23, 13, rulePx), -1};
    int drawn = 0;  // rounds that changed the target at all
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(40, 30, dstAlpha);
        const std::vector<uint32_t> start = StartPixels(40, 30, dstAlpha, rng);
        for (int round = 0; round < 96; ++round) {
            const BlendMode mode = kAllModes[round % 6];
            const int param = round % 4 == 0 ? 255 : int(rng() % 256);
            const int rule = rules[round / 6 % 4], v = int(rng() % 300) - 20, w = int(rng() % 300) - 20;
            const bool trans = round % 5 != 0;
            const int x = int(rng() % 30) - 10, y = int(rng() % 20) - 5;
            std::vector<uint32_t> out[2];
            for (int fast = 0; fast < 2; ++fast) {
                plat::gfx::SetFastPaths(fast == 1);
                Restart(target, start, 40, 30);
                plat::SetBlendMode(mode, param);
                plat::SetTint(255, round % 3 ? 255 : 140, 255);
                plat::DrawImageWithRule(x, y, sprite, trans, rule, v, w);
                out[fast] = gfxtest::Pixels(target);
            }
            drawn += out[0] != start;
            ASSERT_EQ(out[0], out[1])
                << "round " << round << " mode " << int(mode) << " rule " << rule << " dstAlpha " << dstAlpha;
        }
    }
    EXPECT_GT(drawn, 2 * 96 * 2 / 3);
}

// Axis-aligned stretches through the vector kernels on eight lanes and on the widest the processor
// has (one pass from the picture to the target there) against the plain loops: enlarged by 8 (the fast blur's
// draw), by a fraction and barely, mirrored, shrunk (taps too far apart for one load), from pictures narrower
// than one vector group and wide ones, with source rectangles reaching past the picture, clip
// rectangles and destinations half off the target; every rule, tint, both samplings, both target
// kinds, on one thread and in bands on four.
TEST_F(AffineParityTest, StretchedDrawsMatchTheReferenceLoops) {
    std::mt19937 rng(23);
    const struct {
        const char* what;
        int w, h;
        double sx, sy;  // destination size over source size; negative mirrors
    } stretches[] = {{"enlarged by 8", 41, 12, 8, 8},
                     {"enlarged by 2.6", 37, 9, 2.6, 1.7},
                     {"mirrored", 29, 11, -3, 1.5},
                     {"enlarged by 8, mirrored", 19, 7, -8, -8},
                     {"just over one to one", 64, 16, 1.02, 1.3},
                     {"enlarged across, shrunk down", 23, 60, 4, 0.4},
                     {"shrunk across by 1.5", 120, 10, 1 / 1.5, 3},
                     {"shrunk by 3", 150, 60, 1.0 / 3, 0.4},
                     {"narrow picture", 3, 5, 11, 6},
                     {"one column", 1, 7, 9, 2},
                     {"one row", 17, 1, 5, 9},
                     {"nearly one to one", 64, 16, 1.1, 1},
                     // Over enough rows for the columns to be worked out once for every band.
                     {"enlarged by 8, mirrored, tall", 19, 10, -8, -8},
                     {"shrunk across, tall", 120, 30, 1 / 1.5, 3}};
    constexpr int kW = 320, kH = 180;
    for (const auto& st : stretches) {
        std::vector<uint32_t> px(size_t(st.w * st.h));
        for (uint32_t& p : px) p = rng();
        const int picture = gfxtest::MakeImage(st.w, st.h, px);
        for (bool dstAlpha : {false, true}) {
            const int target = plat::CreateTarget(kW, kH, dstAlpha);
            int drawn = 0;  // rounds that changed the target at all
            std::vector<uint32_t> start(size_t(kW) * kH), out[kPaths];
            for (int round = 0; round < 24; ++round) {
                SCOPED_TRACE(testing::Message() << st.what << " round " << round << " dstAlpha " << dstAlpha);
                const auto [mode, param] = RuleOfRound(round, rng);
                // Source rectangles reaching past the picture on any side, but never wholly off it.
                const int sx = std::min(int(rng() % 5) - 2, st.w - 1),
                          sy = std::min(int(rng() % 5) - 2, st.h - 1);
                const int sw = std::max(1 - sx, st.w - int(rng() % 4) + 2),
                          sh = std::max(1 - sy, st.h - int(rng() % 4) + 2);
                const int dw = int(std::lround(sw * st.sx)), dh = int(std::lround(sh * st.sy));
                // Two draws a round, together large enough for the drawing threads to take them in
                // bands when there are several.
                int dx[2], dy[2];
                for (int k = 0; k < 2; ++k) {
                    dx[k] = int(rng() % 200) - 40 - (dw < 0 ? dw : 0);
                    dy[k] = int(rng() % 120) - 30 - (dh < 0 ? dh : 0);
                }
                const bool bil = round % 4 != 3, trans = round % 3 != 0, tinted = round % 5 == 2;
                const int threads = round % 2 ? 4 : 1;
                const int clip[4] = {int(rng() % 30), int(rng() % 20), 220 + int(rng() % 110),
                                     120 + int(rng() % 70)};
                for (uint32_t& p : start) p = dstAlpha ? rng() : rng() | 0xFF000000u;
                for (int path = 0; path < kPaths; ++path) {
                    StartPath(path, threads, target, start, kW, kH, mode, param, bil, tinted, clip);
                    for (int k = 0; k < 2; ++k)
                        plat::DrawImageRegionStretched(dx[k], dy[k], dx[k] + dw, dy[k] + dh, sx, sy, sw, sh,
                                                       picture, trans);
                    gfxtest::ReadPixels(target, out[path]);
                }
                drawn += out[1] != start;
                ASSERT_EQ(out[0], out[1]) << "eight lanes";
                ASSERT_EQ(out[0], out[2]) << "widest lanes";
            }
            EXPECT_GT(drawn, 12) << st.what;
        }
    }
}

// Opaque pictures (their alpha counting as 255) stretched over an opaque target, untinted, at every
// strength and as copies: the widest lanes weigh the stretch's 16-bit channels without packing them
// first. Destination rows of every length modulo sixteen, mirrored, clipped, half off the target, on
// one thread and in bands on four.
TEST_F(AffineParityTest, OpaqueStretchesFadedOntoAnOpaqueTargetMatchTheReferenceLoops) {
    std::mt19937 rng(59);
    const struct {
        const char* what;
        int w, h;
        double sx, sy;  // destination size over source size, before a few columns more; negative mirrors
    } stretches[] = {{"enlarged by 8", 23, 14, 8, 8},
                     {"enlarged by 2.6", 37, 9, 2.6, 1.7},
                     {"mirrored", 29, 11, -3, -1.5},
                     {"barely enlarged", 64, 16, 1.02, 1.3},
                     {"narrow picture", 3, 5, 11, 6}};
    const std::pair<BlendMode, int> rules[] = {
        {BlendMode::Alpha, 1},   {BlendMode::Alpha, 3},   {BlendMode::Alpha, 77}, {BlendMode::Alpha, 128},
        {BlendMode::Alpha, 254}, {BlendMode::Alpha, 255}, {BlendMode::None, 90}};
    constexpr int kW = 240, kH = 150;
    const int target = plat::CreateTarget(kW, kH, false);
    std::vector<uint32_t> start(size_t(kW) * kH), out[kPaths];
    for (const auto& st : stretches) {
        std::vector<uint32_t> px(size_t(st.w * st.h));
        for (uint32_t& p : px) p = rng();
        const int picture = gfxtest::MakeImage(st.w, st.h, px);
        int drawn = 0;  // rounds that changed the target at all
        for (int round = 0; round < 32; ++round) {
            const auto [mode, param] = rules[round % 7];
            // Every row length modulo sixteen over the rounds.
            const int dw = int(std::lround(st.w * st.sx)) + (st.sx < 0 ? -1 : 1) * (round % 16),
                      dh = int(std::lround(st.h * st.sy));
            const int dx = int(rng() % 120) - 30 - std::min(dw, 0),
                      dy = int(rng() % 80) - 20 - std::min(dh, 0);
            const int clip[4] = {round % 3 ? 0 : int(rng() % 40), int(rng() % 20), kW - int(rng() % 3) * 30,
                                 kH - int(rng() % 30)};
            SCOPED_TRACE(testing::Message() << st.what << " round " << round << " width " << dw);
            for (uint32_t& p : start) p = rng() | 0xFF000000u;
            for (int path = 0; path < kPaths; ++path) {
                StartPath(path, round % 2 ? 4 : 1, target, start, kW, kH, mode, param, true, false, clip);
                plat::DrawImageStretched(dx, dy, dx + dw, dy + dh, picture, false);
                gfxtest::ReadPixels(target, out[path]);
            }
            drawn += out[0] != start;
            ASSERT_EQ(out[0], out[1]) << "eight lanes";
            ASSERT_EQ(out[0], out[2]) << "widest lanes";
        }
        EXPECT_GT(drawn, 20) << st.what;
    }
}

// Each vector version of the column stage on its own (the one a processor runs first hides the
// other): taps close together (one load and a permute), far apart (gathered) and close to the end
// of the row, against the plain formula.
TEST(ColumnStageTest, EveryVectorVersionMatchesThePlainFormula) {
    using Stage = int (*)(const uint32_t*, int, const int*, const int*, const uint16_t*, uint32_t*, int);
    const struct {
        const char* what;
        Stage stage;
        bool present;
    } versions[] = {{"AVX2", plat::gfx::LerpColumnsAvx2, plat::gfx::HasAvx2()},
                    {"AVX-512", plat::gfx::LerpColumnsAvx512, plat::gfx::HasAvx512()}};
    std::mt19937 rng(29);
    const int rowLen = 70, n = 160;
    std::vector<uint32_t> row(static_cast<size_t>(rowLen));
    for (uint32_t& p : row) p = rng();
    const struct {
        const char* what;
        double step;  // source columns per pixel
    } spreads[] = {{"enlarged by 8", 1.0 / 8}, {"enlarged by 1.3", 1 / 1.3}, {"shrunk by 2.5", 2.5 / 4}};
    int checked = 0;
    for (const auto& v : versions) {
        if (!v.present) continue;
        ++checked;
        for (const auto& sp : spreads)
            for (int round = 0; round < 20; ++round) {
                SCOPED_TRACE(testing::Message() << v.what << ", " << sp.what << " round " << round);
                // Positions from somewhere along the row, clamped at its end; every fourth round
                // shuffles some columns far away.
                std::vector<int> x0(n), x1(n);
                std::vector<uint16_t> f(n);
                const double start = (rng() % 1000) / 1000.0 * (rowLen - 1);
                for (int k = 0; k < n; ++k) {
                    const double u = start + k * sp.step * (round % 2 ? 1 : 4);
                    x0[size_t(k)] = std::min(int(u), rowLen - 1);
                    x1[size_t(k)] = std::min(x0[size_t(k)] + 1, rowLen - 1);
                    if (round % 4 == 3 && rng() % 5 == 0) x0[size_t(k)] = int(rng() % unsigned(rowLen));
                    f[size_t(k)] = uint16_t(rng() % 257);
                }
                std::vector<uint32_t> out(n, 0x12345678u);
                const int done = v.stage(row.data(), rowLen, x0.data(), x1.data(), f.data(), out.data(), n);
                ASSERT_EQ(done, n);
                for (int k = 0; k < n; ++k) {
                    uint32_t want = 0;
                    const uint32_t a = row[size_t(x0[size_t(k)])], b = row[size_t(x1[size_t(k)])],
                                   fx = f[size_t(k)];
                    for (int sh = 0; sh < 32; sh += 8)
                        want |= ((((a >> sh) & 255) * (256 - fx) + ((b >> sh) & 255) * fx + 128) >> 8) << sh;
                    ASSERT_EQ(out[size_t(k)], want) << "pixel " << k;
                }
            }
    }
    if (checked == 0) GTEST_SKIP() << "no vector unit for the column stage";
}

// The row kernel on its own: lines starting outside the clamp rectangle on either side, crossing
// it at every slope, with the lane carries of small and large steps; each sample against the rule
// with its taps clamped one at a time.
TEST(ClampedBilinearTest, RowsMatchClampedSamples) {
    std::mt19937 rng(5);
    const int w = 23, h = 19;
    std::vector<uint32_t> img(size_t(w * h));
    for (uint32_t& p : img) p = rng();
    const int64_t px = int64_t(1) << 32;
    int checked = 0;
    for (int round = 0; round < 400; ++round) {
        int lim[4];  // columns lim[0]..lim[1], rows lim[2]..lim[3], at least two of each
        lim[0] = int(rng() % 8);
        lim[1] = lim[0] + 1 + int(rng() % unsigned(w - 1 - lim[0]));
        lim[2] = int(rng() % 6);
        lim[3] = lim[2] + 1 + int(rng() % unsigned(h - 1 - lim[2]));
        int64_t U = int64_t(rng() % (w + 12)) * px - 6 * px + rng();
        int64_t V = int64_t(rng() % (h + 12)) * px - 6 * px + rng();
        // Steps from tiny fractions up to several pixels per pixel, either sign.
        const int64_t scale[] = {px >> 12, px >> 4, px, 3 * px};
        int64_t dU = int64_t(rng() % (2 * scale[round % 4])) - scale[round % 4];
        int64_t dV = int64_t(rng() % (2 * scale[(round / 4) % 4])) - scale[(round / 4) % 4];
        const int n = 1 + int(rng() % 40);
        std::vector<uint32_t> out(size_t(n + 8));
        if (!plat::gfx::BilinearClampedSpan(img.data(), w, h, U, V, dU, dV, lim, out.data(), n))
            GTEST_SKIP() << "no vector unit for the clamped kernel";
        for (int k = 0; k < n; ++k) {
            int64_t u = U + dU * k, v = V + dV * k;
            int64_t xi = u >> 32, yi = v >> 32;
            auto cx = [&](int64_t x) { return int(std::clamp<int64_t>(x, lim[0], lim[1])); };
            auto cy = [&](int64_t y) { return int(std::clamp<int64_t>(y, lim[2], lim[3])); };
            const uint32_t* r0 = img.data() + cy(yi) * w;
            const uint32_t* r1 = img.data() + cy(yi + 1) * w;
            uint32_t e = plat::gfx::Bilerp(r0[cx(xi)], r0[cx(xi + 1)], r1[cx(xi)], r1[cx(xi + 1)],
                                           uint32_t(u >> 24) & 255, uint32_t(v >> 24) & 255);
            ASSERT_EQ(out[size_t(k)], e) << "round " << round << " pixel " << k;
            ++checked;
        }
    }
    EXPECT_GT(checked, 4000);
}

// The rows of one polygon found eight at a time, against a plain count: polygons ending on either side
// of a group of eight and at the last row, the rows laid out to end where an unreadable page begins, so
// that a row read past the count faults.
TEST(PolygonRowsTest, EndsAndPixelsMatchAPlainCountWithoutReadingPastTheRows) {
    if (!plat::gfx::HasAvx512VL()) GTEST_SKIP() << "no AVX-512 on this processor";
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    constexpr int kMost = 40;  // rows laid out: fits a page
    ASSERT_GE(page, kMost * sizeof(plat::gfx::SampleSpan));
    void* const mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(mem) + page, page, PROT_NONE), 0);
    std::mt19937 rng(3);
    int checked = 0;
    for (int count = 1; count <= kMost; ++count) {
        // The rows end at the page's end.
        auto* const spans = reinterpret_cast<plat::gfx::SampleSpan*>(static_cast<char*>(mem) + page) - count;
        for (int first : {1, 7, 8, 9, 16, 17, count}) {  // rows of the first polygon
            if (first > count) continue;
            int polygon = 0, expectPixels = 0;  // a batch's first polygon: rows not read must not count
            for (int r = 0; r < count; ++r) {
                if (r == first) polygon += 1 + int(rng() % 2);
                const int n = 1 + int(rng() % 300);
                spans[r] = plat::gfx::SampleSpan{nullptr, int64_t(rng()), -int64_t(rng()), n, polygon};
                if (r < first) expectPixels += n;
            }
            int pixels = -1;
            ASSERT_EQ(plat::gfx::PolygonRowsAvx512(spans, count, pixels), first) << count;
            EXPECT_EQ(pixels, expectPixels) << count << " rows, first polygon " << first;
            ++checked;
        }
    }
    munmap(mem, 2 * page);
    EXPECT_GT(checked, 150);
}

// Covered boxes blended "over" an opaque target whose alpha bytes vary, against the rule pixel by
// pixel: a half row (a row of an eight-column box, or eight columns of a sixteen-column box's row)
// whose samples are all clear keeps its target pixels, alpha too; the others are blended, alpha 255.
// Overlapping polygons in list order, sampling a picture with clear patches.
TEST(CoveredBoxesTest, HalfRowsOfClearSamplesKeepTheirTargetPixels) {
    if (!plat::gfx::CoveredBoxes()) GTEST_SKIP() << "no covered boxes on this processor";
    std::mt19937 rng(23);
    const int iw = 24, ih = 20, tw = 61, th = 47;
    std::vector<uint32_t> img(size_t(iw * ih));
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x)
            img[size_t(y * iw + x)] = (x / 5 + y / 4) % 3 == 0 ? rng() & 0xFFFFFF : rng();
    const int lim[4] = {0, iw - 1, 0, ih - 1}, white[3] = {255, 255, 255};
    auto sample = [&](int64_t u, int64_t v) {
        auto cx = [&](int64_t x) { return int(std::clamp<int64_t>(x, lim[0], lim[1])); };
        auto cy = [&](int64_t y) { return int(std::clamp<int64_t>(y, lim[2], lim[3])); };
        const int64_t xi = u >> 32, yi = v >> 32;
        const uint32_t* r0 = img.data() + cy(yi) * iw;
        const uint32_t* r1 = img.data() + cy(yi + 1) * iw;
        return plat::gfx::Bilerp(r0[cx(xi)], r0[cx(xi + 1)], r1[cx(xi)], r1[cx(xi + 1)],
                                 uint32_t(u >> 24) & 255, uint32_t(v >> 24) & 255);
    };
    const int64_t px = int64_t(1) << 32;
    auto step = [&] { return int64_t(rng() % uint64_t(3 * px)) - 3 * px / 2; };
    int kept = 0, blended = 0;  // half rows
    for (int round = 0; round < 100; ++round) {
        const plat::gfx::BlendOp op{BlendMode::Alpha, round % 3 == 0 ? 255 : int(rng() % 256), true, false};
        std::vector<uint32_t> viaBoxes(size_t(tw * th));
        for (uint32_t& p : viaBoxes) p = rng();
        std::vector<uint32_t> expected = viaBoxes;
        std::vector<plat::gfx::CoveredBox> boxes;
        std::vector<plat::gfx::SampleSteps> steps;
        for (int poly = 0; poly < 12; ++poly) {
            // A box of w columns and `rows` rows at (x, y), each row one run of columns or none.
            const int w = 1 + int(rng() % 16), rows = 1 + int(rng() % 24), wide = w > 8 ? 16 : 8;
            const int x = int(rng() % unsigned(tw - w + 1)), y = int(rng() % unsigned(th - rows + 1));
            const plat::gfx::SampleSteps st{step(), step(), step(), step()};
            const int64_t U = int64_t(rng() % unsigned(iw)) * px + rng(),
                          V = int64_t(rng() % unsigned(ih)) * px + rng();
            steps.push_back(st);
            for (int r0 = 0; r0 < rows; r0 += 64 / wide) {
                uint64_t mask = 0;
                for (int r = r0; r < std::min(rows, r0 + 64 / wide); ++r) {
                    const int lo = int(rng() % unsigned(w)), hi = lo + int(rng() % unsigned(w - lo));
                    if (rng() % 6 == 0) continue;
                    mask |= ((uint64_t(2) << hi) - (uint64_t(1) << lo)) << ((r - r0) * wide);
                    for (int from = lo; from <= hi;) {  // the row's halves
                        const int to = wide == 16 ? std::min(hi, (from | 7)) : hi;
                        uint32_t s[16];
                        bool clear = true;
                        for (int c = from; c <= to; ++c) {
                            s[c - from] = sample(U + c * st.dU + r * st.dUy, V + c * st.dV + r * st.dVy);
                            clear = clear && s[c - from] >> 24 == 0;
                        }
                        kept += clear;
                        blended += !clear;
                        uint32_t* at = expected.data() + (y + r) * tw + x;
                        for (int c = from; c <= to && !clear; ++c) {
                            plat::gfx::BlendSpanRef(op, &s[c - from], at + c, 1);
                            at[c] |= 0xFF000000u;
                        }
                        from = to + 1;
                    }
                }
                if (mask)
                    boxes.push_back(
                        {viaBoxes.data() + (y + r0) * tw + x, U, V, mask, int(steps.size()) - 1, wide, r0});
            }
        }
        plat::gfx::BoxesBlend(true, img.data(), iw, boxes.data(), int(boxes.size()), steps.data(), lim, tw,
                              op, white);
        ASSERT_EQ(expected, viaBoxes) << "round " << round;
    }
    EXPECT_GT(kept, 500);
    EXPECT_GT(blended, 2000);
}
// Many small pictures cut from one sheet and turned, as a shooting game draws its bullets: every
// picture size, angle (none, quarter turns, odd ones, a hair off a quarter turn) and sub-pixel place
// of the table, the adding, subtracting and "over" rules untinted (and one tinted), drawn in runs
// that overlap one another, some cut by the clip or the target's edges, on one drawing thread and
// on four (band edges through them), against the plain loops: the same bytes on every path.
TEST_F(AffineParityTest, SmallTurnedPicturesOfASheetMatchThePlainLoops) {
    std::mt19937 rng(83);
    const int sheet = SpriteOf(160, 40, rng);
    struct Cut {
        int x, y, w, h;
    };
    const Cut kCuts[] = {{0, 0, 2, 2},    {3, 1, 3, 5},    {10, 10, 20, 20},
                         {40, 4, 28, 28}, {70, 0, 40, 17}, {120, 2, 9, 31}};
    const double kQuarter = M_PI / 2;
    const double kAngles[] = {0,      kQuarter,  2 * kQuarter, -kQuarter,      0.5236,
                              2.0001, -1.234567, 1e-7,         kQuarter + 3e-7};
    const double kPlaces[] = {0, 0.25, 0.5, 0.75, 0.999, 0.0039};
    const BlendMode kModes[] = {BlendMode::Add, BlendMode::Sub, BlendMode::Alpha, BlendMode::None};
    constexpr int kW = 96, kH = 120;
    int drawn = 0;
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(kW, kH, dstAlpha);
        for (int round = 0; round < 48; ++round) {
            const BlendMode mode = kModes[round % 4];
            const int param = round % 3 == 0 ? int(rng() % 256) : 255;
            const bool tint = round % 11 == 5, trans = round % 8 != 7;
            const int threads = round / 4 % 2 ? 4 : 1;
            const int clip[4] = {round % 5 == 0 ? 0 : int(rng() % 20), round % 5 == 0 ? 0 : int(rng() % 30),
                                 round % 5 == 0 ? kW : kW - int(rng() % 20),
                                 round % 5 == 0 ? kH : kH - int(rng() % 30)};
            struct Place {
                Cut cut;
                double x, y, angle;
            };
            std::vector<Place> places;
            for (int k = 0; k < 40; ++k) {
                const Cut c = kCuts[(round + k) % std::size(kCuts)];
                places.push_back({c, int(rng() % (kW + 20)) - 10 + kPlaces[rng() % std::size(kPlaces)],
                                  int(rng() % (kH + 20)) - 10 + kPlaces[rng() % std::size(kPlaces)],
                                  kAngles[(round * 7 + k) % std::size(kAngles)]});
            }
            const std::vector<uint32_t> start = StartPixels(kW, kH, dstAlpha, rng);
            std::vector<uint32_t> out[kPaths];
            for (int path = 0; path < kPaths; ++path) {
                StartPath(path, threads, target, start, kW, kH, mode, param, true, tint, clip);
                for (const Place& p : places)
                    plat::DrawImageRotatedPivot(p.x, p.y, p.cut.w / 2.0, p.cut.h / 2.0, 1.0, p.angle, sheet,
                                                plat::SrcRect{p.cut.x, p.cut.y, p.cut.w, p.cut.h}, trans);
                out[path] = gfxtest::Pixels(target);
            }
            drawn += out[0] != start;
            for (int path = 1; path < kPaths; ++path)
                ASSERT_EQ(out[0], out[path]) << "round " << round << " mode " << int(mode) << " dstAlpha "
                                             << dstAlpha << " path " << path << " threads " << threads;
        }
    }
    EXPECT_EQ(drawn, 2 * 48);
}
// A turned draw depends on its own angle alone, whatever angles were drawn before it (their cosines
// and sines are kept by angle): each of more angles than are kept, quarter turns among them, drawn
// after all the others gives the pixels it gives drawn first on a thread of its own.
TEST_F(AffineParityTest, ATurnedDrawDependsOnlyOnItsOwnAngle) {
    std::mt19937 rng(97);
    const int sprite = SpriteOf(9, 7, rng);
    const int target = plat::CreateTarget(24, 24, false);
    plat::gfx::SetDrawThreads(1);
    gfxtest::ResetState();
    plat::SetSampling(plat::Sampling::Bilinear);
    std::vector<double> angles;
    for (int k = 0; k < 300; ++k)
        angles.push_back(k % 10 == 0 ? k / 10 * M_PI / 2 : (rng() % 100000) / 7919.0);
    auto drawAt = [&](double angle) {
        plat::SetRenderTarget(target);
        plat::ClearTarget();
        plat::DrawImageRotatedPivot(12.3, 11.7, 4.5, 3.5, 1.5, angle, sprite, plat::SrcRect{0, 0, 9, 7},
                                    true);
        return gfxtest::Pixels(target);
    };
    for (double a : angles) drawAt(a);
    int differing = 0;
    std::vector<uint32_t> previous;
    for (double a : angles) {
        std::vector<uint32_t> alone;
        std::thread([&] { alone = drawAt(a); }).join();
        const std::vector<uint32_t> after = drawAt(a);
        ASSERT_EQ(alone, after) << "angle " << a;
        differing += after != previous;
        previous = after;
    }
    EXPECT_GT(differing, 250);  // the angles draw apart
}
}  // namespace
