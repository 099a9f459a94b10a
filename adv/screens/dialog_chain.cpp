/*
 * Runs the dialogs that a message window or menu bar opens: the confirmations for quick save,
 * quick load, exit and title, and the system menu. pendingAction holds the table code of the
 * dialog awaiting an answer. FollowUp reads that code together with g_Main->dialogResult, carries
 * out the choice, reopens or closes the owner, and may chain on by opening the next dialog and
 * setting pendingAction again. Layout data arrives through ReadConfirmations and the SetSystemMenu
 * calls. Picture dialogs are used only when their pictures load; otherwise the plain question
 * appears. UpdateSliders ties the alpha and volume hover sliders to the global config.
 */
#include "adv/screens/dialog_chain.h"

#include "adv/screens/close_text_window.h"
#include "adv/screens/plain_dialog.h"
#include "adv/screens/screen_hooks.h"
#include "adv/screens/slots/window_return.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"

// Window: quick save 2, quick load 3, system menu 4, title 15, exit 12; sliders 6/7 and 8/9.
const DialogChainTable kTextWindowChain = {2, 3, 4, 15, 12, 0, 60, false, false, 6, 7, 8, 9, false};
// Bar: the follow-up codes are its button ids; config 5; sliders 8/9 and 10/11.
const DialogChainTable kMenuBarChain = {3, 4, 18, 6, 7, 5, 30, true, true, 8, 9, 10, 11, true};

namespace {
// Indexed by the same confirmation number as kQuestions, so each layout element pairs with the
// plain question at its index.
constexpr const char* kConfirmElements[kConfirmCount] = {"quicksave", "quickload", "exit", "title"};
// The first button read is the confirming one: FollowUp acts on answer 0 and treats any other
// answer as a refusal.
constexpr const char* kConfirmButtons[3] = {"yes", "no", "close"};
constexpr const char* kQuestions[kConfirmCount] = {
    "クイックセーブしますか？",
    "クイックロードしますか？",
    "ゲームを終了しますか？",
    "タイトルに戻りますか？",
};
// Quick save and quick load share this slot.
constexpr int kQuickSlot = 0;
constexpr int kCalendarSlot = 21;

// One button's pictures and position from its layout element.
DialogButtonDef ReadButton(const TiXmlElement* e) {
    DialogButtonDef b;
    b.normal = CLayoutDocument::Attr(e, "normal");
    b.over = CLayoutDocument::Attr(e, "over");
    b.x = CLayoutDocument::IntAttr(e, "x");
    b.y = CLayoutDocument::IntAttr(e, "y");
    return b;
}

// Whether a dialog button's picture loads: a button whose picture does not is left out, as one
// the layout does not name (a 1 x 1 button no click reaches would leave the dialog unanswerable).
bool PictureLoads(const std::string& name) {
    if (name.empty()) return false;
    CSurface picture;
    return picture.Load(false, true, true, name);
}

// The picture dialog, which clears the modal flag when it goes.
IAdvGraphicDialog* NewPictureDialog(const std::string& base, int x, int y) {
    // Null when no factory is registered.
    if (!g_AdvScreenFactories.createGraphicDialog) return nullptr;
    Task* task = g_AdvScreenFactories.createGraphicDialog(x, y, true, base);
    auto* dialog = dynamic_cast<IAdvGraphicDialog*>(task);
    // A task that is not a graphic dialog is deleted rather than left running.
    if (!dialog) delete task;
    return dialog;
}
}  // namespace

void CAdvDialogChain::SetSystemMenuBase(const std::string& file, int x, int y) {
    systemMenu.base = file;
    systemMenu.x = x;
    systemMenu.y = y;
}

void CAdvDialogChain::SetSystemMenuButton(int which, const std::string& normal, const std::string& over,
                                          int x, int y) {
    // An out-of-range index is ignored.
    if (which < 0 || which >= kSystemMenuButtons) return;
    systemMenu.buttons[size_t(which)] = DialogButtonDef{normal, over, x, y};
    // Clears the cached load result so the new picture is tested on the next MenuButtonPresent.
    menuPictures_[size_t(which)] = kUnknown;
}

bool CAdvDialogChain::MenuButtonPresent(int which) const {
    const DialogButtonDef& b = systemMenu.buttons[size_t(which)];
    int8_t& known = menuPictures_[size_t(which)];
    // The result is cached per button: kUnknown until first asked, then kLoads or kFails, so each
    // picture file is test-loaded once per setting.
    if (known == kUnknown) known = PictureLoads(b.normal) ? kLoads : kFails;
    return known == kLoads;
}

void CAdvDialogChain::ReadConfirmations(const TiXmlElement* dialog) {
    if (!dialog) return;
    for (int i = 0; i < kConfirmCount; ++i) {
        const TiXmlElement* e = CLayoutDocument::Child(dialog, kConfirmElements[i]);
        // A confirmation the layout does not name keeps its previous definition.
        if (!e) continue;
        ConfirmDialogDef& d = confirms[size_t(i)];
        d.base = CLayoutDocument::Attr(e, "file");
        d.x = CLayoutDocument::IntAttr(e, "x");
        d.y = CLayoutDocument::IntAttr(e, "y");
        for (int b = 0; b < 3; ++b)
            d.buttons[size_t(b)] = ReadButton(CLayoutDocument::Child(e, kConfirmButtons[b]));
    }
}

void CAdvDialogChain::OpenConfirm(int which) {
    if (which < 0 || which >= kConfirmCount) return;
    const ConfirmDialogDef& d = confirms[size_t(which)];
    // The picture dialog only when every button the layout names has its picture: without its
    // first button it could not confirm, without another it could not decline. Otherwise the
    // plain question, which has both answers.
    bool pictures = d.Answerable() && g_AdvScreenFactories.createGraphicDialog;
    // Only buttons the layout names are checked. For example, if yes loads but the named no does
    // not, the plain question is shown.
    for (const DialogButtonDef& b : d.buttons)
        if (pictures && !b.normal.empty() && !PictureLoads(b.normal)) pictures = false;
    if (pictures) {
        if (IAdvGraphicDialog* dialog = NewPictureDialog(d.base, d.x, d.y)) {
            dialog->AnswerCancelWith(kDialogCancelled);  // any answer but 0 declines
            for (const DialogButtonDef& b : d.buttons)
                if (!b.normal.empty()) dialog->AddButton(b.normal, b.over, b.x, b.y);
            // Every question starts on the answer that loses nothing: the first that declines.
            dialog->StartFocusOn(1);
            return;
        }
    }
    new CAdvPlainDialog(kQuestions[which]);
}

bool CAdvDialogChain::SystemMenuAvailable() const {
    if (!g_AdvScreenFactories.createGraphicDialog) return false;
    for (int i = 0; i < kSystemMenuButtons; ++i) {
        const bool saveOrLoad = i == kMenuSave || i == kMenuLoad;
        // During a scene replay, save and load do not count; the menu is available if any other
        // button's picture loads.
        if (!(saveOrLoad && SceneReplay()) && MenuButtonPresent(i)) return true;
    }
    return false;
}

bool CAdvDialogChain::OpenSystemMenu() {
    if (!SystemMenuAvailable()) return false;
    IAdvGraphicDialog* dialog = NewPictureDialog(systemMenu.base, systemMenu.x, systemMenu.y);
    if (!dialog) return false;
    // The press that opened the menu is taken (held until let go) instead of locking the input:
    // the menu takes decide from the update that shows its focus, not a second later.
    if (g_Main) {
        g_Main->input.lockCounter = 0;
        g_Main->input.HoldUntilReleased();
    }
    dialog->AnswerCancelWith(kDialogCancelled);
    const bool replay = SceneReplay();
    // menuAnswers_ maps each answer index to its menu button. Buttons that fail to load are
    // skipped, while disabled ones still take an index. For example, if only buttons 1, 3 and 5
    // load, answers 0, 1 and 2 map to 1, 3 and 5.
    menuAnswerCount_ = 0;
    for (int i = 0; i < kSystemMenuButtons; ++i) {
        const DialogButtonDef& b = systemMenu.buttons[size_t(i)];
        if (!MenuButtonPresent(i)) continue;  // not named, or its picture does not load
        menuAnswers_[size_t(menuAnswerCount_++)] = i;
        // The screens a choice opens are disabled until they are built, like replay's save and load.
        bool enabled = true;
        if (i == kMenuSave || i == kMenuLoad) enabled = !replay && SlotScreenBuilt();
        if (i == kMenuConfig) enabled = SettingsBuilt();
        if (enabled)
            dialog->AddButton(b.normal, b.over, b.x, b.y);
        else
            dialog->AddDisabledButton(b.normal, b.over, b.x, b.y);
    }
    return true;
}

// Returns true when another screen or dialog follows. Otherwise it returns false, either with
// nothing pending or after pendingAction is cleared at the end. Only the title and exit choices
// from the system menu leave a new code pending.
bool CAdvDialogChain::FollowUp() {
    // Without CMain the answer reads as -1, a refusal.
    const int32_t r = g_Main ? g_Main->dialogResult : -1;
    const int32_t pending = pendingAction;
    const DialogChainTable& t = table_;
    if (pending == 0) return false;
    if (pending == t.quickSave) {
        // Saves only on answer 0, but the owner comes back either way.
        if (r == 0) QuickSave();
        owner_.Open();
    } else if (pending == t.quickLoad) {
        // The owner stays closed only after a confirmed load that succeeds.
        if (r != 0 || !QuickLoad()) owner_.Open();
    } else if (t.config != 0 && pending == t.config) {
        owner_.Close();
        OpenSettings();
        pendingAction = 0;
        return true;
    } else if (pending == t.title) {
        if (r == 0)
            RestartAtTitle();
        else
            owner_.Open();
    } else if (pending == t.exit) {
        if (r == 0)
            RequestQuit();
        else
            owner_.Open();
    } else if (pending == t.systemMenu) {
        // The dialog counts the buttons it was given; each answer goes back to its own button.
        switch (MenuButtonOfAnswer(r)) {
            case kMenuClose:
                pendingAction = 0;
                owner_.Open();
                return true;
            case kMenuTitle:
                OpenConfirm(kConfirmTitle);
                pendingAction = t.title;
                return true;
            case kMenuSave:
                owner_.Close();
                AskWindowBack();
                OpenSlotScreen("save");
                pendingAction = 0;
                return true;
            case kMenuLoad:
                pendingAction = 0;
                owner_.Close();
                AskWindowBack();
                OpenSlotScreen("load");
                return true;
            case kMenuConfig:
                if (t.hideOwnerForConfig) owner_.Close();
                AskWindowBack();
                OpenSettings();
                pendingAction = 0;
                return true;
            case kMenuExit:
                OpenConfirm(kConfirmExit);
                pendingAction = t.exit;
                return true;
            default:
                break;
        }
    }
    pendingAction = 0;
    return false;
}

int CAdvDialogChain::MenuButtonOfAnswer(int32_t answer) const {
    // Cancel maps to the close button, whether or not the layout named it.
    if (answer == kDialogCancelled) return kMenuClose;
    return answer >= 0 && answer < menuAnswerCount_ ? menuAnswers_[size_t(answer)] : -1;
}

// Alpha is written to the config on every update. A slider stays active while the pointer is on it
// or its button, and for kSliderHoverFrames afterwards.
void CAdvDialogChain::UpdateSliders(CSpriteButtonCtrl& buttons) {
    CGlobalConfig* config = g_GlobalConfig;
    if (!config) return;
    if (CButton* slider = buttons.Button(table_.alphaSlider)) {
        config->windowAlpha = int32_t(buttons.GetValue(table_.alphaSlider));
        if (buttons.IsHover(table_.alphaButton) || buttons.IsHover(table_.alphaSlider)) {
            slider->Activate();
            alphaSliderTimer = kSliderHoverFrames;
        } else if (alphaSliderTimer > 0) {
            --alphaSliderTimer;
        } else {
            slider->Deactivate();
        }
    }
    if (CButton* slider = buttons.Button(table_.volumeSlider)) {
        const bool hover = buttons.IsHover(table_.volumeButton) || buttons.IsHover(table_.volumeSlider);
        // With volumeWrittenOnlyWhileHovered, the config changes only while the pointer is there;
        // otherwise it is written on every update.
        if (!table_.volumeWrittenOnlyWhileHovered || hover)
            config->auxVolume = int32_t(buttons.GetValue(table_.volumeSlider));
        if (hover) {
            slider->Activate();
            volumeSliderTimer = kSliderHoverFrames;
            // While hovered, the resync below is skipped so the player's drag is not overwritten.
            return;
        }
        if (volumeSliderTimer > 0)
            --volumeSliderTimer;
        else
            slider->Deactivate();
        // Away from the pointer, the slider is set back to the config value (0 while muted), so
        // changes made elsewhere show.
        if (table_.volumeWrittenOnlyWhileHovered) {
            const float setting = float(config->auxMute ? 0 : config->auxVolume);
            if (buttons.GetValue(table_.volumeSlider) != setting)
                buttons.SetButtonValue(table_.volumeSlider, setting);
        }
    }
}

bool CAdvDialogChain::HideOnCancel() {
    if (!g_Main) return false;
    // In the shooting world cancel does nothing unless the table allows hiding there.
    if (!table_.cancelHidesInShooting && ShootingWorldActive()) return false;
    CInput& input = g_Main->input;
    if (!input.IsPushedCancel()) return false;
    // The lock and the cleared words keep the cancel press from reaching the hide-window screen it
    // opens.
    input.lockCounter = kCancelLockFrames;
    input.padWord = 0;
    input.inputWord = 0;
    new CCloseTextWindow();
    return true;
}

void CAdvDialogChain::LockInput() const {
    if (!g_Main) return;
    g_Main->input.lockCounter = table_.lockFrames;
    g_Main->input.padWord = 0;
    g_Main->input.inputWord = 0;
}

bool CAdvDialogChain::SceneReplay() {
    const CAdvScript* engine = AdvEngine();
    return engine && engine->sceneReplay;
}

bool CAdvDialogChain::SlotRoutinesBuilt() {
    return g_AdvScreenHooks.saveToSlot && g_AdvScreenHooks.loadFromSlot;
}

bool CAdvDialogChain::SlotScreenBuilt() {
    return g_AdvScreenFactories.createDataSelector != nullptr;
}

bool CAdvDialogChain::SettingsBuilt() {
    return g_AdvScreenFactories.createSettings != nullptr;
}

bool CAdvDialogChain::CalendarPresent() {
    const CAdvScript* engine = AdvEngine();
    // True when widget slot 21 holds a calendar.
    return engine && engine->widgets[kCalendarSlot].As<IAdvCalendar>() != nullptr;
}

void CAdvDialogChain::QuickSave() {
    // The old screenshot is deleted before the quick save.
    DeleteScreenshot();
    if (g_AdvScreenHooks.saveToSlot) g_AdvScreenHooks.saveToSlot(kQuickSlot);
}

bool CAdvDialogChain::QuickLoad() {
    return g_AdvScreenHooks.loadFromSlot && g_AdvScreenHooks.loadFromSlot(kQuickSlot);
}

// The message window the system menu came from comes back when the screen it opens closes.
void CAdvDialogChain::AskWindowBack() const {
    // Asks for the window back only when the owner is a message window; a menu bar owner asks for
    // nothing.
    if (dynamic_cast<const IAdvTextWindow*>(&owner_)) RequestWindowReturn();
}

void CAdvDialogChain::OpenSlotScreen(const char* mode) {
    if (g_AdvScreenFactories.createDataSelector)
        g_AdvScreenFactories.createDataSelector(mode);
    else
        ReportMissingAdvScreen("CGameDataSelector");
}

void CAdvDialogChain::OpenSettings() {
    if (g_AdvScreenFactories.createSettings)
        g_AdvScreenFactories.createSettings(false, false, "mainconfig");
    else
        ReportMissingAdvScreen("CSetting2");
}

void CAdvDialogChain::ToggleCalendar() {
    const CAdvScript* engine = AdvEngine();
    if (!engine) return;
    if (IAdvCalendar* calendar = engine->widgets[kCalendarSlot].As<IAdvCalendar>()) calendar->Toggle();
}

void CAdvDialogChain::RestartAtTitle() const {
    if (CAdvScript* engine = AdvEngine()) engine->RestartAtLabel(titleLabel);
}

void CAdvDialogChain::RequestQuit() {
    if (g_Main) g_Main->quitRequest = 1;
}
