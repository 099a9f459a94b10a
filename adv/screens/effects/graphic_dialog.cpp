/*
 * Runs the modal picture dialog's life. The constructor sets CMain's modal and dialogOpen flags,
 * makes the button group and freezes the running choice. Update then goes through three phases: a
 * 30-frame slide in from the left while the veil darkens, a wait that copies the group's decision
 * or the cancel answer into CMain's dialogResult every frame, and a 30-frame slide out to the
 * right that ends with the dialog deleting itself. Draw paints only the veil, and the group draws
 * its own buttons. The destructor releases the frozen choice and, when asked to, the modal flag.
 */
#include "adv/screens/effects/graphic_dialog.h"

#include <algorithm>

#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "media/sound/sound.h"
#include "media/surface.h"
#include "platform/plat.h"

namespace {
// The engine's screen sounds: dialog open, close, click, over, cancel.
constexpr int kDialogOpenSound = 11, kDialogClickSound = 13, kDialogOverSound = 14, kDialogCancelSound = 15;
// The slide travels two thirds of the screen width, for example about 853.3 pixels on a 1280-wide
// screen.
constexpr float kTwoThirds = 0.6666667f;
constexpr float kInverseSlideSum = 0.0021505377f;  // 1 / 465, the triangular sum of 30 frames
// Half of 1/30 per frame, so after 30 frames the veil is at 0.5 when sliding in and back at 0 when
// sliding out.
constexpr float kVeilStep = 0.5f * 0.033333335f;
}  // namespace

float CAdvGraphicDialog::EnterOffset(int n, int screenWidth) {
    const float span = static_cast<float>(screenWidth) * kTwoThirds;
    const int t = ((61 - n) * n) >> 1;
    return -span + static_cast<float>(t) * span * kInverseSlideSum;
}

// Mirrors EnterOffset with steps 1, 2, ..., 30, so the slide speeds up. At n = 30 the group has
// moved span pixels to the right of its place.
float CAdvGraphicDialog::LeaveOffset(int n, int screenWidth) {
    const float span = static_cast<float>(screenWidth) * kTwoThirds;
    const int t = ((n + 1) * n) >> 1;
    return span * static_cast<float>(t) * kInverseSlideSum;
}

CAdvGraphicDialog::CAdvGraphicDialog(int px, int py, bool release, const std::string& background)
    : x(px), y(py), releaseModal(release ? 1 : 0) {
    kind = kTaskKind;
    SetPriority(kPriority);
    // The modal flag is what the effects in small_effects.cpp check to freeze while the dialog is
    // up.
    if (g_Main) g_Main->modal = 1;
    auto* ctrl = new CSpriteButtonCtrl(false);
    if (ctrl) {
        group = ctrl->Handle();
        if (!background.empty()) ctrl->LoadBackground(x, y, background);
    }
    CAdvScript* engine = AdvEngine();
    if (ctrl && engine) {
        ctrl->SetCursorSound(&engine->systemSounds[kDialogOverSound]);
        ctrl->SetDecideSound(&engine->systemSounds[kDialogClickSound]);
        ctrl->SetCloseSound(&engine->systemSounds[kDialogCancelSound]);
    }
    if (g_Main) {
        // Reset before any frame runs, so an opener that reads dialogResult sees -1 until a button
        // is decided.
        g_Main->dialogResult = -1;
        g_Main->dialogOpen = 1;
    }
    if (engine) {
        engine->systemSounds[kDialogOpenSound].Play(false, 0);
        // The handle is kept so that the destructor releases exactly the choice this dialog froze.
        frozenChoice_ = HoldRunningChoice();
    }
}

CAdvGraphicDialog::~CAdvGraphicDialog() {
    // Runs on every path, including the self-delete at the end of the slide out.
    ReleaseRunningChoice(frozenChoice_);
    if (releaseModal && g_Main) g_Main->modal = 0;
}

CSpriteButtonCtrl* CAdvGraphicDialog::Group() const {
    return group.As<CSpriteButtonCtrl>();
}

void CAdvGraphicDialog::Add(const std::string& normal, const std::string& over, int bx, int by,
                            bool enabled) {
    // The count still advances when the group is gone, so a button's number always matches its
    // place in the order added.
    if (CSpriteButtonCtrl* ctrl = Group()) ctrl->AddButton(buttonCount, normal, over, bx, by, enabled);
    ++buttonCount;
}

void CAdvGraphicDialog::AddButton(const std::string& normal, const std::string& over, int bx, int by) {
    Add(normal, over, bx, by, true);
}

void CAdvGraphicDialog::AddDisabledButton(const std::string& normal, const std::string& over, int bx,
                                          int by) {
    Add(normal, over, bx, by, false);
}

void CAdvGraphicDialog::StartFocusOn(int button) {
    if (CSpriteButtonCtrl* ctrl = Group()) ctrl->startFocus = button;
}

void CAdvGraphicDialog::Update() {
    if (!g_Main) return;
    // The counter is reset to 0 when leaving starts, so both slides count n from 1 to 30.
    const int n = ++frameCounter;
    const int w = g_Main->screenWidth;
    CSpriteButtonCtrl* ctrl = Group();
    // Input is not read while sliding in, so no decision can be made before the dialog rests.
    if (entering) {
        veilAlpha = static_cast<float>(n) * kVeilStep;
        if (ctrl) {
            ctrl->positionX = static_cast<float>(x) + EnterOffset(n, w);
            ctrl->positionY = static_cast<float>(y);
        }
        if (n >= kSlideFrames) entering = 0;
        return;
    }
    if (leaving) {
        veilAlpha = 0.5f - static_cast<float>(n) * kVeilStep;
        if (ctrl) {
            ctrl->positionX = static_cast<float>(x) + LeaveOffset(n, w);
            ctrl->positionY = static_cast<float>(y);
        }
        // Nothing may touch members after this, which is why the return follows at once.
        if (n >= kSlideFrames) delete this;
        return;
    }
    // A vanished group reads as undecided.
    chosen = ctrl ? ctrl->decided : -1;
    // Cancel applies only when nothing was decided this frame and an answer was set with
    // AnswerCancelWith.
    if (chosen == -1 && cancelAnswer != -1 && g_Main->input.IsPushedCancel()) {
        // The cancelling press is the dialog's: taken and locked as a decision is.
        chosen = cancelAnswer;
        if (ctrl) ctrl->CloseAll();
        CInput& input = g_Main->input;
        input.lockCounter = CSpriteButtonCtrl::kInputLock;
        input.inputWord = 0;
        input.padWord = 0;
    }
    // Written every waiting frame, so the opener sees -1 until a choice exists.
    g_Main->dialogResult = chosen;
    if (chosen != -1) {
        g_Main->dialogOpen = 0;
        leaving = 1;
        // The slide out starts at frame 1 on the next update.
        frameCounter = 0;
    }
}

void CAdvGraphicDialog::Draw() {
    // While waiting the veil stays at 0.5, and it is skipped once it reaches 0 during the slide
    // out.
    if (!(veilAlpha > 0.0f) || !g_Main) return;
    // The clamp to 1 only bounds the value, since the veil never goes above 0.5 here.
    SetBlend(kBlendNormal, std::clamp(AlphaToBlend(std::min(veilAlpha, 1.0f)), 0, 255));
    const int ox = DrawOffsetX(), oy = DrawOffsetY();
    plat::FillRect(ox, oy, ox + g_Main->screenWidth, oy + g_Main->screenHeight, 0);
}
