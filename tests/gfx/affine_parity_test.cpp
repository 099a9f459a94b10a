// Rotated, pivoted and quad draws through the vector kernels against the plain per-pixel loops:
// random angles, scales (negative too), positions half off the target, clip rectangles, source
// rectangles reaching past the image, both samplings, every blend mode, tint, both target kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/gfx/kernels.h"
#include "tests/gfx/gfx_test_util.h"

namespace {

using plat::BlendMode;

struct AffineParityTest : ::testing::Test {
    void TearDown() override {
        plat::gfx::SetFastPaths(true);
        gfxtest::ResetState();
        plat::DeleteAllImages();
    }
};

TEST_F(AffineParityTest, FastPathsMatchTheReferenceLoops) {
    std::mt19937 rng(11);
    auto uni = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    // Sprite content with clear borders, soft edges and random colours, plus a one-pixel column.
    std::vector<uint32_t> px(37 * 29);
    for (uint32_t& p : px) {
        uint32_t a = rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng() & 255;
        p = a << 24 | (rng() & 0xFFFFFF);
    }
    const int sprite = gfxtest::MakeImage(37, 29, px);
    const BlendMode modes[] = {BlendMode::None, BlendMode::Alpha,  BlendMode::Add,
                               BlendMode::Sub,  BlendMode::InvSrc, BlendMode::MulAlpha};
    struct Shape {
        const char* what;
        int kind;  // 0 rotated about the centre, 1 pivot with a source rectangle, 2 free quad
    } shapes[] = {{"rotated", 0}, {"pivot", 1}, {"quad", 2}};
    int drawn = 0;  // rounds that changed the target at all
    for (bool dstAlpha : {false, true}) {
        const int target = plat::CreateTarget(71, 53, dstAlpha);
        const plat::gfx::Surface* t = plat::gfx::LookupSurface(target);
        for (const Shape& shape : shapes)
            for (int round = 0; round < 150; ++round) {
                std::vector<uint32_t> start(size_t(71 * 53));
                for (uint32_t& p : start) p = dstAlpha ? rng() : rng() | 0xFF000000u;
                const BlendMode mode = modes[rng() % 6];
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
                std::vector<uint32_t> out[2];
                for (int fast = 0; fast < 2; ++fast) {
                    plat::gfx::SetFastPaths(fast == 1);
                    for (int row = 0; row < 53; ++row)
                        std::copy_n(start.data() + row * 71, 71, t->pixels + ptrdiff_t(row) * t->stride);
                    plat::SetRenderTarget(target);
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
                    out[fast] = gfxtest::Pixels(target);
                }
                drawn += out[0] != start;
                ASSERT_EQ(out[0], out[1])
                    << shape.what << " round " << round << " mode " << int(mode) << " dstAlpha " << dstAlpha;
            }
    }
    EXPECT_GT(drawn, 2 * 3 * 150 / 2);
}

}  // namespace
