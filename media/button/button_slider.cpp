// The three slider buttons. Every division by the range or by the track's usable length is
// guarded: an empty range or a track no longer than its margins draws and drags as value 0.
#include <cstdio>

#include "core/app/cmain.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"

namespace {

// Zero for an empty or negative range (also NaN).
float SafeRatio(float num, float den) {
    // For example SafeRatio(30, 100) gives 0.3, and SafeRatio(30, 0) gives 0.
    return den > 0 ? num / den : 0.0f;
}

// Copies an unscaled strip of the picture, from source row srcTop, that is exactly as large as the
// target rectangle. A missing picture, or a rectangle with no width or height, draws nothing, so a
// volume slider at value 0 shows no bar.
void DrawPart(CSurface* pic, float alpha, int left, int top, int right, int bottom, int srcTop) {
    if (!pic || right <= left || bottom <= top) return;
    pic->DrawRect(alpha, plat::Rect{left, top, right, bottom},
                  plat::Rect{0, srcTop, right - left, srcTop + (bottom - top)}, kBlendNormal);
}

// Both read 0 while there is no main object.
int MouseX() {
    return g_Main ? g_Main->input.mouseX : 0;
}
// Same fallback to 0 as MouseX.
int MouseY() {
    return g_Main ? g_Main->input.mouseY : 0;
}

}  // namespace

// Every Draw below returns early while centred is set, so clearing it here lets the slider draw.
CSliderButton::CSliderButton(float x0, float y0, CSpriteButtonCtrl* group) : CButton(x0, y0, group) {
    slider = 1;
    centred = 0;
}

// Snaps near the ends after truncating. With maximum 100: 1.9 gives 0, 97.5 gives 97 (97 is not
// above 97), and 98 gives 100.
int CSliderButton::GetValue() {
    const int v = static_cast<int>(value);
    if (v < 2) return 0;
    if (static_cast<float>(v) > maximum - 3) return static_cast<int>(maximum);
    return v;
}

// A negative maximum first pulls v down to it, and the next check then raises it to 0.
void CSliderButton::SetValue(float v) {
    if (v > maximum) v = maximum;
    if (!(v >= 0)) v = 0;  // also NaN and an empty range
    value = v;
    if (keepsText_) {
        char text[32];
        // Shows the truncated value with a percent sign, so 42.7 reads "42%".
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(value));
        valueText.SetText(text);
    }
}

// Clamps the same way as SetValue but leaves valueText as it was.
void CSliderButton::AddValue(float d) {
    float v = value + d;
    if (v > maximum) v = maximum;
    if (!(v >= 0)) v = 0;
    value = v;
}

// From here on each SetValue rewrites valueText. The size is set before ApplyFont so that the font
// is built at size 8.
void CSliderButton::KeepValueText() {
    keepsText_ = true;
    valueText.SetFontSize(8);
    valueText.ApplyFont();
}

// Lies in 0..1 once value is clamped, and is 0 when maximum is 0 or less.
float CSliderButton::Fraction() const {
    return SafeRatio(value, maximum);
}

int CSliderButton::Left() {
    return static_cast<int>(OriginX() + x + xOffset);
}

int CSliderButton::Top() {
    return static_cast<int>(OriginY() + y);
}

CVolumeButton::CVolumeButton(float x0, float y0, CSpriteButtonCtrl* group) : CSliderButton(x0, y0, group) {
    KeepValueText();
}

// The bar is the track picture cut off at Fraction times the width. With a width of 120, value 25
// and maximum 100, it is 30 px wide.
void CVolumeButton::Draw() {
    if (GroupHidden() || !active || centred) return;
    const int left = Left(), top = Top();
    const int w = NormalWidth(), h = NormalHeight();
    CSurface* pic = (state == kOver || state == kDecided) && overImage ? overImage : normalImage;
    DrawPart(pic, alpha, left, top, left + static_cast<int>(Fraction() * static_cast<float>(w)), top + h, 0);
    if (state == kOver && glowImage)
        glowImage->Draw(static_cast<float>(left + glowX), static_cast<float>(top + glowY),
                        enabled ? alpha : alpha * 0.5f, kBlendNormal);
}

// Spreads the value over the full width. With a width of 120 and maximum 100, a pointer 60 px
// right of Left sets 50, and a pointer left of the track sets 0.
void CVolumeButton::Drag(int mouseX, int) {
    SetValue(static_cast<float>(mouseX - Left()) * maximum / static_cast<float>(NormalWidth()));
}

CVolumeButton2::CVolumeButton2(float x0, float y0, CSpriteButtonCtrl* group) : CSliderButton(x0, y0, group) {
    KeepValueText();
}

void CVolumeButton2::Draw() {
    if (GroupHidden() || !active || centred) return;
    const int left = Left(), top = Top();
    const float w = static_cast<float>(NormalWidth());
    if (normalImage)
        normalImage->Draw(static_cast<float>(left), static_cast<float>(top), alpha, kBlendNormal);
    if (!overImage) return;
    // The knob picture is centred on the value's x position, so half of it hangs past each end of
    // the track.
    const int half = overImage->width / 2;
    overImage->Draw(static_cast<float>(left + static_cast<int>(Fraction() * w) - half),
                    static_cast<float>(top), alpha, kBlendNormal);
    // The hint follows the pointer only while it rests on the track: a slider lit by the keys or
    // the pad, the pointer elsewhere, would put it beside the track (at the screen's left edge
    // for a pointer that never moved).
    const int mx = MouseX(), my = MouseY();
    if (state == kOver && mx >= left && mx < left + NormalWidth() && my >= top && my < top + NormalHeight()) {
        // Equal to (mx - left) / w, so the faint knob sits centred under the pointer.
        const float under = SafeRatio(static_cast<float>(mx - left) * maximum / w, maximum);
        overImage->Draw(static_cast<float>(left + static_cast<int>(under * w) - half),
                        static_cast<float>(top), alpha * 0.5f, kBlendNormal);
    }
}

void CVolumeButton2::Drag(int mouseX, int) {
    // Margins shorten the track at both ends. With a width of 140 and margin 10, usable is 120,
    // and a pointer 70 px right of Left sets (70 - 10) * 100 / 120 = 50.
    const int usable = NormalWidth() - 2 * sliderMargin;
    if (usable <= 0) return;
    SetValue(static_cast<float>(mouseX - (Left() + sliderMargin)) * maximum / static_cast<float>(usable));
}

// Keeps no value text, unlike the two horizontal sliders.
CVVolumeButton::CVVolumeButton(float x0, float y0, CSpriteButtonCtrl* group) : CSliderButton(x0, y0, group) {}

void CVVolumeButton::Draw() {
    if (GroupHidden() || !active || centred) return;
    const int left = Left(), top = Top();
    const int h = NormalHeight(), m = sliderMargin;
    const float rest = SafeRatio(maximum - value, maximum);  // 0 at the top, 1 at the bottom
    if (normalImage)
        normalImage->Draw(static_cast<float>(left), static_cast<float>(top), alpha, kBlendNormal);
    if (thirdImage) {
        // With h 100 and m 10, value at maximum gives c = 0, which shows the whole fill, and value
        // 0 gives c = 90. Only the part below row c is drawn.
        const int c = static_cast<int>(rest * static_cast<float>(h - m));
        DrawPart(thirdImage, alpha, left, top + c, left + thirdImage->width, top + thirdImage->height, c);
    }
    if (!overImage) return;
    const int usable = h - 2 * m;
    const int half = overImage->height / 2;
    // The knob centre lies at top + m + usable * rest, so a full value puts it at the top margin.
    overImage->Draw(static_cast<float>(left),
                    static_cast<float>(top + static_cast<int>(static_cast<float>(usable) * rest) + m - half),
                    alpha, kBlendNormal);
    if (state == kOver && usable > 0) {
        // The pointer's offset along the usable track as a fraction, not clamped, so the faint
        // knob follows the pointer's y.
        const float at = SafeRatio(
            static_cast<float>(MouseY() - (top + m)) * maximum / static_cast<float>(usable), maximum);
        overImage->Draw(
            static_cast<float>(left),
            static_cast<float>(top + static_cast<int>(at * static_cast<float>(usable)) + m - half),
            alpha * 0.5f, kBlendNormal);
    }
}

// The scale is inverted. With usable 100 and margin 10, a pointer at Top + 10 sets maximum and one
// at Top + 110 sets 0.
void CVVolumeButton::Drag(int, int mouseY) {
    const int usable = NormalHeight() - 2 * sliderMargin;
    if (!active || usable <= 0) return;
    SetValue(maximum -
             static_cast<float>(mouseY - (Top() + sliderMargin)) * maximum / static_cast<float>(usable));
}
