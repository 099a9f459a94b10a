/*
 * Core fallbacks for whole-screen drawing: a cached blend state over the platform's blend modes, a
 * colour cover over the letterboxed screen, and the present of the main surface into the window.
 * SetBlend stores the last kind and alpha in g_BlendMode and g_BlendAlpha and calls the platform
 * only when one of them changes. ResetBlendState sets both the cache and the platform back to
 * opaque drawing. PresentMainScreen hands over to the media layer's seam when one is filled, and
 * otherwise scales the surface into the window itself.
 */
#include "core/app/screen_draw.h"

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "platform/plat.h"

int g_BlendMode = 0;
int g_BlendAlpha = 255;

namespace {

void ApplyBlend(int kind, int alpha) {
    switch (kind) {
        case 0:
            // Kind 0 at full alpha draws with no blending; below 255 it alpha-blends.
            if (alpha >= 255) plat::SetBlendMode(plat::BlendMode::None, 255);
            else plat::SetBlendMode(plat::BlendMode::Alpha, alpha);
            break;
        case 1: plat::SetBlendMode(plat::BlendMode::Add, alpha); break;
        case 2: plat::SetBlendMode(plat::BlendMode::Sub, alpha); break;
        case 5: plat::SetBlendMode(plat::BlendMode::Alpha, alpha); break;
        case 6: plat::SetBlendMode(plat::BlendMode::InvSrc, alpha); break;
        case 7: plat::SetBlendMode(plat::BlendMode::MulAlpha, alpha); break;
        default: break;  // 3, 4 and others keep the platform's current mode
    }
}

}  // namespace

void SetBlend(int kind, int alpha) {
    // The alpha is clamped before the comparison, so 300 after 255 counts as no change.
    if (alpha > 255) alpha = 255;
    if (alpha < 0) alpha = 0;
    if (kind == g_BlendMode && alpha == g_BlendAlpha) return;
    g_BlendMode = kind;
    g_BlendAlpha = alpha;
    ApplyBlend(kind, alpha);
}

void ResetBlendState() {
    g_BlendMode = 0;
    g_BlendAlpha = 255;
    plat::SetBlendMode(plat::BlendMode::None, 255);
}

void FadeScreen(int r, int g, int b, float alpha) {
    // Zero, negative and NaN alphas draw nothing.
    if (!(alpha > 0.0f)) return;
    if (alpha > 1.0f) alpha = 1.0f;
    // An alpha of 0.5 becomes blend alpha 127.
    SetBlend(0, static_cast<int>(alpha * 255.0f));
    int ox = g_GlobalConfig ? g_GlobalConfig->letterboxX : 0;
    int oy = g_GlobalConfig ? g_GlobalConfig->letterboxY : 0;
    int w = g_Main ? g_Main->screenWidth : 0;
    int h = g_Main ? g_Main->screenHeight : 0;
    // Without g_Main, the cover takes the size of the current render target.
    if (!g_Main) plat::GetImageSize(plat::GetRenderTarget(), &w, &h);
    plat::FillRect(ox, oy, ox + w, oy + h, plat::MakeColor(r, g, b));
}

void PresentMainScreen(CMain& main) {
    // When the media layer supplies a present, it replaces this one entirely.
    if (g_EngineSeams.presentMainScreen) {
        g_EngineSeams.presentMainScreen(main);
        return;
    }
    ResetBlendState();
    float scale = g_GlobalConfig ? g_GlobalConfig->presentScale : 1.0f;
    int px = g_GlobalConfig ? g_GlobalConfig->presentX : 0;
    int py = g_GlobalConfig ? g_GlobalConfig->presentY : 0;
    plat::Rect dst{px, py, px + static_cast<int>(main.screenWidth * scale),
                   py + static_cast<int>(main.screenHeight * scale)};
    bool shooting = g_ShootingWorld && g_EngineSeams.isShootingWorldActive &&
                    g_EngineSeams.isShootingWorldActive(g_ShootingWorld);
    // With an active shooting world, only the 1024x576 region at the surface's origin is
    // presented.
    plat::Rect src = shooting ? plat::Rect{0, 0, 1024, 576} : plat::Rect{0, 0, main.screenWidth, main.screenHeight};
    plat::PresentSurface(main.mainSurface, src, dst);
    // The render target goes back to the main surface before the flip, so the next frame draws
    // there.
    plat::SetRenderTarget(main.mainSurface);
    plat::Flip();
}
