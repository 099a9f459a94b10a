// Text composed on a transparent off-screen picture, then drawn onto the screen, looks as the text
// drawn onto the screen directly: the antialiased rims of the glyphs, their edge and their
// half-alpha shadow keep their colours over the screen's own pixels (no dark fringe).
#include <gtest/gtest.h>

#include <cstdlib>

#include "media/surface.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "tests/media_text/text_fixture.h"

namespace {

using vgtest::TextTest;

constexpr int kW = 200, kH = 64;

class OffscreenText : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        for (int& t : screens_) {
            t = plat::CreateTarget(kW, kH, false);
            ASSERT_GT(t, 0);
            // A background of changing colours, so a rim blended toward black shows.
            plat::SetRenderTarget(t);
            for (int x = 0; x < kW; x += 8)
                plat::FillRect(x, 0, x + 8, kH, plat::MakeColor(40 + x, 200 - x / 2, 90 + (x * 3) % 120));
        }
        g_BlendMode = -1;  // the next SetBlend reaches the renderer
    }
    void TearDown() override {
        for (int t : screens_) plat::DeleteImage(t);
        TextTest::TearDown();
    }
    uint32_t Pixel(int screen, int x, int y) const {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(screens_[screen]);
        return s->pixels[y * s->stride + x] & 0xFFFFFF;
    }
    int screens_[2] = {-1, -1};
};

TEST_F(OffscreenText, EdgedTextThroughATransparentPictureMatchesTheDirectDraw) {
    auto text = MakeText(false);
    text->textColor = 0xFFF0F0;
    text->edgeColor = 0x202080;
    text->shadowColor = 0x000000;
    text->edge = text->shadow = 1;
    text->SetText("Ag あ漢");
    for (float alpha : {1.0f, 0.5f}) {
        SCOPED_TRACE(alpha);
        plat::SetRenderTarget(screens_[0]);
        text->Draw(12, 14, alpha);

        CSurface picture;
        ASSERT_TRUE(picture.MakeTarget(kW, kH));
        {
            CDrawIntoSurface into(picture);
            ASSERT_TRUE(into.Active());
            text->Draw(12, 14, alpha);
        }
        EXPECT_EQ(plat::GetRenderTarget(), screens_[0]) << "the previous target comes back";
        plat::SetRenderTarget(screens_[1]);
        picture.Draw(0, 0, 1.0f, kBlendNormal);

        int changed = 0, worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t a = Pixel(0, x, y), b = Pixel(1, x, y);
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
                uint32_t px = 0;
                picture.GetPixel(x, y, &px);
                changed += (px >> 24) != 0;
            }
        EXPECT_GT(changed, 400) << "the text was drawn";
        // Opaque text keeps to one step of rounding; half-alpha text adds the rounding of the
        // picture's stored alpha.
        EXPECT_LE(worst, alpha == 1.0f ? 1 : 2);
    }
}

}  // namespace
