// Combining one image into another outside the draw pipeline.
#pragma once

namespace plat {

// Multiplies the colour of src into the rectangle of dst at (x, y) of src's size, writing the
// result back into dst: every channel becomes dst * src / 255 (rounded), dst's alpha stays.
// Parts outside dst are left out. -1 on a bad handle, else 0.
int MultiplyImageInto(int dst, int x, int y, int src);

}  // namespace plat
