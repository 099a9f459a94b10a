// The menu bar's buttons: the table read from the layout's `button` children, the enable states,
// and what a chosen button does. The follow-up of the confirmations and of the system menu is the
// shared dialog chain's (with the bar's ids, its 30-frame input lock and DIALOGCHECK deciding
// whether quick save, quick load and quit ask first).
#include "adv/screens/adv_menu.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "media/button/button_ctrl.h"
#include "media/functions/media_functions.h"

namespace {
using Layout = CLayoutDocument;

// The plain buttons of the table: element, id, whether a `tips` child gives it a tip picture.
struct PlainButton {
    const char* element;
    int id;
    bool tip;
};
// Each entry is looked up by name as a child of the `button` element, and a missing child adds
// nothing. The Add calls follow this order, ahead of skip, automode, systemmenu, color and the two
// sliders.
constexpr PlainButton kPlainButtons[] = {
    {"save", CAdvMenu::kSaveButton, false},
    {"load", CAdvMenu::kLoadButton, false},
    {"quicksave", CAdvMenu::kQuickSaveButton, false},
    {"quickload", CAdvMenu::kQuickLoadButton, false},
    {"config", CAdvMenu::kConfigButton, false},
    {"title", CAdvMenu::kTitleButton, false},
    {"quit", CAdvMenu::kQuitButton, false},
    {"backlog", CAdvMenu::kBacklogButton, true},
    {"calendar", CAdvMenu::kCalendarButton, true},
    {"voicerepeat", CAdvMenu::kVoiceRepeatButton, true},
    {"voicekeep", CAdvMenu::kVoiceKeepButton, true},
    {"dramaticmode", CAdvMenu::kDramaticButton, true},
    {"windowmode", CAdvMenu::kWindowModeButton, true},
    {"emergencymode", CAdvMenu::kEmergencyButton, true},
};

// Sets the button's overlay from a `tips` child's file, x and y. Without a control or a `tips`
// child it does nothing.
void ReadTip(CSpriteButtonCtrl* ctrl, int id, const TiXmlElement* e) {
    const TiXmlElement* tip = Layout::Child(e, "tips");
    if (!ctrl || !tip) return;
    ctrl->SetButtonOverlay(id, Layout::Attr(tip, "file"), Layout::IntAttr(tip, "x"),
                           Layout::IntAttr(tip, "y"));
}

// An indicator: its sprite at its screen place; loaded only when the picture was read.
void ReadIndicator(const TiXmlElement* e, CSprite& sprite, int32_t& x, int32_t& y, uint8_t& loaded) {
    // Without an `info` child all three outputs keep their values. With one, x and y are set even
    // when the picture is missing or fails to load; loaded is then 0, so Draw skips the indicator.
    const TiXmlElement* info = Layout::Child(e, "info");
    if (!info) return;
    x = Layout::IntAttr(info, "x");
    y = Layout::IntAttr(info, "y");
    const std::string file = Layout::Attr(info, "file");
    loaded = (!file.empty() && sprite.Load(false, false, true, false, file.c_str())) ? 1 : 0;
}

// Any nonzero value becomes 0 and 0 becomes 1, so a stored 2 turns off.
void ToggleFlag(uint8_t& flag) {
    flag = flag ? 0 : 1;
}
}  // namespace

// A button element without its normal picture adds no button (the row's pictureRequired).
void CAdvMenu::AddSkipButton(int x, int y, const std::string& normal, const std::string& over,
                             const std::string& on) {
    // The row keeps row.skipMark, the mark that Draw blinks in the open bar while the engine
    // skips. autoMark plays the same part for auto mode below.
    row.AddMarked(Buttons(), kSkipButton, x, y, normal, over, on, row.skipMark);
}
void CAdvMenu::AddAutoModeButton(int x, int y, const std::string& normal, const std::string& over,
                                 const std::string& on) {
    row.AddMarked(Buttons(), kAutoButton, x, y, normal, over, on, row.autoMark);
}

void CAdvMenu::AddSystemMenuButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kSystemMenuButton, x, y, n, o);
}
// The volume, alpha and colour buttons are among the keys the constructor tells the row to skip,
// so key steering passes over them.
void CAdvMenu::AddSoundVolumeButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kVolumeButton, x, y, n, o);
}
void CAdvMenu::AddAlphaVolumeButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kAlphaButton, x, y, n, o);
}
void CAdvMenu::AddColorButton(int x, int y, const std::string& n, const std::string& o) {
    row.Add(Buttons(), kColorButton, x, y, n, o);
}

// Goes through the row to the bar's own control, which starts without sounds. It is only called
// when the layout has a `sound` child.
void CAdvMenu::SetButtonSounds(const std::string& click, const std::string& over, const std::string& cancel) {
    row.SetSounds(Buttons(), click, over, cancel);
}

// The parameter shadows the member row, so the member is reached as this->row below. A null
// `button` element leaves the bar with no buttons, indicators or sounds.
void CAdvMenu::ReadButtons(const TiXmlElement* row) {
    if (!row) return;
    CSpriteButtonCtrl* ctrl = Buttons();
    auto pos = [](const TiXmlElement* e, const char* a) { return Layout::IntAttr(e, a); };
    auto str = [](const TiXmlElement* e, const char* a) { return Layout::Attr(e, a); };

    for (const PlainButton& b : kPlainButtons) {
        const TiXmlElement* e = Layout::Child(row, b.element);
        if (!e) continue;
        this->row.Add(ctrl, b.id, pos(e, "x"), pos(e, "y"), str(e, "normal"), str(e, "over"));
        if (b.tip) ReadTip(ctrl, b.id, e);
        if (b.id == kDramaticButton)
            ReadIndicator(e, dramaticInfoSprite, dramaticInfoX, dramaticInfoY, dramaticInfoLoaded);
        // Kept for Act, which hands them to the emergency hook when the button is chosen.
        if (b.id == kEmergencyButton) {
            emergencyPicture = str(e, "file");
            emergencySound = str(e, "soundfile");
        }
    }
    // Unlike the table's entries, skip and automode always look for a `tips` child; systemmenu and
    // color below never do.
    if (const TiXmlElement* e = Layout::Child(row, "skip")) {
        AddSkipButton(pos(e, "x"), pos(e, "y"), str(e, "normal"), str(e, "over"), str(e, "on"));
        ReadTip(ctrl, kSkipButton, e);
    }
    if (const TiXmlElement* e = Layout::Child(row, "automode")) {
        AddAutoModeButton(pos(e, "x"), pos(e, "y"), str(e, "normal"), str(e, "over"), str(e, "on"));
        ReadTip(ctrl, kAutoButton, e);
        ReadIndicator(e, autoInfoSprite, autoInfoX, autoInfoY, autoInfoLoaded);
    }
    if (const TiXmlElement* e = Layout::Child(row, "systemmenu"))
        AddSystemMenuButton(pos(e, "x"), pos(e, "y"), str(e, "normal"), str(e, "over"));
    if (const TiXmlElement* e = Layout::Child(row, "color"))
        AddColorButton(pos(e, "x"), pos(e, "y"), str(e, "normal"), str(e, "over"));
    // click, over and cancel go to the button control, while open and close are the sounds that
    // Open and Close play.
    if (const TiXmlElement* e = Layout::Child(row, "sound")) {
        SetButtonSounds(str(e, "click"), str(e, "over"), str(e, "cancel"));
        openSound.Load(str(e, "open"));
        closeSound.Load(str(e, "close"));
    }

    // The two sliders with their buttons: hidden, at the setting they edit.
    struct Slider {
        const char* element;
        int button, slider;
    };
    // Read last, after all other buttons. Each pair adds its button and its tip, then the slider
    // from the button's `slider` child; the last argument is true only for the alpha slider.
    for (const Slider s : {Slider{"soundvolume", kVolumeButton, kVolumeSlider},
                           Slider{"alphavolume", kAlphaButton, kAlphaSlider}}) {
        const TiXmlElement* e = Layout::Child(row, s.element);
        if (!e) continue;
        if (s.button == kVolumeButton)
            AddSoundVolumeButton(pos(e, "x"), pos(e, "y"), str(e, "normal"), str(e, "over"));
        else
            AddAlphaVolumeButton(pos(e, "x"), pos(e, "y"), str(e, "normal"), str(e, "over"));
        ReadTip(ctrl, s.button, e);
        CAdvButtonRow::AddSlider(ctrl, s.slider, Layout::Child(e, "slider"), s.slider == kAlphaSlider);
    }
}

// The actions that reach a part not in this build are not offered: their buttons are disabled.
void CAdvMenu::RefreshButtonStates() {
    // Runs on every update that gets past the dialog chain. Buttons not listed here, and ids the
    // control lacks, keep their enabled state.
    CSpriteButtonCtrl* ctrl = Buttons();
    if (!ctrl) return;
    CAdvScript* engine = AdvEngine();
    // saveLoadEnabled gates both slot groups, so clearing it disables save, load, quick save and
    // quick load together.
    const bool slots = saveLoadEnabled && CAdvDialogChain::SlotRoutinesBuilt();
    const bool slotScreen = saveLoadEnabled && CAdvDialogChain::SlotScreenBuilt();
    const struct {
        int id;
        bool enabled;
    } states[] = {
        {kSaveButton, slotScreen},
        {kLoadButton, slotScreen},
        {kQuickSaveButton, slots},
        {kQuickLoadButton, slots},
        {kConfigButton, CAdvDialogChain::SettingsBuilt()},
        {kBacklogButton, engine && engine->backlogWindow},
        {kWindowModeButton, g_Main && !g_Main->smallPictures},
        {kEmergencyButton, g_AdvScreenHooks.createEmergency != nullptr},
        {kSystemMenuButton, chain.SystemMenuAvailable()},
        {kCalendarButton, CAdvDialogChain::CalendarPresent()},
    };
    for (const auto& s : states)
        if (CButton* b = ctrl->Button(s.id)) b->enabled = s.enabled ? 1 : 0;
}

// Close comes first so the bar slides away. pendingAction stays set for the chain's follow-up of
// the confirmation.
void CAdvMenu::Confirm(int which) {
    Close();
    chain.OpenConfirm(which);
}

void CAdvMenu::HandleButtons() {
    // Unlike the message window's, the bar's cancel press hides the window also while the
    // shooting world plays.
    if (chain.HideOnCancel()) return;
    CSpriteButtonCtrl* ctrl = Buttons();
    // decided is -1 while no button has been chosen.
    if (!ctrl || ctrl->decided == -1) return;
    const int id = ctrl->decided;
    ctrl->focus = -1;  // a decision by the keys leaves the bar
    // Set before Act. The cases that finish at once reset it to -1; the rest, such as
    // configuration, title and the confirmations, leave it for chain.FollowUp, which Update runs
    // ahead of the buttons on later updates.
    chain.pendingAction = id;
    chain.LockInput();
    Act(id);
    // Cleared after Act so that the same decision is not handled again on the next update.
    ctrl->decided = -1;
    ctrl->done = 0;
}

void CAdvMenu::Act(int id) {
    CAdvScript* engine = AdvEngine();
    // With DIALOGCHECK on, quick save, quick load and quit ask first; title always asks.
    const bool ask = g_GlobalConfig && g_GlobalConfig->dialogCheck != 0;
    switch (id) {
        case kSaveButton:
            Close();
            // The screenshot is taken before the slot screen opens; load takes none.
            TakeScreenshot();
            CAdvDialogChain::OpenSlotScreen("save");
            chain.pendingAction = -1;
            break;
        case kLoadButton:
            Close();
            CAdvDialogChain::OpenSlotScreen("load");
            chain.pendingAction = -1;
            break;
        case kQuickSaveButton:
            // During a scene replay, quick save and quick load do nothing but clear the pending
            // action.
            if (CAdvDialogChain::SceneReplay()) {
                chain.pendingAction = -1;
                break;
            }
            // Taken before Confirm, so it happens whether or not the player then agrees.
            TakeScreenshot();
            if (ask) {
                Confirm(kConfirmQuickSave);
                break;
            }
            CAdvDialogChain::QuickSave();
            chain.pendingAction = -1;
            break;
        case kQuickLoadButton:
            if (CAdvDialogChain::SceneReplay()) {
                chain.pendingAction = -1;
                break;
            }
            if (ask) {
                Confirm(kConfirmQuickLoad);
                break;
            }
            if (!CAdvDialogChain::QuickLoad()) Open();
            chain.pendingAction = -1;
            break;
        case kConfigButton:
            break;  // the follow-up opens the options screen on the next update
        case kTitleButton:
            Confirm(kConfirmTitle);
            break;
        case kQuitButton:
            if (ask) {
                Confirm(kConfirmExit);
                break;
            }
            CAdvDialogChain::RequestQuit();
            chain.pendingAction = -1;
            break;
        case kAutoButton:
            if (engine) engine->ToggleAutoMode();
            break;
        case kSkipButton:
            // The new skipMode is chosen from IsSkipping, not from the stored flag, and input is
            // then locked a second time.
            if (engine) engine->skipMode = engine->IsSkipping() ? 0 : 1;
            chain.LockInput();
            break;
        case kBacklogButton:
            if (engine)
                if (IBacklogWindow* backlog = engine->backlogWindow.Get()) backlog->Open();
            break;
        case kDramaticButton:
            if (g_GlobalConfig) ToggleFlag(g_GlobalConfig->dramaticMode);
            break;
        case kWindowModeButton:
            // The same test as in RefreshButtonStates. SetScreenMode gets 1 when windowMode is 0
            // and 0 otherwise, so a windowMode of 2 gives 0.
            if (g_Main && !g_Main->smallPictures && g_GlobalConfig)
                g_GlobalConfig->SetScreenMode(g_GlobalConfig->windowMode == 0 ? 1 : 0);
            break;
        // The picture and sound are the emergencymode element's file and soundfile. Without the
        // hook, the missing screen is reported instead.
        case kEmergencyButton:
            Close();
            if (g_AdvScreenHooks.createEmergency)
                g_AdvScreenHooks.createEmergency(emergencyPicture, emergencySound);
            else
                ReportMissingAdvScreen("CEmergency");
            break;
        case kSystemMenuButton:
            TakeScreenshot();
            Close();
            // Close has just set kClosing. When no system menu opens, Open turns the bar back to
            // kOpening with the frame count kept, and the pending action is dropped.
            if (!chain.OpenSystemMenu()) {
                chain.pendingAction = -1;
                Open();
            }
            break;
        case kCalendarButton:
            CAdvDialogChain::ToggleCalendar();
            break;
        case kVoiceRepeatButton:
            if (engine) {
                // An empty last voice name plays nothing.
                const std::string voice = engine->GetLastVoiceName();
                if (!voice.empty()) PlayVoiceFile(voice, 1.0f);
            }
            break;
        case kVoiceKeepButton:
            if (g_GlobalConfig) ToggleFlag(g_GlobalConfig->voiceKeep);
            break;
        default:
            break;  // the volume, alpha and colour buttons and the sliders do nothing when chosen
    }
}
