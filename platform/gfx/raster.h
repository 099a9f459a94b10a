// The software renderer: render state and every drawing operation on the current target.
//
// Every draw uses the current target, clip rectangle, blend mode and parameter, tint and
// sampling mode. `trans` false makes the source alpha count as 255. Integer rectangles exclude
// their right and bottom edges. A destination pixel is drawn when its centre lies inside the
// destination shape; the centre maps back to the source through the inverse transform.
#pragma once

#include <cstdint>

namespace plat {

enum class BlendMode : uint8_t {
    None,      // alpha = trans ? srcA : 255; the parameter is ignored
    Alpha,     // alpha = srcA * param (trans) or param
    Add,       // d + s*alpha, saturated
    Sub,       // d - s*alpha, saturated
    InvSrc,    // (255 - s) over d
    MulAlpha,  // d * (s faded toward white by alpha)
};
enum class Sampling : uint8_t { Nearest, Bilinear };

// Starts the drawing threads now rather than at the first draw handed to them (creating them takes
// milliseconds on a virtual machine). Nothing with one drawing thread. It must not overlap any
// drawing: the start-up calls it on a thread of its own and waits for it before its first draw.
void PrepareDrawThreads();

// param 0..255 (clamped).
void SetBlendMode(BlendMode mode, int param);
BlendMode GetBlendMode();
int GetBlendParam();
// Multiplies the source RGB of every later draw by tint/255 (not alpha).
void SetTint(int r, int g, int b);
void SetSampling(Sampling s);
Sampling GetSampling();
// Limits drawing to [x1,x2) x [y1,y2) of the current target (intersected with its bounds).
void SetClipRect(int x1, int y1, int x2, int y2);
void GetClipRect(int* x1, int* y1, int* x2, int* y2);

// Source rectangle in pixels of an image.
struct SrcRect {
    int x = 0, y = 0, w = 0, h = 0;
};

void DrawImage(int x, int y, int img, bool trans);
// Covers [min(x1,x2), max(x1,x2)) x [min(y1,y2), max(y1,y2)); x2 < x1 / y2 < y1 mirror.
void DrawImageStretched(int x1, int y1, int x2, int y2, int img, bool trans);
void DrawImageRegion(int dx, int dy, int sx, int sy, int sw, int sh, int img, bool trans);
// Samples only inside the source rectangle (no bleeding).
void DrawImageRegionStretched(int dx1, int dy1, int dx2, int dy2, int sx, int sy, int sw, int sh, int img,
                              bool trans);
// Rotation (clockwise on screen for positive angles) and uniform scale about the image centre,
// which lands at (cx, cy).
void DrawImageRotated(double cx, double cy, double scale, double angle, int img, bool trans);
// The pivot (source pixels, before scaling) lands at (x, y). A negative scale mirrors both axes.
void DrawImageRotatedPivot(double x, double y, double pivotX, double pivotY, double scale, double angle,
                           int img, bool trans);
void DrawImageRotatedPivot(double x, double y, double pivotX, double pivotY, double scale, double angle,
                           int img, const SrcRect& src, bool trans);
// Corners top-left, top-right, bottom-right, bottom-left of src; two affine triangles
// (1,2,3) and (1,3,4).
void DrawImageQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   int img, const SrcRect& src, bool trans);

// Textured triangle list: every three vertices make one triangle. u, v are 0..1 of the image;
// the vertex colour (RGBA8) multiplies the texel.
struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};
void DrawTriangles(const Vertex* v, int count, int img, bool trans);

// Fills [x1,x2) x [y1,y2) with an opaque colour 0x00RRGGBB through the current blend.
void FillRect(int x1, int y1, int x2, int y2, uint32_t color);
// Fills pixels (i, j) with (i-cx)^2 + (j-cy)^2 <= r^2.
void FillCircle(int cx, int cy, int r, uint32_t color);

// Composites an 8-bit coverage mask (a glyph) in a solid colour 0x00RRGGBB at (x, y): the
// coverage acts as source alpha, through the current blend, tint and clip.
void DrawCoverageMask(int x, int y, const uint8_t* mask, int w, int h, int pitch, uint32_t color);
// The same for a mask its owner keeps as it is, at the same address, until the draws queued are
// finished (it calls FlushDraws before changing or freeing it: a glyph cache): a queued draw then
// reads the mask there rather than from a copy of its own. `serial` tells this mask apart from any
// other made at the same address before or after it (a frame drawn again is compared by it).
void DrawKeptCoverageMask(int x, int y, const uint8_t* mask, int w, int h, int pitch, uint32_t color,
                          uint64_t serial);
// One coverage mask drawn several times over in one draw, copy k at (x + copies[k].dx,
// y + copies[k].dy) in its own colour: the same pixels as DrawCoverageMask for each copy in turn
// (a text's shadow, edges and face).
struct MaskCopy {
    int dx, dy;
    uint32_t color;
};
void DrawCoverageMaskCopies(int x, int y, const uint8_t* mask, int w, int h, int pitch,
                            const MaskCopy* copies, int count);

}  // namespace plat
