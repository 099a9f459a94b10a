#include "adv/screens/button_row.h"

#include "media/button/button_ctrl.h"

TaskHandle CAdvButtonRow::NewControl() {
    auto* ctrl = new CSpriteButtonCtrl(false);
    ctrl->inputEnabled = 0;
    ctrl->closeOnDecide = 0;
    ctrl->SetHitMargins();
    return ctrl->Handle();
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
