// Table sine/cosine, the fast square root and the bit-pattern clamp.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/util/fastmath.h"

namespace {

constexpr float kPi = 3.14159265358979f;

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}
float FromBits(uint32_t b) {
    return std::bit_cast<float>(b);
}

TEST(FastSinCos, ExactAtQuarterTurnsAndTablePoints) {
    FastSin(0.0f);  // builds the table
    ASSERT_TRUE(g_SineTableBuilt);
    struct Case {
        float x;
        float sin;
        float cos;
    } cases[] = {
        {0.0f, 0.0f, 1.0f},
        {kPi / 2, 1.0f, g_SineTable[128].value},  // sin(pi) rounded to float, not 0
        {-kPi / 2, -1.0f, 0.0f},
        {-2 * kPi, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FastSin(c.x), c.sin) << c.x;
        EXPECT_EQ(FastCos(c.x), c.cos) << c.x;
    }
    // Each table angle j/256 of a turn that maps onto its entry gives the entry's value exactly.
    int exactHits = 0;
    for (int j = 0; j < 256; ++j) {
        float x = static_cast<float>(2.0 * 3.14159265358979323846 * j / 256.0);
        float t = static_cast<float>(static_cast<double>(x) * 0.15915494309189533577);
        if (t * 256.0f != static_cast<float>(j)) continue;
        ++exactHits;
        EXPECT_EQ(FastSin(x), g_SineTable[j].value) << j;
        EXPECT_EQ(FastCos(x), g_SineTable[(j + 64) & 255].value) << j;
        EXPECT_EQ(g_SineTable[j].value,
                  static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * j / 256.0)));
    }
    EXPECT_GT(exactHits, 200);
}

TEST(FastSinCos, WithinInterpolationErrorOverTenTurnsBothWays) {
    // Linear interpolation over 1/256 turn: error at most h^2/8 = 7.5e-5, plus float phase error.
    const float kTolerance = 1.0e-4f;
    float worst = 0;
    for (int i = -20000; i <= 20000; ++i) {
        float x = static_cast<float>(i) * (10.0f * kPi / 20000.0f);
        float s = FastSin(x), c = FastCos(x);
        worst = std::max(worst, std::fabs(s - static_cast<float>(std::sin(static_cast<double>(x)))));
        worst = std::max(worst, std::fabs(c - static_cast<float>(std::cos(static_cast<double>(x)))));
    }
    EXPECT_LT(worst, kTolerance);
    EXPECT_GT(worst, 1.0e-6f);  // it is an approximation, not std::sin
    EXPECT_EQ(FastSin(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(FastSin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(FastSin(1.0e30f), 0.0f);  // no fraction of a turn left
}

// Both from one phase give the bits of the two separate lookups.
TEST(FastSinCos, OnePhaseGivesTheBitsOfSinAndCos) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> angles = {0.0f,    -0.0f,     kPi / 2,     -kPi, 2 * kPi,
                                 1.0e30f, -1.0e-30f, FromBits(1), inf,  nan};
    for (int i = -200000; i <= 200000; ++i) angles.push_back(static_cast<float>(i) * 0.000731f);
    for (uint32_t b = 0x3A000000u; b < 0x4A000000u; b += 0x1357u) angles.push_back(FromBits(b));
    for (float x : angles) {
        const SinCos sc = FastSinCos(x);
        ASSERT_EQ(Bits(sc.sin), Bits(FastSin(x))) << x;
        ASSERT_EQ(Bits(sc.cos), Bits(FastCos(x))) << x;
    }
}

TEST(FastSqrt, ValuesAndSpecialBitPatterns) {
    float two = FastSqrt(4.0f);
    EXPECT_LE(std::abs(static_cast<int64_t>(Bits(two)) - static_cast<int64_t>(Bits(2.0f))), 1);
    for (float x = 1.0e-30f; x < 1.0e30f; x *= 1.37f) {
        float r = FastSqrt(x);
        EXPECT_NEAR(r, std::sqrt(x), std::sqrt(x) * 1.0e-6f) << x;
    }
    struct Case {
        uint32_t in;
        uint32_t out;
    } cases[] = {
        {Bits(0.0f), Bits(0.0f)},   {Bits(-0.0f), Bits(-0.0f)},
        {Bits(-1.0f), 0xFFC00000u}, {Bits(-std::numeric_limits<float>::infinity()), 0xFFC00000u},
        {0x80000001u, 0xFFC00000u},  // negative subnormal
    };
    for (const auto& c : cases) EXPECT_EQ(Bits(FastSqrt(FromBits(c.in))), c.out) << std::hex << c.in;
    // A positive subnormal has a square root, not a NaN.
    for (uint32_t b : {0x00000001u, 0x00000100u, 0x007FFFFFu}) {
        float tiny = FromBits(b);
        EXPECT_NEAR(FastSqrt(tiny), std::sqrt(tiny), std::sqrt(tiny) * 1.0e-6f) << std::hex << b;
    }
}

TEST(ClampToUnit, BySignBitAndMagnitude) {
    struct Case {
        uint32_t in;
        uint32_t out;
    } cases[] = {
        {Bits(-0.0f), Bits(0.0f)},
        {Bits(-0.5f), Bits(0.0f)},
        {Bits(0.5f), Bits(0.5f)},
        {Bits(1.0f), Bits(1.0f)},
        {Bits(0.99999994f), Bits(0.99999994f)},
        {Bits(7.0f), Bits(1.0f)},
        {0x7F800000u, Bits(1.0f)},  // +inf
        {0x7FC00000u, Bits(1.0f)},  // positive NaN
        {0xFFC00000u, Bits(0.0f)},  // negative NaN
        {0x00000001u, 0x00000001u},
    };
    for (const auto& c : cases) EXPECT_EQ(Bits(ClampToUnit(FromBits(c.in))), c.out) << std::hex << c.in;
}

}  // namespace
