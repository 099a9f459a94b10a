// Screen filters: properties of the filtered picture (grey is grey, hue turns, blur smooths and
// keeps the mean, the fast blur pixelates below strength 8), their place among the layers, and
// a letterboxed picture that stays where it is.
#include <cstdlib>
#include <memory>

#include "adv/screens/effects/screen_filters.h"
#include "core/config/global_config.h"
#include "platform/plat.h"
#include "tests/adv_effects/effects_fixture.h"

namespace effectstest {
namespace {

using Filters = EffectsTest;

TEST(HueOfColour, WholeDegreesFromTheStrongestChannel) {
    const struct {
        float r, g, b;
        int hue;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 0},     {1, 0, 0, 0},  {0, 1, 0, 120},    {0, 0, 1, 240},
        {1, 0, 128 / 255.0f, 330}, {1, 1, 0, 60}, {0, 0.5f, 1, 211}, {0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HueOfColour(c.r, c.g, c.b), c.hue) << c.r << "," << c.g << "," << c.b;
}

// Draws the filter as the task list would, at its turn.
template <typename F, typename... Args>
void DrawFilter(Args... args) {
    F* f = new F(args...);
    f->Draw();
    delete f;
}

TEST_F(Filters, MonoTurnsColourToItsLumaShiftedByTheTone) {
    const struct {
        float cb, cr, alpha;
        uint32_t want;  // of a red pixel
        int tolerance;
    } cases[] = {
        {0, 0, 1, 0x4D4D4D, 0},     // luma of red: (77 x 255 + 128) >> 8 = 77
        {0.2f, 0, 1, 0x4D3BA7, 0},  // Cb 51: G 77 - 18, B 77 + 90
        {0, 0, 0.5f, 0xA62626, 2},  // half way between red and its grey
    };
    for (const auto& c : cases) {
        Clear(kRed);
        DrawFilter<CScreenFilterMono>(c.cb, c.cr, c.alpha);
        const uint32_t p = Pixel(200, 200);
        EXPECT_NEAR(Red(p), Red(c.want), c.tolerance) << c.cb << " " << c.alpha;
        EXPECT_NEAR(Green(p), Green(c.want), c.tolerance) << c.cb << " " << c.alpha;
        EXPECT_NEAR(Blue(p), Blue(c.want), c.tolerance) << c.cb << " " << c.alpha;
    }
}

TEST_F(Filters, HsbShiftsHuesByTheColourAndAddsSaturationAndBrightness) {
    const struct {
        float r, g, b, s, v;
        uint32_t in, want;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 0, 0, kRed, kRed},       // a grey colour shifts nothing
        {0, 1, 0, 0, 0, kRed, kGreen},              // + 120 degrees
        {0, 0, 1, 0, 0, kGreen, kRed},              // + 240 degrees goes round
        {0.5f, 0.5f, 0.5f, -1, 0, kRed, 0xFFFFFF},  // no saturation left: grey at the value
        {0.5f, 0.5f, 0.5f, 0, -1, kBlue, 0},        // no brightness left: black
        {0.5f, 0.5f, 0.5f, 0, -0.5f, kRed, 0x800000},
    };
    for (const auto& c : cases) {
        Clear(c.in);
        DrawFilter<CScreenFilterHSB>(c.r, c.g, c.b, c.s, c.v, 1.0f);
        EXPECT_EQ(Pixel(300, 100), c.want) << std::hex << c.in << " s " << c.s << " v " << c.v;
    }
}

TEST_F(Filters, BlurSmoothsAStepAndKeepsTheMean) {
    Clear(0);
    Fill(Width() / 2, 0, Width(), Height(), 0xFFFFFF);
    long before = 0;
    for (int x = 0; x < Width(); ++x) before += Red(Pixel(x, 50));
    DrawFilter<CScreenFilterGauss>(1.0f, 2);
    long after = 0;
    for (int x = 0; x < Width(); ++x) after += Red(Pixel(x, 50));
    EXPECT_NEAR(after, before, Width() / 100);
    const int edge = Width() / 2;
    for (int x = edge - 5; x < edge + 5; ++x) EXPECT_LT(Red(Pixel(x, 50)), Red(Pixel(x + 1, 50))) << x;
    EXPECT_GT(Red(Pixel(edge - 1, 50)), 0);
    EXPECT_LT(Red(Pixel(edge, 50)), 255);
    EXPECT_EQ(Pixel(edge - 20, 50), 0u);  // beyond the blur's reach
    EXPECT_EQ(Pixel(edge + 20, 50), 0xFFFFFFu);
}

// A horizontal and vertical ramp: every pixel differs from its neighbours.
void Ramp(EffectsTest& t, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.FillPixel(x, y, uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8);
}

TEST_F(Filters, FastBlurPixelatesIntoBlocksOfEightAndBlursFromStrengthEight) {
    for (int strength : {1, 4, 7, 8, 16}) {
        SCOPED_TRACE(strength);
        Ramp(*this, Width(), Height());
        DrawFilter<CScreenFilterGaussFast>(1.0f, strength);
        int unevenBlocks = 0, blockEdgeSteps = 0;
        for (int by = 8; by < 64; by += 8)
            for (int bx = 8; bx < 320; bx += 8) {
                const uint32_t corner = Pixel(bx, by);
                bool uniform = true;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) uniform = uniform && Pixel(x, y) == corner;
                unevenBlocks += !uniform;
                blockEdgeSteps += std::abs(Red(Pixel(bx, by)) - Red(Pixel(bx - 1, by)));
            }
        if (strength < 8) {
            EXPECT_EQ(unevenBlocks, 0);
        } else {
            EXPECT_GT(unevenBlocks, 0);  // the blurred copy is stretched smoothly
        }
        EXPECT_GT(blockEdgeSteps, 0);
    }
}

// A filter placed at 3000 + n draws after layer n: it filters layer n and what lies below, not
// the layers above.
struct Painter : Task {
    Painter(float priority, int x1, uint32_t rgb) : x(x1), colour(rgb) { SetPriority(priority); }
    void Update() override {}
    void Draw() override {
        SetBlend(kBlendNormal, 255);
        plat::FillRect(x, 0, x + 100, 100, colour);
    }
    int x;
    uint32_t colour;
};

TEST_F(Filters, AFilterAtLayerNGreysThatLayerButNotTheOnesAbove) {
    auto* layer0 = new Painter(3000.0f, 0, kRed);
    auto* layer1 = new Painter(3001.0f, 200, kGreen);
    auto* filter = new CScreenFilterMono(0, 0, 1.0f);
    filter->SetPriority(3000.0f);
    Clear(0);
    DrawAllTasks();
    EXPECT_EQ(Pixel(50, 50), 0x4D4D4Du);
    EXPECT_EQ(Pixel(250, 50), kGreen);
    KillTasksOfKind(CScreenFilter::kTaskKind);
    EXPECT_FALSE(FindTaskOfKind(CScreenFilter::kTaskKind));
    delete layer0;
    delete layer1;
}

// The picture of a letterboxed screen starts at the draw offset; a filter reads and draws back
// there, so nothing moves. The letterbox band stays as it was.
TEST_F(Filters, ALetterboxedPictureStaysInPlace) {
    const struct {
        const char* name;
        std::function<void()> draw;
    } filters[] = {
        {"mono", [] { DrawFilter<CScreenFilterMono>(0.0f, 0.0f, 1.0f); }},
        {"hsb", [] { DrawFilter<CScreenFilterHSB>(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f); }},
        {"gauss", [] { DrawFilter<CScreenFilterGauss>(1.0f, 1); }},
        {"fast", [] { DrawFilter<CScreenFilterGaussFast>(1.0f, 2); }},
    };
    for (int offset : {0, 40}) {
        SetLetterbox(0, offset);
        for (const auto& f : filters) {
            SCOPED_TRACE(std::string(f.name) + " offset " + std::to_string(offset));
            Clear(0x404040);
            Fill(0, offset, Width(), Height(), kBlue);
            Fill(96, offset + 96, 144, offset + 144, kRed);
            f.draw();
            const uint32_t square = Pixel(120, offset + 120), ground = Pixel(300, offset + 300);
            EXPECT_NE(square, ground);
            EXPECT_EQ(Pixel(120, offset + 168), ground);  // below the square
            EXPECT_EQ(Pixel(120, offset + 72), ground);   // above it
            if (offset) {
                EXPECT_EQ(Pixel(120, 10), 0x404040u);
            }
        }
    }
}

TEST_F(Filters, GoldenFrameOfAToneFilterOverStripes) {
    for (int x = 0; x < Width(); x += 40)
        Fill(x, 0, x + 20, Height(), uint32_t(x * 255 / Width()) << 16 | 0x30A0);
    Fill(100, 100, 300, 200, 0xFFFFFF);
    DrawFilter<CScreenFilterMono>(0.3f, -0.2f, 0.75f);
    ExpectGoldenScreen("tone_filter_over_stripes");
}

}  // namespace
}  // namespace effectstest
