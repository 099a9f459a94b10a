/*
 * The common machinery behind a row of sprite buttons. NewControl builds the control, and Add,
 * AddMarked and AddSlider fill it. Owners call HoldWhileModal and ShowWithOwner on their updates
 * so the control's hidden, frozen, focus and lit states follow the owner and any modal dialog. For
 * the keys, TakeKeyFocus puts the control's focus on a choosable button, and SteerKeys then moves
 * it with Neighbour or hands up, down and cancel back to the owner. Choosable leaves out ids
 * marked by SkipForKeys, disabled buttons and sliders.
 */
#include "adv/screens/button_row.h"

#include <utility>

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
// Returns every lit (kOver) button to normal and clears the pointed index, so no highlight
// survives a hide or a freeze.
void Unlight(CSpriteButtonCtrl& ctrl) {
    for (int i = 0; i < CSpriteButtonCtrl::kSlots; ++i)
        if (CButton* b = ctrl.Button(i); b && b->state == CButton::kOver) b->state = CButton::kNormal;
    ctrl.pointed = -1;
}
}  // namespace

void CAdvButtonRow::ShowWithOwner(CSpriteButtonCtrl* ctrl, bool shown) {
    if (!ctrl) return;
    // Acts only on the change from shown to hidden; it also drops the keys' focus so the row does
    // not come back lit. A row already hidden is left as it is.
    if (!shown && !ctrl->hidden) {
        Unlight(*ctrl);
        ctrl->focus = -1;
    }
    ctrl->hidden = shown ? 0 : 1;
}

void CAdvButtonRow::HoldWhileModal(CSpriteButtonCtrl* ctrl) {
    if (!ctrl) return;
    const bool modal = g_Main && g_Main->modal;
    if (!modal) {
        ctrl->frozen = 0;
        return;
    }
    // Buttons are unlit only on the first frozen update, but decided and done are reset on every
    // modal update, so any decision taken meanwhile is thrown away.
    if (!ctrl->frozen) Unlight(*ctrl);
    ctrl->frozen = 1;
    ctrl->decided = -1;
    ctrl->done = 0;
}

void CAdvButtonRow::SkipForKeys(std::initializer_list<int> ids) {
    // An id outside 0..31 has no bit in the 32-bit mask, so it is ignored.
    for (int id : ids)
        if (id >= 0 && id < 32) keySkip_ |= 1u << id;
}

bool CAdvButtonRow::Choosable(const CSpriteButtonCtrl* ctrl, int id) const {
    if (id >= 0 && id < 32 && (keySkip_ & (1u << id))) return false;
    const CButton* b = ctrl->Button(id);
    return b && b->enabled && !b->slider;
}

// Places compare as (x, y) pairs, x first, and buttons at the same place are ordered by id. The
// result is the nearest button beyond `from` that way. For example, from (100, 20) with step +1, a
// button at (140, 20) beats one at (200, 0), because 140 < 200.
int CAdvButtonRow::Neighbour(const CSpriteButtonCtrl* ctrl, int from, int step) const {
    CButton* at = ctrl->Button(from);
    if (!at) return from;
    const auto place = [](CButton* b) { return std::pair{b->GetX(), b->GetY()}; };
    int best = from;
    for (int i = 0; i < CSpriteButtonCtrl::kSlots; ++i) {
        if (i == from || !Choosable(ctrl, i)) continue;
        const auto p = place(ctrl->Button(i)), here = place(at);
        const bool thatWay =
            step > 0 ? p > here || (p == here && i > from) : p < here || (p == here && i < from);
        if (!thatWay) continue;
        if (best == from) {
            best = i;
            continue;
        }
        const auto q = place(ctrl->Button(best));
        if (step > 0 ? p < q : p > q) best = i;
    }
    return best;
}

int CAdvButtonRow::End(const CSpriteButtonCtrl* ctrl, int step) const {
    // From any choosable button, its neighbours that way to the last.
    int end = -1;
    // Starts from the lowest choosable id.
    for (int i = 0; i < CSpriteButtonCtrl::kSlots && end == -1; ++i)
        if (Choosable(ctrl, i)) end = i;
    if (end == -1) return -1;
    // Each step moves strictly further in screen order, so the walk ends once Neighbour returns
    // the button it was given.
    for (int next = Neighbour(ctrl, end, step); next != end; next = Neighbour(ctrl, end, step)) end = next;
    return end;
}

bool CAdvButtonRow::HasKeyFocus(const CSpriteButtonCtrl* ctrl) {
    // Any missing piece (no control, a hidden row, a focus naming no button, no CMain, or keys not
    // in use) reads as no focus.
    return ctrl && !ctrl->hidden && ctrl->Button(ctrl->focus) != nullptr && g_Main && g_Main->input.keysInUse;
}

bool CAdvButtonRow::TakeKeyFocus(CSpriteButtonCtrl* ctrl, int preferred) const {
    if (!ctrl || ctrl->hidden || ctrl->frozen || !g_Main) return false;
    // Falls back to the first choosable button in screen order; -1 from End means nothing can take
    // the focus.
    const int focus = Choosable(ctrl, preferred) ? preferred : End(ctrl, -1);
    if (focus == -1) return false;
    ctrl->focus = focus;
    ctrl->keyboardMode = 1;
    g_Main->input.HoldUntilReleased();
    return true;
}

CAdvButtonRow::RowKey CAdvButtonRow::SteerKeys(CSpriteButtonCtrl* ctrl) const {
    if (!HasKeyFocus(ctrl)) return RowKey::kNone;
    CInput& in = g_Main->input;
    RowKey key = RowKey::kNone;
    // Cancel is tested first, so cancel pressed together with a direction leaves the row. Left or
    // right returns kNone but still spends the press; with nothing further that way, the focus
    // stays where it is.
    if (in.IsPushedCancel()) {
        ctrl->focus = -1;
        key = RowKey::kLeave;
    } else if (in.IsPushedUp()) {
        key = RowKey::kUp;
    } else if (in.IsPushedDown()) {
        key = RowKey::kDown;
    } else if (in.IsPushedLeft() || in.IsPushedRight()) {
        ctrl->focus = Neighbour(ctrl, ctrl->focus, in.IsPushedRight() ? 1 : -1);
    } else {
        return RowKey::kNone;
    }
    in.HoldUntilReleased();
    return key;
}

void CAdvButtonRow::Add(CSpriteButtonCtrl* ctrl, int id, int x, int y, const std::string& normal,
                        const std::string& over) const {
    // With pictureRequired_, a button without a normal picture is skipped; without a control
    // nothing is added.
    if (pictureRequired_ && normal.empty()) return;
    if (ctrl) ctrl->AddButton(id, normal, over, x, y, true);
}

void CAdvButtonRow::AddMarked(CSpriteButtonCtrl* ctrl, int id, int x, int y, const std::string& normal,
                              const std::string& over, const std::string& on, Mark& mark) const {
    Add(ctrl, id, x, y, normal, over);
    mark.x = x;
    mark.y = y;
    // The old mark is released first, so an empty `on` leaves no mark behind.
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
    // Without a global config the slider starts at 0.
    const int32_t value = !g_GlobalConfig ? 0
                          : editsAlpha    ? g_GlobalConfig->windowAlpha
                                          : g_GlobalConfig->auxVolume;
    b->SetValue(float(value));
    // Starts inactive; CAdvDialogChain::UpdateSliders activates it while the pointer is on it or
    // on its button.
    b->Deactivate();
    b->SetMargin(Layout::IntAttr(slider, "margin"));
}

void CAdvButtonRow::SetSounds(CSpriteButtonCtrl* ctrl, const std::string& click, const std::string& over,
                              const std::string& cancel) {
    clickSound.Load(click);
    overSound.Load(over);
    cancelSound.Load(cancel);
    // The control is given pointers to these members, so the row has to outlive the control's use
    // of them.
    ownSounds = true;
    if (ctrl) {
        ctrl->SetDecideSound(&clickSound);
        ctrl->SetCursorSound(&overSound);
        ctrl->SetCloseSound(&cancelSound);
    }
}
