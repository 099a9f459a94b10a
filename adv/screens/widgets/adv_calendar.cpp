/*
 * Moves a calendar picture, with an optional day picture drawn under it, through five states.
 * Show, Hide, Leave and Toggle only choose a state through Restart, which zeroes both counters.
 * Update computes the offset of the 60-frame move from the phase counter and changes state when
 * the move ends. Draw adds that offset to the base position. A finished leave, or Leave while
 * hiding, hidden or leaving, deletes the object, so the caller must not touch it afterwards.
 */
#include "adv/screens/widgets/adv_calendar.h"

#include "core/util/fastmath.h"

namespace {

// 1 / 1830, where 1830 = 60 x 61 / 2 is the sum of the steps of a 60-frame move.
constexpr float kStepSum = 0.0005464481f;

// Entering: the share of the way still to go, slowing to a stop (1830 at n = 60).
int32_t EnterSteps(int32_t n) {
    // The steps run 60, 59, ..., 1: n = 1 gives 60 and n = 60 gives 61 x 60 / 2 = 1830. Multiplied
    // by kStepSum, the share goes from about 0.03 to 1.
    return ((121 - n) * n) >> 1;
}
// Leaving: the share of the way gone, speeding up.
int32_t LeaveSteps(int32_t n) {
    return ((n + 1) * n) >> 1;
}

}  // namespace

CAdvCalendar::CAdvCalendar(int x, int y, int style, const std::string& picture) : x(x), y(y), style(style) {
    kind = kKind;
    SetPriority(kPriority);
    calendarSprite.Load(false, false, false, false, picture.c_str());
    width = calendarSprite.GetWidth();
    height = calendarSprite.GetHeight();
    offsetX = float(-width);
    offsetY = float(-height);
}

void CAdvCalendar::Restart(int32_t newState) {
    state = newState;
    frameCounter = 0;
    phaseCounter = 0;
}

void CAdvCalendar::Show() {
    // The entry restarts from its far point, not from wherever a leave or hide had got to.
    if (state == kLeaving || state == kHiding || state == kHidden) Restart(kEntering);
}

void CAdvCalendar::Hide() {
    if (state == kEntering || state == kShown) Restart(kHiding);
}

void CAdvCalendar::Leave() {
    if (state == kLeaving || state == kHiding || state == kHidden) {
        delete this;
        return;
    }
    Restart(kLeaving);
}

void CAdvCalendar::Toggle() {
    if (state == kShown)
        Restart(kHiding);
    else if (state == kHiding || state == kHidden)
        Show();
}

void CAdvCalendar::SetDayPicture(int newDayX, int newDayY, const std::string& picture) {
    daySprite.Load(false, false, false, false, picture.c_str());
    dayX = newDayX;
    dayY = newDayY;
}

void CAdvCalendar::Update() {
    const int32_t n = ++phaseCounter;
    ++frameCounter;
    const float w = float(width), h = float(height);
    const float c = float(n) * 0.016666668f;
    const bool done = n >= kMoveFrames;
    switch (state) {
        case kEntering:
            if (style == 0) {
                // At n = 1 the card is about 1.93 widths right and 1.93 heights up. At n = 60 both
                // terms cancel to 0.
                offsetX = 2 * w - float(EnterSteps(n)) * 2 * w * kStepSum;
                offsetY = -2 * h + float(EnterSteps(n)) * 2 * h * kStepSum;
            } else if (style == 1) {
                offsetX = 0.0f;
                // Follows a quadratic curve from -2h through the control point h/2 to 0. At c =
                // 0.5 the offset is -0.5h + 0.25h = -0.25h.
                offsetY = (1 - c) * (1 - c) * (-2 * h) + 2 * (1 - c) * c * (h / 2);
            }
            if (done) {  // the animation frames run on
                state = kShown;
                phaseCounter = 0;
            }
            break;
        case kLeaving:
        case kHiding: {
            // Style 1 follows the curve only when leaving; its hide is a straight rise that speeds
            // up.
            const bool curve = style == 1 && state == kLeaving;
            if (style == 0) {
                offsetX = float(LeaveSteps(n)) * 2 * w * kStepSum;
                offsetY = float(LeaveSteps(n)) * (-2 * h) * kStepSum;
            } else if (curve) {
                offsetX = 0.0f;
                offsetY = 2 * (1 - c) * c * (h / 2) + c * c * (-2 * h);
            } else if (style == 1) {
                offsetX = 0.0f;
                offsetY = float(LeaveSteps(n)) * (-2 * h) * kStepSum;
            }
            if (!done) break;
            if (state == kLeaving) {
                // Returning right after delete this keeps the freed members untouched.
                delete this;
                return;
            }
            state = kHidden;
            phaseCounter = 0;
            break;
        }
        default:
            break;
    }
}

void CAdvCalendar::Draw() {
    if (state == kHidden || (style != 0 && style != 1)) return;
    const float drawX = float(x) + offsetX, drawY = float(y) + offsetY;
    // The day picture is drawn first, under the card. It follows the slide but not the bob.
    daySprite.DrawAt(frameCounter, float(dayX) + drawX, float(dayY) + drawY, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    if (style == 0) {
        // The bob is 4 pixels each way, with about 126 frames per swing.
        const float bob = 4.0f * FastSin(float(frameCounter) * 0.05f);
        calendarSprite.DrawAt(frameCounter, drawX, drawY + bob, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    } else {
        const float tilt = 4.0f * FastSin(float(frameCounter) * 0.02f);
        calendarSprite.DrawAt(frameCounter, drawX, drawY, 1.0f, 1.0f, 1.0f, tilt, 0);
    }
}
