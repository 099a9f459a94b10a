// Each blend kind on known colours, drawn through a surface onto an opaque target. The expected
// pixels are worked out by hand from the renderer's rules (rounded division by 255).
#include "tests/media_surface/media_fixture.h"

namespace {

using mediatest::MediaTest;

constexpr uint32_t kDst = 0xFF285078u;  // (40, 80, 120)

class BlendPixelsTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // Left pixel opaque (200, 100, 50); right pixel the same colour at alpha 64.
        WritePicture("pair.png", 2, 1, [](int x, int) { return x == 0 ? 0xFFC86432u : 0x40C86432u; });
        ASSERT_TRUE(pic_.Load(false, true, true, "pair.png"));
    }
    void Fill(uint32_t c) {
        const plat::gfx::Surface* s = plat::gfx::LookupSurface(target_);
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) s->pixels[y * s->stride + x] = c;
    }
    CSurface pic_;
};

TEST_F(BlendPixelsTest, EachKindOnKnownColours) {
    const struct {
        int kind;
        float alpha;
        uint32_t opaque;  // over the opaque source pixel
    } cases[] = {
        {0, 1.0f, 0xFFC86432u},  // none: the source
        {0, 0.5f, 0xFF785A55u},  // alpha 127: (120, 90, 85)
        {1, 1.0f, 0xFFF0B4AAu},  // add: (240, 180, 170)
        {1, 0.5f, 0xFF8C8291u},  // add at 127: (140, 130, 145)
        {2, 1.0f, 0xFF000046u},  // subtract: (0, 0, 70)
        {5, 1.0f, 0xFFC86432u},  // alpha at 255
        {6, 1.0f, 0xFF379BCDu},  // inverted source: (55, 155, 205)
        {7, 1.0f, 0xFF1F1F18u},  // multiply: (31, 31, 24)
    };
    for (const auto& c : cases) {
        Fill(kDst);
        pic_.Draw(10, 10, c.alpha, c.kind);
        EXPECT_EQ(At(10, 10), c.opaque) << "kind " << c.kind << " alpha " << c.alpha;
    }
    // Kind 3 after kind 1 keeps adding.
    Fill(kDst);
    pic_.Draw(10, 10, 1.0f, 1);
    pic_.Draw(10, 10, 1.0f, 3);
    EXPECT_EQ(At(10, 10), 0xFFFFFFDCu);  // (240, 180, 170) + (200, 100, 50), saturated at 255
}

// Normal at full alpha is "no blending", yet a picture's own alpha still counts while the
// transparency flag is on (otherwise every button would get a black box); with the flag off the
// pixels are copied as they are.
TEST_F(BlendPixelsTest, NormalAtFullAlphaHonoursPixelAlphaUnlessTransparencyIsOff) {
    Fill(kDst);
    pic_.Draw(10, 10, 1.0f, 0);
    EXPECT_EQ(At(11, 10), 0xFF505566u);  // alpha 64 over: (80, 85, 102)

    Fill(kDst);
    pic_.transparent = false;
    pic_.Draw(10, 10, 1.0f, 0);
    EXPECT_EQ(At(11, 10), 0xFFC86432u);
}

}  // namespace
