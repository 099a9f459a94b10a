/*
 * A scroll bar whose whole position is the knob's centre in screen pixels. Update moves that
 * centre by drag or by the up and down inputs and clamps it to the track. GetValue turns it back
 * into a line, and Draw places the three pictures around it. KnobLength is used by all three, so
 * the clamp, the mapping and the drawing agree. The three-argument Update sets the line count and
 * page before the plain one runs.
 */
#include "media/button/vslider.h"

#include <algorithm>
#include <cstdint>

#include "core/app/cmain.h"

CvSlider::CvSlider() {
    upperCap.Load(false, true, true, "system\\slider\\vslider_u.png");
    lowerCap.Load(false, true, true, "system\\slider\\vslider_l.png");
    middle.Load(false, true, true, "system\\slider\\vslider_m.png");
}

int CvSlider::KnobLength() const {
    if (trackHeight <= 0) return 0;
    // For example, a track of 200 over 50 lines gives 200 / 5 = 40. Over 5 lines the divisor is 1,
    // so the knob fills the track; with a page of 10 the result becomes 200 * 10 / 15 = 133.
    const int length = std::min(std::max(trackHeight / std::max(1, lineCount / 10), kMinKnob), trackHeight);
    // Over a range with a page in view, fewer than 20 lines would give a knob filling the track,
    // which cannot move: the knob then shows the page's share of page and range.
    if (length >= trackHeight && lineCount > 1 && page > 0)
        return std::max(int(int64_t(trackHeight) * page / (int64_t(page) + lineCount)), kMinKnob);
    return length;
}

int CvSlider::GetValue() const {
    const int length = KnobLength();
    const int span = trackHeight - length;
    if (span <= 0) return rangeFirst;  // the knob fills the track: there is nothing to scroll
    // For example, trackTop 0, height 200 and length 40 give a span of 160; a centre at 100 gives
    // 80 / 160 * 50 = 25.
    const double at =
        static_cast<double>(knobCentreY - trackTop - length / 2) / span * std::max(lineCount, 1);
    return rangeFirst + std::clamp(static_cast<int>(at), 0, std::max(lineCount, 1));
}

void CvSlider::Update(int originX, int originY, int linesInView) {
    page = linesInView;
    lineCount = std::max(rangeLast - rangeFirst, 1);
    Update(originX, originY);
}

void CvSlider::MoveToLast() {
    dragging = false;
    // A centre at the bottom gives GetValue the full line count; the next Update clamps it again.
    knobCentreY = trackTop + trackHeight - KnobLength() / 2;
}

void CvSlider::Update(int originX, int originY) {
    if (!g_Main) return;
    const CInput& in = g_Main->input;
    const int mx = in.mouseX - originX, my = in.mouseY - originY;
    const bool inside =
        mx > trackX && mx < trackX + trackWidth && my > trackTop && my < trackTop + trackHeight;
    // Only a press inside the track starts a drag. It then follows the pointer's y, even outside
    // the track, until decide is released.
    if (inside && in.IsPushedDecide()) dragging = true;
    if (dragging) {
        g_Main->mouseCursor.mode = CMouseCursor::kHand;
        knobCentreY = my;
        if (!(in.inputWord & inputbit::kDecide)) dragging = false;
    }
    // With a track of 200 and 50 lines, each frame a direction is held moves the knob 5 px, even
    // during a drag.
    const int step = trackHeight / std::max(lineCount, 1) + 1;
    if (in.inputWord & inputbit::kUp) knobCentreY -= step;
    if (in.inputWord & inputbit::kDown) knobCentreY += step;
    const int half = KnobLength() / 2;
    knobCentreY = std::max(knobCentreY, trackTop + half);
    // The lower bound is applied last, so it wins when the knob is longer than the track.
    knobCentreY = std::min(knobCentreY, trackTop + trackHeight - half);
}

void CvSlider::Draw(int x, int y) {
    const int length = KnobLength();
    int knobTop = std::max(trackTop, knobCentreY - length / 2);
    if (knobTop + length > trackTop + trackHeight) knobTop = trackTop + trackHeight - length;
    const int left = x + drawX, right = left + trackWidth;
    const auto at = [&](int v) { return static_cast<int>(static_cast<float>(v + y) + bounce); };
    const auto whole = [](const CSurface& s) { return plat::Rect{0, 0, s.width, s.height}; };
    // The middle is stretched between the caps and drawn first, so the caps cover its ends.
    middle.DrawRect(
        1.0f, plat::Rect{left, at(knobTop + upperCap.height), right, at(knobTop + length - lowerCap.height)},
        whole(middle), kBlendNormal);
    upperCap.DrawRect(1.0f, plat::Rect{left, at(knobTop), right, at(knobTop + upperCap.height)},
                      whole(upperCap), kBlendNormal);
    lowerCap.DrawRect(1.0f,
                      plat::Rect{left, at(knobTop + length - lowerCap.height), right, at(knobTop + length)},
                      whole(lowerCap), kBlendNormal);
    // An offset of 11 becomes 10, then 9.09, and so on.
    bounce *= 0.9090909f;
}
