// Span kernels of the software renderer (platform-internal). Each kernel composites n source
// pixels onto n destination pixels with one blend rule; the reference versions are plain loops
// that the tests hold the fast ones to.
#pragma once

#include <cstdint>

#include "platform/gfx/raster.h"

namespace plat::gfx {

// Rounded x / 255, exact for 0..65025.
inline uint32_t Div255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

struct BlendOp {
    BlendMode mode = BlendMode::None;
    int param = 255;        // ignored by None
    bool trans = true;      // false: source alpha counts as 255
    bool dstAlpha = false;  // the target keeps an alpha channel
};

// Composites src over dst with the op's rule.
void BlendSpan(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n);
void BlendSpanRef(const BlendOp& op, const uint32_t* src, uint32_t* dst, int n);
// Multiplies the RGB of n pixels by (r, g, b)/255.
void TintSpan(uint32_t* px, int n, int r, int g, int b);
// Bilinear blend of two rows a (weight 256-f) and b (weight f), per channel, 8-bit fraction,
// then of two such results; used by the stretch paths.
uint32_t Bilerp(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy);

}  // namespace plat::gfx
