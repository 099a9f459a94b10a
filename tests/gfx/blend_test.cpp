// Blend rules, pixel-exact against values worked out by hand with div255.
#include <gtest/gtest.h>

#include <random>

#include "platform/gfx/kernels.h"
#include "tests/gfx/gfx_test_util.h"

namespace {

using plat::BlendMode;

struct BlendCase {
    const char* what;
    BlendMode mode;
    int param;
    bool trans;
    uint32_t src, dst;
    bool dstAlpha;
    int tint[3];
    uint32_t expected;
};

const BlendCase kCases[] = {
    {"none honours per-pixel alpha",
     BlendMode::None,
     255,
     true,
     0x80FF0000,
     0xFF0000FF,
     false,
     {255, 255, 255},
     0xFF80007F},
    {"none ignores the parameter",
     BlendMode::None,
     10,
     true,
     0x80FF0000,
     0xFF0000FF,
     false,
     {255, 255, 255},
     0xFF80007F},
    {"none without trans is opaque",
     BlendMode::None,
     255,
     false,
     0x00FF0000,
     0xFF0000FF,
     false,
     {255, 255, 255},
     0xFFFF0000},
    {"none with alpha 0 keeps dst",
     BlendMode::None,
     255,
     true,
     0x00FF0000,
     0xFF0000FF,
     false,
     {255, 255, 255},
     0xFF0000FF},
    {"alpha param on opaque src",
     BlendMode::Alpha,
     128,
     true,
     0xFFFF0000,
     0xFF0000FF,
     false,
     {255, 255, 255},
     0xFF80007F},
    {"alpha param times src alpha",
     BlendMode::Alpha,
     128,
     true,
     0x80FF0000,
     0xFF0000FF,
     false,
     {255, 255, 255},
     0xFF4000BF},
    {"alpha param without trans",
     BlendMode::Alpha,
     128,
     false,
     0x00FF0000,
     0xFF0000FF,
     false,
     {255, 255, 255},
     0xFF80007F},
    {"add saturates", BlendMode::Add, 255, true, 0xFF808080, 0xFFC0C0C0, false, {255, 255, 255}, 0xFFFFFFFF},
    {"add scaled by param",
     BlendMode::Add,
     128,
     false,
     0x00646464,
     0xFF0A0A0A,
     false,
     {255, 255, 255},
     0xFF3C3C3C},
    {"sub saturates at zero",
     BlendMode::Sub,
     255,
     true,
     0xFF808080,
     0xFF4000FF,
     false,
     {255, 255, 255},
     0xFF00007F},
    {"inverted source",
     BlendMode::InvSrc,
     255,
     true,
     0xFF00FF40,
     0xFF123456,
     false,
     {255, 255, 255},
     0xFFFF00BF},
    {"mul at alpha 255",
     BlendMode::MulAlpha,
     255,
     true,
     0xFF808080,
     0xFFFF4020,
     false,
     {255, 255, 255},
     0xFF802010},
    {"mul at alpha 0 keeps dst",
     BlendMode::MulAlpha,
     255,
     true,
     0x00000000,
     0xFFFF4020,
     false,
     {255, 255, 255},
     0xFFFF4020},
    {"over onto transparent",
     BlendMode::None,
     255,
     true,
     0x80FF0000,
     0x00000000,
     true,
     {255, 255, 255},
     0x80FF0000},
    {"over onto half alpha",
     BlendMode::None,
     255,
     true,
     0x80FF0000,
     0x800000FF,
     true,
     {255, 255, 255},
     0xC0AA0055},
    {"add keeps target alpha",
     BlendMode::Add,
     255,
     true,
     0xFF101010,
     0x40202020,
     true,
     {255, 255, 255},
     0x40303030},
    {"tint on colour only (opaque)",
     BlendMode::None,
     255,
     false,
     0xFFC8C8C8,
     0xFF000000,
     false,
     {128, 255, 0},
     0xFF64C800},
    {"tint on colour only (alpha)",
     BlendMode::None,
     255,
     true,
     0x80C8C8C8,
     0x00000000,
     true,
     {128, 255, 0},
     0x8064C800},
};

struct BlendTest : ::testing::Test {
    void SetUp() override { gfxtest::ResetState(); }
    void TearDown() override {
        plat::gfx::SetWideVectors(true);
        gfxtest::ResetState();
        plat::DeleteAllImages();
    }
};

TEST_F(BlendTest, HandWorkedCases) {
    // Nine pixels per row so that both the four-wide kernels and their tails run.
    constexpr int kW = 9;
    for (const BlendCase& c : kCases) {
        SCOPED_TRACE(c.what);
        int src = gfxtest::MakeImage(kW, 1, std::vector<uint32_t>(kW, c.src));
        int dst = gfxtest::MakeImage(kW, 1, std::vector<uint32_t>(kW, c.dst), c.dstAlpha);
        ASSERT_EQ(plat::SetRenderTarget(dst), 0);
        plat::SetBlendMode(c.mode, c.param);
        plat::SetTint(c.tint[0], c.tint[1], c.tint[2]);
        plat::DrawImage(0, 0, src, c.trans);
        for (int x = 0; x < kW; ++x) EXPECT_EQ(gfxtest::Pixel(dst, x, 0), c.expected) << std::hex << x;
        gfxtest::ResetState();
    }
}

TEST_F(BlendTest, CoverageMasksActAsSourceAlpha) {
    // A glyph-like mask drawn in white under a red tint, one pixel cut off on the left.
    const uint8_t mask[2 * 4] = {9, 0, 128, 255, 9, 0, 128, 255};
    struct Case {
        bool alpha;
        std::vector<uint32_t> expected;
    } cases[] = {{false, {0xFF000000, 0xFF800000, 0xFFFF0000, 0xFF000000}},
                 {true, {0x00000000, 0x80FF0000, 0xFFFF0000, 0x00000000}}};
    for (const Case& c : cases) {
        int t = plat::CreateTarget(4, 2, c.alpha);
        plat::SetRenderTarget(t);
        plat::SetTint(255, 0, 0);
        plat::DrawCoverageMask(-1, 0, mask, 4, 2, 4, 0xFFFFFF);
        std::vector<uint32_t> px = gfxtest::Pixels(t);
        EXPECT_EQ(std::vector<uint32_t>(px.begin(), px.begin() + 4), c.expected);
        EXPECT_EQ(std::vector<uint32_t>(px.begin() + 4, px.end()), c.expected);
    }
}

// On eight lanes and on the widest the processor has; spans with tails of every length and long
// ones, which fetch ahead.
TEST_F(BlendTest, FastKernelsMatchReference) {
    std::mt19937 rng(7);
    const BlendMode modes[] = {BlendMode::None, BlendMode::Alpha,  BlendMode::Add,
                               BlendMode::Sub,  BlendMode::InvSrc, BlendMode::MulAlpha};
    for (bool wide : {false, true})
        for (BlendMode m : modes)
            for (int param : {0, 1, 128, 254, 255})
                for (bool trans : {false, true})
                    for (bool dstAlpha : {false, true})
                        for (int round = 0; round < 20; ++round) {
                            plat::gfx::SetWideVectors(wide);
                            const size_t n = round % 5 == 4 ? 517 : size_t(49 + round);
                            std::vector<uint32_t> src(n), dst(n);
                            for (size_t i = 0; i < src.size(); ++i) {
                                src[i] = rng();
                                // Runs of fully opaque and fully clear pixels (whole groups of
                                // eight and sixteen among them) take the quick outs.
                                if (round % 3 == 1) src[i] |= 0xFF000000u;
                                if (round % 3 == 2 && (i % 8 < 4 || i % 48 < 24)) src[i] &= 0x00FFFFFFu;
                                dst[i] = dstAlpha ? rng() : (rng() | 0xFF000000u);
                            }
                            std::vector<uint32_t> a = dst, b = dst;
                            plat::gfx::BlendOp op{m, param, trans, dstAlpha};
                            plat::gfx::BlendSpan(op, src.data(), a.data(), int(a.size()));
                            plat::gfx::BlendSpanRef(op, src.data(), b.data(), int(b.size()));
                            ASSERT_EQ(a, b) << int(m) << " " << param << " " << trans << " " << dstAlpha
                                            << " wide " << wide << " n " << n;
                        }
}

// Rows of spans blended (and tinted) in one call, the rule made once, give each row's bytes of the
// plain loop, with source and target rows of other strides than the width and than each other, and
// leave the pixels between the rows alone.
TEST_F(BlendTest, RowsBlendAsEachRowOnItsOwn) {
    std::mt19937 rng(5);
    const BlendMode modes[] = {BlendMode::None, BlendMode::Alpha,  BlendMode::Add,
                               BlendMode::Sub,  BlendMode::InvSrc, BlendMode::MulAlpha};
    for (BlendMode m : modes)
        for (int n : {1, 15, 16, 17, 40, 600})
            for (bool wide : {false, true}) {
                plat::gfx::SetWideVectors(wide);
                const int rows = 3, srcStride = n + 5, dstStride = n + 9;
                std::vector<uint32_t> src(size_t(rows * srcStride)), dst(size_t(rows * dstStride));
                for (size_t i = 0; i < src.size(); ++i) {
                    src[i] = rng();
                    if (i % 32 < 16) src[i] &= 0x00FFFFFFu;  // whole clear groups among them
                }
                for (uint32_t& p : dst) p = rng() | 0xFF000000u;
                const plat::gfx::BlendOp op{m, 150, true, false};
                std::vector<uint32_t> fast = dst, ref = dst;
                plat::gfx::BlendRows(op, src.data(), srcStride, fast.data(), dstStride, n, rows);
                for (int r = 0; r < rows; ++r)
                    plat::gfx::BlendSpanRef(op, src.data() + r * srcStride, ref.data() + r * dstStride, n);
                ASSERT_EQ(fast, ref) << "mode " << int(m) << " n " << n << " wide " << wide;
                const int tint[3] = {255, 160, 90};
                std::vector<uint32_t> tinted = src;
                plat::gfx::TintSpanRef(tinted.data(), int(tinted.size()), tint[0], tint[1], tint[2]);
                fast = ref = dst;
                if (!plat::gfx::TintBlendRows(op, tint, src.data(), srcStride, fast.data(), dstStride, n,
                                              rows))
                    continue;
                for (int r = 0; r < rows; ++r)
                    plat::gfx::BlendSpanRef(op, tinted.data() + r * srcStride, ref.data() + r * dstStride, n);
                ASSERT_EQ(fast, ref) << "tinted, mode " << int(m) << " n " << n << " wide " << wide;
            }
}

// A target without alpha whose pixels' alpha bytes are not all 255 (pixels copied in from a picture
// with alpha): a group of eight clear source pixels (or without coverage) leaves its target pixels
// as they are, while a group weighed writes alpha 255. The sixteen-lane "over" of spans, tinted
// spans and coverage rows must keep the same groups as the eight-lane one: every clear group of
// eight at every place in a group of sixteen and in the last one.
TEST_F(BlendTest, WideOverKeepsTheTargetOfTheSameClearGroupsAsEightLanes) {
    std::mt19937 rng(11);
    const plat::gfx::BlendOp ops[] = {{BlendMode::None, 255, true, false},
                                      {BlendMode::Alpha, 90, true, false},
                                      {BlendMode::InvSrc, 255, true, false}};
    for (const plat::gfx::BlendOp& op : ops)
        for (int n : {5, 8, 13, 16, 24, 31, 40, 47, 600})
            for (int clearGroups = 0; clearGroups < 8; ++clearGroups) {
                std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    src[size_t(i)] = rng();
                    // Groups of eight clear by the bits of clearGroups, the pattern repeating.
                    if (clearGroups >> (i / 8 % 3) & 1) src[size_t(i)] &= 0x00FFFFFFu;
                    dst[size_t(i)] = rng();
                }
                // The same alphas as a coverage mask of the first pixel's colour, on two rows.
                std::vector<uint8_t> mask(2 * src.size());
                for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(src[i % src.size()] >> 24);
                std::vector<uint32_t> out[3][2];  // [kernel][wide]
                for (int wide = 0; wide < 2; ++wide) {
                    plat::gfx::SetWideVectors(wide == 1);
                    out[0][wide] = dst;
                    plat::gfx::BlendSpan(op, src.data(), out[0][wide].data(), n);
                    out[1][wide] = dst;
                    out[1][wide].insert(out[1][wide].end(), dst.rbegin(), dst.rend());
                    const plat::gfx::CoverageRun run{mask.data(), src[0], out[1][wide].data(), n, 2};
                    if (!plat::gfx::CoverageBlendRows(op, &run, 1, n, n)) GTEST_SKIP();
                    out[2][wide] = dst;
                    const int tint[3] = {255, 160, 90};
                    plat::gfx::TintBlendSpan(op, tint, src.data(), out[2][wide].data(), n);
                }
                static const char* const kKernels[] = {"span", "coverage", "tinted span"};
                for (int kernel = 0; kernel < 3; ++kernel)
                    ASSERT_EQ(out[kernel][1], out[kernel][0]) << kKernels[kernel] << " mode " << int(op.mode)
                                                              << " n " << n << " clear " << clearGroups;
            }
}

// The tint kernels for every tint value against the plain formula on every channel value: the
// vector tint's multipliers are exact only if each one is right for all 256 channel values. On
// eight lanes and on the widest the processor has.
TEST_F(BlendTest, TintKernelsMatchTheReferenceForEveryTintAndChannel) {
    // Pixel c holds c in red, 255 - c in green, c ^ 0x5A in blue; alphas cover clear, opaque and
    // translucent runs of sixteen (259 pixels: whole vector groups and a tail).
    std::vector<uint32_t> src(259);
    for (size_t c = 0; c < src.size(); ++c) {
        const uint32_t v = uint32_t(c) & 255, a = c / 16 % 3 == 0 ? 0 : c / 16 % 3 == 1 ? 255 : v;
        src[c] = a << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5A);
    }
    std::vector<uint32_t> dst(src.size());
    for (size_t c = 0; c < dst.size(); ++c) dst[c] = 0xFF000000u | uint32_t(c * 0x9E3779B1u >> 8);
    const plat::gfx::BlendOp ops[] = {{BlendMode::None, 255, true, false},
                                      {BlendMode::None, 255, false, false},
                                      {BlendMode::Alpha, 77, true, false},
                                      {BlendMode::Add, 255, false, false},
                                      {BlendMode::Sub, 200, true, false}};
    for (bool wide : {false, true})
        for (int t = 0; t < 256; ++t) {
            plat::gfx::SetWideVectors(wide);
            const int tint[3] = {t, 255 - t, (t * 7) & 255};
            std::vector<uint32_t> fast = src, ref = src;
            plat::gfx::TintSpan(fast.data(), int(fast.size()), tint[0], tint[1], tint[2]);
            plat::gfx::TintSpanRef(ref.data(), int(ref.size()), tint[0], tint[1], tint[2]);
            ASSERT_EQ(fast, ref) << "tint " << t;
            for (const plat::gfx::BlendOp& op : ops) {
                std::vector<uint32_t> a = dst, b = dst;
                if (!plat::gfx::TintBlendSpan(op, tint, src.data(), a.data(), int(a.size()))) continue;
                plat::gfx::BlendSpanRef(op, ref.data(), b.data(), int(b.size()));
                ASSERT_EQ(a, b) << "tint " << t << " mode " << int(op.mode) << " trans " << op.trans
                                << " wide " << wide;
            }
        }
}

// The tinted "over" an opaque target weighs each tinted channel with the target's in place, so it
// is checked on every (tinted channel, alpha, target channel) and every (channel, tint, alpha).
// Pixel i has alpha i % 256 (so every group mixes alphas and none takes a quick out) and i / 256 in
// all three channels. Green is untinted and its target steps through every value over the 256
// tints; red and blue are tinted by t and 255 - t. On eight lanes and on the widest.
TEST_F(BlendTest, TintedOverAnOpaqueTargetIsExactForEveryChannelAlphaTintAndTarget) {
    std::vector<uint32_t> src(256 * 256), tinted(src.size()), dst(src.size());
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = i << 24 | (i >> 8) * 0x010101u;
    const plat::gfx::BlendOp ops[] = {{BlendMode::None, 255, true, false},
                                      {BlendMode::Alpha, 77, true, false},
                                      {BlendMode::Alpha, 200, false, false}};
    for (bool wide : {false, true})
        for (const plat::gfx::BlendOp& op : ops)
            for (int t = 0; t < 256; t += op.mode == BlendMode::None ? 1 : 15) {
                plat::gfx::SetWideVectors(wide);
                const int tint[3] = {t, 255, 255 - t};
                for (uint32_t i = 0; i < dst.size(); ++i) {
                    const uint32_t c = i >> 8, a = i & 255;
                    dst[i] = 0xFF000000u | ((c * 7 + a + t) & 255) << 16 | ((c + t) & 255) << 8 |
                             (((c ^ a) + t) & 255);
                }
                std::vector<uint32_t> fast = dst, ref = dst;
                tinted = src;
                plat::gfx::TintSpanRef(tinted.data(), int(tinted.size()), tint[0], tint[1], tint[2]);
                plat::gfx::BlendSpanRef(op, tinted.data(), ref.data(), int(ref.size()));
                if (!plat::gfx::TintBlendSpan(op, tint, src.data(), fast.data(), int(fast.size())))
                    GTEST_SKIP();
                ASSERT_EQ(fast, ref) << "tint " << t << " mode " << int(op.mode) << " trans " << op.trans
                                     << " wide " << wide;
            }
}

// Every pair of source and target alpha through the vector rules against the plain loops: "over"
// an alpha target divides by the new alpha, which must come out exact for every pair.
TEST_F(BlendTest, EveryAlphaPairMatchesTheReference) {
    std::vector<uint32_t> src(256 * 256), dst(src.size());
    for (uint32_t i = 0; i < src.size(); ++i) {
        const uint32_t a = i & 255, ad = i >> 8, c = i * 0x9E3779B1u;
        src[i] = a << 24 | (c & 0xFFFFFF);
        dst[i] = ad << 24 | ((c >> 7 ^ 0xA5C3E1) & 0xFFFFFF);
    }
    for (BlendMode m : {BlendMode::Alpha, BlendMode::InvSrc, BlendMode::MulAlpha})
        for (int param : {255, 77})
            for (bool dstAlpha : {true, false}) {
                const plat::gfx::BlendOp op{m, param, true, dstAlpha};
                std::vector<uint32_t> a = dst;
                if (!dstAlpha)  // an opaque target keeps alpha 255
                    for (uint32_t& p : a) p |= 0xFF000000u;
                std::vector<uint32_t> b = a;
                plat::gfx::BlendSpan(op, src.data(), a.data(), int(a.size()));
                plat::gfx::BlendSpanRef(op, src.data(), b.data(), int(b.size()));
                ASSERT_EQ(a, b) << "mode " << int(m) << " param " << param << " dstAlpha " << dstAlpha;
            }
}

// "Over" an opaque target for every alpha, whether from the source, the parameter or both, against
// the plain loop on every source channel value paired with the extreme target values and some
// between (the vector form's 16-bit sums peak at those extremes), each channel in its own place.
TEST_F(BlendTest, OverAnOpaqueTargetMatchesTheReferenceForEveryAlphaAndChannel) {
    std::vector<uint32_t> targets = {0, 1, 2, 126, 127, 128, 129, 253, 254, 255};
    std::mt19937 rng(3);
    while (targets.size() < 16) targets.push_back(rng() & 255);
    std::vector<uint32_t> src(256 * targets.size()), dst(src.size());
    for (int a = 0; a < 256; ++a) {
        for (size_t i = 0; i < src.size(); ++i) {
            const uint32_t s = uint32_t(i & 255), d = targets[i >> 8];
            src[i] = uint32_t(a) << 24 | (s ^ 0x5A) << 16 | d << 8 | s;
            dst[i] = 0xFF000000u | (d ^ 0xA5) << 16 | s << 8 | d;
        }
        const plat::gfx::BlendOp ops[] = {{BlendMode::None, 255, true, false},
                                          {BlendMode::Alpha, 77, true, false},
                                          {BlendMode::Alpha, a, false, false},
                                          {BlendMode::InvSrc, 255, true, false}};
        for (const plat::gfx::BlendOp& op : ops) {
            std::vector<uint32_t> fast = dst, ref = dst;
            plat::gfx::BlendSpan(op, src.data(), fast.data(), int(fast.size()));
            plat::gfx::BlendSpanRef(op, src.data(), ref.data(), int(ref.size()));
            ASSERT_EQ(fast, ref) << "alpha " << a << " mode " << int(op.mode) << " param " << op.param;
        }
    }
}

// The rule wipe's source alpha through the vector kernel against the plain formula: every border
// width, with borders that put every difference r - t from -255 to 255 + w under the ramp.
TEST_F(BlendTest, RuleRampMatchesTheFormulaForEveryWidth) {
    std::vector<uint32_t> src(256), rule(256);
    for (uint32_t r = 0; r < 256; ++r) {
        src[r] = (r * 97 & 255) << 24 | (r * 0x01030507u & 0xFFFFFF);
        rule[r] = 0xFF000000u | r * 0x010101u;
    }
    for (int w = 1; w < 256; ++w)
        for (int t : {255, 0, -w})
            for (bool trans : {true, false}) {
                const plat::gfx::RuleRamp ramp{t, w};
                std::vector<uint32_t> fast = rule, ref = rule;
                plat::gfx::RuleFadeSpan(src.data(), &ramp, 0, trans, fast.data(), 256);
                plat::gfx::RuleFadeSpanRef(src.data(), &ramp, 0, trans, ref.data(), 256);
                ASSERT_EQ(fast, ref) << "w " << w << " t " << t << " trans " << trans;
            }
}

// A picture added again and again is drawn from a copy with its colour already weighed; every
// way of changing the picture's pixels must be seen by the next draw.
TEST_F(BlendTest, RepeatedAdditiveDrawsFollowEveryChangeOfThePicture) {
    std::mt19937 rng(21);
    auto translucent = [&](int n) {
        std::vector<uint32_t> px(static_cast<size_t>(n), 0u);
        for (uint32_t& p : px) p = rng();
        return px;
    };
    const int w = 37, h = 23;
    struct Change {
        const char* what;
        void (*apply)(int picture, int other);
    } changes[] = {
        {"drawn into as a target",
         [](int picture, int other) {
             plat::SetRenderTarget(picture);
             plat::SetBlendMode(BlendMode::None, 255);
             plat::DrawImage(3, 2, other, false);
         }},
        {"written by a filter", [](int picture, int other) { plat::FilterMono(other, picture, 40, -20); }},
        {"captured into",
         [](int picture, int other) {
             plat::SetRenderTarget(other);
             plat::CaptureRegion(0, 0, 20, 20, picture);
         }},
        {"drawn into through a derived view",
         [](int picture, int other) {
             const int view = plat::DeriveImage(picture, 5, 4, 10, 10);
             plat::SetRenderTarget(view);
             plat::SetBlendMode(BlendMode::None, 255);
             plat::DrawImage(0, 0, other, false);
             plat::DeleteImage(view);
         }},
    };
    for (const Change& change : changes)
        for (BlendMode mode : {BlendMode::Add, BlendMode::Sub}) {
            SCOPED_TRACE(change.what);
            const int picture = gfxtest::MakeImage(w, h, translucent(w * h));
            const int view = plat::DeriveImage(picture, 2, 1, 30, 20);
            const int other = gfxtest::MakeImage(w, h, translucent(w * h));
            const std::vector<uint32_t> start = translucent(64 * 48);
            auto drawn = [&](int img, bool fast) {
                plat::gfx::SetFastPaths(fast);
                const int target = gfxtest::MakeImage(64, 48, start, false);
                plat::SetRenderTarget(target);
                plat::SetBlendMode(mode, 255);
                plat::DrawImage(5, 7, img, true);
                plat::DrawImageRegion(40, 30, 3, 2, 20, 15, img, true);
                plat::SetBlendMode(BlendMode::None, 255);
                plat::gfx::SetFastPaths(true);
                std::vector<uint32_t> out = gfxtest::Pixels(target);
                plat::DeleteImage(target);
                return out;
            };
            for (int round = 0; round < 3; ++round) {  // the copy is made on the second round
                ASSERT_EQ(drawn(picture, true), drawn(picture, false)) << round;
                ASSERT_EQ(drawn(view, true), drawn(view, false)) << round;
            }
            change.apply(picture, other);
            EXPECT_EQ(drawn(picture, true), drawn(picture, false));
            EXPECT_EQ(drawn(view, true), drawn(view, false));
        }
}

}  // namespace

namespace {

// The documented bilinear rule, channel by channel.
uint32_t BilerpRef(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        uint32_t v0 = (((c00 >> sh) & 255) * (256 - fy) + ((c01 >> sh) & 255) * fy + 128) >> 8;
        uint32_t v1 = (((c10 >> sh) & 255) * (256 - fy) + ((c11 >> sh) & 255) * fy + 128) >> 8;
        out |= ((v0 * (256 - fx) + v1 * fx + 128) >> 8) << sh;
    }
    return out;
}

TEST(BilinearTest, SpanAndStagesMatchTheRule) {
    std::mt19937 rng(3);
    std::vector<uint32_t> img(40 * 40);
    for (uint32_t& p : img) p = rng();
    for (int round = 0; round < 50; ++round) {
        // A line through the picture at some angle, staying one pixel away from the far edges.
        int64_t U = int64_t(4 + rng() % 10) << 32 | rng(), V = int64_t(2 + rng() % 10) << 32 | rng();
        int64_t dU = int64_t(rng() % (1u << 31)) - (int64_t(1) << 30), dV = int64_t(rng() % (1u << 31)) >> 1;
        std::vector<uint32_t> out(13);
        plat::gfx::BilinearSpan(img.data(), 40, U, V, dU, dV, out.data(), 13);
        for (int k = 0; k < 13; ++k) {
            int64_t u = U + dU * k, v = V + dV * k;
            const uint32_t* p = img.data() + (v >> 32) * 40 + (u >> 32);
            ASSERT_EQ(out[size_t(k)],
                      BilerpRef(p[0], p[1], p[40], p[41], uint32_t(u >> 24) & 255, uint32_t(v >> 24) & 255))
                << round << " " << k;
            ASSERT_EQ(
                plat::gfx::Bilerp(p[0], p[1], p[40], p[41], uint32_t(u >> 24) & 255, uint32_t(v >> 24) & 255),
                out[size_t(k)]);
        }
    }
}

}  // namespace
