// The message window's button row: the adders the layout loader calls, the two hover sliders,
// the blinking skip and auto marks, and what a decided button does. The dialog chains (quick
// save and load, the system menu and its confirmations) are the shared CAdvDialogChain's.
#include "adv/screens/adv_text.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/button/button_ctrl.h"

namespace {
constexpr uint32_t kSkipKeyBit = 0x4000;

// A choice's buttons or the icon picker wait for the player: the directions are theirs.
bool RunningChoiceTakesKeys() {
    CAdvScript* engine = AdvEngine();
    if (!engine) return false;
    const auto* choice = engine->buttonControl.As<CSpriteButtonCtrl>();
    if (choice && !choice->frozen && !choice->closing && !choice->hidden) return true;
    for (const TaskHandle& widget : engine->widgets)
        if (const auto* picker = widget.As<IIconSelect>(); picker && picker->IsWaiting()) return true;
    return false;
}

// The skip button's test: the skip flag, or the skip key held (the read-text condition left out).
bool SkipRequested(const CAdvScript& engine) {
    return engine.skipMode != 0 || (g_Main && (g_Main->input.inputWord & kSkipKeyBit) != 0);
}
}  // namespace

CSpriteButtonCtrl* CAdvText::Buttons() const {
    return buttons.As<CSpriteButtonCtrl>();
}

void CAdvText::CreateButtons() {
    buttons = CAdvButtonRow::NewControl();
}

void CAdvText::ReadSliders(const TiXmlElement* window) {
    CSpriteButtonCtrl* ctrl = Buttons();
    const TiXmlElement* row = CLayoutDocument::Child(window, "button");
    if (!ctrl || !row) return;
    struct SliderSource {
        const char* element;
        int id;
    };
    for (const SliderSource s :
         {SliderSource{"soundvolume", kVolumeSlider}, SliderSource{"alphavolume", kAlphaSlider}}) {
        CAdvButtonRow::AddSlider(ctrl, s.id,
                                 CLayoutDocument::Child(CLayoutDocument::Child(row, s.element), "slider"),
                                 s.id == kAlphaSlider);
    }
}

void CAdvText::AddSkipButton(int x, int y, const std::string& normal, const std::string& over,
                             const std::string& on) {
    row.AddMarked(Buttons(), kSkipButton, x, y, normal, over, on, row.skipMark);
}
void CAdvText::AddAutoModeButton(int x, int y, const std::string& normal, const std::string& over,
                                 const std::string& on) {
    row.AddMarked(Buttons(), kAutoButton, x, y, normal, over, on, row.autoMark);
}

void CAdvText::AddQuickSaveButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kQuickSaveButton, x, y, n, o);
}
void CAdvText::AddQuickLoadButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kQuickLoadButton, x, y, n, o);
}
void CAdvText::AddSystemMenuButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kSystemMenuButton, x, y, n, o);
}
void CAdvText::AddBacklogButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kBacklogButton, x, y, n, o);
}
void CAdvText::AddSoundVolumeButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kVolumeButton, x, y, n, o);
}
void CAdvText::AddAlphaVolumeButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kAlphaButton, x, y, n, o);
}
void CAdvText::AddColorButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kColorButton, x, y, n, o);
}
void CAdvText::AddCalendarButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kCalendarButton, x, y, n, o);
}

void CAdvText::SetButtonSounds(const std::string& click, const std::string& over, const std::string& cancel) {
    row.SetSounds(Buttons(), click, over, cancel);
}

void CAdvText::SetSystemMenuBase(const std::string& file, int x, int y) {
    chain.SetSystemMenuBase(file, x, y);
}

void CAdvText::SetSystemMenuButton(int which, const std::string& normal, const std::string& over, int x,
                                   int y) {
    chain.SetSystemMenuButton(which, normal, over, x, y);
}

// The actions that reach a part not in this build are not offered: their buttons are disabled.
void CAdvText::RefreshButtonStates() {
    CSpriteButtonCtrl* ctrl = Buttons();
    if (!ctrl) return;
    CAdvScript* engine = AdvEngine();
    if (!row.ownSounds && engine) {
        ctrl->SetCursorSound(&engine->systemSounds[0]);
        ctrl->SetDecideSound(&engine->systemSounds[1]);
        ctrl->SetCloseSound(&engine->systemSounds[2]);
    }
    const bool slots = CAdvDialogChain::SlotRoutinesBuilt();
    const struct {
        int id;
        bool enabled;
    } states[] = {
        {kQuickSaveButton, slots},
        {kQuickLoadButton, slots},
        {kSystemMenuButton, chain.SystemMenuAvailable()},
        {kBacklogButton, engine && engine->backlogWindow},
    };
    for (const auto& s : states)
        if (CButton* b = ctrl->Button(s.id)) b->enabled = s.enabled ? 1 : 0;
}

bool CAdvText::ButtonStep() {
    if (chain.FollowUp()) return true;
    if (CSpriteButtonCtrl* ctrl = Buttons()) chain.UpdateSliders(*ctrl);
    return false;
}

bool CAdvText::TakeKeyFocus() {
    if (state != kOpen || (g_Main && g_Main->modal)) return false;
    return row.TakeKeyFocus(Buttons(), kSystemMenuButton);
}

bool CAdvText::SteerByKeys(int& id) {
    CSpriteButtonCtrl* ctrl = Buttons();
    CInput& in = g_Main->input;
    // The shooting world plays with the same keys: the buttons are the mouse's there. A menu bar
    // with the keys' focus takes the presses itself.
    if (ShootingWorldActive()) return false;
    CAdvScript* engine = AdvEngine();
    for (IAdvMenuBar* bar :
         {engine ? engine->topMenu.Get() : nullptr, engine ? engine->bottomMenu.Get() : nullptr})
        if (bar && bar->HasKeyFocus()) return false;
    if (CAdvButtonRow::HasKeyFocus(ctrl)) {
        switch (row.SteerKeys(ctrl)) {
            case CAdvButtonRow::RowKey::kUp: {  // up to the top bar, when it takes the focus
                IAdvMenuBar* bar = engine ? engine->topMenu.Get() : nullptr;
                if (bar && bar->TakeKeyFocus()) ctrl->focus = -1;
                break;
            }
            case CAdvButtonRow::RowKey::kDown:  // back to the story
                ctrl->focus = -1;
                break;
            default:
                break;
        }
        // A decide went to the row's control, which decides its lit button as it takes a click;
        // that decision is acted on below.
        return ctrl->decided == -1;
    }
    if (in.IsPushedMenu() && chain.SystemMenuAvailable()) {
        in.HoldUntilReleased();
        id = kSystemMenuButton;
        return false;
    }
    // Left and right are no story key; while a choice waits they are the choice's. The row is
    // entered at its nearer end: right comes in from its left, left from its right.
    if ((in.IsPushedLeft() || in.IsPushedRight()) && !RunningChoiceTakesKeys())
        return row.TakeKeyFocus(ctrl, row.End(ctrl, in.IsPushedRight() ? -1 : 1));
    return false;
}

void CAdvText::HandleButtons() {
    int id = -1;
    if (SteerByKeys(id)) return;
    if (id == -1 && chain.HideOnCancel()) return;
    CSpriteButtonCtrl* ctrl = Buttons();
    if (id == -1 && ctrl) id = ctrl->decided;
    if (id == -1) return;
    // A decision by the keys leaves the row: the next decide turns the page again.
    if (ctrl) ctrl->focus = -1;
    chain.pendingAction = id;
    chain.LockInput();
    CAdvScript* engine = AdvEngine();
    switch (id) {
        case kSkipButton:
            if (engine) engine->skipMode = SkipRequested(*engine) ? 0 : 1;
            break;
        case kAutoButton:
            if (engine) engine->ToggleAutoMode();
            break;
        case kQuickSaveButton:
        case kQuickLoadButton:
            if (CAdvDialogChain::SceneReplay()) {
                chain.pendingAction = -1;
                break;
            }
            Close();
            chain.OpenConfirm(id == kQuickSaveButton ? kConfirmQuickSave : kConfirmQuickLoad);
            break;
        case kSystemMenuButton:
            TakeScreenshot();
            Close();
            if (!chain.OpenSystemMenu()) {
                chain.pendingAction = -1;
                Open();
            }
            break;
        case kBacklogButton:
            if (engine)
                if (IBacklogWindow* backlog = engine->backlogWindow.Get()) backlog->Open();
            break;
        case kCalendarButton:
            CAdvDialogChain::ToggleCalendar();
            break;
        default:
            break;
    }
    if (ctrl) {
        ctrl->decided = -1;
        ctrl->done = 0;
    }
}

void CAdvText::DrawMarks(float x, float y) {
    if (state != kOpen || frameCounter % 60 >= 30) return;
    CAdvScript* engine = AdvEngine();
    if (!engine) return;
    const int t = int(frameCounter);
    if (engine->IsSkipping())
        row.skipMark.sprite.DrawAt(t, x + float(row.skipMark.x), y + float(row.skipMark.y), 1.0f, 1.0f, 1.0f,
                                   0.0f, 0);
    if (engine->autoMode)
        row.autoMark.sprite.DrawAt(t, x + float(row.autoMark.x), y + float(row.autoMark.y), 1.0f, 1.0f, 1.0f,
                                   0.0f, 0);
}
