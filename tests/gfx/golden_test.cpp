// Golden composite scenes compared exactly. On a mismatch the actual picture and a difference
// mask are written next to the build; VG_UPDATE_GOLDEN=1 rewrites the stored pictures (review
// them before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/gfx/gfx_test_util.h"
#include "tests/support/test_support.h"

namespace {

using plat::BlendMode;

// A 32 x 32 sprite: a soft-edged disc with a colour ramp, and an opaque 8 x 8 checker corner.
int Sprite() {
    // The 32 x 32 sprite mixes opaque, half-transparent and fully transparent texels, so every
    // blend mode is exercised.
    std::vector<uint32_t> px;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The centre 15.5 sits between pixels, so the disc is symmetric about the pixel grid.
            double d = std::hypot(x - 15.5, y - 15.5);
            // Alpha is full inside radius 12, zero beyond 15, and linear between; for example d =
            // 13.5 gives 1.5 / 3 × 255 ≈ 127.
            uint32_t a = d < 12 ? 255 : d > 15 ? 0 : uint32_t((15 - d) / 3 * 255);
            // Red rises with x, green with y, and blue falls with x, so a misplaced texel changes
            // colour.
            uint32_t p = a << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | uint32_t(255 - x * 4);
            // (x ^ y) & 2 alternates white and dark grey in 2 x 2 cells over the top-left 8 x 8.
            if (x < 8 && y < 8) p = ((x ^ y) & 2) ? 0xFFFFFFFF : 0xFF202020;
            px.push_back(p);
        }
    return gfxtest::MakeImage(32, 32, px);
}

// Background: vertical stripes and a gradient, opaque.
void Background(int w, int h) {
    // This writes straight into the current target's pixels without any draw call: 6-pixel red
    // stripes, a green ramp down the rows, and constant blue.
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(plat::GetRenderTarget());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->pixels[y * s->stride + x] =
                0xFF000000u | uint32_t((x / 6) % 2 ? 200 : 60) << 16 | uint32_t(y * 255 / h) << 8 | 96;
}

struct Scene {
    const char* name;
    int w, h;
    std::function<void()> draw;  // draws onto the current (opaque) target
};

const double kPi = 3.14159265358979323846;

// Each scene draws onto a fresh opaque target, and the test compares the result with the stored
// PNG of the same name.
const Scene kScenes[] = {
    {"blend_grid", 240, 96,
     [] {
         Background(240, 96);
         int spr = Sprite();
         // Each mode is paired with its alpha argument: six columns 39 pixels apart, one per mode.
         const std::pair<BlendMode, int> modes[] = {{BlendMode::None, 255},   {BlendMode::Alpha, 128},
                                                    {BlendMode::Add, 200},    {BlendMode::Sub, 160},
                                                    {BlendMode::InvSrc, 255}, {BlendMode::MulAlpha, 255}};
         for (int i = 0; i < 6; ++i) {
             plat::SetBlendMode(modes[i].first, modes[i].second);
             // The same sprite is drawn with the last flag true in the row at 4 and false in the
             // row at 40, under the same mode.
             plat::DrawImage(4 + i * 39, 4, spr, true);
             plat::DrawImage(4 + i * 39, 40, spr, false);
             // The tint applies to the filled bar and is reset at once, so the next column's
             // sprites are drawn untinted.
             plat::SetTint(255, 160, 80);
             plat::FillRect(4 + i * 39, 76, 36 + i * 39, 92, 0x4080FF);
             plat::SetTint(255, 255, 255);
         }
         // An alpha target composited back.
         int layer = plat::CreateTarget(40, 40, true);
         // The screen handle is saved so the render target can be restored after drawing into the
         // layer.
         int screen = plat::GetRenderTarget();
         plat::SetRenderTarget(layer);
         plat::SetBlendMode(BlendMode::None, 255);
         plat::DrawImage(0, 0, spr, true);
         plat::SetBlendMode(BlendMode::Alpha, 100);
         plat::DrawImage(8, 8, spr, true);
         plat::FillCircle(30, 30, 8, 0xFF0000);
         plat::SetRenderTarget(screen);
         plat::SetBlendMode(BlendMode::None, 255);
         plat::DrawImage(200, 50, layer, true);
     }},
    {"transforms", 256, 128,
     [] {
         Background(256, 128);
         int spr = Sprite();
         for (plat::Sampling smp : {plat::Sampling::Nearest, plat::Sampling::Bilinear}) {
             // Nearest sampling draws the top half and bilinear the bottom, at oy 0 and 64.
             int oy = smp == plat::Sampling::Nearest ? 0 : 64;
             plat::SetSampling(smp);
             plat::DrawImageStretched(2, oy + 2, 50, oy + 26, spr, true);
             plat::DrawImageStretched(50, oy + 60, 2, oy + 28, spr, true);  // mirrored both ways
             plat::DrawImageRotated(76, oy + 32, 1.3, 0.5, spr, true);
             plat::DrawImageRotated(120, oy + 32, 1.0, kPi / 2, spr, true);
             // The negative scale here reflects the 20 x 24 source region about pivot (4, 4).
             plat::DrawImageRotatedPivot(160, oy + 20, 4, 4, -1.5, 0.3, spr, plat::SrcRect{0, 0, 20, 24},
                                         true);
             plat::DrawImageQuad(180, oy + 4, 230, oy + 10, 250, oy + 58, 176, oy + 50, spr,
                                 plat::SrcRect{4, 4, 24, 24}, true);
             plat::Vertex v[6] = {{200, float(oy) + 30, 255, 0, 0, 255, 0, 0},
                                  {254, float(oy) + 40, 0, 255, 0, 255, 1, 0},
                                  {210, float(oy) + 62, 0, 0, 255, 160, 0, 1},
                                  {150, float(oy) + 50, 255, 255, 255, 255, 0, 0},
                                  {190, float(oy) + 62, 255, 255, 0, 255, 1, 1},
                                  {140, float(oy) + 63, 0, 255, 255, 255, 0, 1}};
             // The triangles add their vertex colours onto the scene, then the blend mode goes
             // back to None for the next row.
             plat::SetBlendMode(BlendMode::Add, 255);
             plat::DrawTriangles(v, 6, spr, true);
             plat::SetBlendMode(BlendMode::None, 255);
         }
     }},
    {"filters", 192, 64,
     [] {
         Background(192, 64);
         int spr = Sprite();
         // The top row of six sprites is drawn first and captured into out. Each bottom cell then
         // shows one filter applied to a 32 x 32 tile of that capture.
         for (int i = 0; i < 6; ++i) plat::DrawImage(i * 32, 0, spr, true);
         int screen = plat::GetRenderTarget();
         int out = plat::CreateImage(192, 32);
         plat::CaptureRegion(0, 0, 192, 32, out);
         int part = plat::CreateImage(32, 32);
         auto strip = [&](int i, const std::function<void(int, int)>& f) {
             // Each tile is cut from out at column i * 32. The filter result goes to part, which
             // is drawn below the tile.
             int tile = plat::DeriveImage(out, i * 32, 0, 32, 32);
             f(tile, part);
             plat::DrawImage(i * 32, 32, part, false);
         };
         strip(0, [](int s, int d) { plat::FilterMono(s, d, -25, 25); });
         strip(1, [](int s, int d) { plat::FilterHsb(s, d, 0, 200, 40, -20); });
         strip(2, [](int s, int d) { plat::FilterGauss(s, d, 8, 250); });
         strip(3, [&](int s, int d) {
             // The tile is reduced to 4 x 4 and then stretched back up bilinearly. The render
             // target and the sampling are both restored, so the scene's later draws are
             // unaffected.
             int small = plat::CreateImage(4, 4);
             plat::FilterReduce(s, small, 8);
             int prev = plat::GetRenderTarget();
             plat::SetRenderTarget(d);
             plat::SetSampling(plat::Sampling::Bilinear);
             plat::DrawImageStretched(0, 0, 32, 32, small, false);
             plat::SetSampling(plat::Sampling::Nearest);
             plat::SetRenderTarget(prev);
         });
         strip(4, [&](int s, int d) {
             plat::FilterMono(s, d, 0, 0);
             plat::ImageBlendMultiply(d, 4, 4, spr, 200);
         });
         // The screen target is restored in case any filter step left another target current.
         plat::SetRenderTarget(screen);
         // Rule draw: a diagonal ramp rule at the middle of its sweep.
         uint32_t ramp[16 * 16];
         for (int y = 0; y < 16; ++y)
             for (int x = 0; x < 16; ++x) {
                 // The ramp runs from 0 at (0, 0) to 30 × 255 / 30 = 255 at (15, 15).
                 uint32_t l = uint32_t((x + y) * 255 / 30);
                 ramp[y * 16 + x] = 0xFF000000u | l << 16 | l << 8 | l;
             }
         // The rule picture goes through the BMP encoder and the memory loader, so the loading
         // path is part of the scene as well.
         auto bmp = plat::gfx::EncodeBmp24(ramp, 16, 16, 16);
         int rule = plat::LoadRuleImageFromMemory(bmp.data(), bmp.size());
         plat::DrawImageWithRule(160, 32, spr, true, rule, 128, 64);
     }},
};

TEST(GoldenTest, CompositeScenesMatchStoredPictures) {
    // The update mode is on only when VG_UPDATE_GOLDEN is exactly "1".
    const bool update =
        std::getenv("VG_UPDATE_GOLDEN") && std::string(std::getenv("VG_UPDATE_GOLDEN")) == "1";
    for (const Scene& sc : kScenes) {
        SCOPED_TRACE(sc.name);
        // State is reset before every scene, because the scenes change the blend mode, tint and
        // sampling.
        gfxtest::ResetState();
        int t = plat::CreateTarget(sc.w, sc.h, false);
        plat::SetRenderTarget(t);
        sc.draw();
        std::vector<uint32_t> actual = gfxtest::Pixels(t);
        std::string path = vgtest::DataPath(std::string("gfx/golden/") + sc.name + ".png");
        if (update) {
            ASSERT_TRUE(vgtest::WritePngFile(path, actual, sc.w, sc.h));
        } else {
            std::string bytes = vgtest::ReadBytes(path);
            ASSERT_FALSE(bytes.empty()) << "missing " << path << " (run with VG_UPDATE_GOLDEN=1)";
            auto golden =
                plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ASSERT_TRUE(golden.ok()) << golden.error;
            ASSERT_EQ(golden.value.width, sc.w);
            ASSERT_EQ(golden.value.height, sc.h);
            int diff = 0;
            std::vector<uint32_t> mask(actual.size(), 0xFF000000u);
            // Only the RGB bits are compared; alpha is forced on for both the actual and the
            // stored pixel. Each differing pixel turns white in the mask.
            for (size_t i = 0; i < actual.size(); ++i)
                if ((actual[i] | 0xFF000000u) != (golden.value.pixels[i] | 0xFF000000u)) {
                    ++diff;
                    mask[i] = 0xFFFFFFFFu;
                }
            if (diff) {
                // The actual picture and the mask are written only on a mismatch, named after the
                // scene.
                vgtest::WritePngFile(std::string(sc.name) + ".actual.png", actual, sc.w, sc.h);
                vgtest::WritePngFile(std::string(sc.name) + ".diff.png", mask, sc.w, sc.h);
            }
            EXPECT_EQ(diff, 0) << "pixels differ; actual and diff written to the working folder";
        }
        // All images are deleted after each scene, so sprites, layers and rules from one scene do
        // not build up.
        plat::DeleteAllImages();
    }
    gfxtest::ResetState();
}

}  // namespace
