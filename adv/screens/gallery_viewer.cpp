/*
 * Opens picture viewers that hold a list of paths but load only the current picture, plus the one
 * fading out. Keys move an index, and a change turns the current picture into the outgoing one,
 * which fades out over the newly loaded picture. The zoom viewer adds a damped scale speed and
 * mouse panning. The modal viewers set CMain's modal flag and suspend the scenario's button
 * control through a handle, and undo both in their destructors.
 */
#include "adv/screens/gallery_viewer.h"

#include <algorithm>

#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"

// ---------------------------------------------------------------- the cross-fading viewer

CGallerySystemSub::CGallerySystemSub() {
    kind = kKind;
    SetPriority(kPriority);
}

CGallerySystemSub::~CGallerySystemSub() = default;

std::unique_ptr<CSprite> CGallerySystemSub::LoadPicture(const std::string& path) {
    auto sprite = std::make_unique<CSprite>();
    // Movies loop; a picture that does not load has been reported and draws nothing.
    sprite->Load(false, false, true, false, path.c_str());
    return sprite;
}

void CGallerySystemSub::AddImage(const std::string& path) {
    images.push_back(path);
    // Later pictures load only when stepped to in SwapPictures. Alpha starts at 0, so the first
    // picture fades in by 0.05 a frame, taking 20 frames.
    if (images.size() == 1) picture = LoadPicture(path);
}

bool CGallerySystemSub::StepKeys() {
    ++frameCounter;
    // Keeping the index from before the keys lets Update see whether it changed.
    previous = current;
    const CInput& input = g_Main->input;
    if (input.IsPushedLeft())
        --current;
    else if (input.IsPushedRight() || input.IsPushedDecide() || input.IsPushedP())
        ++current;
    if (input.IsPushedCancel()) {
        PlayAdvSystemSound("cancel");
        g_Main->input.HoldUntilReleased();
        // The viewer deletes itself; returning false tells the caller to touch no member.
        // HoldUntilReleased keeps the screen beneath from taking the same press.
        delete this;
        return false;
    }
    const int32_t count = int32_t(images.size());
    // Stepping past the last picture ends the viewer. With no images, the count is 0 and current
    // is 0, so the viewer ends at its first update.
    if (current >= count) {
        current = 0;
        g_Main->input.HoldUntilReleased();
        delete this;
        return false;
    }
    // Left from the first picture wraps around: with 3 images, -1 becomes 2.
    if (current < 0) current = count - 1;
    return true;
}

void CGallerySystemSub::SwapPictures() {
    // Moving the current picture into outgoing destroys any earlier outgoing picture. The new
    // one's alpha is not reset, so after the first fade-in it shows at full strength beneath the
    // fading old one.
    outgoing = std::move(picture);
    outgoingAlpha = 1.0f;
    picture = LoadPicture(images[size_t(current)]);
}

void CGallerySystemSub::StepFades() {
    // Both values can step past 0 or 1; Draw skips an outgoing picture at 0 or below and clamps
    // the alpha.
    if (outgoingAlpha > 0.0f) outgoingAlpha -= kFadeStep;
    if (alpha < 1.0f) alpha += kFadeStep;
}

void CGallerySystemSub::Update() {
    if (!g_Main || !StepKeys()) return;
    if (current != previous) SwapPictures();
    StepFades();
}

void CGallerySystemSub::DrawVeil() {
    if (!g_Main) return;
    // A black veil at alpha 127 of 255 over the whole screen, from the draw offset.
    SetBlend(0, kVeilAlpha);
    const int ox = DrawOffsetX(), oy = DrawOffsetY();
    plat::FillRect(ox, oy, ox + g_Main->screenWidth, oy + g_Main->screenHeight, plat::MakeColor(0, 0, 0));
}

void CGallerySystemSub::Draw() {
    DrawVeil();
    // The outgoing picture is drawn after the current one, so it lies on top and fades off it.
    if (picture) picture->Draw(frameCounter, 0, 0, std::clamp(alpha, 0.0f, 1.0f), 1.0f, 1.0f, 0.0f, 0);
    if (outgoing && outgoingAlpha > 0.0f)
        outgoing->Draw(frameCounter, 0, 0, std::min(outgoingAlpha, 1.0f), 1.0f, 1.0f, 0.0f, 0);
}

// ---------------------------------------------------------------- the zoom viewer

void CGallerySystemSub::HoldStoryButtons() {
    CAdvScript* engine = AdvEngine();
    auto* control = engine ? engine->buttonControl.As<CSpriteButtonCtrl>() : nullptr;
    // With no control, or one already suspended, the handle stays empty. Release then leaves alone
    // a group that someone else holds.
    if (!control || control->Suspended()) return;
    control->Suspended() = 1;
    suspendedControl_ = control->Handle();
}

void CGallerySystemSub::ReleaseStoryButtons() {
    // Only a control still reached through the handle is resumed; clearing the handle makes a
    // second call do nothing.
    if (auto* control = suspendedControl_.As<CSpriteButtonCtrl>()) control->Suspended() = 0;
    suspendedControl_ = TaskHandle();
}

CGallerySystem2Sub::CGallerySystem2Sub() {
    if (!g_Main) return;
    // CGallerySystem2 skips its updates while this flag is set, so the grid waits for the viewer.
    g_Main->modal = 1;
    HoldStoryButtons();
}

CGallerySystem2Sub::~CGallerySystem2Sub() {
    if (g_Main) g_Main->modal = 0;
    ReleaseStoryButtons();
}

void CGallerySystem2Sub::Update() {
    if (!g_Main || !StepKeys()) return;
    if (current != previous) {
        // The old size is taken before the swap. A new picture of another size resets the
        // position, zoom and speed, while a same-size picture keeps the current zoom and pan.
        const int oldW = Width(picture.get()), oldH = Height(picture.get());
        outgoingX = x;
        outgoingY = y;
        outgoingScaleX = scaleX;
        outgoingScaleY = scaleY;
        SwapPictures();
        if (Width(picture.get()) != oldW || Height(picture.get()) != oldH) {
            x = y = 0.0f;
            scaleX = scaleY = 1.0f;
            speedX = speedY = 0.0f;
        }
    }

    // Zoom: the held direction (the wheel sets the same bits) pushes the speed, which dies away.
    const uint32_t held = g_Main->input.inputWord;
    // Each frame the speed is divided by 1.1, and a held key adds 0.01. The speed therefore
    // settles at 0.01 / (1 - 1/1.1) = 0.11 a frame, and holding both keys cancels out.
    speedX *= kZoomDamping;
    speedY *= kZoomDamping;
    if (held & inputbit::kDown) {
        speedX -= kZoomStep;
        speedY -= kZoomStep;
    }
    if (held & inputbit::kUp) {
        speedX += kZoomStep;
        speedY += kZoomStep;
    }
    // The scale stops at 0.3 and 3; the speed is not cleared at the bound and dies away on its
    // own.
    scaleX = std::clamp(scaleX + speedX, kMinScale, kMaxScale);
    scaleY = std::clamp(scaleY + speedY, kMinScale, kMaxScale);

    const float sw = float(g_Main->screenWidth), sh = float(g_Main->screenHeight);
    const float pw = float(Width(picture.get())) * scaleX;
    const float ph = float(Height(picture.get())) * scaleY;
    // A picture smaller than the screen is centred; a larger one follows the mouse, so the mouse
    // at one edge of the screen shows that edge of the picture.
    if (sw > pw) x = sw / 2 - pw / 2;
    if (sh > ph) y = sh / 2 - ph / 2;
    StepFades();
    // Panning overrides the centring. For example, a screen 720 high, a picture 1440 high and the
    // mouse at 360 give y = -720 x 360 / 720 = -360, which shows the middle.
    if (ph > sh && sh > 0) {
        const float m = std::clamp(float(g_Main->input.mouseY), 0.0f, sh);
        y = -(ph - sh) * m / sh;
    }
    if (pw > sw && sw > 0) {
        const float m = std::clamp(float(g_Main->input.mouseX), 0.0f, sw);
        x = -(pw - sw) * m / sw;
    }
}

void CGallerySystem2Sub::Draw() {
    DrawVeil();
    // The outgoing picture is drawn with the place and scale saved before the swap, so it fades
    // where it stood.
    if (picture)
        picture->DrawAt(frameCounter, x, y, std::clamp(alpha, 0.0f, 1.0f), scaleX, scaleY, 0.0f, 0);
    if (outgoing && outgoingAlpha > 0.0f)
        outgoing->DrawAt(frameCounter, outgoingX, outgoingY, std::min(outgoingAlpha, 1.0f), outgoingScaleX,
                         outgoingScaleY, 0.0f, 0);
}

// ---------------------------------------------------------------- the medal viewer

CMedalSystemSub::CMedalSystemSub() {
    if (!g_Main) return;
    g_Main->modal = 1;
    HoldStoryButtons();
}

CMedalSystemSub::~CMedalSystemSub() {
    // The cross-fade runs 30 frames at priority 11000 from a capture taken while the viewer was
    // last drawn. If no transition factory is set, the viewer simply vanishes.
    ReleaseStoryButtons();
    if (g_Main) g_Main->modal = 0;
    // The capture is of the screen as last drawn: the viewer over the grid.
    if (Task* transition = g_AdvScreenFactories.createTransition
                               ? g_AdvScreenFactories.createTransition(kTransitionFrames, 255, false, "")
                               : nullptr)
        transition->SetPriority(kTransitionPriority);
}
