#include "core/util/fastmath.h"

#include <bit>
#include <cmath>

SineEntry g_SineTable[256];
bool g_SineTableBuilt = false;

void BuildSineTable() {
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    for (int j = 0; j < 256; ++j) g_SineTable[j].value = static_cast<float>(std::sin(kTwoPi * j / 256.0));
    for (int j = 0; j < 256; ++j)
        g_SineTable[j].slope = (g_SineTable[(j + 1) & 255].value - g_SineTable[j].value) / 65536.0f;
    g_SineTableBuilt = true;
}

namespace {

// The 24-bit phase of an angle: the low 24 bits of trunc(fraction of a turn * 2^24).
uint32_t Phase(float x) {
    constexpr double kInvTwoPi = 0.15915494309189533576888376337251;
    float t = static_cast<float>(static_cast<double>(x) * kInvTwoPi);
    if (!std::isfinite(t)) return 0;
    float f = t - std::trunc(t);                        // exact; |f| < 1
    int32_t c = static_cast<int32_t>(f * 16777216.0f);  // |c| < 2^24, no overflow
    return static_cast<uint32_t>(c) & 0xFFFFFFu;
}

// A quarter turn of the phase: cos(x) = sin(x + a quarter turn).
constexpr uint32_t kQuarterTurn = 1u << 22;

float Lookup(uint32_t c) {
    const SineEntry& e = g_SineTable[c >> 16];
    return static_cast<float>(c & 0xFFFFu) * e.slope + e.value;
}

}  // namespace

float FastSin(float x) {
    if (!g_SineTableBuilt) BuildSineTable();
    return Lookup(Phase(x));
}

float FastCos(float x) {
    if (!g_SineTableBuilt) BuildSineTable();
    return Lookup((Phase(x) + kQuarterTurn) & 0xFFFFFFu);
}

SinCos FastSinCos(float x) {
    if (!g_SineTableBuilt) BuildSineTable();
    const uint32_t c = Phase(x);
    return {Lookup(c), Lookup((c + kQuarterTurn) & 0xFFFFFFu)};
}

float FastSqrt(float x) {
    uint32_t a = std::bit_cast<uint32_t>(x);
    if ((a & 0x7FFFFFFFu) == 0) return x;                           // +0 and -0 keep their sign
    if (a & 0x80000000u) return std::bit_cast<float>(0xFFC00000u);  // negative
    // A subnormal has no exponent to lower for x / 2: scale by 2^24 (exact), take the root, undo.
    if (a < 0x00800000u) return FastSqrt(x * 16777216.0f) * (1.0f / 4096.0f);
    float y = std::bit_cast<float>(0x5F3759DFu - (a >> 1));
    float h = std::bit_cast<float>(a - 0x00800000u);  // x / 2 by lowering the exponent
    for (int i = 0; i < 3; ++i) y = (1.5f - h * y * y) * y;
    return y * x;
}

float ClampToUnit(float x) {
    uint32_t a = std::bit_cast<uint32_t>(x);
    if (a & 0x80000000u) return 0.0f;
    if (a >= 0x3F800000u) return 1.0f;
    return x;
}
