/*
 * Runs the choice box. The constructor makes the button group, gives it the world's sounds and the
 * background, and marks CMain's dialog open with no result. Update waits out a 30-frame opening,
 * then each frame copies the group's decision into choice and dialogResult; a decision or Close
 * starts a 30-frame closing, after which the task deletes itself.
 */
#include "shooting/graphic_dialog.h"

#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

CGraphicDialog::CGraphicDialog(const std::string& picture, float px, float py) : x(px), y(py) {
    kind = kTaskKind;
    SetPriority(kPriority);
    // The group is kept only as a handle because it deletes itself after a decision or CloseAll;
    // every later use goes through Group().
    auto* ctrl = new CSpriteButtonCtrl(false);
    if (ctrl) {
        control = ctrl->Handle();
        if (CShootingWorld* w = g_ShootingWorld) {
            ctrl->SetCursorSound(&w->Sound(WorldSound::kOver));
            ctrl->SetDecideSound(&w->Sound(WorldSound::kClick));
            ctrl->SetCloseSound(&w->Sound(WorldSound::kCancel));
        }
        if (!picture.empty()) ctrl->LoadBackground(static_cast<int>(x), static_cast<int>(y), picture);
    }
    if (g_Main) {
        g_Main->dialogResult = -1;
        g_Main->dialogOpen = 1;
    }
}

CSpriteButtonCtrl* CGraphicDialog::Group() const {
    return control.As<CSpriteButtonCtrl>();
}

void CGraphicDialog::AddButton(const std::string& normal, const std::string& highlighted, int bx, int by,
                               bool enabled) {
    if (CSpriteButtonCtrl* ctrl = Group()) ctrl->AddButton(buttonCount, normal, highlighted, bx, by, enabled);
    // The count rises even without a group, so button numbers keep the order of adding.
    ++buttonCount;
}

void CGraphicDialog::CenterButtons() {
    CSpriteButtonCtrl* ctrl = Group();
    if (!ctrl) return;
    for (int i = 0; i < CSpriteButtonCtrl::kSlots; ++i)
        if (CButton* b = ctrl->Button(i)) b->SetCentred(1);
}

void CGraphicDialog::Close() {
    if (closing) return;
    if (g_Main) g_Main->dialogOpen = 0;
    closing = 1;
    if (CSpriteButtonCtrl* ctrl = Group()) ctrl->CloseAll();
    // Restarting the counter gives the closing its full 30 frames, whatever frame the close came
    // on.
    frameCounter = 0;
}

void CGraphicDialog::Update() {
    ++frameCounter;
    // The opening's last frame already reads the group.
    if (opening) {
        if (frameCounter < kPhaseFrames) return;
        opening = 0;
    }
    if (closing) {
        if (frameCounter >= kPhaseFrames) delete this;
        return;
    }
    // The group keeps a decision made while the dialog opened; it is read from here on.
    CSpriteButtonCtrl* ctrl = Group();
    // Without a group the choice reads -1 every frame, so the dialog never ends by a decision.
    choice = ctrl ? ctrl->decided : -1;
    if (g_Main) g_Main->dialogResult = choice;
    if (choice == -1) return;
    // The group closes its own buttons after a decision.
    if (g_Main) g_Main->dialogOpen = 0;
    closing = 1;
    if (ctrl && g_StageSeams.createClickBurst)
        g_StageSeams.createClickBurst(ctrl->decidedX, ctrl->decidedY, ctrl->decidedWidth,
                                      ctrl->decidedHeight);
    frameCounter = 0;
}

}  // namespace tolvimar
