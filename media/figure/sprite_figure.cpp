/*
 * Draws a counting number with one sprite, one motion per character. It counts like the picture
 * figure, but the start is capped at kMaxRemainder from the new value. It adds a pop that enlarges
 * the rightmost characters and an alpha fade that hides the figure at 0. In sign mode there is no
 * counting, and a plus is drawn before positive values. Draw advances the pop and the count, while
 * DrawStill shows the same text without advancing.
 */
#include "media/figure/sprite_figure.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "media/figure/figure.h"
#include "media/sprite.h"

namespace {

float ClampedDifference(int64_t from, int64_t to) {
    __int128 d = static_cast<__int128>(from) - to;  // never wraps, even across the whole range
    // A jump larger than a million starts the count kMaxRemainder away from the new value, not at
    // the old value.
    if (d > 1000000) return CSpriteFigure::kMaxRemainder;
    if (d < -1000000) return -CSpriteFigure::kMaxRemainder;
    return static_cast<float>(static_cast<int64_t>(d));
}

std::string Decimal(int64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%" PRId64, v);
    return buf;
}

}  // namespace

void CSpriteFigure::SetValue(int64_t v) {
    remainder = signMode ? 0.0f : ClampedDifference(value, v);
    value = v;
    text = Decimal(v);
}

void CSpriteFigure::SetValueNow(int64_t v) {
    // Outside sign mode, a rest of -1 drops below 1 in size after one Advance, so the count ends
    // at once.
    remainder = signMode ? 0.0f : -1.0f;
    value = v;
    text = Decimal(v);
}

void CSpriteFigure::StepFade() {
    if (!fade) return;
    // With a negative step, the figure fades out and hides itself when alpha passes 0.
    alpha += alphaStep;
    if (alpha < 0) {
        alpha = 0;
        visible = false;
    }
}

void CSpriteFigure::DrawMotion(int motion, int x, int y, float drawAlpha, float drawScale) {
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->Draw(0, x, y, drawAlpha, drawScale, drawScale, 0.0f, 0);
}

std::string CSpriteFigure::ShownText() const {
    return remainder != 0.0f ? FigureText(value, remainder) : text;
}

void CSpriteFigure::Advance() {
    // The pop runs down by one a character shown.
    if (popCounter > 0) popCounter -= std::min(popCounter, static_cast<int32_t>(ShownText().size()));
    if (remainder != 0.0f) remainder *= kFigureCountFactor;
}

void CSpriteFigure::Draw(int x, int y) {
    if (!visible) return;
    if (remainder != 0.0f) text = FigureText(value, remainder);
    DrawText(text, x, y);
    Advance();
}

void CSpriteFigure::DrawStill(int x, int y) {
    if (!visible) return;
    DrawText(ShownText(), x, y);
}

void CSpriteFigure::DrawText(const std::string& shown, int x, int y) {
    float pen = static_cast<float>(rightX);
    const int drawY = offsetY + offsetY2 + y;
    const float drawAlpha = alpha / 255.0f;
    const int count = static_cast<int>(shown.size());
    // A local copy, so characters from the right each use one count. With h = 1 - pop / 30, a pop
    // of 15 scales by 1.5, 30 by 1, and 1 by about 1.06.
    int32_t pop = popCounter;
    for (int i = count - 1, drawn = 1; i >= 0; --i, ++drawn) {
        float drawnScale = firstDigitScaled && i == 0 ? firstDigitScale : scale;
        if (pop > 0) {
            float h = 1.0f - pop / 30.0f;
            drawnScale *= 1.0f + 2.0f * h * (1.0f - h);
            --pop;
        }
        // '-' takes the minus motion, and other characters are clamped to the digits 0..9.
        int motion = kMinusMotion;
        if (shown[i] != '-') {
            motion = shown[i] - '0';
            if (motion < 0) motion = 0;
            if (motion > 9) motion = 9;
        }
        DrawMotion(motion, static_cast<int>(pen + offsetX + x), drawY, drawAlpha, drawnScale);
        if (groupSize > 0 && (drawn == groupSize || drawn == groupSize * 2 || drawn == groupSize * 3))
            pen -= groupGap * scale;
        // The step uses the fixed digitWidth, not the popped size, so popping never moves the
        // characters.
        pen -= (digitWidth + spacing) * scale;
    }
    // The plus sits one step left of the leftmost character, at the plain scale.
    if (signMode && value > 0)
        DrawMotion(kPlusMotion, static_cast<int>(pen + offsetX + x), drawY, drawAlpha, scale);
}
