// Table sine and cosine, the inverse-square-root square root and the bit-pattern clamp. These are
// exact to the bit across builds: replays and motion code depend on the same results everywhere.
#pragma once

#include <cstdint>

struct SineEntry {
    float value;  // sin(2*pi*j/256), computed in double precision, stored as float
    float slope;  // (value[j+1 mod 256] - value[j]) / 65536
};

extern SineEntry g_SineTable[256];
extern bool g_SineTableBuilt;

// Fills g_SineTable and sets g_SineTableBuilt. Called on the first FastSin/FastCos.
void BuildSineTable();

// Sine and cosine of an angle in radians by table lookup with linear interpolation over a 24-bit
// phase. Non-finite angles give 0.
float FastSin(float x);
float FastCos(float x);
// Both of one angle from one phase: the same bits as FastSin(x) and FastCos(x).
struct SinCos {
    float sin, cos;
};
SinCos FastSinCos(float x);

// Square root by the inverse-square-root method (three Newton steps): +-0 give themselves,
// negative values the quiet NaN with bits 0xFFC00000.
float FastSqrt(float x);

// x limited to [0, 1] by its bit pattern: sign bit set -> 0; 1.0 or more (also +inf and positive
// NaN) -> 1.0.
float ClampToUnit(float x);
