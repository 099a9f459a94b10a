/*
 * Runs a gauge button that slides in, goes idle, can be enabled, hovered, disabled or set to three
 * levels, and slides out to delete itself after Close. Two jump labels held as record strings,
 * with the selected number and jump kind as record ints, feed a two-button picker. That picker is
 * its own sprite button group, rebuilt once both labels are set. A click on the hovered, clickable
 * gauge jumps the script to the selected label. The state is saved as a code in the record's gauge
 * flag and replayed by RestoreState. Draw adds jitter at the three levels and value bars for each
 * heroine whose box timer runs.
 */
#include "adv/screens/widgets/adv_vibe_button.h"

#include <algorithm>
#include <cmath>

#include "adv/screens/effects/small_effects.h"
#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "adv/script/layout_reader.h"
#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "media/media_objects.h"

// These files are loaded into pictures in this order, so the picture indices used by Draw name
// entries of this table.
const char* const CAdvVibeButton::kPictureFiles[kPictureCount] = {
    "updates\\bar\\otomebar_icon_tamira.png", "updates\\bar\\otomebar_min_left.png",
    "updates\\bar\\otomebar_max_left.png",    "updates\\bar\\otomebar_min_right.png",
    "updates\\bar\\otomebar_max_right.png",   "updates\\bar\\otomebar_icon_orihane.png",
    "updates\\bar\\otomebar_icon.png",
};

namespace {

// The gauge's values in the game record: the selected label number and the jump kind.
constexpr size_t kSelectedLabel = gameblock::kGaugeInts;
constexpr size_t kJumpKind = gameblock::kGaugeInts + 4;
// Any other jump kind is taken as a goto.
constexpr int32_t kJumpGosub = 1;

int32_t RecordInt(size_t offset) {
    return g_GameData ? g_GameData->GetInt(offset) : 0;
}
void SetRecordInt(size_t offset, int32_t v) {
    if (g_GameData) g_GameData->SetInt(offset, v);
}
std::string Label(int i) {
    return g_GameData ? g_GameData->GetGameDataString(i) : std::string();
}
// The label of the selected number (an out-of-range number selects nothing).
std::string SelectedLabel() {
    const int32_t n = RecordInt(kSelectedLabel);
    // Only 0 and 1 name a text. Disable and SetLabel reset the number to 0, so label 0 is the
    // default choice.
    return n == 0 || n == 1 ? Label(n) : std::string();
}

// The share of a 60-frame slide: 1830 = 60 x 61 / 2.
constexpr float kSlideSteps = 1830.0f;
// slideX runs between 256 and 0 over a 60-frame slide.
constexpr float kSlideWidth = 256.0f;

}  // namespace

CAdvVibeButton::CAdvVibeButton(int px, int py, const std::string& picture, const std::string& effect)
    : x(float(px)), y(float(py)) {
    kind = kKind;
    SetPriority(kPriority);
    sprite.Load(true, false, true, false, picture.c_str());
    if (!effect.empty())
        if (CAdvEffectControler* holder = AdvEffectHolder())
            holder->gaugeEffect.Load(true, false, false, false, effect.c_str());
    // The slide and the motion start before the layout is read. A failed layout leaves the sounds,
    // the label buttons and the bar pictures unloaded.
    Open();

    CLayoutDocument layout;
    if (g_Main && layout.Load(g_Main->GetSettingFilePath())) {
        const TiXmlElement* dvs = layout.Find("dvs");
        const TiXmlElement* sound = CLayoutDocument::Child(dvs, "sound");
        static const char* const kSoundAttributes[kSoundCount] = {"on",      "off",  "enable",
                                                                  "disable", "over", "click"};
        for (int i = 0; i < kSoundCount; ++i) {
            const std::string name = CLayoutDocument::Attr(sound, kSoundAttributes[i]);
            // sounds[i] gets attribute i, and PlaySound indexes by Sound, so the two orders must
            // agree.
            if (!name.empty()) sounds[size_t(i)].Load(name);
        }
        static const char* const kButtonElements[2] = {"button01", "button02"};
        for (int i = 0; i < 2; ++i) {
            const TiXmlElement* e = CLayoutDocument::Child(dvs, kButtonElements[i]);
            LabelButton& b = labelButtons[size_t(i)];
            b.on = CLayoutDocument::Attr(e, "on");
            b.off = CLayoutDocument::Attr(e, "off");
            b.x = CLayoutDocument::IntAttr(e, "x");
            b.y = CLayoutDocument::IntAttr(e, "y");
        }
        for (int i = 0; i < kPictureCount; ++i) pictures[size_t(i)].Load(false, false, true, kPictureFiles[i]);
    }
    // The values do not depend on the layout: they are taken in every case.
    heroines.Start();
}

CAdvVibeButton::~CAdvVibeButton() {
    // The picker is deleted together with the gauge.
    if (CSpriteButtonCtrl* ctrl = LabelButtons()) ctrl->DeleteAll();
}

CSpriteButtonCtrl* CAdvVibeButton::LabelButtons() const {
    return labelControl.As<CSpriteButtonCtrl>();
}

// ---------------------------------------------------------------- commands

void CAdvVibeButton::Open() {
    if (state >= kIdle && state <= kOpening) return;
    state = kOpening;
    frameCounter = stateCounter = slideCounter = 0;
    sprite.SetMotion(1);
}

void CAdvVibeButton::Close() {
    // A repeated Close keeps the running slide, but the labels are cleared on every call.
    if (state != kClosing) {
        state = kClosing;
        frameCounter = slideCounter = 0;
        CloseLabelButtons();
    }
    ClearLabels();
}

void CAdvVibeButton::SwitchOn() {
    // Changes the motion, sound and effect, but not the state.
    sprite.SetMotion(3);
    PlaySound(kSoundOn);
    StartEffect(2.0f, false);
}

void CAdvVibeButton::SwitchOff() {
    // Works like Enable, without resetting the state counter or starting an effect.
    if (state == kActive) return;
    state = kActive;
    sprite.SetMotion(4);
    PlaySound(kSoundOff);
}

void CAdvVibeButton::Enable() {
    if (state == kActive) return;
    state = kActive;
    sprite.SetMotion(4);
    stateCounter = 0;
    PlaySound(kSoundEnable);
    ComputeDrawnPosition();
    StartEffect(5.0f, false);
}

void CAdvVibeButton::Disable() {
    // From idle or disabled nothing plays, yet the labels and the selection are still reset.
    if (state != kIdle && state != kDisabled) {
        state = kDisabled;
        sprite.SetMotion(1);
        stateCounter = 0;
        PlaySound(kSoundDisable);
        CloseLabelButtons();
    }
    ClearLabels();
    SetRecordInt(kSelectedLabel, 0);
}

void CAdvVibeButton::SetLevelState(int32_t level, int entryMotion) {
    // The entry motion plays only on a change of level, while the effects and the sound come on
    // every call.
    if (state != level) {
        sprite.SetMotion(entryMotion);
        stateCounter = 0;
    }
    StartEffect(5.0f, false);
    StartEffect(2.0f, true);
    state = level;
    PlaySound(kSoundOn);
}

void CAdvVibeButton::SetHigh() {
    // The entry motion depends on the level being left: 13 from low, 12 from mid and 6 from any
    // other state.
    SetLevelState(kHigh, state == kLow ? 13 : state == kMid ? 12 : 6);
}

void CAdvVibeButton::SetMid() {
    SetLevelState(kMid, state == kLow ? 11 : 8);
}

void CAdvVibeButton::SetLow() {
    SetLevelState(kLow, 10);
}

void CAdvVibeButton::SetMotion(int motion) {
    // An out-of-range motion is ignored, but the state counter is reset anyway.
    if (motion >= 0 && motion <= 100) sprite.SetMotion(motion);
    stateCounter = 0;
}

bool CAdvVibeButton::SetLabel(int i, const std::string& label, int32_t jumpKind) {
    // The label number comes from the scenario unchecked: only the record's two texts exist.
    if (i != 0 && i != 1) return false;
    // Each call resets the selection to 0. The jump kind is shared, so the last call's kind holds
    // for both labels.
    SetRecordInt(kSelectedLabel, 0);
    SetRecordInt(kJumpKind, jumpKind);
    if (g_GameData) g_GameData->SetGameDataString(i, label);
    // The picker appears only once both texts are set. Setting label 1 after label 0 builds it,
    // and setting either again rebuilds it.
    if (!Label(0).empty() && !Label(1).empty()) BuildLabelButtons();
    return true;
}

bool CAdvVibeButton::SetGotoLabel(int i, const std::string& label) {
    return SetLabel(i, label, 0);
}

bool CAdvVibeButton::SetGosubLabel(int i, const std::string& label) {
    return SetLabel(i, label, kJumpGosub);
}

// RestoreState replays codes 2..6 but not 0 and 1. A saved opening, idle or closing gauge is
// therefore left in the state its construction gave.
uint8_t CAdvVibeButton::LevelCode(int32_t s) {
    switch (s) {
        case kIdle:
        case kOpening:
            return 1;
        case kActive:
        case kHovered:
            return 2;
        case kDisabled:
            return 3;
        case kHigh:
            return 6;
        case kMid:
            return 5;
        case kLow:
            return 4;
        default:  // closing
            return 0;
    }
}

void CAdvVibeButton::StoreState() {
    if (g_GameData) g_GameData->block()[gameblock::kGaugeFlag] = LevelCode(state);
}

void CAdvVibeButton::RestoreState() {
    switch (g_GameData ? g_GameData->block()[gameblock::kGaugeFlag] : 0) {
        case 2:
            Enable();
            break;
        case 3:
            Disable();
            break;
        case 4:
            SetLow();
            break;
        case 5:
            SetMid();
            break;
        case 6:
            SetHigh();
            break;
        default:
            break;
    }
    // The picker is rebuilt from the record so that it returns with the saved labels.
    if (!Label(0).empty() && !Label(1).empty()) BuildLabelButtons();
}

// ---------------------------------------------------------------- helpers

void CAdvVibeButton::ComputeDrawnPosition() {
    // The hover offset starts at 10 on entering hover and falls by 1 per frame, lifting the gauge
    // up and to the left.
    drawnX = x + slideX - hoverOffsetX;
    drawnY = FastSin(float(frameCounter) * 0.05f) * 4.0f + slideY + y - hoverOffsetY;
}

void CAdvVibeButton::StartEffect(float scale, bool secondVariant) {
    CAdvEffectControler* holder = AdvEffectHolder();
    if (!holder) return;
    // Centred on the drawn position, using kWidth x kHeight.
    new CNormalEffect(&holder->gaugeEffect, secondVariant ? 1 : 0, drawnX + float(kWidth) / 2,
                      drawnY + float(kHeight) / 2, scale, scale);
}

void CAdvVibeButton::PlaySound(Sound which) {
    // CSound refuses a restart within its guard (4 frames).
    sounds[size_t(which)].Play(false, 0);
}

void CAdvVibeButton::ClearLabels() {
    if (!g_GameData) return;
    g_GameData->SetGameDataString(0, "");
    g_GameData->SetGameDataString(1, "");
}

void CAdvVibeButton::CloseLabelButtons() {
    if (CSpriteButtonCtrl* ctrl = LabelButtons()) ctrl->CloseAll();
    // The handle is emptied at once, so later calls see no picker.
    labelControl = TaskHandle();
}

void CAdvVibeButton::BuildLabelButtons() {
    // Only one picker exists at a time.
    CloseLabelButtons();
    auto* ctrl = new CSpriteButtonCtrl(false);
    ctrl->SetHitMargins();
    ctrl->closeOnDecide = 0;  // the picker stays while the player changes the choice
    if (CAdvScript* engine = AdvEngine()) {
        ctrl->SetCursorSound(&engine->systemSounds[0]);
        ctrl->SetDecideSound(&engine->GetDecideSound());
    }
    // The selected number marks its button with the third-image flag. A picker built right after
    // SetLabel marks button 0.
    const int32_t selected = RecordInt(kSelectedLabel);
    for (int i = 0; i < 2; ++i) {
        const LabelButton& b = labelButtons[size_t(i)];
        if (CButton* button = ctrl->AddButton(i, b.off, b.on, b.x, b.y, true))
            button->thirdImageFlag = i == selected ? 1 : 0;
    }
    ctrl->SetPriority(GetPriority() + 1.0f);
    ctrl->positionX = drawnX;
    ctrl->positionY = drawnY;
    labelControl = ctrl->Handle();
}

bool CAdvVibeButton::IsHovered() const {
    if (!g_Main || SelectedLabel().empty()) return false;
    const int mx = g_Main->input.mouseX, my = g_Main->input.mouseY;
    // Uses strict bounds over kWidth x kHeight at the base position, with the top 32 pixels
    // excluded. It counts only while a selected label exists.
    return x < float(mx) && float(mx) < x + float(kWidth) && y + 32.0f < float(my) && float(my) < y + float(kHeight);
}

// ---------------------------------------------------------------- update

void CAdvVibeButton::Update() {
    CSpriteButtonCtrl* ctrl = LabelButtons();
    // While a modal is up, the picker is frozen and the gauge stops entirely: no counters, no
    // slide and no clicks.
    if (g_Main && g_Main->modal) {
        if (ctrl) ctrl->frozen = 1;
        return;
    }
    if (ctrl) ctrl->frozen = 0;

    ++frameCounter;
    ++stateCounter;
    ++slideCounter;
    heroines.CountDown();
    heroines.Watch();
    const int32_t w = pictures[kIconFrame].width, h = pictures[kIconFrame].height;
    heroines.PlaceBoxesAndStars(x + slideX - hoverOffsetX, frameCounter, w, h);
    ComputeDrawnPosition();

    switch (state) {
        case kOpening: {
            slideCounter = std::min(slideCounter, 60);
            const int32_t t = slideCounter;
            // m reaches 1830 at frame 60, so the slide ends at 0. The opening motion runs until
            // frame 240, when the gauge goes idle.
            const int32_t m = ((121 - t) * t) / 2;
            slideX = kSlideWidth - float(m) * kSlideWidth / kSlideSteps;
            if (stateCounter == 240) {
                state = kIdle;
                sprite.SetMotion(0);
                stateCounter = 0;
            }
            break;
        }
        case kClosing: {
            const int32_t t = slideCounter;
            const int32_t m = (t * (t + 1)) / 2;
            // At frame 60, m = 1830 puts slideX at 256, and the gauge deletes itself.
            slideX = float(m) * kSlideWidth / kSlideSteps;
            if (t >= 60) {
                delete this;
                return;
            }
            break;
        }
        case kActive:
        case kHovered:
            slideX = 0;
            if (state == kActive) {
                // clickable stays 1 through hovering, since only the disabled state clears it.
                clickable = 1;
                if (stateCounter == 240) {
                    sprite.SetMotion(2);
                    stateCounter = 0;
                }
                if (IsHovered()) {
                    if (g_Main) g_Main->mouseCursor.mode = CMouseCursor::kHand;
                    sprite.SetMotion(3);
                    state = kHovered;
                    // The 1.1 scale and the 10-pixel offset fall back over 10 frames, by 0.01 and
                    // by 1 per frame, in the lines below.
                    scaleX = scaleY = 1.1f;
                    hoverOffsetX = hoverOffsetY = 10.0f;
                    PlaySound(kSoundOver);
                }
            } else if (IsHovered()) {
                if (g_Main) g_Main->mouseCursor.mode = CMouseCursor::kHand;
            } else {
                sprite.SetMotion(2);
                state = kActive;
            }
            if (scaleX > 1.0f) scaleX -= 0.01f;
            if (scaleY > 1.0f) scaleY -= 0.01f;
            if (hoverOffsetX > 0) hoverOffsetX -= 1.0f;
            if (hoverOffsetY > 0) hoverOffsetY -= 1.0f;
            break;
        case kDisabled:
            slideX = 0;
            clickable = 0;
            if (stateCounter == 240) {
                sprite.SetMotion(0);
                state = kIdle;
                stateCounter = 0;
            }
            break;
        case kHigh:
        case kMid:
        case kLow:
            slideX = 0;
            // Every 120 frames the level's loop motion restarts: 5 for high, 7 for mid and 9 for
            // low.
            if (stateCounter == 120) {
                sprite.SetMotion(state == kHigh ? 5 : state == kMid ? 7 : 9);
                stateCounter = 0;
            }
            break;
        default:
            break;
    }

    // The handle is resolved again, and the picker follows the drawn position every frame.
    if ((ctrl = LabelButtons())) {
        ctrl->positionX = drawnX;
        ctrl->positionY = drawnY;
        const int decided = ctrl->decided;
        if (decided == 0 || decided == 1) {
            if (g_Main) {
                // A choice locks the input for the group's lock time and clears the current and
                // pad words.
                g_Main->input.lockCounter = CSpriteButtonCtrl::kInputLock;
                g_Main->input.inputWord = g_Main->input.padWord = 0;
            }
            SetRecordInt(kSelectedLabel, decided);
            for (int i = 0; i < 2; ++i)
                if (CButton* b = ctrl->Button(i)) b->thirdImageFlag = i == decided ? 1 : 0;
            // Resetting decided makes each choice act only once.
            ctrl->decided = -1;
        }
    }

    // A click needs the hover test (and so a selected label), clickable set by the active state,
    // and a decide input this frame.
    if (g_Main && IsHovered() && clickable && g_Main->input.IsPushedDecideAny()) Click();
}

void CAdvVibeButton::Click() {
    const std::string label = SelectedLabel();
    if (label.empty()) return;
    const bool gosub = RecordInt(kJumpKind) == kJumpGosub;
    CAdvScript* engine = AdvEngine();
    // The message window closes before the hook jumps. The labels and the picker go after the
    // jump, then the voice stops and a 60-frame transition starts.
    if (engine) engine->CloseMessageWindow();
    if (g_AdvScreenHooks.jumpToLabel) g_AdvScreenHooks.jumpToLabel(label, gosub);
    ClearLabels();
    CloseLabelButtons();
    if (CSoundObjects* s = MainSounds()) {
        s->voice.Stop();
        s->voice.StopBackground();
    }
    StartEffect(5.0f, false);
    StartEffect(2.0f, true);
    PlaySound(kSoundClick);
    if (engine) engine->StartTransition(60, 255, false, "");
    if (g_AdvScreenHooks.releaseAllLayers) g_AdvScreenHooks.releaseAllLayers();
}

// ---------------------------------------------------------------- draw

void CAdvVibeButton::DrawBar(CSurface& empty, CSurface& full, int bx, int by, float v, bool leftBar) {
    empty.Draw(float(bx), float(by), 1.0f, kBlendNormal);
    const int32_t w = full.width, h = full.height;
    // Values have no lower limit in the script: the part is held to the picture.
    const double part = std::trunc(double(w) * double(v));
    // A width of 100 with value 0.456 gives 45 columns; -0.2 gives 0 and 1.5 gives 100.
    const int32_t n = part <= 0 ? 0 : part >= double(w) ? w : int32_t(part);
    if (n == 0 || !full.loaded) return;
    // A left bar fills from its right edge, taking the rightmost n columns of the full picture.
    if (leftBar)
        full.DrawRect(1.0f, plat::Rect{bx + w - n, by, bx + w, by + h}, plat::Rect{w - n, 0, w, h}, kBlendNormal);
    else
        full.DrawRect(1.0f, plat::Rect{bx, by, bx + n, by + h}, plat::Rect{0, 0, n, h}, kBlendNormal);
}

void CAdvVibeButton::Draw() {
    int32_t jitter = 0;
    if (g_Main) {
        // The random word is unsigned; the offset is taken in signed arithmetic.
        if (state == kHigh)
            jitter = int32_t(g_Main->random.Next() % 6u) - 3;
        else if (state == kMid)
            jitter = int32_t(g_Main->random.Next() & 3u) - 2;
        else if (state == kLow)
            jitter = int32_t(g_Main->random.Next() & 1u) - 1;
    }
    ComputeDrawnPosition();
    // Only Draw adds the jitter; Update recomputes drawnY without it.
    drawnY += float(jitter);
    sprite.Draw(stateCounter, int(drawnX), int(drawnY), 1.0f, scaleX, scaleY, 0.0f, kBlendNormal);

    // Heroine 1's box, then heroine 2's.
    for (int heroine = 0; heroine < 2; ++heroine) {
        // A heroine's box is drawn only while its timer is at least 1.
        if (heroines.boxTimers[size_t(heroine)] < 1) continue;
        const int bx = heroines.boxes[size_t(heroine)].x, by = heroines.boxes[size_t(heroine)].y;
        // Values 2h and 2h + 1 feed the left and right bars, with the right bar 100 pixels further
        // right.
        DrawBar(pictures[kLeftEmpty], pictures[kLeftFull], bx, by, heroines.values[size_t(heroine * 2)], true);
        DrawBar(pictures[kRightEmpty], pictures[kRightFull], bx + 100, by, heroines.values[size_t(heroine * 2 + 1)],
                false);
        CSurface& icon = pictures[heroine == 0 ? kIconHeroine1 : kIconHeroine2];
        if (icon.loaded) icon.DrawRotated(bx + 70, by - 12, kBlendNormal, 255, 100, 100, 0.0f);
        // The frame is drawn after the icon, so it lies over it.
        if (pictures[kIconFrame].loaded)
            pictures[kIconFrame].DrawRotated(bx - 16, by - 16, kBlendNormal, 255, 100, 100, 0.0f);
    }
}
