/*
 * Implements the screen filters. Each filter takes a view of the main surface's picture area from
 * the screen draw offset, runs a platform filter into its own output image and draws that image
 * back at the offset with the filter's alpha. The output images are made once in the constructors,
 * and a failed creation leaves them unloaded so that Draw skips. The view is deleted every frame
 * whether or not the filter succeeded, and the result is drawn only on success. The fast blur
 * reduces the picture by 8 and picks blocky or smooth stretching from its strength.
 */
#include "adv/screens/effects/screen_filters.h"

#include <algorithm>

#include "core/app/cmain.h"
#include "platform/plat.h"

// Channels are truncated to 0..255 before the integer hue formula. For example, (1, 0.5, 0) gives
// R 255, G 127 and B 0, so the hue is 127 × 60 / 255 = 29 degrees. Adding 360 and taking the
// remainder keeps the red sector positive when B > G.
int HueOfColour(float r, float g, float b) {
    const int R = static_cast<int>(r * 255.0f), G = static_cast<int>(g * 255.0f),
              B = static_cast<int>(b * 255.0f);
    const int M = std::max({R, G, B}), m = std::min({R, G, B});
    if (M == m) return 0;
    if (M == R) return ((G - B) * 60 / (M - m) + 360) % 360;
    // Green-dominant colours fall in 60..180 and blue-dominant ones in 180..300, so no wrap is
    // needed in these two branches.
    if (M == G) return (B - R) * 60 / (M - m) + 120;
    return (R - G) * 60 / (M - m) + 240;
}

namespace {
// Truncates toward zero, so 0.5 becomes 127 and 1.0 becomes 255.
int ToKitScale(float v) {
    return static_cast<int>(v * 255.0f);
}
}  // namespace

CScreenFilter::CScreenFilter(float a) : alpha(a) {
    kind = kTaskKind;
    SetPriority(kPriority);
}

int CScreenFilter::PictureView() {
    if (!g_Main) return -1;
    const int ox = DrawOffsetX(), oy = DrawOffsetY();
    int tw = 0, th = 0;
    // The area is clipped to the smaller of the screen and the main surface. For example, a 1280
    // screen, a 1440 surface and an offset of 80 give a width of 1200.
    if (plat::GetImageSize(g_Main->mainSurface, &tw, &th) != 0) return -1;
    const int w = std::min(g_Main->screenWidth, tw) - ox, h = std::min(g_Main->screenHeight, th) - oy;
    // A negative offset or an empty area yields -1, and every Draw then returns without drawing.
    if (ox < 0 || oy < 0 || w <= 0 || h <= 0) return -1;
    return plat::DeriveImage(g_Main->mainSurface, ox, oy, w, h);
}

void CScreenFilter::MakeScreenImage(CSurface& out) {
    // Releases any earlier image before making the new one. If creation fails, `out` stays
    // unloaded and the Draws that check it skip filtering.
    out.Release();
    const int w = g_Main ? g_Main->screenWidth : 0, h = g_Main ? g_Main->screenHeight : 0;
    const int img = plat::CreateImage(w, h);
    if (img < 0) return;
    out.images[0] = img;
    out.width = w;
    out.height = h;
    out.loaded = true;
}

void CScreenFilter::DrawBack(CSurface& out) const {
    if (!out.loaded) return;
    SetBlend(kBlendNormal, std::clamp(AlphaToBlend(alpha), 0, 255));
    plat::DrawImage(DrawOffsetX(), DrawOffsetY(), out.CurrentImage(), out.transparent);
}

// ---------------------------------------------------------------- monochrome

CScreenFilterMono::CScreenFilterMono(float cbValue, float crValue, float a)
    : CScreenFilter(a), cb(ToKitScale(cbValue)), cr(ToKitScale(crValue)) {
    MakeScreenImage(output);
}

void CScreenFilterMono::Draw() {
    const int view = PictureView();
    if (view < 0) return;
    // The view is always deleted below, including when the output is missing or the filter fails.
    const bool ok = output.loaded && plat::FilterMono(view, output.CurrentImage(), cb, cr) == 0;
    plat::DeleteImage(view);
    if (ok) DrawBack(output);
}

// ---------------------------------------------------------------- hue, saturation, brightness

CScreenFilterHSB::CScreenFilterHSB(float r, float g, float b, float s, float v, float a)
    : CScreenFilter(a), hue(HueOfColour(r, g, b)), saturation(ToKitScale(s)), brightness(ToKitScale(v)) {
    MakeScreenImage(output);
}

void CScreenFilterHSB::Draw() {
    const int view = PictureView();
    if (view < 0) return;
    const bool ok = output.loaded &&
                    plat::FilterHsb(view, output.CurrentImage(), kHueMode, hue, saturation, brightness) == 0;
    plat::DeleteImage(view);
    if (ok) DrawBack(output);
}

// ---------------------------------------------------------------- blur

CScreenFilterGauss::CScreenFilterGauss(float a, int b) : CScreenFilter(a), strength(b * 100) {
    MakeScreenImage(output);
}

void CScreenFilterGauss::Draw() {
    // The blend is reset to normal at full strength before the filter runs.
    SetBlend(kBlendNormal, 255);
    const int view = PictureView();
    if (view < 0) return;
    const bool ok = output.loaded &&
                    plat::FilterGauss(view, output.CurrentImage(), kPixelWidth, std::max(strength, 0)) == 0;
    plat::DeleteImage(view);
    if (ok) DrawBack(output);
}

// ---------------------------------------------------------------- fast blur

namespace {
void MakeReducedImage(CSurface& out) {
    // The screen divided by the reduction factor, for example 1280×720 gives 160×90.
    int w = g_Main ? g_Main->screenWidth / CScreenFilterGaussFast::kReduction : 0;
    int h = g_Main ? g_Main->screenHeight / CScreenFilterGaussFast::kReduction : 0;
    // If either side comes out 0, both become 1, so the image can still be created.
    if (w <= 0 || h <= 0) w = h = 1;
    const int img = plat::CreateImage(w, h);
    if (img < 0) return;
    out.images[0] = img;
    out.width = w;
    out.height = h;
    out.loaded = true;
}
}  // namespace

// Because of integer division, strength 8 gives 100 (blurred), 7 gives 87 (blocks only) and 12
// gives 150.
CScreenFilterGaussFast::CScreenFilterGaussFast(float a, int b)
    : CScreenFilter(a), strength(b * 100 / kReduction) {
    MakeReducedImage(reduced);
    MakeReducedImage(blurred);
}

void CScreenFilterGaussFast::Draw() {
    SetBlend(kBlendNormal, 255);
    // Without the reduced image there is nothing to draw, so no view is taken.
    if (!reduced.loaded) return;
    const int view = PictureView();
    if (view < 0) return;
    // The full-size view is only needed for the reduction, so it is deleted before any drawing.
    const bool ok = plat::FilterReduce(view, reduced.CurrentImage(), kReduction) == 0;
    plat::DeleteImage(view);
    if (!ok) return;
    // Below strength 8 the reduced copy is shown as blocks; the blurred copy is stretched
    // smoothly, so that the blur hides the blocks.
    if (strength >= 100 && blurred.loaded &&
        plat::FilterGauss(reduced.CurrentImage(), blurred.CurrentImage(), kPixelWidth, strength) == 0) {
        // The caller's sampling mode is saved and restored around each stretched draw.
        const plat::Sampling sampling = plat::GetSampling();
        plat::SetSampling(plat::Sampling::Bilinear);
        blurred.DrawScaled(0, 0, kReduction, kReduction, alpha, false);
        plat::SetSampling(sampling);
        return;
    }
    const plat::Sampling sampling = plat::GetSampling();
    plat::SetSampling(plat::Sampling::Nearest);
    reduced.DrawScaled(0, 0, kReduction, kReduction, alpha, false);
    plat::SetSampling(sampling);
}
