/*
 * Shows the picture choices as a button group that is a task of its own, one priority step above
 * the menu. The constructor builds the group off the left edge with the engine's choice sounds and
 * plays the open sound, and the Add methods fill it. Update slides the group in over 30 updates
 * while the veil's alpha rises to 0.5, waits for the group's decided id, then slides the group out
 * to the right while the veil fades, and finally deletes the menu. A modal dialog freezes the
 * group and pauses the slide. Draw only darkens the screen by veilAlpha when the veil is on.
 */
#include "adv/screens/adv_select.h"

#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"
#include "platform/gfx/image.h"

namespace {
// The engine's choice sounds among its screen sounds.
constexpr int kChoiceOpen = 6;
constexpr int kChoiceOver = 8;
constexpr int kChoiceClick = 9;
constexpr int kChoiceCancel = 10;

// Without g_Main this is 0, and the slides then keep the group at x.
int ScreenWidth() {
    return g_Main ? g_Main->screenWidth : 0;
}
}  // namespace

CAdvSelect::CAdvSelect(int x_, int y_, bool veil_, const std::string& basePicture)
    : veil(veil_ ? 1 : 0), x(static_cast<float>(x_)), y(static_cast<float>(y_)) {
    kind = kKind;
    SetPriority(kPriority);
    auto* control = new CSpriteButtonCtrl(false);
    if (control) {
        control_ = control->Handle();
        if (!basePicture.empty()) control->LoadBackground(x_, y_, basePicture);
        if (CAdvScript* engine = AdvEngine()) {
            control->SetCursorSound(&engine->systemSounds[kChoiceOver]);
            control->SetDecideSound(&engine->systemSounds[kChoiceClick]);
            control->SetCloseSound(&engine->systemSounds[kChoiceCancel]);
        }
        // One screen width to the left, so the group stays out of view until the first Update
        // places it.
        control->positionX = static_cast<float>(-ScreenWidth());
        control->positionY = y;
    }
    // CSound::Play keeps the restart guard: a sound started within the last frames is not restarted.
    if (CAdvScript* engine = AdvEngine()) engine->systemSounds[kChoiceOpen].Play(false, 0);
}

CAdvSelect::~CAdvSelect() {
    CSpriteButtonCtrl* control = Control();
    // Only a group whose done flag is clear is deleted here.
    if (control && !control->done) delete control;
}

CSpriteButtonCtrl* CAdvSelect::Control() const {
    return control_.As<CSpriteButtonCtrl>();
}

void CAdvSelect::AddChoice(int id, const std::string& picture, const std::string& pointed, int bx, int by) {
    if (CSpriteButtonCtrl* control = Control())
        KeepChoiceChoosable(control->AddButton(id, picture, pointed, bx, by, true), picture);
}

void CAdvSelect::AddPlainChoice(int id, const std::string& picture, int bx, int by) {
    if (CSpriteButtonCtrl* control = Control())
        KeepChoiceChoosable(control->AddButton1(id, picture, bx, by, true, true), picture);
}

void CAdvSelect::AddButton(const std::string& picture, const std::string& pointed, int bx, int by) {
    if (CSpriteButtonCtrl* control = Control())
        KeepChoiceChoosable(control->AddButton(buttonCount, picture, pointed, bx, by, true), picture);
    // Counts even without a control, so later buttons keep their numbers.
    ++buttonCount;
}

void CAdvSelect::Update() {
    CSpriteButtonCtrl* control = Control();
    // True on the first update, and again on the first update after a decision, since the decision
    // resets frameCounter.
    if (frameCounter == 0 && control) {
        control->SetPriority(GetPriority() + 1.0f);
        ChoiceWaitsForPress(control);
    }
    // The counter does not advance while modal, so the slide resumes where it stopped.
    if (g_Main && g_Main->modal) {
        if (control) control->frozen = 1;
        return;
    }
    if (control) control->frozen = 0;

    const int t = ++frameCounter;
    const float sw = static_cast<float>(ScreenWidth());
    if (opening) {
        veilAlpha = static_cast<float>(t) * 0.5f / kSlideFrames;
        // The sum of the steps 30, 29 and on down to 31 - t. t = 1 gives 30 of 465 and t = 30
        // gives 465, so the group ends at x after shrinking steps.
        const int covered = (2 * kSlideFrames + 1 - t) * t / 2;
        if (control) {
            control->positionX = x - sw + static_cast<float>(covered) * sw / kSlideSum;
            control->positionY = y;
        }
        if (t >= kSlideFrames) opening = 0;
    } else if (closing) {
        veilAlpha = 0.5f - static_cast<float>(t) * 0.5f / kSlideFrames;
        // The sum of the steps 1 to t. t = 30 gives 465, which puts the group one screen width
        // right of x after growing steps.
        const int covered = (t + 1) * t / 2;
        if (control) {
            control->positionX = x + static_cast<float>(covered) * sw / kSlideSum;
            control->positionY = y;
        }
        if (t >= kSlideFrames) {
            closing = 0;
            // Nothing after this touches the menu, since Update returns.
            delete this;
        }
    } else {
        // -1 means no decision yet, and the menu keeps waiting.
        chosenId = control ? control->decided : -1;
        if (chosenId != -1) {
            closing = 1;
            frameCounter = 0;
        }
    }
}

void CAdvSelect::Draw() {
    if (veil) FadeScreen(plat::MakeColor(0, 0, 0), veilAlpha);
}
