/*
 * Fits a back buffer into a window by the smaller of the two axis scales, and maps window points
 * back through that fit. It also trims a present's source rectangle to the image and moves the
 * destination rectangle to match.
 */
#include "platform/display/letterbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plat::detail {

Letterbox ComputeLetterbox(int windowW, int windowH, int backW, int backH, bool scalePicture) {
    Letterbox lb;
    if (!scalePicture || windowW <= 0 || windowH <= 0 || backW <= 0 || backH <= 0) {
        lb.w = backW;
        lb.h = backH;
        return lb;
    }
    double sx = static_cast<double>(windowW) / backW;
    double sy = static_cast<double>(windowH) / backH;
    // Take a 1000x600 window and a 640x480 buffer: sx is 1.5625 and sy is 1.25, so the scale is
    // 1.25, the picture is 800x600 and x is 100.
    if (sx <= sy) {
        // Bars above and below.
        lb.scale = sx;
        lb.w = windowW;
        lb.h = static_cast<int>(std::floor(backH * sx));
        lb.y = (windowH - lb.h) / 2;
    } else {
        lb.scale = sy;
        lb.h = windowH;
        lb.w = static_cast<int>(std::floor(backW * sy));
        lb.x = (windowW - lb.w) / 2;
    }
    return lb;
}

void WindowToBackBuffer(const Letterbox& lb, int wx, int wy, int* bx, int* by) {
    // This guards against a zero scale. With the fit above, window point (1099, 599) maps to (799,
    // 479).
    double s = lb.scale > 0 ? lb.scale : 1.0;
    *bx = static_cast<int>(std::floor((wx - lb.x) / s));
    *by = static_cast<int>(std::floor((wy - lb.y) / s));
}

Rect ClipPresentSource(const Rect& src, int w, int h, Rect* dst) {
    Rect clipped{std::max(src.left, 0), std::max(src.top, 0), std::min(src.right, w),
                 std::min(src.bottom, h)};
    if (clipped.Width() <= 0 || clipped.Height() <= 0) {
        *dst = Rect{};
        return Rect{};
    }
    // Each clipped edge moves the destination edge by the same share of the destination.
    const int64_t sw = src.Width(), sh = src.Height();
    // Products are taken in 64 bits. For example, with src 200 wide, an image 100 wide and dst
    // 0-400, the right edge moves in by 100*400/200 and ends at 200.
    const int64_t dw = dst->Width(), dh = dst->Height();
    Rect d = *dst;
    d.left = dst->left + static_cast<int>((clipped.left - src.left) * dw / sw);
    d.right = dst->right - static_cast<int>((src.right - clipped.right) * dw / sw);
    d.top = dst->top + static_cast<int>((clipped.top - src.top) * dh / sh);
    d.bottom = dst->bottom - static_cast<int>((src.bottom - clipped.bottom) * dh / sh);
    *dst = d;
    return clipped;
}

}  // namespace plat::detail
