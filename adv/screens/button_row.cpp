#include "adv/screens/button_row.h"

#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "media/button/button_ctrl.h"

TaskHandle CAdvButtonRow::NewControl() {
    auto* ctrl = new CSpriteButtonCtrl(false);
    ctrl->inputEnabled = 0;
    ctrl->closeOnDecide = 0;
    ctrl->SetHitMargins();
    return ctrl->Handle();
}

namespace {
void Unlight(CSpriteButtonCtrl& ctrl) {
    for (int i = 0; i < CSpriteButtonCtrl::kSlots; ++i)
        if (CButton* b = ctrl.Button(i); b && b->state == CButton::kOver) b->state = CButton::kNormal;
    ctrl.pointed = -1;
}
}  // namespace

void CAdvButtonRow::ShowWithOwner(CSpriteButtonCtrl* ctrl, bool shown) {
    if (!ctrl) return;
    if (!shown && !ctrl->hidden) Unlight(*ctrl);
    ctrl->hidden = shown ? 0 : 1;
}

void CAdvButtonRow::HoldWhileModal(CSpriteButtonCtrl* ctrl) {
    if (!ctrl) return;
    const bool modal = g_Main && g_Main->modal;
    if (!modal) {
        ctrl->frozen = 0;
        return;
    }
    if (!ctrl->frozen) Unlight(*ctrl);
    ctrl->frozen = 1;
    ctrl->decided = -1;
    ctrl->done = 0;
}

void CAdvButtonRow::Add(CSpriteButtonCtrl* ctrl, int id, int x, int y, const std::string& normal,
                        const std::string& over) const {
    if (pictureRequired_ && normal.empty()) return;
    if (ctrl) ctrl->AddButton(id, normal, over, x, y, true);
}

void CAdvButtonRow::AddMarked(CSpriteButtonCtrl* ctrl, int id, int x, int y, const std::string& normal,
                              const std::string& over, const std::string& on, Mark& mark) const {
    Add(ctrl, id, x, y, normal, over);
    mark.x = x;
    mark.y = y;
    mark.sprite.ReleaseAll();
    if (!on.empty()) mark.sprite.Load(false, false, true, false, on.c_str());
}

void CAdvButtonRow::AddSlider(CSpriteButtonCtrl* ctrl, int id, const TiXmlElement* slider, bool editsAlpha) {
    if (!ctrl || !slider) return;
    using Layout = CLayoutDocument;
    CButton* b = ctrl->AddVVolumeButton(id, Layout::Attr(slider, "normal"), Layout::Attr(slider, "cursor"),
                                        Layout::Attr(slider, "bar"), Layout::IntAttr(slider, "x"),
                                        Layout::IntAttr(slider, "y"), true);
    if (!b) return;
    const int32_t value = !g_GlobalConfig ? 0
                          : editsAlpha    ? g_GlobalConfig->windowAlpha
                                          : g_GlobalConfig->auxVolume;
    b->SetValue(float(value));
    b->Deactivate();
    b->SetMargin(Layout::IntAttr(slider, "margin"));
}

void CAdvButtonRow::SetSounds(CSpriteButtonCtrl* ctrl, const std::string& click, const std::string& over,
                              const std::string& cancel) {
    clickSound.Load(click);
    overSound.Load(over);
    cancelSound.Load(cancel);
    ownSounds = true;
    if (ctrl) {
        ctrl->SetDecideSound(&clickSound);
        ctrl->SetCursorSound(&overSound);
        ctrl->SetCloseSound(&cancelSound);
    }
}
