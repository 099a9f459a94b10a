// The blur's inner step (platform-internal): out[i] = (sum of weights[k] x src[k][i] + 128) >> 8
// over n bytes, the weights summing to 256, so every sum fits 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::gfx {

void WeightedBytes(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out, size_t n);
// The plain loop, which the fast version is held to.
void WeightedBytesRef(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out, size_t n);
// The AVX2 version: how many leading bytes (a multiple of 32) it did.
size_t WeightedBytesAvx2(const uint8_t* const* src, const uint16_t* weights, int taps, uint8_t* out, size_t n);
bool FiltersHaveAvx2();

}  // namespace plat::gfx
