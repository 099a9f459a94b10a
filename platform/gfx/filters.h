// Image filters, rule images and the multiply image blend. Filters read a source image (usually
// the current target) and write a separate destination image; they return 0, or -1 on a bad
// handle or argument. Output alpha is 255 for mono and HSB; blur and reduction keep alpha.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace plat {

// Y = (77R + 150G + 29B + 128) >> 8; R = Y + 1.402 Cr, G = Y - 0.344 Cb - 0.714 Cr,
// B = Y + 1.772 Cb, rounded and clamped. cb, cr in -255..255.
int FilterMono(int src, int dst, int cb, int cr);
// HSV per pixel: H' = hue (mode 0, replace) or (H + hue) mod 360 (mode 1); S' = S + sat,
// V' = V + bright, clamped to 0..255.
int FilterHsb(int src, int dst, int mode, int hue, int sat, int bright);
// Separable Gaussian with radius pixelWidth (at most 64) and sigma strength/100 pixels,
// clamp-to-edge; its weights are in 256ths summing to 256, each pass rounded to 8 bits.
// Strength 0 copies.
int FilterGauss(int src, int dst, int pixelWidth, int strength);
// (W/n) x (H/n) rounded block means; remainder pixels are dropped.
int FilterReduce(int src, int dst, int n);

// A rule image keeps one 8-bit value per pixel, the luminance (77R + 150G + 29B) >> 8.
// It is an ordinary image handle (grey pixels), released with DeleteImage.
int LoadRuleImage(const SjisString& path);
int LoadRuleImageFromMemory(const void* bytes, size_t n);
// Draws img 1:1 at (x, y) with an extra per-pixel alpha from the rule: border position v
// (0 draws everything, 255 nothing), border width w (1..255, 0 counts as 1). A rule of another
// size is stretched over the image (nearest). An invalid rule draws img as a plain
// cross-fade at alpha 255 - v.
void DrawImageWithRule(int x, int y, int img, bool trans, int rule, int v, int w);
// Rule alpha of a pixel with rule value r: clamp((r - t) * 255 / w, 0, 255), t = v(255+w)/255 - w.
int RuleAlpha(int r, int v, int w);

// Multiplies dst's own pixels by src placed at (dx, dy): m = own * other / 255,
// own' = own + (m - own) * ratio/255 * otherA/255, rounded; dst alpha is kept.
int ImageBlendMultiply(int dst, int dx, int dy, int src, int ratio);

}  // namespace plat
