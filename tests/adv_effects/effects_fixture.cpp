/*
 * Shared fixture for effect tests, drawing on and reading the main surface of a harness started
 * with an empty script. SetUp refuses to go on if starting shows any box, then points rendering at
 * the main surface and clears it to black. The helpers fill rectangles with normal blending, set
 * or read single pixels as RGB with alpha forced opaque on write and masked off on read, write PNG
 * data files from a per-pixel function, and compare the whole screen with a golden PNG. TearDown
 * sets the letterbox back to 0, 0.
 */
#include "tests/adv_effects/effects_fixture.h"

#include <cstdlib>
#include <vector>

#include "core/config/global_config.h"
#include "media/surface.h"
#include "platform/display/frame_dump.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/support/test_support.h"

namespace effectstest {

// A failed ASSERT here ends only SetUp, so derived SetUps check HasFatalFailure before going on.
void EffectsTest::SetUp() {
    ASSERT_TRUE(h.Start(""));
    ASSERT_TRUE(h.Boxes().empty()) << h.Boxes().front();
    plat::SetRenderTarget(h.main().mainSurface);
    Clear(0);
}

void EffectsTest::TearDown() {
    SetLetterbox(0, 0);
}

void EffectsTest::SetLetterbox(int x, int y) {
    g_GlobalConfig->letterboxX = x;
    g_GlobalConfig->letterboxY = y;
}

// Normal blend at 255 makes the fill replace pixels, whatever blend earlier drawing left.
void EffectsTest::Fill(int x1, int y1, int x2, int y2, uint32_t rgb) {
    SetBlend(kBlendNormal, 255);
    plat::FillRect(x1, y1, x2, y2, rgb);
}

void EffectsTest::FillPixel(int x, int y, uint32_t rgb) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(h.main().mainSurface);
    // The row starts at y * stride; x and y must lie inside the surface.
    s->pixels[y * s->stride + x] = 0xFF000000u | rgb;
}

uint32_t EffectsTest::Pixel(int x, int y) const {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(h.main().mainSurface);
    return s->pixels[y * s->stride + x] & 0xFFFFFF;
}

// The function is called once per pixel, row by row, and the picture's stride equals its width.
void EffectsTest::WritePicture(const std::string& name, int w, int hgt,
                               const std::function<uint32_t(int, int)>& argb) {
    std::vector<uint32_t> px(size_t(w) * hgt);
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = argb(x, y);
    plat::gfx::Surface s{px.data(), w, hgt, w, true};
    std::vector<uint8_t> png = plat::detail::EncodePng(s);
    h.WriteDataFile(name, std::string(png.begin(), png.end()));
}

// Alpha is forced to FF on both sides, so only RGB counts. With VG_UPDATE_GOLDEN=1 the screen is
// written as the new golden file and nothing is compared. A missing golden file or a different
// size fails at once. Otherwise differing pixels are counted, and if any differ the screen is
// saved as name.actual.png in the working folder.
void EffectsTest::ExpectGoldenScreen(const std::string& name) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(h.main().mainSurface);
    std::vector<uint32_t> actual;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) actual.push_back(s->pixels[y * s->stride + x] | 0xFF000000u);
    const std::string path = vgtest::DataPath("adv_effects/" + name + ".png");
    const char* update = std::getenv("VG_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(vgtest::WritePngFile(path, actual, s->width, s->height));
        return;
    }
    const std::string bytes = vgtest::ReadBytes(path);
    ASSERT_FALSE(bytes.empty()) << "missing " << path << " (run with VG_UPDATE_GOLDEN=1)";
    auto golden = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(golden.ok()) << golden.error;
    ASSERT_EQ(golden.value.width, s->width);
    ASSERT_EQ(golden.value.height, s->height);
    int diff = 0;
    for (size_t i = 0; i < actual.size(); ++i) diff += actual[i] != (golden.value.pixels[i] | 0xFF000000u);
    if (diff) vgtest::WritePngFile(name + ".actual.png", actual, s->width, s->height);
    EXPECT_EQ(diff, 0) << "pixels differ from " << path << "; the actual picture is in the working folder";
}

}  // namespace effectstest
