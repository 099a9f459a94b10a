// Screen filters: tasks that, at their draw turn, run an image filter over what has been drawn
// on the main screen so far and draw the result back over it. They sit among the image layers
// (the filter commands move them to 3000 + n) and have no update of their own.
//
// A filter reads the picture where it is on the main screen: from the screen draw offset, the
// screen's size less the offset. The output is drawn back at the offset, so a letterboxed
// picture stays in place.
//
// Parameters in the renderer's terms (see platform/gfx/filters.h):
// - mono: Cb, Cr = trunc(v x 255), the tone every pixel's luma is shifted towards;
// - hue/saturation/brightness: the hue taken from a colour shifts every pixel's hue (relative
//   mode), saturation and brightness = trunc(v x 255) are added to each pixel's;
// - blur: a Gaussian of radius 8 pixels whose sigma is the strength in pixels;
// - fast blur: the picture reduced by 8 (block means), blurred as above when the strength is 8
//   or more (sigma strength / 8 reduced pixels), and drawn back stretched by 8: as blocks of 8 x 8
//   below strength 8, smoothly (bilinear) when blurred.
#pragma once

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/surface.h"

// The hue (0..359) of a colour with channels 0..1, in whole degrees: 0 for a grey.
int HueOfColour(float r, float g, float b);

class CScreenFilter : public Task, public IAdvScreenFilter {
public:
    static constexpr int32_t kTaskKind = 58;
    static constexpr float kPriority = 3170.0f;

    void Update() override {}

    float alpha = 1.0f;

protected:
    explicit CScreenFilter(float alpha);
    // A view of the main screen's picture area (the caller deletes it), or -1.
    static int PictureView();
    // Makes `out` an opaque image of the picture area's size.
    static void MakeScreenImage(CSurface& out);
    // Draws the output at the screen draw offset at the filter's alpha (normal blend).
    void DrawBack(CSurface& out) const;
};

class CScreenFilterMono : public CScreenFilter {
public:
    CScreenFilterMono(float cb, float cr, float alpha);
    void Draw() override;

    int cb = 0, cr = 0;
    CSurface output;
};

class CScreenFilterHSB : public CScreenFilter {
public:
    static constexpr int kHueMode = 1;  // the hue shifts the picture's hues
    CScreenFilterHSB(float r, float g, float b, float s, float v, float alpha);
    void Draw() override;

    int hue = 0, saturation = 0, brightness = 0;
    CSurface output;
};

class CScreenFilterGauss : public CScreenFilter {
public:
    static constexpr int kPixelWidth = 8;
    CScreenFilterGauss(float alpha, int strength);
    void Draw() override;

    int strength = 0;  // sigma in hundredths of a pixel
    CSurface output;
};

class CScreenFilterGaussFast : public CScreenFilter {
public:
    static constexpr int kReduction = 8;
    static constexpr int kPixelWidth = 8;
    CScreenFilterGaussFast(float alpha, int strength);
    void Draw() override;

    int strength = 0;  // sigma in hundredths of a reduced pixel; blurs from 100 on
    CSurface reduced;
    CSurface blurred;
};
