// Filters, rule draws and the multiply image blend.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "platform/gfx/filters_internal.h"
#include "tests/gfx/gfx_test_util.h"

namespace {

using gfxtest::MakeImage;
using gfxtest::Pixel;

struct FiltersTest : ::testing::Test {
    void SetUp() override { gfxtest::ResetState(); }
    void TearDown() override {
        gfxtest::ResetState();
        plat::DeleteAllImages();
    }
};

using namespace gfxtest::colours;

TEST_F(FiltersTest, MonoAndHsbOfPureColours) {
    const std::vector<uint32_t> in = {R, G, B, W, K, 0xFF808080, 0x20FF0080};
    struct Case {
        const char* what;
        std::function<int(int, int)> run;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"mono grey",
         [](int s, int d) { return plat::FilterMono(s, d, 0, 0); },
         {0xFF4D4D4D, 0xFF959595, 0xFF1D1D1D, W, K, 0xFF808080, 0xFF5B5B5B}},
        {"mono tinted",
         [](int s, int d) { return plat::FilterMono(s, d, -25, 25); },
         {0xFF704421, 0xFFB88C69, 0xFF401400, 0xFFFFF6D3, 0xFF230000, 0xFFA37754, 0xFF7E522F}},
        {"hue replace",
         [](int s, int d) { return plat::FilterHsb(s, d, 0, 120, 0, 0); },
         {G, G, G, W, K, 0xFF808080, G}},
        {"hue shift keeps 330",
         [](int s, int d) { return plat::FilterHsb(s, d, 1, 0, 0, 0); },
         {R, G, B, W, K, 0xFF808080, 0xFFFF0080}},
        {"hue shift by 240",
         [](int s, int d) { return plat::FilterHsb(s, d, 1, 240, 0, 0); },
         {B, R, G, W, K, 0xFF808080, 0xFF0080FF}},
        {"brightness and saturation",
         [](int s, int d) { return plat::FilterHsb(s, d, 1, 0, -255, 50); },
         {W, W, W, W, 0xFF323232, 0xFFB2B2B2, W}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int src = MakeImage(7, 1, in);
        int dst = plat::CreateImage(7, 1);
        ASSERT_EQ(c.run(src, dst), 0);
        EXPECT_EQ(gfxtest::Pixels(dst), c.expected);
        EXPECT_EQ(c.run(src, -1), -1);
    }
}

TEST_F(FiltersTest, GaussianOfDeltaIsSymmetricAndKeepsSum) {
    std::vector<uint32_t> px(17 * 17, K);
    px[8 * 17 + 8] = W;
    int src = MakeImage(17, 17, px);
    int dst = plat::CreateImage(17, 17);
    ASSERT_EQ(plat::FilterGauss(src, dst, 8, 200), 0);
    int sum = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            uint32_t p = Pixel(dst, x, y);
            ASSERT_EQ(p >> 24, 255u);
            ASSERT_EQ(p & 255, (p >> 16) & 255);
            ASSERT_EQ(p, Pixel(dst, 16 - x, y));
            ASSERT_EQ(p, Pixel(dst, x, 16 - y));
            ASSERT_EQ(p, Pixel(dst, y, x));
            ASSERT_LE(p & 255, Pixel(dst, 8, 8) & 255);
            sum += int(p & 255);
        }
    EXPECT_NEAR(sum, 255, 40);  // each pass rounds to 8 bits
    EXPECT_GT(Pixel(dst, 8, 8) & 255, 5u);
    EXPECT_GT(Pixel(dst, 10, 8) & 255, 0u);
    EXPECT_EQ(Pixel(dst, 16, 16) & 255, 0u);
    // Strength 0 copies.
    int copy = plat::CreateImage(17, 17);
    ASSERT_EQ(plat::FilterGauss(src, copy, 8, 0), 0);
    EXPECT_EQ(gfxtest::Pixels(copy), px);
}

// The blur's weights sum to exactly one at every radius and strength: a flat picture comes out
// unchanged, colour and alpha, from another image or in place, at widths that leave a tail
// beyond the vector steps.
TEST_F(FiltersTest, AFlatPictureComesThroughEveryBlurUnchanged) {
    const uint32_t flat = 0xC8407F13;
    const struct {
        int w, h, pixelWidth, strength;
        bool inPlace;
    } cases[] = {
        {37, 5, 8, 1, false},   {37, 5, 8, 250, true},     {40, 9, 1, 100, false},
        {9, 40, 64, 800, true}, {3, 2, 64, 100000, false}, {130, 3, 8, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " width " << c.pixelWidth << " strength "
                                        << c.strength << (c.inPlace ? " in place" : ""));
        const std::vector<uint32_t> px(size_t(c.w) * c.h, flat);
        const int src = MakeImage(c.w, c.h, px);
        const int dst = c.inPlace ? src : plat::CreateImage(c.w, c.h);
        ASSERT_EQ(plat::FilterGauss(src, dst, c.pixelWidth, c.strength), 0);
        EXPECT_EQ(gfxtest::Pixels(dst), px);
    }
}

// The vector version of the blur's weighted sum gives the plain loop's bytes, for every length
// (whole vector steps, a tail, nothing) and number of taps.
TEST(FilterKernels, TheFastWeightedSumMatchesThePlainLoop) {
    std::mt19937 rng(7);
    for (int taps : {1, 3, 17, 129}) {
        for (size_t n :
             {size_t(0), size_t(1), size_t(31), size_t(32), size_t(33), size_t(100), size_t(5123)}) {
            SCOPED_TRACE(testing::Message() << taps << " taps, " << n << " bytes");
            std::vector<uint16_t> weights(size_t(taps), 0);
            for (int unit = 0; unit < 256; ++unit) ++weights[rng() % weights.size()];
            std::vector<std::vector<uint8_t>> rows(size_t(taps), std::vector<uint8_t>(n + 1));
            std::vector<const uint8_t*> src;
            for (auto& r : rows) {
                for (auto& b : r) b = uint8_t(rng() % 4 == 0 ? 255 : rng());  // many saturated bytes
                src.push_back(r.data());
            }
            std::vector<uint8_t> fast(n + 1, 0xAB), plain(n + 1, 0xAB);
            plat::gfx::WeightedBytes(src.data(), weights.data(), taps, fast.data(), n);
            plat::gfx::WeightedBytesRef(src.data(), weights.data(), taps, plain.data(), n);
            EXPECT_EQ(fast, plain);
            EXPECT_EQ(fast[n], 0xAB);  // nothing written past the end
        }
    }
}

// Each vector version of the blur's weighted sum on its own: weight tables it takes two taps at a
// time (a wide blur, pairs summing to exactly 128) and ones it cannot (a sharp blur, a single
// weight of 128, which is no signed byte), over saturated bytes that give the largest sums.
TEST(FilterKernels, EveryVectorWeightedSumMatchesThePlainLoop) {
    using Sum = size_t (*)(const uint8_t* const*, const uint16_t*, int, uint8_t*, size_t);
    const struct {
        const char* what;
        Sum sum;
        bool present;
        size_t group;
    } versions[] = {{"AVX2", plat::gfx::WeightedBytesAvx2, plat::gfx::FiltersHaveAvx2(), 32},
                    {"AVX-512", plat::gfx::WeightedBytesAvx512, plat::gfx::FiltersHaveAvx512(), 64}};
    const struct {
        const char* what;
        std::vector<uint16_t> weights;
    } tables[] = {
        {"wide blur", {1, 2, 4, 8, 13, 19, 24, 27, 28, 27, 24, 19, 13, 8, 4, 2, 1, 32}},
        {"pairs of 128", {64, 64, 64, 64}},
        {"sharp blur", {20, 216, 20}},
        {"a weight of 128", {0, 128, 128}},
        {"one tap", {256}},
    };
    std::mt19937 rng(17);
    const size_t n = 64 * 5 + 32;
    int checked = 0;
    for (const auto& v : versions) {
        if (!v.present) continue;
        ++checked;
        for (const auto& t : tables) {
            SCOPED_TRACE(testing::Message() << v.what << ", " << t.what);
            int total = 0;
            for (uint16_t w : t.weights) total += w;
            ASSERT_EQ(total, 256);
            const int taps = int(t.weights.size());
            std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(taps), std::vector<uint8_t>(n));
            std::vector<const uint8_t*> src;
            for (auto& r : rows) {
                for (auto& b : r) b = uint8_t(rng() % 2 == 0 ? 255 : rng());
                src.push_back(r.data());
            }
            std::vector<uint8_t> fast(n, 0xAB), plain(n, 0xAB);
            const size_t done = v.sum(src.data(), t.weights.data(), taps, fast.data(), n);
            ASSERT_EQ(done, n / v.group * v.group);
            plat::gfx::WeightedBytesRef(src.data(), t.weights.data(), taps, plain.data(), done);
            EXPECT_EQ(fast, plain);
        }
    }
    if (checked == 0) GTEST_SKIP() << "no vector unit for the weighted sum";
}

// The vector version of the tone filter gives the plain loop's pixels for every length and tone,
// the strongest tones (offsets beyond a byte either way) among them.
TEST(FilterKernels, TheFastToneMatchesThePlainLoop) {
    std::mt19937 rng(11);
    std::vector<uint32_t> in(1031);
    for (auto& p : in) p = rng();
    in[0] = 0xFFFFFFFF, in[1] = 0, in[2] = 0x00FF00FF, in[3] = 0xFF00FF00;
    const struct {
        int cb, cr;
    } tones[] = {{0, 0}, {-25, 25}, {255, 255}, {-255, -255}, {255, -255}, {51, 0}};
    for (const auto& t : tones)
        for (int n : {0, 1, 7, 8, 9, 64, 1031}) {
            SCOPED_TRACE(testing::Message() << "Cb " << t.cb << " Cr " << t.cr << ", " << n << " pixels");
            const int dr = int(std::lround(1.402 * t.cr)),
                      dg = int(std::lround(-0.344 * t.cb - 0.714 * t.cr)),
                      db = int(std::lround(1.772 * t.cb));
            std::vector<uint32_t> fast(size_t(n) + 1, 0x12345678), plain(size_t(n) + 1, 0x12345678);
            plat::gfx::MonoSpan(in.data(), fast.data(), n, dr, dg, db);
            plat::gfx::MonoSpanRef(in.data(), plain.data(), n, dr, dg, db);
            EXPECT_EQ(fast, plain);
        }
}

// The vector version of the hue/saturation/brightness filter gives the plain loop's pixels: greys,
// black, white and every hue region, in both hue modes and with the saturation and brightness
// pushed past either end.
TEST(FilterKernels, TheFastHsbMatchesThePlainLoop) {
    std::mt19937 rng(13);
    std::vector<uint32_t> in(4099);
    for (auto& p : in) p = rng();
    const uint32_t edges[] = {0xFFFFFFFF, 0,          0xFF808080, 0xFFFF0000, 0xFF00FF00,
                              0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFF0080,
                              0xFF010000, 0xFF000001, 0xFFFEFFFF};
    std::copy(std::begin(edges), std::end(edges), in.begin());
    const struct {
        int mode, hue, sat, bright;
    } settings[] = {{1, 0, 0, 0},      {1, 120, 0, 0},      {1, 359, 40, -20}, {0, 200, 40, -20},
                    {0, 0, -255, 255}, {1, 240, 255, -255}, {1, 59, -30, 30}};
    for (const auto& st : settings)
        for (int n : {0, 7, 8, 13, 16, 31, 32, 47, 4099}) {
            SCOPED_TRACE(testing::Message() << "mode " << st.mode << " hue " << st.hue << " s " << st.sat
                                            << " v " << st.bright << ", " << n << " pixels");
            std::vector<uint32_t> fast(size_t(n) + 1, 0x12345678), plain(size_t(n) + 1, 0x12345678);
            plat::gfx::HsbSpan(in.data(), fast.data(), n, st.mode, st.hue, st.sat, st.bright);
            plat::gfx::HsbSpanRef(in.data(), plain.data(), n, st.mode, st.hue, st.sat, st.bright);
            EXPECT_EQ(fast, plain);
        }
}

// Each vector version of the hue filter on its own (the one a processor runs hides the other),
// over every colour: its quotients come from a reciprocal, exact only by a margin that a sweep
// of every numerator and divisor shows.
TEST(FilterKernels, EveryVectorHsbMatchesThePlainLoopOnEveryColour) {
    using Span = int (*)(const uint32_t*, uint32_t*, int, int, int, int, int);
    const struct {
        const char* what;
        Span span;
        bool present;
    } versions[] = {{"AVX2", plat::gfx::HsbSpanAvx2, plat::gfx::FiltersHaveAvx2()},
                    {"AVX-512", plat::gfx::HsbSpanAvx512, plat::gfx::FiltersHaveAvx512()}};
    // The quotients depend on the colour alone; the relative mode needs both of them.
    const int mode = 1, hue = 300, sat = -51, bright = 25;
    const int kChunk = 1 << 16;
    std::vector<uint32_t> in(kChunk), fast(kChunk), plain(kChunk);
    int checked = 0;
    for (const auto& v : versions) {
        if (!v.present) continue;
        ++checked;
        SCOPED_TRACE(v.what);
        for (uint32_t base = 0; base < (1u << 24); base += kChunk) {
            for (int k = 0; k < kChunk; ++k) in[size_t(k)] = (base + uint32_t(k)) | uint32_t(k) << 24;
            ASSERT_EQ(v.span(in.data(), fast.data(), kChunk, mode, hue, sat, bright), kChunk);
            plat::gfx::HsbSpanRef(in.data(), plain.data(), kChunk, mode, hue, sat, bright);
            ASSERT_EQ(fast, plain) << "colours from " << base;
        }
    }
    if (checked == 0) GTEST_SKIP() << "no vector unit for the hue filter";
}

TEST_F(FiltersTest, ReductionTakesRoundedBlockMeans) {
    // 5 x 3 reduced by 2: two blocks, the last column and row are dropped.
    int src = MakeImage(5, 3,
                        {0xFF0A0000, 0xFF140000, 0xFF000000, 0xFF000000, W,  //
                         0xFF1E0000, 0xFF290000, 0xFFFF0000, 0xFFFF0000, W,  //
                         W, W, W, W, W});
    int dst = MakeImage(3, 1, {0xFF123456, 0xFF123456, 0xFF123456}, false);
    ASSERT_EQ(plat::FilterReduce(src, dst, 2), 0);
    EXPECT_EQ(gfxtest::Pixels(dst), (std::vector<uint32_t>{0xFF190000, 0xFF800000, 0xFF123456}));
    EXPECT_EQ(plat::FilterReduce(src, dst, 0), -1);
}

// Blocks of 8 x 8 (the fast blur's reduction, which has its own vector path): every block's
// rounded mean per channel, alpha too, against sums taken here; the columns and rows past the
// last whole block are dropped, and a picture reduced into itself reads its pixels first.
TEST_F(FiltersTest, ReductionByEightTakesEachBlocksRoundedMean) {
    std::mt19937 rng(31);
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "into itself" : "into another picture");
        const int w = 8 * 7 + 5, h = 8 * 3 + 7;
        std::vector<uint32_t> px(size_t(w * h));
        for (uint32_t& p : px) p = rng() % 3 == 0 ? 0xFFFFFFFFu : rng();  // sums reaching 64 x 255
        const int src = MakeImage(w, h, px);
        const int dst = inPlace ? src : MakeImage(9, 4, std::vector<uint32_t>(36, 0x12345678u));
        ASSERT_EQ(plat::FilterReduce(src, dst, 8), 0);
        for (int by = 0; by < (inPlace ? 3 : 4); ++by)
            for (int bx = 0; bx < (inPlace ? 7 : 9); ++bx) {
                uint32_t want = 0x12345678u;
                if (bx < 7 && by < 3) {
                    want = 0;
                    for (int sh = 0; sh < 32; sh += 8) {
                        uint32_t sum = 0;
                        for (int y = 0; y < 8; ++y)
                            for (int x = 0; x < 8; ++x)
                                sum += (px[size_t((by * 8 + y) * w + bx * 8 + x)] >> sh) & 255;
                        want |= ((sum + 32) / 64) << sh;
                    }
                }
                EXPECT_EQ(Pixel(dst, bx, by), want) << "block " << bx << ", " << by;
            }
    }
}

TEST_F(FiltersTest, RuleDrawAtBorderPositions) {
    // Rule image: luminance 0 on the left, 200 on the right, loaded from an encoded picture.
    uint32_t rulePx[2] = {0xFF000000, 0xFFC8C8C8};
    auto bmp = plat::gfx::EncodeBmp24(rulePx, 2, 1, 2);
    int rule = plat::LoadRuleImageFromMemory(bmp.data(), bmp.size());
    ASSERT_GT(rule, 0);
    uint32_t one[1] = {0xFF646464};
    auto bmp1 = plat::gfx::EncodeBmp24(one, 1, 1, 1);
    int small = plat::LoadRuleImageFromMemory(bmp1.data(), bmp1.size());
    int img = MakeImage(2, 1, {W, W});
    struct Case {
        int rule, v, w;
        uint32_t left, right;
    } cases[] = {
        {rule, 0, 255, W, W},
        {rule, 255, 255, K, K},
        {rule, 128, 255, K, 0xFFC7C7C7},
        {rule, 128, 1, K, W},
        {rule, 128, 0, K, W},
        {small, 0, 255, W, W},
        {small, 100, 64, 0xFF9B9B9B, 0xFF9B9B9B},
        {-1, 128, 255, 0xFF7F7F7F, 0xFF7F7F7F},
    };
    for (const Case& c : cases) {
        int t = plat::CreateTarget(2, 1, false);
        plat::SetRenderTarget(t);
        plat::DrawImageWithRule(0, 0, img, false, c.rule, c.v, c.w);
        EXPECT_EQ(Pixel(t, 0, 0), c.left) << c.rule << " v" << c.v << " w" << c.w;
        EXPECT_EQ(Pixel(t, 1, 0), c.right) << c.rule << " v" << c.v << " w" << c.w;
    }
}

TEST_F(FiltersTest, MultiplyBlendAtRatios) {
    struct Case {
        int ratio;
        uint32_t other;
        uint32_t expected;
    } cases[] = {
        {255, 0xFF808000, 0x80643200},
        {0, 0xFF808000, 0x80C86432},
        {128, 0xFF808000, 0x80964B19},
        {255, 0x00808000, 0x80C86432},
    };
    for (const Case& c : cases) {
        int own = MakeImage(2, 1, {0x80C86432, 0x80C86432});
        int other = MakeImage(1, 1, {c.other});
        ASSERT_EQ(plat::ImageBlendMultiply(own, 1, 0, other, c.ratio), 0);
        EXPECT_EQ(Pixel(own, 0, 0), 0x80C86432u);  // outside the overlap
        EXPECT_EQ(Pixel(own, 1, 0), c.expected) << c.ratio;
    }
}

}  // namespace
