// Screenshots: a rectangle of the current target written as a 24-bit BMP.
#include <algorithm>

#include "platform/gfx/gfx_internal.h"
#include "platform/sys/sys.h"

namespace plat {

int SaveRegionBmp(int x1, int y1, int x2, int y2, const SjisString& path) {
    const gfx::Surface* s = gfx::TargetSurface();
    if (!s) return -1;
    x1 = std::clamp(x1, 0, s->width);
    x2 = std::clamp(x2, 0, s->width);
    y1 = std::clamp(y1, 0, s->height);
    y2 = std::clamp(y2, 0, s->height);
    if (x1 >= x2 || y1 >= y2) return -1;
    auto bytes = gfx::EncodeBmp24(s->pixels + ptrdiff_t(y1) * s->stride + x1, x2 - x1, y2 - y1, s->stride);
    return WriteWholeFile(path, bytes.data(), bytes.size()) == 0 ? 0 : -1;
}

}  // namespace plat
