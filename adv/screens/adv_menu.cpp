// The menu bar: construction from the system layout, the slide, the trigger area and its hide
// timer, the information hint and the drawing. What the buttons do is in adv_menu_actions.cpp.
#include "adv/screens/adv_menu.h"

#include "adv/screens/effects/small_effects.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "media/button/button_ctrl.h"

namespace {
constexpr int kMarkPeriod = 60;
constexpr int kMarkShown = 30;

// Whole pixels, towards zero.
float Whole(float v) {
    return float(int32_t(v));
}
}  // namespace

CAdvMenu::CAdvMenu(const std::string& elementName) {
    kind = kKind;
    SetPriority(kPriority);
    CreateButtons();
    ReadLayout(elementName);
    row.SkipForKeys({kVolumeButton, kVolumeSlider, kAlphaButton, kAlphaSlider, kColorButton});
    slideOffset = float(-barHeight);
    if (CSpriteButtonCtrl* ctrl = Buttons()) {
        ctrl->positionX = menuX;
        ctrl->positionY = menuY - float(barHeight);
    }
}

CAdvMenu::~CAdvMenu() = default;

CSpriteButtonCtrl* CAdvMenu::Buttons() const {
    return buttons.As<CSpriteButtonCtrl>();
}

// The bar's control starts without sounds: the layout's `sound` child gives them.
void CAdvMenu::CreateButtons() {
    buttons = CAdvButtonRow::NewControl();
}

void CAdvMenu::ReadLayout(const std::string& elementName) {
    CLayoutDocument layout;
    // An unreadable layout has been reported; the bar keeps an empty trigger area and never opens.
    if (!g_Main || !layout.Load(g_Main->GetSettingFilePath())) return;
    const TiXmlElement* bar = layout.Find(elementName.c_str());
    const std::string base = CLayoutDocument::Attr(CLayoutDocument::Child(bar, "base"), "file");
    if (!base.empty() && baseSprite.Load(false, false, true, false, base.c_str())) baseSprite.SetMotion(1);
    const TiXmlElement* position = CLayoutDocument::Child(bar, "position");
    if (!position) {
        suppressed = 1;
        return;
    }
    ReadPosition(position);
    ReadButtons(CLayoutDocument::Child(bar, "button"));
    chain.ReadConfirmations(CLayoutDocument::Child(bar, "dialog"));
}

void CAdvMenu::ReadPosition(const TiXmlElement* position) {
    menuX = float(CLayoutDocument::IntAttr(position, "x"));
    menuY = float(CLayoutDocument::IntAttr(position, "y"));
    barHeight = CLayoutDocument::IntAttr(position, "height", kDefaultHeight);
    slideTime = CLayoutDocument::IntAttr(position, "time", kDefaultSlideTime);
    // A slide of no time would divide by zero: it takes the default time.
    if (slideTime <= 0) slideTime = kDefaultSlideTime;
    const TiXmlElement* area = CLayoutDocument::Child(position, "area");
    areaLeft = CLayoutDocument::IntAttr(area, "left");
    areaRight = CLayoutDocument::IntAttr(area, "right");
    areaTop = CLayoutDocument::IntAttr(area, "top");
    areaBottom = CLayoutDocument::IntAttr(area, "bottom");
    const TiXmlElement* info = CLayoutDocument::Child(position, "information");
    infoX = CLayoutDocument::IntAttr(info, "x");
    infoY = CLayoutDocument::IntAttr(info, "y");
    infoTime = CLayoutDocument::IntAttr(info, "time");
    infoFile = CLayoutDocument::Attr(info, "file");
}

void CAdvMenu::SetSystemMenuBase(const std::string& file, int x, int y) {
    chain.SetSystemMenuBase(file, x, y);
}

void CAdvMenu::SetSystemMenuButton(int which, const std::string& normal, const std::string& over, int x,
                                   int y) {
    chain.SetSystemMenuButton(which, normal, over, x, y);
}

void CAdvMenu::Open() {
    if (state == kClosed) {
        state = kOpening;
        frameCounter = 0;
    } else if (state == kClosing) {
        state = kOpening;
    } else {
        return;
    }
    openSound.Play(false, 0);
    openedOnce = 1;
}

void CAdvMenu::Close() {
    if (state == kOpen) {
        state = kClosing;
        frameCounter = 0;
    } else if (state == kOpening) {
        state = kClosing;
    } else {
        return;
    }
    closeSound.Play(false, 0);
}

float CAdvMenu::OpeningOffset(int32_t n, int32_t h, int32_t t) {
    const float u = float(n) / float(t);
    return (u - 2.0f) * (0.5f * float(h + 8) * (1.0f - u) - 4.0f);
}

float CAdvMenu::ClosingOffset(int32_t n, int32_t h, int32_t t) {
    const float u = float(n) / float(t);
    return (u - 2.0f) * (0.5f * float(h + 8) * (1.0f - u) - float(h + 4)) - float(h);
}

// Reversing a slide keeps the frame count, so the bar goes on along the other curve from the same
// time and may jump.
void CAdvMenu::Slide(int32_t n) {
    if (state == kOpening) {
        slideOffset = OpeningOffset(n, barHeight, slideTime);
        if (n >= 2 * slideTime) state = kOpen;
    } else if (state == kClosing) {
        slideOffset = ClosingOffset(n, barHeight, slideTime);
        if (n >= 2 * slideTime) state = kClosed;
    }
}

bool CAdvMenu::PHeld() const {
    return g_Main && (g_Main->input.inputWord & inputbit::kP) != 0;
}

// Plays every 2 x infoTime + 1 updates until the bar has been opened once.
void CAdvMenu::InformationHint() {
    ++infoCounter;
    if (openedOnce) return;
    if (infoCounter == infoTime && !ShootingWorldActive() && !infoFile.empty())
        new CNormalEffect(0, 1.0f, 1.0f, 1.0f, infoFile, float(infoX), float(infoY));
    if (infoCounter > 2 * infoTime) infoCounter = 0;
}

// Out while the pointer rests strictly inside the area or on a button; back 30 updates after it
// has left both.
void CAdvMenu::TriggerArea() {
    const int x = g_Main->input.mouseX;
    const int y = g_Main->input.mouseY;
    // The keys' focus on a button keeps the bar out as the pointer does.
    if (CAdvButtonRow::HasKeyFocus(Buttons()) ||
        (areaLeft < x && x < areaRight && areaTop < y && y < areaBottom)) {
        hideTimer = kHideFrames;
        Open();
        return;
    }
    CSpriteButtonCtrl* ctrl = Buttons();
    if (ctrl && ctrl->IsMouseOverAny()) return;
    if (hideTimer <= 0)
        Close();
    else
        --hideTimer;
}

bool CAdvMenu::TakeKeyFocus() {
    if (suppressed || !enabled || !g_Main || g_Main->modal || !AdvScriptOrStoryRunning()) return false;
    if (!row.TakeKeyFocus(Buttons(), -1)) return false;
    hideTimer = kHideFrames;
    Open();
    return true;
}

bool CAdvMenu::HasKeyFocus() const {
    return CAdvButtonRow::HasKeyFocus(Buttons());
}

void CAdvMenu::DropKeyFocus() {
    if (CSpriteButtonCtrl* ctrl = Buttons()) ctrl->focus = -1;
}

// With the keys' focus on the bar: left and right move it, cancel takes it away and down hands it
// to the message window's buttons (or back to the story when the window takes none).
void CAdvMenu::SteerByKeys() {
    CSpriteButtonCtrl* ctrl = Buttons();
    if (row.SteerKeys(ctrl) != CAdvButtonRow::RowKey::kDown) return;
    ctrl->focus = -1;
    if (IAdvTextWindow* window = AdvTextWindow()) window->TakeKeyFocus();
}

void CAdvMenu::Update() {
    if (suppressed || !g_Main) return;
    CSpriteButtonCtrl* ctrl = Buttons();
    if (frameCounter == 0 && ctrl) ctrl->SetPriority(GetPriority() + 1.0f);
    CAdvButtonRow::HoldWhileModal(ctrl);
    ++frameCounter;
    Slide(frameCounter);
    if (ctrl) {
        ctrl->positionX = menuX;
        ctrl->positionY = menuY + slideOffset;
    }
    if (!AdvScriptOrStoryRunning() || !enabled) {
        DropKeyFocus();
        Close();
        return;
    }
    InformationHint();
    if (PHeld() || g_Main->modal) {
        DropKeyFocus();
        Close();
        return;
    }
    TriggerArea();
    if (g_Main->dialogOpen) return;
    if (chain.FollowUp()) return;
    if (ctrl) chain.UpdateSliders(*ctrl);
    RefreshButtonStates();
    SteerByKeys();
    if (state != kOpen || g_Main->modal) return;
    slideOffset = 0;
    baseSprite.SetMotion(1);
    HandleButtons();
}

void CAdvMenu::Draw() {
    if (suppressed || !AdvScriptOrStoryRunning()) return;
    const float x = Whole(menuX);
    const float y = Whole(menuY + slideOffset);
    const int t = int(frameCounter);
    if (!PHeld()) baseSprite.DrawAt(t, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    CAdvScript* engine = AdvEngine();
    if (state == kOpen && engine && frameCounter % kMarkPeriod < kMarkShown) {
        if (engine->IsSkipping())
            row.skipMark.sprite.DrawAt(t, Whole(menuX + float(row.skipMark.x)),
                                       Whole(menuY + float(row.skipMark.y) + slideOffset), 1.0f, 1.0f, 1.0f,
                                       0.0f, 0);
        if (engine->autoMode)
            row.autoMark.sprite.DrawAt(t, Whole(menuX + float(row.autoMark.x)),
                                       Whole(menuY + float(row.autoMark.y) + slideOffset), 1.0f, 1.0f, 1.0f,
                                       0.0f, 0);
    }
    // The indicators stand at their screen places, in or out.
    if (autoInfoLoaded && engine && engine->autoMode)
        autoInfoSprite.DrawAt(t, float(autoInfoX), float(autoInfoY), 1.0f, 1.0f, 1.0f, 0.0f, 0);
    if (dramaticInfoLoaded && g_GlobalConfig && g_GlobalConfig->dramaticMode)
        dramaticInfoSprite.DrawAt(t, float(dramaticInfoX), float(dramaticInfoY), 1.0f, 1.0f, 1.0f, 0.0f, 0);
}
