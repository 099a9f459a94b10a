#include "adv/screens/plain_dialog.h"

#include "adv/screens/screen_hooks.h"
#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "media/button/button_ctrl.h"
#include "media/surface.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"

namespace {
constexpr const char* kFace = "ＭＳ ゴシック";
constexpr const char* kAnswers[2] = {"はい", "いいえ"};
constexpr int kTextSize = 20;
constexpr uint32_t kBoxColor = 0x202838;
constexpr uint32_t kEdgeColor = 0xC0C8D8;
constexpr uint32_t kButtonColor = 0x404C64;
constexpr uint32_t kButtonLitColor = 0x7088B0;
constexpr float kVeilAlpha = 0.5f;
// The engine's dialog sounds among its screen sounds: open, close, click, over, cancel.
constexpr int kDialogOpenSound = 11;
constexpr int kDialogClickSound = 13;

void PlayEngineSound(int index) {
    if (CAdvScript* engine = AdvEngine()) engine->systemSounds[size_t(index)].Play(false, 0);
}

void SetUpText(CText& t, const std::string& text) {
    t.fontFace = kFace;
    t.SetFontSize(kTextSize);
    t.ApplyFont();
    t.SetColor(0xFFFFFF);
    t.SetText(text);
}
}  // namespace

CAdvPlainDialog::CAdvPlainDialog(const std::string& text) {
    kind = kKind;
    SetPriority(kPriority);
    if (g_Main) {
        g_Main->modal = 1;
        g_Main->dialogResult = -1;
        g_Main->dialogOpen = 1;
    }
    SetUpText(question, text);
    question.areaWidth = kWidth - 40;
    for (int i = 0; i < 2; ++i) {
        CPlainButton& b = buttons[size_t(i)];
        b.normalImage.MakeSolid(kButtonWidth, kButtonHeight, kButtonColor);
        b.secondImage.MakeSolid(kButtonWidth, kButtonHeight, kButtonLitColor);
        b.Setup(kButtonX[i], kButtonY, 0, "", "", "");
        b.inputDelay = kInputDelay;
        SetUpText(labels[size_t(i)], kAnswers[i]);
    }
    PlayEngineSound(kDialogOpenSound);
    heldChoice_ = HoldRunningChoice();
    // A player already on the keys sees the focus on いいえ from the start.
    if (g_Main && keyFocus_.Track(g_Main->input) == CKeyFocus::kShown) focus = 1;
}

CAdvPlainDialog::~CAdvPlainDialog() {
    ReleaseRunningChoice(heldChoice_);
    if (g_Main) g_Main->modal = 0;
}

int CAdvPlainDialog::Left() const {
    return ((g_Main ? g_Main->screenWidth : 0) - kWidth) / 2;
}

int CAdvPlainDialog::Top() const {
    return ((g_Main ? g_Main->screenHeight : 0) - kHeight) / 2;
}

void CAdvPlainDialog::Answer(int32_t result) {
    PlayEngineSound(kDialogClickSound);
    if (g_Main) {
        g_Main->dialogResult = result;
        g_Main->dialogOpen = 0;
        // The answering press is the dialog's: taken and locked as a button group's decision,
        // so the script (which reads the input before the screens) does not take it as well.
        CInput& input = g_Main->input;
        input.lockCounter = CSpriteButtonCtrl::kInputLock;
        input.inputWord = 0;
        input.padWord = 0;
    }
    delete this;
}

void CAdvPlainDialog::MoveFocus() {
    if (!g_Main) return;
    const CInput& in = g_Main->input;
    switch (keyFocus_.Track(in)) {
        case CKeyFocus::kMouse:
        case CKeyFocus::kWaiting:  // (a question is never waiting: the player's press asked it)
            focus = -1;
            return;
        case CKeyFocus::kShown:  // the press that shows the focus on いいえ does nothing else
            focus = 1;
            spent_ = true;
            return;
        case CKeyFocus::kKeys:
            break;
    }
    const uint32_t pressed = (in.inputWord ^ in.prevInputWord) & in.inputWord;
    if (pressed & inputbit::kLeft) {
        focus = 0;
    } else if (pressed & inputbit::kRight) {
        focus = 1;
    } else if (pressed & (inputbit::kUp | inputbit::kDown)) {
        focus = focus == 0 ? 1 : 0;
    }
}

void CAdvPlainDialog::Update() {
    ++frameCounter;
    spent_ = false;
    if (frameCounter > kInputDelay) MoveFocus();
    // The focused answer is lit as if pointed at, and a decide press answers it.
    for (int i = 0; i < 2; ++i) buttons[size_t(i)].forcedHover = focus == i ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        if (buttons[size_t(i)].Update(Left(), Top()) && !spent_) return Answer(i);
    if (frameCounter > kInputDelay && g_Main && g_Main->input.IsPushedCancel()) Answer(1);
}

void CAdvPlainDialog::Draw() {
    FadeScreen(0x000000, kVeilAlpha);
    const int x = Left() + DrawOffsetX(), y = Top() + DrawOffsetY();
    SetBlend(0, 255);
    plat::FillRect(x - 2, y - 2, x + kWidth + 2, y + kHeight + 2, kEdgeColor);
    plat::FillRect(x, y, x + kWidth, y + kHeight, kBoxColor);
    question.DrawRuns(float(Left() + 20), float(Top() + 24), 9999);
    for (int i = 0; i < 2; ++i) {
        buttons[size_t(i)].Draw(Left(), Top());
        // The answer centred on its button (glyphs are about one size wide, two bytes each).
        const int width = int(std::string(kAnswers[i]).size()) / 2 * kTextSize;
        const int lx = Left() + kButtonX[i] + (kButtonWidth - width) / 2;
        const int ly = Top() + kButtonY + (kButtonHeight - kTextSize) / 2;
        labels[size_t(i)].DrawRuns(float(lx), float(ly), 9999);
    }
}
