/*
 * Multiplies a source surface's colour channels into a destination surface in place, clipping the
 * source rectangle to the destination's bounds and leaving the destination's alpha as it was.
 */
#include "platform/gfx/combine.h"

#include <algorithm>
#include <cstdint>

#include "platform/gfx/image.h"

namespace plat {

int MultiplyImageInto(int dst, int x, int y, int src) {
    const gfx::Surface* s = gfx::LookupSurface(src);
    const gfx::Surface* d = gfx::LookupSurfaceForWriting(dst);
    if (!d || !s) return -1;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is done in 64 bits so a large x plus the width cannot overflow; if the clipped range
    // is empty, the loops do not run.
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + s->width, d->width));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + s->height, d->height));
    for (int j = y0; j < y1; ++j) {
        uint32_t* drow = d->pixels + static_cast<ptrdiff_t>(j) * d->stride;
        // Since j >= y0 >= y and i >= x0 >= x, the source offsets j - y and i - x are never
        // negative.
        const uint32_t* srow = s->pixels + static_cast<ptrdiff_t>(j - y) * s->stride;
        for (int i = x0; i < x1; ++i) {
            const uint32_t a = drow[i], b = srow[i - x];
            uint32_t out = a & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t c = ((a >> shift) & 0xFF) * ((b >> shift) & 0xFF);
                // Adding 127 rounds to nearest: 255 * 255 stays 255, and 128 * 128 = 16384 gives
                // 64.
                out |= ((c + 127) / 255) << shift;
            }
            drow[i] = out;
        }
    }
    return 0;
}

}  // namespace plat
