// Helpers for the renderer tests: tiny images built from pixel lists, and pixel reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_internal.h"
#include "platform/plat.h"

namespace gfxtest {

// Opaque red, green, blue, white and black, for pixel lists.
namespace colours {
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;
}  // namespace colours

// An image (alpha target) holding the given 0xAARRGGBB pixels, row by row.
inline int MakeImage(int w, int h, const std::vector<uint32_t>& px, bool alpha = true) {
    int img = plat::CreateTarget(w, h, alpha);
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->pixels[y * s->stride + x] = px[size_t(y * w + x)];
    plat::gfx::NoteWrite(img);
    return img;
}

// An image whose pixel (x, y) is 0xFF000000 | (y << 8) | x: every pixel tells where it came from.
inline int MakeCoordImage(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(0xFF000000u | uint32_t(y << 8) | uint32_t(x));
    return MakeImage(w, h, px);
}

inline uint32_t Pixel(int img, int x, int y) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(img);
    return s->pixels[y * s->stride + x];
}

// The pixels into out, whose memory is reused (large tests read many frames).
inline void ReadPixels(int img, std::vector<uint32_t>& out) {
    const plat::gfx::Surface* s = plat::gfx::LookupSurface(img);
    out.resize(size_t(s->width) * size_t(s->height));
    for (int y = 0; y < s->height; ++y)
        std::copy_n(s->pixels + ptrdiff_t(y) * s->stride, s->width, out.begin() + ptrdiff_t(y) * s->width);
}

inline std::vector<uint32_t> Pixels(int img) {
    std::vector<uint32_t> out;
    ReadPixels(img, out);
    return out;
}

// Resets the render state to the defaults every test expects.
inline void ResetState() {
    plat::SetClearColor(0, 0, 0);
    plat::SetBlendMode(plat::BlendMode::None, 255);
    plat::SetTint(255, 255, 255);
    plat::SetSampling(plat::Sampling::Nearest);
}

}  // namespace gfxtest
