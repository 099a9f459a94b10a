/*
 * Provides a helper for counting figures and two short-lived drawing tasks: a rising, fading
 * number that shows how much a value changed, and a shrinking, fading star sprite. Each task moves
 * and fades in Update and deletes itself when it is done.
 */
#include "adv/screens/widgets/value_popup.h"

#include <algorithm>

#include "core/app/cmain.h"
#include "media/sprite.h"

void CountFigureTo(CFigure& figure, int32_t v) {
    // The remainder still to count is saved before SetValue and added back after it, so a count
    // already in progress continues.
    const float rest = figure.remainder;
    figure.SetValue(v);
    figure.remainder += rest;
}

// ---------------------------------------------------------------- the value popup

CAdvAddScore::CAdvAddScore(float x, float y, CSprite* scoreSprite, int64_t amount) : x(x), y(y) {
    kind = kKind;
    SetPriority(kPriority);
    figure.sprite = scoreSprite;
    figure.signMode = true;
    figure.digitWidth = 16;
    figure.spacing = 0;
    figure.alpha = 255;
    figure.alphaStep = -2;
    figure.fade = true;
    figure.scale = ScaleFor(amount);
    figure.SetValue(amount);
}

float CAdvAddScore::ScaleFor(int64_t amount) {
    if (amount < 250) return 1.0f;
    // 1000 gives 1.4, and 2500 or more reaches the cap of 2.
    return std::min(1.0f + float(amount) * 0.0004f, 2.0f);
}

void CAdvAddScore::Update() {
    // The age is checked before it is raised, so the popup is deleted on the update after age
    // reaches 257.
    if (age > kMaxAge) {
        delete this;
        return;
    }
    ++age;
    y += speedY;
    figure.StepFade();
    if (!figure.visible) delete this;  // faded out (alpha held at 0)
}

void CAdvAddScore::Draw() {
    figure.Draw(int(x), int(y));
}

// ---------------------------------------------------------------- the star

CStarEffect::CStarEffect(float x, float y, CSprite* sprite) : sprite(sprite), x(x), y(y) {
    kind = kKind;
    SetPriority(kPriority);
}

void CStarEffect::Update() {
    // While the modal flag is set, the star neither moves nor fades.
    if (g_Main && g_Main->modal) return;
    ++frame;
    scaleX -= 0.01f;
    scaleY -= 0.01f;
    alpha -= 0.04f;
    x += dx;
    y += dy;
    if (alpha <= 0.0f || frame >= 25) delete this;  // 25 steps of 0.04 (float sums fall short)
}

void CStarEffect::Draw() {
    if (sprite) sprite->DrawAt(frame, x, y, alpha, scaleX, scaleY, 0.0f, 0);
}
