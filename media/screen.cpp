// The drawing state every layer shares: blend kinds, the draw offset, the camera projection,
// the fade cover and the present of the main surface.
#include <algorithm>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "media/surface.h"
#include "platform/plat.h"

// The blend last sent to the renderer. SetBlend skips the renderer call when a request matches
// both values, so a renderer mode set without updating these would make SetBlend skip a needed
// change.
int g_BlendMode = 0;
int g_BlendAlpha = 255;

// Maps a blend kind and an alpha of 0..255 to a renderer mode and its parameter. On false, mode is
// left unset. Example: kind 0 with alpha 255 gives None at 255, kind 0 with alpha 128 gives Alpha
// at 128, and kind 1 gives Add at the given alpha.
bool RendererBlendOf(int kind, int alpha, plat::BlendMode& mode, int& param) {
    param = alpha;
    switch (kind) {
        case 0:
            if (alpha >= 255) {
                mode = plat::BlendMode::None;
                param = 255;
            } else {
                mode = plat::BlendMode::Alpha;
            }
            return true;
        case 1:
            mode = plat::BlendMode::Add;
            return true;
        case 2:
            mode = plat::BlendMode::Sub;
            return true;
        case 5:
            mode = plat::BlendMode::Alpha;
            return true;
        case 6:
            mode = plat::BlendMode::InvSrc;
            return true;
        case 7:
            mode = plat::BlendMode::MulAlpha;
            return true;
        default:
            return false;  // 3, 4 and above 7 keep the renderer's current mode
    }
}

namespace {

void ApplyBlend(int kind, int alpha) {
    plat::BlendMode mode;
    int param;
    if (RendererBlendOf(kind, alpha, mode, param)) plat::SetBlendMode(mode, param);
}

}  // namespace

// Alpha is clamped before the comparison, so 300 and 255 count as the same request. Kinds 3 and 4
// are stored even though the renderer keeps its mode, so a repeat request for them is skipped.
void SetBlend(int kind, int alpha) {
    if (alpha > 255) alpha = 255;
    if (alpha < 0) alpha = 0;
    if (kind == g_BlendMode && alpha == g_BlendAlpha) return;
    g_BlendMode = kind;
    g_BlendAlpha = alpha;
    ApplyBlend(kind, alpha);
}

// Sets the renderer and the stored state together, so the next SetBlend compares against what the
// renderer really uses.
void ResetBlend() {
    g_BlendMode = 0;
    g_BlendAlpha = 255;
    plat::SetBlendMode(plat::BlendMode::None, 255);
}

namespace {
// Draws into an off-screen picture are placed in that picture's own pixels.
int g_OffscreenDepth = 0;

// Draws into the game view's target are placed in the view's pixels: the present adds the
// letterbox offset when it copies the view onto the screen.
bool DrawingIntoView() {
    return g_OffscreenDepth > 0 || (g_Main && g_Main->viewTarget >= 0);
}
}  // namespace

// The offset for screen-space draws is the letterbox plus the task view offset, or 0 when drawing
// into a picture or the view. Example: letterboxX 40 and taskViewX 10 give 50.
int DrawOffsetX() {
    if (DrawingIntoView()) return 0;
    return (g_GlobalConfig ? g_GlobalConfig->letterboxX : 0) + TaskViewOffsetX();
}

int DrawOffsetY() {
    if (DrawingIntoView()) return 0;
    return (g_GlobalConfig ? g_GlobalConfig->letterboxY : 0) + TaskViewOffsetY();
}

// Only off-screen drawing zeroes this. A view target does not, unlike in DrawOffsetX.
int TaskViewOffsetX() {
    return g_Main && g_OffscreenDepth == 0 ? g_Main->taskViewX : 0;
}

int TaskViewOffsetY() {
    return g_Main && g_OffscreenDepth == 0 ? g_Main->taskViewY : 0;
}

namespace {

// The point's depth before the camera (positive when in front of it).
float DepthBeforeCamera(const CMain& main, float z) {
    // Example: z 500, cameraZ 100 and shakeZ 0 give a depth of 400.
    return z - main.cameraZ + main.shakeZ;
}

}  // namespace

bool InFrontOfCamera(float z) {
    return g_Main && DepthBeforeCamera(*g_Main, z) > 0.0f;
}

// NaN is the only value not equal to itself, so it becomes 0. Other values are held to plus or
// minus 2^28 so that the int cast stays in range, even for infinities.
int ClampToScreenRange(float value) {
    constexpr float kFar = float(1 << 28);
    if (!(value == value)) return 0;
    return static_cast<int>(std::clamp(value, -kFar, kFar));
}

// Perspective projection: scale = focalLength / depth, then each screen coordinate is the point's
// offset from the camera (shake included) times scale, plus the projection centre. Example:
// focalLength 400 and depth 200 give scale 2, and x 50 with cameraX 0 and centre 320 gives 420.
// Without the application, or behind the camera, it writes 0, 0 and scale 1 and returns false. Any
// output pointer may be null.
bool ProjectToScreen(float x, float y, float z, int* screenX, int* screenY, float* scale) {
    int sx = 0, sy = 0;
    float s = 1.0f;
    bool ok = false;
    if (const CMain* main = g_Main) {
        float d = DepthBeforeCamera(*main, z);
        if (d > 0.0f) {
            s = main->focalLength / d;
            sx = ClampToScreenRange((x - main->cameraX + main->shakeX) * s + main->projectionCentreX);
            sy = ClampToScreenRange((y - main->cameraY + main->shakeY) * s + main->projectionCentreY);
            ok = true;
        }
    }
    if (screenX) *screenX = sx;
    if (screenY) *screenY = sy;
    if (scale) *scale = s;
    return ok;
}

// Alpha of 0, negative or NaN draws nothing, and above 1 counts as 1. Because it goes through
// SetBlend, the stored blend state changes as well.
void FadeScreen(uint32_t color, float alpha) {
    if (!(alpha > 0.0f)) return;
    if (alpha > 1.0f) alpha = 1.0f;
    SetBlend(0, AlphaToBlend(alpha));
    int w = 0, h = 0;
    if (g_Main) {
        w = g_Main->screenWidth;
        h = g_Main->screenHeight;
    } else {
        // Without the application object, the current render target's size is used.
        plat::GetImageSize(plat::GetRenderTarget(), &w, &h);
    }
    int ox = DrawOffsetX();
    int oy = DrawOffsetY();
    plat::FillRect(ox, oy, ox + w, oy + h, color);
}

bool IsShootingWorldActive() {
    return g_ShootingWorld && g_EngineSeams.isShootingWorldActive &&
           g_EngineSeams.isShootingWorldActive(g_ShootingWorld);
}

namespace {

// The game view copied centred onto the main surface, the margin round it black; width and height
// become the main surface's size.
void CopyViewOntoScreen(const CMain& main, int& width, int& height) {
    // This leaves the main surface as the render target, and the caller restores the draw target
    // after presenting.
    plat::SetRenderTarget(main.mainSurface);
    plat::GetImageSize(main.mainSurface, &width, &height);
    int viewW = 0, viewH = 0;
    plat::GetImageSize(main.viewTarget, &viewW, &viewH);
    const int x = main.viewX + (g_GlobalConfig ? g_GlobalConfig->letterboxX : 0);
    const int y = main.viewY + (g_GlobalConfig ? g_GlobalConfig->letterboxY : 0);
    const uint32_t black = plat::MakeColor(0, 0, 0);
    // Four bands black out the area round the view: above it, below it, and to its left and right.
    plat::FillRect(0, 0, width, y, black);
    plat::FillRect(0, y + viewH, width, height, black);
    plat::FillRect(0, y, x, y + viewH, black);
    plat::FillRect(x + viewW, y, width, y + viewH, black);
    plat::DrawImage(x, y, main.viewTarget, false);
}

}  // namespace

namespace {

// Copies the main surface, scaled by presentScale and moved by presentX and presentY, to the
// display. With whenDrawn it hands the surface to PresentWhenDrawn and does not flip. In both
// paths the draw target is restored, because CopyViewOntoScreen switched the target to the main
// surface.
void PresentMainScreen(bool whenDrawn) {
    CMain* main = g_Main;
    if (!main) return;
    // The copy is drawn with the opaque blend.
    SetBlend(0, 255);
    float scale = g_GlobalConfig ? g_GlobalConfig->presentScale : 1.0f;
    int px = g_GlobalConfig ? g_GlobalConfig->presentX : 0;
    int py = g_GlobalConfig ? g_GlobalConfig->presentY : 0;
    int width = main->screenWidth, height = main->screenHeight;
    if (main->viewTarget >= 0) CopyViewOntoScreen(*main, width, height);
    // The destination starts at the present offsets on both axes.
    plat::Rect dst{px, py, px + static_cast<int>(width * scale), py + static_cast<int>(height * scale)};
    const plat::Rect src{0, 0, width, height};
    if (whenDrawn) {
        plat::PresentWhenDrawn(main->mainSurface, src, dst);
        plat::SetRenderTarget(main->DrawTarget());
        return;
    }
    plat::PresentSurface(main->mainSurface, src, dst);
    plat::SetRenderTarget(main->DrawTarget());
    plat::Flip();
}

}  // namespace

void PresentMainScreen() {
    PresentMainScreen(false);
}

void PresentMainScreenWhenDrawn() {
    PresentMainScreen(true);
}

// Redirects drawing into the surface's current image for this object's lifetime, saving the target
// and clip first so the destructor can restore them. If the surface is not loaded, has no image,
// or the target cannot be set, nothing changes and the destructor does nothing. While any such
// object is active, the depth counter keeps the draw offsets at 0.
CDrawIntoSurface::CDrawIntoSurface(CSurface& surface) {
    savedTarget_ = plat::GetRenderTarget();
    plat::GetClipRect(&savedClip_[0], &savedClip_[1], &savedClip_[2], &savedClip_[3]);
    const int image = surface.CurrentImage();
    if (!surface.loaded || image < 0 || plat::SetRenderTarget(image) != 0) return;
    active_ = true;
    ++g_OffscreenDepth;
    ResetBlend();
}

CDrawIntoSurface::~CDrawIntoSurface() {
    if (!active_) return;
    // The blend is reset on both entry and exit, so blends set inside the picture do not carry
    // over into the saved target.
    --g_OffscreenDepth;
    ResetBlend();
    plat::SetRenderTarget(savedTarget_);
    plat::SetClipRect(savedClip_[0], savedClip_[1], savedClip_[2], savedClip_[3]);
}
