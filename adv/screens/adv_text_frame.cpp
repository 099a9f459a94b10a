// The message window's frame: the update (slide, name fade, typewriter, the cancel press) and
// the draw. The update's early returns keep their order: P held freezes all but the counter;
// then modal; then the name fade; then the script flags and the picture dialog.
#include <algorithm>

#include "adv/screens/adv_text.h"
#include "adv/screens/screen_hooks.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "media/button/button_ctrl.h"

namespace {
constexpr float kSlideFactor = 0.0021505377f;  // 1/465: the sum of 1..30
constexpr float kNameFade = 0.05f;
}  // namespace

// Frames past the slide's length are the slide's end: a counter set to 9999 (skipping to the
// page end) or grown huge finishes the slide instead of running the curve out of range.
float CAdvText::OpeningOffset(int64_t n, int32_t h) {
    n = std::clamp<int64_t>(n, 0, kSlideFrames);
    if (n == kSlideFrames) return 0.0f;
    const int64_t t = ((61 - n) * n) / 2;
    return float(h) - float(int64_t(h) * t) * kSlideFactor;
}

float CAdvText::ClosingOffset(int64_t n, int32_t h) {
    n = std::clamp<int64_t>(n, 0, kSlideFrames);
    if (n == kSlideFrames) return float(h);
    const int64_t t = ((n + 1) * n) / 2;
    return float(int64_t(h) * t) * kSlideFactor;
}

bool CAdvText::PHeld() const {
    return g_Main && (g_Main->input.inputWord & inputbit::kP) != 0;
}

void CAdvText::Slide() {
    const int64_t n = frameCounter;
    if (state == kOpening) {
        slideOffset = OpeningOffset(n, HalfHeight());
        if (n >= kSlideFrames) state = kOpen;
    } else if (state == kClosing) {
        slideOffset = ClosingOffset(n, HalfHeight());
        if (n >= kSlideFrames) state = kClosed;
    }
}

void CAdvText::Update() {
    ++frameCounter;
    if (CSpriteButtonCtrl* ctrl = Buttons()) {
        // The row goes with the window: placed once above it, gone while the window is not drawn
        // (no script running, as after PLAYEND), and out of play under a modal dialog.
        if (!rowPlaced) {
            ctrl->SetPriority(kRowPriority);
            rowPlaced = true;
        }
        CAdvButtonRow::ShowWithOwner(ctrl, AdvScriptOrStoryRunning());
        CAdvButtonRow::HoldWhileModal(ctrl);
    }
    if (PHeld()) return;
    Slide();
    if (CSpriteButtonCtrl* ctrl = Buttons()) {
        ctrl->positionX = windowX;
        ctrl->positionY = windowY + slideOffset;
    }
    if (!g_Main || g_Main->modal) return;
    if (!nameVisible && nameAlpha > 0) nameAlpha -= kNameFade;
    if (!AdvScriptOrStoryRunning()) return;
    if (g_Main->dialogOpen) return;
    RefreshButtonStates();
    if (ButtonStep()) return;

    const int32_t speed = g_GlobalConfig ? g_GlobalConfig->messageSpeed : 60;
    typewriterCount += float(speed) * 0.01f * 5.0f;
    if (typewriterCount >= kWholePage || speed > 97) typewriterCount = kWholePage;

    if (state == kOpening || state == kClosing) {
        Slide();
        return;
    }
    // The button step may have made the game modal (a load, a screen it opened).
    if (state != kOpen || g_Main->modal) return;
    slideOffset = 0;
    windowSprite.SetMotion(1);
    // A cancel press hides the window until the next press (not while the shooting world plays);
    // else a decided button acts.
    HandleButtons();
}

void CAdvText::Draw() {
    if (!AdvScriptOrStoryRunning()) return;
    const float alpha = float(g_GlobalConfig ? g_GlobalConfig->windowAlpha : 100) * 0.01f;
    const bool pHeld = PHeld();
    const float x = windowX;
    const float y = windowY + slideOffset;
    const int t = int(frameCounter);
    if (!pHeld) windowSprite.DrawAt(t, x, y, alpha, 1.0f, 1.0f, 0.0f, 0);
    DrawMarks(x, y);
    if (faceSprite)
        faceSprite->DrawAt(t, x + float(faceX), y + float(faceY), alpha * 1.5f, 1.0f, 1.0f, 0.0f, 0);
    if (pHeld || textHidden) return;

    const float plateX = x + float(namePlateX);
    const float plateY = y + float(namePlateY);
    if (namePicture) namePicture->Draw(plateX, plateY, nameAlpha, 0);
    if (!speakerName.empty()) {
        namePlateSprite.DrawAt(0, plateX, plateY, nameAlpha, 1.0f, 1.0f, 0.0f, 0);
        nameText.DrawProgressive(plateX + float(nameTextX), plateY + float(nameTextY), 9999, nameAlpha);
    }
    const float textLeft = x + float(textX);
    const float textTop = y + float(textY);
    const int count = int(typewriterCount);
    if (ShootingWorldActive())
        messageText.DrawProgressive(textLeft, textTop, count, 1.0f);
    else
        messageText.DrawRuns(textLeft, textTop, count);

    if (IsPageFinished()) {
        if (promptX != 0 || promptY != 0)
            promptSprite.DrawAt(t, x + float(promptX), y + float(promptY), 1.0f, 1.0f, 1.0f, 0.0f, 0);
        else
            promptSprite.DrawAt(t, float(messageText.endX), float(messageText.endY) + slideOffset, 1.0f, 1.0f,
                                1.0f, 0.0f, 0);
    }
}
