// Surfaces: one picture or movie as a drawable object, and the drawing state every layer
// shares: blend kinds, the camera projection, the fade cover and the present of the frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {
enum class BlendMode : uint8_t;
}

// Degrees to radians as surfaces and sprites convert angles (3.14 / 180, kept for pixel parity).
constexpr double kDegreesToRadians = 3.14 / 180.0;

// Blend kinds, one numbering for all drawing: 0 normal (no blending at alpha 255, else alpha),
// 1 additive, 2 subtractive, 3 and 4 keep the current mode, 5 alpha (also at 255), 6 inverted
// source colour, 7 alpha-weighted multiply; above 7 as 3 and 4.
enum BlendKind : int {
    kBlendNormal = 0,
    kBlendAdd = 1,
    kBlendSub = 2,
    kBlendAlpha = 5,
    kBlendInvert = 6,
    kBlendMultiply = 7,
};

// Clamps alpha to 0..255; when kind and alpha equal the remembered pair nothing happens, else
// the renderer's mode is set by the kind and the pair is remembered (kinds 3, 4 and above 7
// are remembered without touching the renderer).
//
// Kind 0 at 255 is the renderer's "none": a draw with its transparency flag on still honours
// the picture's per-pixel alpha; only draws with the flag off (the present) copy raw.
void SetBlend(int kind, int alpha);
// Sets the renderer to kind 0 at alpha 255 and remembers that pair, whatever was remembered.
// For writers that change the renderer's state behind SetBlend.
void ResetBlend();
// The renderer's mode and parameter that SetBlend sets for kind and alpha (alpha within 0..255), without
// setting them; false for the kinds that keep the renderer's mode.
bool RendererBlendOf(int kind, int alpha, plat::BlendMode& mode, int& param);
extern int g_BlendMode;   // last kind given to SetBlend, 0 at start
extern int g_BlendAlpha;  // last alpha, 255 at start

// An alpha 0..1 as SetBlend takes it: times 255, truncated.
inline int AlphaToBlend(float alpha) {
    return static_cast<int>(alpha * 255.0f);
}

// The screen draw offset every draw adds to its destination (the letterbox offset of the user
// settings, 0 without settings, plus the task view's offset).
int DrawOffsetX();
int DrawOffsetY();
// The current task view's top-left on the screen (CMain::kShootingView); 0 outside it and for
// draws into an off-screen picture.
int TaskViewOffsetX();
int TaskViewOffsetY();

// Projects the game-space point with CMain's camera: d = z - camera z + shake z; false, (0, 0)
// and scale 1 when d is not above 0; else s = focal length / d, screen = int((p - camera +
// shake) * s + centre). The outputs may be null.
bool ProjectToScreen(float x, float y, float z, int* screenX, int* screenY, float* scale);
// A screen coordinate or size in whole pixels from a float, truncated toward zero and held within
// +-2^28 (NaN gives 0): far beyond any screen, and a few of them add up without overflow.
int ClampToScreenRange(float value);
// Whether ProjectToScreen projects a point of depth z (d above 0).
bool InFrontOfCamera(float z);

// Covers the screen (plus the draw offset) with the colour (plat::MakeColor) at alpha 0..1
// through SetBlend(0, alpha): nothing when alpha is not above 0, above 1 counts as 1.
void FadeScreen(uint32_t color, float alpha);

// Stretches CMain's whole main surface into the back buffer at the present scale and offsets,
// then shows it. With a game view (CMain::CentreView) the view is first copied centred onto the
// main surface.
void PresentMainScreen();
// The same, shown once the frame's queued draws are done without waiting for them now: at the latest
// by plat::FinishPresent, or before anything changes the main surface's pixels or presents again.
void PresentMainScreenWhenDrawn();

// Whether the shooting world exists and is active (false until the shooting game fills the
// application seam).
bool IsShootingWorldActive();

// One picture or movie of the platform, loaded from the data folder, with the draw forms of
// every screen. Every draw adds the screen draw offset to its destination, except DrawQuad, which
// adds only the task view's.
// Coordinates given as floats are truncated toward zero.
class CSurface {
public:
    CSurface();
    virtual ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // Releases, then loads the picture or movie (any movie file the platform opens). The path is the
    // data folder + name when inDataFolder, lower-cased and normalised; a missing "cg\" picture
    // is tried under "cg2\". A movie uses its right half as alpha when rightHalfAlpha or the
    // name holds "(a)" (the switch stays set for later movies), starts at once (looped when
    // loop) at the AUX volume. Failure shows a box naming the native disk path asked for and
    // returns false: "CSurface::"<path>" File not found " when there is no file, "... is not a
    // picture: ..." for content of no format the engine decodes, "... is damaged: <the decoder's
    // reason>" and "... cannot be read: <why>"; a picture refused because the decoded pictures
    // would pass their cap (plat::kMaxDecodedPictureBytes) shows "CSurface::"<path>" is not
    // loaded: ..." instead, merged into one box for a burst of them. A name in the data folder
    // that leaves it (StaysInsideFolder) is refused: "CSurface::"<name>" is outside the data
    // folder and is not read". On success name holds the normalised path.
    // Loads of one file share its decoded pixels (see plat's "decoded pictures").
    bool Load(bool rightHalfAlpha, bool loop, bool inDataFolder, const std::string& fileName);
    // Pauses and deletes the images, the soft copy and the movie state; not loaded afterwards.
    void Release();
    // Alpha 0..255 of the picture's pixel, read from a CPU copy loaded on first use; 0 when not
    // loaded, outside the picture or when the copy cannot be loaded.
    int GetPixelAlpha(int x, int y);
    // Becomes a w x h picture of one colour (0xRRGGBB, opaque) made here, with no file.
    bool MakeSolid(int w, int h, uint32_t rgb);
    // Becomes an off-screen copy (with alpha) of the other surface's current image, placed at
    // the copy's origin.
    void CopyFrom(const CSurface& other);
    // Becomes an empty off-screen picture of width x height with alpha (every pixel transparent)
    // to draw into through CDrawIntoSurface; false (not loaded) for a size the renderer refuses.
    bool MakeTarget(int width, int height);
    // The colour and alpha (0xAARRGGBB) of the current picture's pixel, read from its pixels as
    // they are now (also a picture drawn into); false and 0 when not loaded or outside.
    bool GetPixel(int x, int y, uint32_t* argb) const;
    // Becomes a copy of the current draw target from the draw offset: (screen width - offset x)
    // x screen height.
    void CaptureScreen();

    // Alpha 0..1 below unless noted; kind is a blend kind.
    void Draw(float x, float y, float alpha, int kind);
    // Draw with (x, y) the centre (integer halves of the size).
    void DrawCentered(float x, float y, float alpha, int kind);
    // Stretched to width * scaleX x height * scaleY, kind 0; centred grows it about its centre.
    void DrawScaled(float x, float y, float scaleX, float scaleY, float alpha, bool centred);
    // Alpha 0..255, scales in percent, angle in degrees. Angle 0: unscaled at (x, y), or
    // stretched about the centre into a rectangle one pixel wider and taller than the scaled
    // size. Otherwise rotated and scaled by scaleX about its centre placed at (x, y). Writes
    // lastX/lastY/lastWidth/lastHeight.
    void DrawRotated(int x, int y, int kind, int alpha, int scaleX, int scaleY, float angle);
    // Rectangles are {left, top, right, bottom}. src unscaled at dst's corner when the sizes
    // match (the whole picture drawn as Draw does when src is all of it), stretched into dst
    // otherwise.
    void DrawRect(float alpha, const plat::Rect& dst, const plat::Rect& src, int kind);
    // The src part of the picture, scaled and rotated (radians) about its point (centreX,
    // centreY), which lands at (x, y).
    void DrawRotatedSub(float x, float y, const plat::Rect& src, float angle, float centreX, float centreY,
                        float scale, float alpha, int kind);
    // The src part of the first image onto the quadrilateral of the corners top-left, top-right,
    // bottom-right, bottom-left; transparency on, no letterbox offset (the task view's applies).
    void DrawQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                  const plat::Rect& src, double alpha, int kind);

    // The image drawn by the draw forms (the first unless a caller selects the second).
    int CurrentImage() const { return images[currentIndex]; }

    std::string name;
    int currentIndex = 0;
    int savedTarget = -1;
    int images[2] = {-1, -1};
    int softImage = -1;
    int32_t width = 1;
    int32_t height = 1;
    bool loaded = false;
    bool transparent = true;  // the transparency flag of every draw
    bool movie = false;
    int movieFrameCount = 0;
    int lastX = 0;
    int lastY = 0;
    int lastWidth = 0;
    int lastHeight = 0;
};

// While it lives, every draw goes into the surface's picture (made by CSurface::MakeTarget or
// CopyFrom), at the picture's own coordinates: the screen draw offset counts as 0. Drawn with
// alpha onto a transparent picture, text with its edge and pictures keep their colours, so the
// picture drawn onto the screen later looks as if they had been drawn there directly. The
// previous target comes back when it ends. Does nothing for a surface without a picture.
class CDrawIntoSurface {
public:
    explicit CDrawIntoSurface(CSurface& surface);
    ~CDrawIntoSurface();
    CDrawIntoSurface(const CDrawIntoSurface&) = delete;
    CDrawIntoSurface& operator=(const CDrawIntoSurface&) = delete;
    // Whether the draws go into the surface.
    bool Active() const { return active_; }

private:
    int savedTarget_ = -1;
    int savedClip_[4] = {};  // the target's clip rectangle, which a change of target resets
    bool active_ = false;
};
