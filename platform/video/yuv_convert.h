// Rows of video-range YUV (BT.601) to 0xAARRGGBB, alpha 255: the plain loop and an AVX2 version
// chosen at run time that gives the same bytes.
#pragma once

#include <cstdint>

namespace plat::video {

// One pixel: c = y - 16, d = u - 128, e = v - 128; R = (298c + 409e + 128) >> 8,
// G = (298c - 100d - 208e + 128) >> 8, B = (298c + 516d + 128) >> 8, each clamped to 0..255.
uint32_t YuvToArgb(int y, int u, int v);

// n pixels from luma y[0..n) and chroma u, v: one chroma sample a pixel, or with halfChroma one for
// each two pixels (pixel k takes u[k >> 1]).
void YuvRowToArgb(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool halfChroma, uint32_t* out,
                  int n);
void YuvRowToArgbRef(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool halfChroma, uint32_t* out,
                     int n);
// The AVX2 version on whole groups of 16 pixels: how many it did (0 without AVX2).
int YuvRowToArgbAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, bool halfChroma, uint32_t* out,
                     int n);

}  // namespace plat::video
