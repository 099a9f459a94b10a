// Where the back buffer lands in a window of another size, and the mapping of window points
// back to back-buffer pixels. Platform-internal.
#pragma once

#include "platform/types.h"

namespace plat::detail {

struct Letterbox {
    int x = 0, y = 0;  // top-left of the picture in the window
    int w = 0, h = 0;  // its size in window points
    double scale = 1.0;
};

// The picture scaled uniformly to fit the window and centred (bars on two sides); when the
// picture is not scaled, 1:1 at the top left.
Letterbox ComputeLetterbox(int windowW, int windowH, int backW, int backH, bool scalePicture);

// The back-buffer pixel under a window point (rounded down; may lie outside the back buffer).
void WindowToBackBuffer(const Letterbox& lb, int wx, int wy, int* bx, int* by);

// The part of src (a present's source rectangle) inside an image of w x h, and dst shrunk by
// the same proportions, so a source reaching outside the image is never read and the rest keeps
// its place and scale. An empty result when they do not meet.
Rect ClipPresentSource(const Rect& src, int w, int h, Rect* dst);

}  // namespace plat::detail
