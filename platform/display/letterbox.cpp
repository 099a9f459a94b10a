#include "platform/display/letterbox.h"

#include <cmath>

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
    double s = lb.scale > 0 ? lb.scale : 1.0;
    *bx = static_cast<int>(std::floor((wx - lb.x) / s));
    *by = static_cast<int>(std::floor((wy - lb.y) / s));
}

}  // namespace plat::detail
