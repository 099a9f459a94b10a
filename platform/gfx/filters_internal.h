// The filters' inner steps (platform-internal). The blur's:
// out[i] = (sum of weights[k] x src[k][i] + 128) >> 8 over n bytes, the weights summing to 256, so
// every sum fits 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::gfx {

void WeightedBytes(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out, size_t n);
// The plain loop, which the fast version is held to.
void WeightedBytesRef(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out, size_t n);
// The AVX2 and AVX-512 versions: how many leading bytes (a multiple of 32 or 64) they did.
size_t WeightedBytesAvx2(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out,
                         size_t n);
size_t WeightedBytesAvx512(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out,
                           size_t n);
// The tone filter over n pixels (offsets added to the luma per channel, clamped); the AVX2
// version does whole groups of eight and says how many pixels it did.
void MonoSpan(const uint32_t* in, uint32_t* out, int n, int dr, int dg, int db);
void MonoSpanRef(const uint32_t* in, uint32_t* out, int n, int dr, int dg, int db);
int MonoSpanAvx2(const uint32_t* in, uint32_t* out, int n, int dr, int dg, int db);
// The hue/saturation/brightness filter over n pixels (hue 0..359), likewise; the vector versions
// do whole groups of 16 (AVX2) and 32 (AVX-512) pixels.
void HsbSpan(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat, int bright);
void HsbSpanRef(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat, int bright);
int HsbSpanAvx2(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat, int bright);
int HsbSpanAvx512(const uint32_t* in, uint32_t* out, int n, int mode, int hue, int sat, int bright);
// Rounded means of a row of ow blocks of 8 x 8 pixels, top the first of their eight picture rows,
// into o (AVX2 only); the second does whole pairs of blocks (AVX-512 BW) and returns how many blocks.
void ReduceBy8RowAvx2(const uint32_t* top, ptrdiff_t inStride, int ow, uint32_t* o);
int ReduceBy8RowAvx512(const uint32_t* top, ptrdiff_t inStride, int ow, uint32_t* o);
bool FiltersHaveAvx2();
bool FiltersHaveAvx512();  // with AVX512BW

}  // namespace plat::gfx
