/*
 * A self-contained picture button. Load or Setup activates it and resets its state, and Release
 * switches it off. Each frame the owner calls Update with its origin, which reads the shared
 * input, sets hover and pressed, plays the sounds and steps the highlight level and scale. Draw
 * then uses those for the chosen effect kind, so Update should come before Draw.
 */
#include "media/button/plain_button.h"

#include <algorithm>

#include "core/app/cmain.h"
#include "media/button/button.h"

namespace {

// An empty name loads nothing, so the sound keeps whatever it already held.
void LoadSound(CSound& sound, const std::string& name) {
    if (!name.empty()) sound.Load(name);
}

}  // namespace

CPlainButton::CPlainButton(int x0, int y0, int kind, const std::string& hoverName,
                           const std::string& decideName, const std::string& image, const std::string& help) {
    Load(x0, y0, kind, hoverName, decideName, image, help);
}

CPlainButton::CPlainButton(int x0, int y0, int kind, const std::string& hoverName,
                           const std::string& decideName, const std::string& image, const std::string& second,
                           const std::string& help) {
    // Only this constructor loads the second picture; Load and Setup leave it untouched.
    secondImage.Load(false, true, true, second);
    Load(x0, y0, kind, hoverName, decideName, image, help);
}

void CPlainButton::Load(int x0, int y0, int kind, const std::string& hoverName, const std::string& decideName,
                        const std::string& image, const std::string& help) {
    normalImage.Load(false, true, true, image);
    Setup(x0, y0, kind, hoverName, decideName, help);
}

void CPlainButton::LoadFromSurface(const CSurface& picture, int x0, int y0, int kind,
                                   const std::string& hoverName, const std::string& decideName,
                                   const std::string& help) {
    normalImage.CopyFrom(picture);
    Setup(x0, y0, kind, hoverName, decideName, help);
    // Runs after Setup, because Setup would otherwise make an empty button active again.
    if (!picture.loaded) Release();
}

// Clearing active makes Update return false and Draw return at once.
void CPlainButton::Release() {
    active = 0;
    normalImage.Release();
    secondImage.Release();
    hoverSound.Release();
    decideSound.Release();
    labelText.clear();
    hover = pressed = 0;
}

// Leaves disabled, tipSize, tipColor, secondImage and the label position as they were; the tip
// text is cleared until SetTipText.
void CPlainButton::Setup(int x0, int y0, int kind, const std::string& hoverName,
                         const std::string& decideName, const std::string& help) {
    active = 1;
    labelText.clear();
    x = x0;
    y = y0;
    effectKind = kind;
    level = 0;
    scaleX = scaleY = 100;
    extraX = extraY = 0;
    selected = hover = pressed = forcedHover = forcedPress = 0;
    inputDelay = 0;
    helpText = help;
    LoadSound(hoverSound, hoverName);
    LoadSound(decideSound, decideName);
}

bool CPlainButton::Update(int originX, int originY) {
    if (!active || !g_Main) return false;
    // While the delay counts down, the effect is not stepped either, so the level holds still.
    if (inputDelay > 0) {
        --inputDelay;
        return false;
    }
    const CInput& in = g_Main->input;
    const int bx = originX + x + extraX, by = originY + y + extraY;
    // On the keys the pointer points at nothing: the owner's focus (forcedHover) does.
    const bool over = !in.keysInUse && !selected && !disabled && bx < in.mouseX &&
                      in.mouseX < bx + normalImage.width && by < in.mouseY &&
                      in.mouseY < by + normalImage.height;
    if (over) {
        // Plays only on the frame the pointer enters.
        if (!hover) hoverSound.Play(false, 0);
        g_Main->mouseCursor.mode = CMouseCursor::kHand;
        hover = 1;
    } else {
        hover = 0;
    }
    // pressed follows the decide input even off the button, but the sound needs hover, and only on
    // the first pressed frame.
    if (in.IsPushedDecide()) {
        if (hover && !pressed) decideSound.Play(false, 0);
        pressed = 1;
    } else {
        pressed = 0;
    }
    // The forced flags are merged after the sounds, so focus lights the button and feeds
    // StepEffect without playing a sound.
    hover |= forcedHover;
    pressed |= forcedPress;
    StepEffect();
    return (hover && pressed) || (forcedHover && forcedPress);
}

void CPlainButton::StepEffect() {
    // 100/101. A hovered kind-0 button goes 255, then 252 from this factor, then 229 after the
    // final 10/11.
    constexpr double kFall = 0.9900990099009901;
    switch (effectKind) {
        case 0:
            if (hover) level = 255;
            level = std::clamp(level, 0, 255);
            level = static_cast<int>(level * kFall);
            break;
        case 1:
            if (hover) level = 255;
            // Draw reads scaleX only for kinds 2 and 4, so in kind 1 only the level shows. A
            // selected button's level grows by half each frame, up to 256.
            if (selected) {
                level = static_cast<int>(level * 1.5);
                scaleX = std::min(static_cast<int>(scaleX * 1.5), 125);
                level = std::min(level, 256);
            } else {
                level = static_cast<int>(level * kFall);
                scaleX = static_cast<int>(scaleX * 0.6666666666666666);
            }
            break;
        case 2:
        case 4:
            if (hover) {
                level = 255;
                // Re-set every hovered frame. After leaving, it takes 8 frames of the steps below
                // to get back to 100.
                scaleX = scaleY = 108;
            } else if (effectKind == 4) {
                // The floor is applied before the final 10/11 step, so the level rests at 116.
                level = std::max(level, 128);
            }
            scaleX = std::max(scaleX - 1, 100);
            scaleY = std::max(scaleY - 1, 100);
            break;
        default:
            break;
    }
    // Applies to every kind, so a level without hover or selection decays toward 0.
    level = static_cast<int>(level * 0.9090909090909091);
}

void CPlainButton::SetTipText(const std::string& text) {
    labelText = text;
    label.fontFace = kButtonLabelFace;
    // An out-of-range size keeps the label's own size.
    if (tipSize >= 1 && tipSize <= 255) label.SetFontSize(tipSize);
    if (tipColor != 0) label.SetColor(tipColor);
    label.ApplyFontSet();
    label.SetText(text);
}

void CPlainButton::Draw(int originX, int originY) {
    if (!active) return;
    const float bx = static_cast<float>(originX + x + extraX), by = static_cast<float>(originY + y + extraY);
    // Level 256, reachable in kind 1, gives slightly more than 1.
    const float lit = static_cast<float>(level) / 255.0f;
    switch (effectKind) {
        case 1:
            normalImage.Draw(bx, by, lit, kBlendNormal);
            break;
        case 2:
        case 4:
            normalImage.DrawScaled(bx, by, static_cast<float>(scaleX) / 100.0f,
                                   static_cast<float>(scaleY) / 100.0f, effectKind == 2 ? 1.0f : lit, true);
            break;
        default:
            // Kinds 0, 3 and any other kind: the main picture is opaque unless selected, and the
            // second is faded by the level.
            normalImage.Draw(bx, by, selected ? lit : 1.0f, kBlendNormal);
            if (secondImage.loaded) secondImage.Draw(bx, by, lit, kBlendNormal);
            break;
    }
    // The tip is placed by labelX and labelY from the origin, not from the button's own x and y.
    if (!labelText.empty() && hover)
        label.DrawRuns(static_cast<float>(originX + labelX + extraX),
                       static_cast<float>(originY + labelY + extraY), 9999);
}
