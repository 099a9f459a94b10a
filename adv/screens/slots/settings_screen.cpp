/*
 * Runs one page of the settings screen as a task. The constructor reads the page's element from
 * the layout file. It then makes a sprite button control with one button or slider for each
 * control id found there, and places the number and text labels. Update slides the page in or out,
 * writes each decided id into the global config, copies slider values into config keys every
 * frame, and types out the sample text. Closing by cancel or back slides the page out over 30
 * frames and deletes the task; a tab deletes it at once, and the destructor builds the next page.
 * The modal flag set in the constructor is cleared only by a destructor that is not a tab switch,
 * so it stays set across pages.
 */
#include "adv/screens/slots/settings_screen.h"

#include <algorithm>
#include <cstdio>

#include "adv/screens/screen_hooks.h"
#include "adv/screens/slots/window_return.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/util/text.h"
#include "media/button/button_ctrl.h"
#include "media/functions/media_functions.h"

namespace {
constexpr float kSlideSum = 465.0f;  // 30 x 31 / 2: both slides cover the width in 30 frames
// Indices into the engine's systemSounds, used for the control's cursor, decide and close sounds.
constexpr int kCursorSound = 0, kDecideSound = 1, kCancelSound = 2;

// "これはサンプルです。", "ＭＳ ゴシック", "ＭＳ 明朝"
const char* const kSampleWords = "これはサンプルです。";
const char* const kGothic = "ＭＳ ゴシック";
const char* const kMincho = "ＭＳ 明朝";

// One fixed control: its id (the button id in the control, and what Update sees as decided), the
// layout element, the child under it ("" for the element itself) and whether it is a slider.
struct ControlDef {
    int id;
    const char* element;
    const char* child;
    bool slider;
};

// Ids run 0..62 with no gaps: 0 is back, 1..56 are the buttons handled by LitState and Decided,
// and 57..62 are tabs that index kTabPages by id - 57. The sliders are 10, 11 and 14..20, and
// SliderKey names a key for each of them.
constexpr ControlDef kControls[] = {
    {0, "back", "", false},
    {1, "dramaticmode", "on", false},
    {2, "dramaticmode", "off", false},
    {3, "skipmode", "all", false},
    {4, "skipmode", "allreadyread", false},
    {5, "windowmode", "window", false},
    {6, "windowmode", "fullscreen", false},
    {7, "windowmode", "virtualfullscreen", false},
    {8, "userflag01", "on", false},
    {9, "userflag01", "off", false},
    {10, "messagespeed", "volume", true},
    {11, "autospeed", "volume", true},
    {12, "font", "up", false},
    {13, "font", "down", false},
    {14, "bgmvolume", "volume", true},
    {15, "voicevolume", "volume", true},
    {16, "sevolume", "volume", true},
    {17, "hsevolume", "volume", true},
    {18, "systemsevolume", "volume", true},
    {19, "mastervolume", "volume", true},
    {20, "bgvvolume", "volume", true},
    {21, "autosave", "on", false},
    {22, "autosave", "off", false},
    {23, "dialogcheck", "on", false},
    {24, "dialogcheck", "off", false},
    {25, "voiceboost", "on", false},
    {26, "voiceboost", "off", false},
    {27, "voicekeep", "on", false},
    {28, "voicekeep", "off", false},
    {29, "effect", "on", false},
    {30, "effect", "off", false},
    {31, "network", "on", false},
    {32, "network", "off", false},
    {33, "gamepad", "on", false},
    {34, "gamepad", "off", false},
    {35, "dataupload", "on", false},
    {36, "dataupload", "off", false},
    {37, "windowsaero", "on", false},
    {38, "windowsaero", "off", false},
    {39, "storyskip", "on", false},
    {40, "storyskip", "off", false},
    {41, "shotbutton", "b1", false},
    {42, "shotbutton", "b2", false},
    {43, "shotbutton", "b3", false},
    {44, "shotbutton", "b4", false},
    {45, "bombbutton", "b1", false},
    {46, "bombbutton", "b2", false},
    {47, "bombbutton", "b3", false},
    {48, "bombbutton", "b4", false},
    {49, "rapidshotbutton", "b1", false},
    {50, "rapidshotbutton", "b2", false},
    {51, "rapidshotbutton", "b3", false},
    {52, "rapidshotbutton", "b4", false},
    {53, "skipbutton", "b1", false},
    {54, "skipbutton", "b2", false},
    {55, "skipbutton", "b3", false},
    {56, "skipbutton", "b4", false},
    {57, "soundtab", "", false},
    {58, "maintab", "", false},
    {59, "maintab2", "", false},
    {60, "voicetab", "", false},
    {61, "charactertab1", "", false},
    {62, "charactertab2", "", false},
};

// Indexed by decided id - 57, so the order follows tab ids 57..62: soundtab opens soundconfig,
// maintab opens mainconfig, and so on.
const char* const kTabPages[] = {"soundconfig", "mainconfig", "mainconfig2", "voiceconfig", "characterconfig1",
                                 "characterconfig2"};

// The number labels: the element whose "value" child places them, and their label.
struct ValueLabel {
    const char* element;
    int label;
};
// Ties each slider's element to the label that shows its number; the constructor places the label
// from the element's "value" child, and Draw fills in the number.
constexpr ValueLabel kValueLabels[] = {
    {"messagespeed", CSetting2::kMessageSpeedValue}, {"autospeed", CSetting2::kAutoSpeedValue},
    {"bgmvolume", CSetting2::kBgmValue},             {"sevolume", CSetting2::kSeValue},
    {"hsevolume", CSetting2::kHseValue},             {"systemsevolume", CSetting2::kSystemSeValue},
    {"voicevolume", CSetting2::kVoiceValue},         {"mastervolume", CSetting2::kMasterValue},
    {"bgvvolume", CSetting2::kBgvValue},
};

// Finds the layout element for a control id. Character ids (66..125) go to
// charactervoice/voiceNN/{on,off,volume}; for example, id 71 gives row voice01 (5 / 3) and child
// volume (5 % 3 = 2). Other ids are looked up in kControls, and ids in neither, such as 63..65,
// give null.
const TiXmlElement* ControlElement(const TiXmlElement* page, int id) {
    if (id >= CSetting2::kFirstCharacterId && id < CSetting2::kFirstCharacterId + 3 * CSetting2::kCharacters) {
        const int i = (id - CSetting2::kFirstCharacterId) / 3;
        char row[16];
        std::snprintf(row, sizeof row, "voice%02d", i);
        static const char* const kChild[] = {"on", "off", "volume"};
        return CLayoutDocument::Child(CLayoutDocument::Child(CLayoutDocument::Child(page, "charactervoice"), row),
                                      kChild[(id - CSetting2::kFirstCharacterId) % 3]);
    }
    for (const ControlDef& c : kControls) {
        if (c.id != id) continue;
        const TiXmlElement* e = CLayoutDocument::Child(page, c.element);
        // An empty child means the element itself is the button, as for back and the tabs.
        return *c.child ? CLayoutDocument::Child(e, c.child) : e;
    }
    return nullptr;
}

// The key a slider edits (null for a button).
int32_t* SliderKey(CGlobalConfig& c, int id) {
    switch (id) {
        case 10: return &c.messageSpeed;
        case 11: return &c.autoSpeed;
        case 14: return &c.bgmVolume;
        case 15: return &c.voiceVolume;
        case 16: return &c.seVolume;
        case 17: return &c.hseVolume;
        case 18: return &c.systemSeVolume;
        case 19: return &c.auxVolume;
        case 20: return &c.bgvVolume;
        default: break;
    }
    if (id >= CSetting2::kFirstCharacterId && (id - CSetting2::kFirstCharacterId) % 3 == 2 &&
        id < CSetting2::kFirstCharacterId + 3 * CSetting2::kCharacters)
        return &c.characterVoiceVolume[size_t((id - CSetting2::kFirstCharacterId) / 3)];
    return nullptr;
}

// A yes/no pair: the "on" button (odd id of the pair) lit while the key is set.
bool PairLit(int id, bool set) {
    // Example: ids 21 and 22 with autoSave set: 21 is odd, so it is lit, and 22 is even, so it is
    // dark; with autoSave clear the pair swaps.
    return (id % 2 == 1) == set;
}

// Whether a button of ids 1..56 is lit; -1 for a button never lit.
int LitState(const CGlobalConfig& c, int id) {
    // The bool results become 0 or 1. Ids without a case (the sliders and the font up/down pair)
    // fall through to -1, and UpdateLit leaves those buttons untouched.
    switch (id) {
        case 1: case 2: return PairLit(id, c.dramaticMode != 0);
        case 3: case 4: return PairLit(id, c.skipMode != 0);
        // Buttons 5, 6 and 7 light for windowMode 0, 1 and 2 respectively.
        case 5: case 6: case 7: return c.windowMode == id - 5;
        case 8: return c.user01 == 1;
        case 9: return c.user01 != 1;
        case 21: case 22: return PairLit(id, c.autoSave != 0);
        case 23: case 24: return PairLit(id, c.dialogCheck != 0);
        case 25: case 26: return PairLit(id, c.bgmAutoFade != 0);
        case 27: case 28: return PairLit(id, c.voiceKeep != 0);
        case 29: return c.effectMode == 3;
        case 30: return c.effectMode != 3;
        case 31: case 32: return PairLit(id, c.network != 0);
        case 33: case 34: return PairLit(id, c.padEnable != 0);
        // The upload pair shows "on" only while network is also on, whatever upload holds.
        case 35: return c.network == 1 && c.upload == 1;
        case 36: return !(c.network == 1 && c.upload == 1);
        case 37: return c.aero == 0;
        case 38: return c.aero != 0;
        case 39: case 40: return PairLit(id, c.storySkip != 0);
        default: break;
    }
    // Ids 41..56 are four roles with four buttons each, and the mask is 16, 32, 64 or 128.
    // Example: id 47 is role (47-41)/4 = 1 (bomb) with mask 16 << 2 = 64, and it is lit only if
    // bombButton equals 64 exactly.
    if (id >= 41 && id <= 56) {
        const int32_t mask = 16 << ((id - 41) % 4);
        const int32_t roles[] = {c.shotButton, c.bombButton, c.rapidShotButton, c.skipButton};
        return roles[(id - 41) / 4] == mask;
    }
    return -1;
}

// The font-name label names the face and is drawn in it: the face the story's text then takes.
void ShowFontName(CText& label, int fontType) {
    // The label text is always one of the two names. The face it is drawn in comes from the engine
    // for this font type, or is the name itself when there is no engine.
    CAdvScript* engine = AdvEngine();
    const char* name = fontType != 0 ? kMincho : kGothic;
    label.fontFace = engine ? engine->MessageFontFace(fontType) : std::string(name);
    label.ApplyFont();
    label.SetText(name);
}

// Places a label from its layout element; a size outside 1..255 or an absent color keeps the
// text's current setting. Setting shown lets Draw and the sample restart use the label.
void SetUpLabel(CSetting2::TextLabel& label, const TiXmlElement* e) {
    label.x = CLayoutDocument::IntAttr(e, "x");
    label.y = CLayoutDocument::IntAttr(e, "y");
    const int size = CLayoutDocument::IntAttr(e, "size");
    if (size >= 1 && size <= 255) label.text.SetFontSize(size);
    const std::string color = CLayoutDocument::Attr(e, "color");
    if (!color.empty()) label.text.SetColor(ParseHexColorRgb(color.c_str()));
    label.text.ApplyFont();
    label.shown = 1;
}
}  // namespace

// Builds, as a string, the same path ControlElement walks: 71 gives
// "charactervoice/voice01/volume", 3 gives "skipmode/all", 0 gives "back", and an id in neither
// range gives "".
std::string CSetting2::ControlPath(int id) {
    if (id >= kFirstCharacterId && id < kFirstCharacterId + 3 * kCharacters) {
        static const char* const kChild[] = {"on", "off", "volume"};
        char path[48];
        std::snprintf(path, sizeof path, "charactervoice/voice%02d/%s", (id - kFirstCharacterId) / 3,
                      kChild[(id - kFirstCharacterId) % 3]);
        return path;
    }
    for (const ControlDef& c : kControls)
        if (c.id == id) return *c.child ? std::string(c.element) + "/" + c.child : std::string(c.element);
    return {};
}

// Character ids are sliders only for their volume child (offset % 3 == 2), fixed ids use the
// table's flag, and unknown ids answer false.
bool CSetting2::IsSlider(int id) {
    if (id >= kFirstCharacterId && id < kFirstCharacterId + 3 * kCharacters) return (id - kFirstCharacterId) % 3 == 2;
    for (const ControlDef& c : kControls)
        if (c.id == id) return c.slider;
    return false;
}

CSetting2::CSetting2(bool switching, bool keep, const std::string& pageName) {
    // Taken first so that this screen consumes a pending request, even when it is a tab switch
    // that then ignores it.
    const bool windowBack = TakeWindowReturnRequest();
    if (g_Main) g_Main->modal = 1;
    CAdvScript* engine = AdvEngine();
    // Holds the running choice while the page is up; each page takes its own hold and releases it
    // in its destructor.
    if (engine) frozenChoice_ = HoldRunningChoice();
    if (switching) {
        keepWindow = keep ? 1 : 0;
    } else {
        IAdvTextWindow* window = AdvTextWindow();
        // On a fresh open, the message window comes back at close if the system menu asked for it
        // or if it is shown now; it is hidden just below in either case.
        keepWindow = (windowBack || (window && window->IsShown())) ? 1 : 0;
    }
    if (engine) engine->HideMessageWindow();
    SetPriority(kPriority);
    kind = kKind;

    // The control is a separate task reached through a handle, and Buttons() resolves it, so
    // callers check it for null.
    auto* ctrl = new CSpriteButtonCtrl(false);
    buttons = ctrl->Handle();
    // A decided id is reported for one frame, and deciding does not close the control; Update
    // reads it every frame and closes the control itself.
    ctrl->OneFrameReport() = 1;
    ctrl->CloseAfterDecide() = 0;
    ctrl->SetPriority(kPriority);

    CLayoutDocument doc;
    // Without the layout page no controls or labels are made, but the screen still opens and can
    // be cancelled.
    const bool loaded = g_Main && doc.Load(g_Main->GetSettingFilePath());  // a failure is reported
    const TiXmlElement* page = loaded ? doc.Top(pageName.c_str()) : nullptr;
    if (page) {
        const std::string base = CLayoutDocument::Attr(page, "base");
        if (!base.empty()) background.Load(false, false, true, false, base.c_str());
        pageX = float(CLayoutDocument::IntAttr(page, "x"));
        pageY = float(CLayoutDocument::IntAttr(page, "y"));
    }
    ctrl->positionX = pageX;
    ctrl->positionY = pageY;
    CGlobalConfig* config = g_GlobalConfig;
    // Tries every id from 0 to 125 and skips ids with no element in this page, so each page gets
    // only the controls it lays out.
    for (int id = 0; id < kFirstCharacterId + 3 * kCharacters && page; ++id) {
        const TiXmlElement* e = ControlElement(page, id);
        if (!e) continue;
        const std::string file = CLayoutDocument::Attr(e, "file"), over = CLayoutDocument::Attr(e, "over");
        const int x = CLayoutDocument::IntAttr(e, "x"), y = CLayoutDocument::IntAttr(e, "y");
        if (!IsSlider(id)) {
            // The over picture also shows the lit state.
            ctrl->AddButton3(id, file, over, over, x, y, true);
            continue;
        }
        ctrl->AddVolumeButton2(id, file, over, x, y, true);
        int32_t* key = config ? SliderKey(*config, id) : nullptr;
        int32_t start = key ? *key : 0;
        // The master slider starts from GetMasterVolume rather than from the raw auxVolume key.
        if (id == 19 && config) start = config->GetMasterVolume();
        ctrl->SetButtonValue(id, float(start));
        // Records the value the slider actually took, so UpdateSliders sees no change until the
        // user moves it.
        if (id == 19) masterSlider = int32_t(ctrl->GetValue(id));
        const std::string test = CLayoutDocument::Attr(e, "test");
        if (id == 15) voiceTest = test;
        // Only sliders reach here, so an id of 66 or more is a character volume slider, and its
        // row gets that row's test voice.
        if (id >= kFirstCharacterId) characterTests[size_t((id - kFirstCharacterId) / 3)] = test;
    }
    if (page) {
        for (const ValueLabel& v : kValueLabels) {
            const TiXmlElement* e = CLayoutDocument::Child(CLayoutDocument::Child(page, v.element), "value");
            if (e) SetUpLabel(labels[size_t(v.label)], e);
        }
        if (const TiXmlElement* e =
                CLayoutDocument::Child(CLayoutDocument::Child(page, "messagespeed"), "sampletext")) {
            SetUpLabel(labels[kSampleText], e);
            labels[kSampleText].text.SetText(kSampleWords);
        }
        if (const TiXmlElement* e = CLayoutDocument::Child(CLayoutDocument::Child(page, "network"), "id")) {
            SetUpLabel(labels[kInstallationId], e);
            // Shows the config's UUID, or an empty text when there is no config.
            labels[kInstallationId].text.SetText(config ? config->GetUuid() : std::string());
        }
        if (const TiXmlElement* e = CLayoutDocument::Child(CLayoutDocument::Child(page, "font"), "text"))
            SetUpLabel(labels[kFontName], e);
    }
    // Called even without a laid-out font label: the text still gets its face, but Draw shows it
    // only when shown is set.
    ShowFontName(labels[kFontName].text, config ? config->fontType : 0);
    openSound.Load("Parts/config/open.wav");
    closeSound.Load("Parts/config/close.wav");
    if (engine) {
        ctrl->SetCursorSound(&engine->systemSounds[kCursorSound]);
        ctrl->SetDecideSound(&engine->systemSounds[kDecideSound]);
        ctrl->SetCloseSound(&engine->systemSounds[kCancelSound]);
    }
    openSound.Play(false, 0);
    // A tab switch appears at once (state kShown, offset 0). A fresh open starts one screen width
    // to the right and stays in kOpening, so Update slides it in.
    if (switching) {
        frameCounter = 0;
        state = kShown;
        slideOffset = 0;
    } else if (g_Main) {
        slideOffset = g_Main->screenWidth;
        ctrl->positionX = pageX + float(slideOffset);
    }
}

CSetting2::~CSetting2() {
    // A tab switch leaves modal set and skips the input masks because the next page carries on.
    // The last page copies the chosen button masks into the input.
    if (!pageSwitch) {
        if (g_Main) g_Main->modal = 0;
        if (g_Main && g_GlobalConfig) {
            CInput& in = g_Main->input;
            in.shotMask = uint32_t(g_GlobalConfig->shotButton);
            in.bombMask = uint32_t(g_GlobalConfig->bombButton);
            in.rapidMask = uint32_t(g_GlobalConfig->rapidShotButton);
            in.skipMask = uint32_t(g_GlobalConfig->skipButton);
        }
    }
    // The next page takes its own hold of the choice under the screens.
    ReleaseRunningChoice(frozenChoice_);
    // Created after the choice is released so that the new page can take its own hold; it opens
    // the page name the tab stored.
    if (!nextPage.empty()) new CSetting2(true, keepWindow != 0, nextPage);
}

CSpriteButtonCtrl* CSetting2::Buttons() const {
    return buttons.As<CSpriteButtonCtrl>();
}

// Setting closing makes Update ignore further cancels and tabs. Restarting frameCounter makes the
// slide-out run its 30 frames from here.
void CSetting2::StartClosing() {
    closing = 1;
    closeSound.Play(false, 0);
    state = kClosing;
    frameCounter = 0;
}

void CSetting2::UpdateLit() {
    CSpriteButtonCtrl* ctrl = Buttons();
    if (!ctrl || !g_GlobalConfig) return;
    // Refreshes the lit pictures for ids 1..56 from the config every frame, so a change made by
    // Decided shows on the next frame.
    for (int id = 1; id <= 56; ++id) {
        const int lit = LitState(*g_GlobalConfig, id);
        if (lit < 0) continue;
        if (CButton* b = ctrl->Button(id)) b->thirdImageFlag = lit ? 1 : 0;
    }
}

// Writes a decided button into the config. Callers pass only ids 1..56 with a non-null config, and
// ids without a case, such as the sliders, change nothing.
void CSetting2::Decided(int id) {
    CGlobalConfig& c = *g_GlobalConfig;
    CAdvScript* engine = AdvEngine();
    switch (id) {
        case 1: case 2: c.dramaticMode = id == 1; break;
        case 3: case 4: c.skipMode = id == 3; break;
        case 5: case 6: case 7: c.SetScreenMode(id - 5); break;
        case 8: case 9: c.user01 = id == 8 ? 1 : 0; break;
        case 12: case 13: {
            // Cycles fontType between 0 and 1 in both directions: up from 0 wraps to 1 and down
            // from 1 wraps to 0. For example, fontType 1 with id 13 gives 2 > 1, so 0.
            c.fontType = id == 12 ? (c.fontType - 1 < 0 ? 1 : c.fontType - 1) : (c.fontType + 1 > 1 ? 0 : c.fontType + 1);
            const char* face = c.fontType == 0 ? kGothic : kMincho;
            ShowFontName(labels[kFontName].text, c.fontType);
            if (engine) engine->SetMessageFont(face);
            break;
        }
        case 21: case 22: c.autoSave = id == 21; break;
        case 23: case 24: c.dialogCheck = id == 23; break;
        case 25: case 26: c.bgmAutoFade = id == 25; break;
        case 27: case 28: c.voiceKeep = id == 27; break;
        case 29: case 30: c.effectMode = id == 29 ? 3 : 1; break;
        case 31: case 32: c.network = id == 31; break;
        case 33: case 34: c.padEnable = id == 33; break;
        case 35: case 36: c.upload = id == 35; break;
        // The first button stores 0 and the second 1, which matches LitState's aero == 0 test.
        case 37: case 38: c.aero = id == 37 ? 0 : 1; break;
        case 39: case 40: c.storySkip = id == 39; break;
        default: break;
    }
    if (id >= 41 && id <= 56) {
        // Uses the same role and mask split as LitState, so each setter gets a single-bit mask
        // from 16 to 128.
        const int32_t mask = 16 << ((id - 41) % 4);
        switch ((id - 41) / 4) {
            case 0: c.SetShotButton(mask); break;
            case 1: c.SetBombButton(mask); break;
            case 2: c.SetRapidShotButton(mask); break;
            default: c.SetSkipButton(mask); break;
        }
    }
}

void CSetting2::UpdateSliders() {
    CSpriteButtonCtrl* ctrl = Buttons();
    CGlobalConfig* c = g_GlobalConfig;
    if (!ctrl || !c) return;
    CAdvScript* engine = AdvEngine();
    const auto value = [&](int id) { return int32_t(ctrl->GetValue(id)); };
    // A slider is read only if this page has it. The system SE and voice sliders also play a
    // sample when their value changed since the last frame.
    if (ctrl->Button(18)) {
        const int32_t v = value(18);
        const bool changed = v != c->systemSeVolume;
        c->systemSeVolume = v;
        if (changed && engine) engine->GetDecideSound().Play(false, 0);
    }
    if (ctrl->Button(15)) {
        const int32_t v = value(15);
        const bool changed = v != c->voiceVolume;
        c->voiceVolume = v;
        if (changed && engine) engine->PlayVoiceSample(voiceTest);
    }
    // SliderKey returns a key for each of these ids, so the write needs no null check.
    for (int id : {11, 10, 14, 16, 17, 20})
        if (ctrl->Button(id)) *SliderKey(*c, id) = value(id);
    // The master volume follows its slider only when the slider moves: opening the screen while
    // muted (the slider then starts at 0) leaves the stored volume alone.
    if (ctrl->Button(19)) {
        const int32_t v = value(19);
        if (v != masterSlider) c->auxVolume = v;
        masterSlider = v;
    }
}

void CSetting2::Update() {
    ++frameCounter;
    if (!g_Main) return;
    CInput& in = g_Main->input;
    // Cancel acts only on the frame it is first pressed (set now and clear before), and only once.
    if (!closing && (in.inputWord & inputbit::kCancel) && !(in.prevInputWord & inputbit::kCancel)) StartClosing();
    CSpriteButtonCtrl* ctrl = Buttons();
    // t is clamped to 30 so that the offsets rest at their end values.
    const int t = std::min(frameCounter, kSlideFrames);
    const int64_t w = g_Main->screenWidth;
    if (state == kOpening) {
        // Easing in: offset = w - w·S(t)/465 with S(t) = (61 - t)·t/2, the sum of steps 30, 29 and
        // so on. At t 0 the offset is w; at t 30, S is 465, so the offset is 0. Example: with w
        // 1280 at t 1, 1280 - 1280·30/465 ≈ 1197.
        slideOffset = int32_t(float(w) - float(w * ((61 - t) * t / 2)) / kSlideSum);
    } else if (state == kClosing) {
        // Easing out: S(t) = t(t+1)/2 sums the steps 1, 2 and so on. At t 30 it reaches 465, so
        // the page sits a full width to the right when it is deleted.
        slideOffset = int32_t(float(w * (t * (t + 1) / 2)) / kSlideSum);
        if (t >= kSlideFrames) {
            // Tears down in this order: stop the test voice, release the choice, bring the message
            // window back unless a shooting world is active, close the controls, then delete.
            // Return at once because the members are gone.
            StopVoiceFile();
            ReleaseRunningChoice(frozenChoice_);
            if (!ShootingWorldActive() && keepWindow)
                if (CAdvScript* engine = AdvEngine()) engine->ShowMessageWindow();
            if (ctrl) ctrl->CloseAll();
            delete this;
            return;
        }
    }
    // A shown page never moves; an opening or closing page moves its controls with the slide.
    if (ctrl && state != kShown) {
        ctrl->positionX = pageX + float(slideOffset);
        ctrl->positionY = pageY;
    }
    UpdateLit();
    CGlobalConfig* c = g_GlobalConfig;
    const int decided = ctrl ? ctrl->decided : -1;
    // Character rows are handled here rather than in Decided. "On" lights while the row's volume
    // is non-zero and "off" while it is zero; deciding "on" writes 100 and "off" writes 0.
    for (int i = 0; i < kCharacters && ctrl && c; ++i) {
        const int on = kFirstCharacterId + 3 * i;
        int32_t& key = c->characterVoiceVolume[size_t(i)];
        if (CButton* b = ctrl->Button(on)) b->thirdImageFlag = key != 0;
        if (CButton* b = ctrl->Button(on + 1)) b->thirdImageFlag = key == 0;
        if (decided == on) key = 100;
        if (decided == on + 1) key = 0;
        if (ctrl->Button(on + 2)) {
            const int32_t before = key;
            key = int32_t(ctrl->GetValue(on + 2));
            // A test voice plays only when the volume changed this frame and the row has a test
            // file, at the volume the engine gives for that file.
            if (key != before && !characterTests[size_t(i)].empty()) {
                CAdvScript* engine = AdvEngine();
                PlayVoiceFile(characterTests[size_t(i)],
                              engine ? engine->GetVoiceVolume(characterTests[size_t(i)]) : 1.0f);
            }
        }
    }
    // Back closes like cancel, and returning skips the rest of this frame.
    if (decided == 0 && !closing) {
        StartClosing();
        return;
    }
    if (decided >= 1 && decided <= 56 && c) Decided(decided);
    // A tab deletes the page at once with no slide. pageSwitch makes the destructor keep the modal
    // flag and build the page named by nextPage, and a 30-frame fade at higher priority covers the
    // swap.
    if (decided >= 57 && decided <= 62 && !closing) {
        StartClosing();
        if (ctrl) ctrl->CloseAll();
        nextPage = kTabPages[decided - 57];
        pageSwitch = 1;
        if (g_AdvScreenFactories.createTransition)
            if (Task* fade = g_AdvScreenFactories.createTransition(kSlideFrames, 255, false, std::string()))
                fade->SetPriority(kFadePriority);
        delete this;
        return;
    }
    UpdateSliders();
    if (c) {
        // The sample advances messageSpeed × 0.05 each frame; for example, speed 60 gives 3 a
        // frame. Above 97 it is pinned at 9999, so the whole text shows at once.
        sampleCounter += float(c->messageSpeed) * 0.01f * 5.0f;
        const bool whole = c->messageSpeed > 97;
        if (whole || sampleCounter > 9999.0f) sampleCounter = 9999.0f;
        CText& sample = labels[kSampleText].text;
        // Typed out: it starts again (a whole-at-once speed keeps it standing).
        if (!whole && labels[kSampleText].shown && sample.readPosition >= sample.textLength) {
            sampleCounter = 0;
            sample.SetText(kSampleWords);
        }
    }
    if (ctrl) {
        // Stored for Draw, which adds slideOffset on top; the scroll comes from the button
        // control.
        drawX = ctrl->scrollX + pageX;
        drawY = ctrl->scrollY + pageY;
    }
}

void CSetting2::Draw() {
    // Every piece is drawn relative to the background's slid position.
    const float x = float(slideOffset) + drawX, y = drawY;
    background.DrawAt(0, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    // Only a page that lays the font name out shows it (else it would sit at the page's corner).
    if (labels[kFontName].shown)
        labels[kFontName].text.Draw(x + float(labels[kFontName].x), y + float(labels[kFontName].y), 1.0f);
    const CGlobalConfig* c = g_GlobalConfig;
    if (c) {
        // The number labels are refreshed from the config every frame, and the master label shows
        // GetMasterVolume rather than auxVolume.
        const std::pair<int, int32_t> values[] = {
            {kAutoSpeedValue, c->autoSpeed},      {kMessageSpeedValue, c->messageSpeed},
            {kMasterValue, c->GetMasterVolume()}, {kBgmValue, c->bgmVolume},
            {kSeValue, c->seVolume},              {kHseValue, c->hseVolume},
            {kSystemSeValue, c->systemSeVolume},  {kVoiceValue, c->voiceVolume},
            {kBgvValue, c->bgvVolume},
        };
        for (const auto& [label, value] : values) {
            TextLabel& l = labels[size_t(label)];
            if (!l.shown) continue;
            l.text.SetText(std::to_string(value));
            l.text.Draw(x + float(l.x), y + float(l.y), 1.0f);
        }
    }
    // Draws the sample up to int(sampleCounter), the progress Update advances.
    if (labels[kSampleText].shown)
        labels[kSampleText].text.DrawProgressive(x + float(labels[kSampleText].x), y + float(labels[kSampleText].y),
                                                 int(sampleCounter), 1.0f);
    if (labels[kInstallationId].shown)
        labels[kInstallationId].text.Draw(x + float(labels[kInstallationId].x),
                                          y + float(labels[kInstallationId].y), 1.0f);
}
