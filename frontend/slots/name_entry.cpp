/*
 * Runs the name entry as a task. The constructor turns the IME on, loads its pictures, starts a
 * text input preset with the default name and fades in from white. Each Update reads InputState,
 * which merges the platform text input's state with fresh presses of the mouse buttons and the
 * pad's buttons. An accepted name opens a yes/no dialog whose answer comes back through
 * g_Main->dialogResult; yes stores the name and fades to white into the character select, while
 * cancelling fades to black into the save-slot ring. Draw shows the live input while typing and a
 * fixed text once a name is taken.
 */
#include "frontend/slots/name_entry.h"

#include <cmath>

#include "core/app/cmain.h"
#include "core/input/input.h"
#include "core/save/game_data.h"
#include "frontend/common/screen_helpers.h"
#include "frontend/slots/character_select.h"
#include "frontend/slots/save_slot.h"
#include "platform/input/input.h"
#include "platform/text/text_input.h"
#include "shooting/graphic_dialog.h"
#include "shooting/hud/banners.h"

namespace tolvimar {

namespace {

constexpr int32_t kInformationKind = 34;
constexpr int32_t kEffectKind = 20;
constexpr uint32_t kTextColour = 0x404040u;
constexpr const char* kYesNo = "System\\Dialog\\YesNo\\";
constexpr const char* kBar = "System\\NameEntry\\bar\\bar.ssf";
constexpr const char* kField = "System\\NameEntry\\NameEntry.png";
constexpr const char* kNeko = "System\\NameEntry\\neko.png";
constexpr const char* kBalloon = "System\\NameEntry\\fukidasi.png";
constexpr const char* kGreeting = "Sound\\Tolvimar\\B0488.wav";
constexpr const char* kMenu = "System\\NameEntry\\menu_01.png";
constexpr const char* kConfirm = "yes_or_no_main.png";
constexpr const char* kYesButtons[2] = {"yes_or_no_b_yes_01.png", "yes_or_no_b_yes_02.png"};
constexpr const char* kNoButtons[2] = {"yes_or_no_b_no_01.png", "yes_or_no_b_no_02.png"};

// Bits of the mouse buttons and of the game pad's own buttons (not keys bound to them, which
// belong to the text input while it is typed into): 1 decide, 2 cancel.
uint32_t OwnButtons() {
    // Without the main object there is no input to read, so no button counts as held.
    if (!g_Main) return 0;
    const CInput& in = g_Main->input;
    uint32_t bits = 0;
    if (in.mouseButtons & 1) bits |= 1;
    if (in.mouseButtons & 2) bits |= 2;
    if (in.padEnabled) {
        const uint32_t pad = plat::GetPadState(true) & ~plat::GetPadState(false);
        // A pad button bound to shot counts as decide (bit 1) and one bound to bomb as cancel (bit
        // 2).
        if (pad & in.shotMask) bits |= 1;
        if (pad & in.bombMask) bits |= 2;
    }
    return bits;
}

}  // namespace

// Copied into defaultName by the constructor; StartInput presets every new input with it,
// including after a refused name or a no answer.
const char* const CNameEntry::kDefaultName = "トルヴマニア";

// Lists the paths the constructor loads plus the yes/no dialog pictures Update opens;
// SlotScreensFiles in the save-slot ring appends this list to its own.
std::vector<std::string> CNameEntry::Files() {
    std::vector<std::string> files = {
        kBar, kField, kNeko, kBalloon, kGreeting, kMenu, std::string(kYesNo) + kConfirm};
    for (const char* b : {kYesButtons[0], kYesButtons[1], kNoButtons[0], kNoButtons[1]})
        files.push_back(std::string(kYesNo) + b);
    return files;
}

bool CNameEntry::IsAcceptableName(const std::string& n) {
    // A comma anywhere refuses the name, so "a,b" fails while "ab" passes; only bytes are checked
    // here, and the length cap comes from the text input.
    return !n.empty() && n.find(',') == std::string::npos;
}

CNameEntry::CNameEntry() {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    // The IME stays on for this task's whole life; the destructor turns it off again.
    plat::SetImeEnabled(true);
    bar.Load(true, false, false, false, kBar);
    field.Load(false, false, true, kField);
    neko.Load(false, false, true, kNeko);
    balloon.Load(false, false, true, kBalloon);
    greeting.Load(kGreeting);
    // The banner task is not kept by handle; both handovers in Update remove tasks of
    // kInformationKind by kind instead.
    new CInformation(kMenu, 535.0f);
    defaultName = kDefaultName;
    StartInput();
    nameText.SetFontSize(40);
    nameText.SetColor(kTextColour);
    nameText.edge = 1;
    nameText.edgeColor = 0xC0C0C0u;
    nameText.ApplyFont();
    // fadeValue 1 is full white, the value the ring's white fade ends on before it creates this
    // task, so the screen continues from white toward clear; dialogOpen is reset so a stale flag
    // does not stall Update.
    if (g_Main) {
        g_Main->fadeValue = 1.0f;
        g_Main->fadeSpeed = kFadeSpeed;
        g_Main->fadeTarget = 0.0f;
        g_Main->dialogOpen = 0;
    }
    // Seeding with the buttons held now keeps the click or press that opened this screen from
    // counting as a fresh press in the first InputState.
    previousOwnButtons_ = OwnButtons();
    greeting.Play(false, 0);
}

CNameEntry::~CNameEntry() {
    // input is -1 only if StartInput never created one.
    if (input != -1) plat::TextInputDelete(input);
    plat::SetImeEnabled(false);
}

void CNameEntry::StartInput() {
    // Replacing the input discards whatever was typed, so every restart shows the default name
    // again.
    if (input != -1) plat::TextInputDelete(input);
    input = plat::TextInputCreate(kMaxNameBytes, true, plat::TextInputChars::Any);
    plat::TextInputSetText(input, defaultName);
    plat::TextInputActivate(input);
    plat::TextInputSetColors(input, kTextColour, kTextColour);
}

int CNameEntry::InputState() {
    int state = plat::TextInputState(input);
    // The edge is taken on every call, even when the platform state already decided, so
    // previousOwnButtons_ never lags a frame behind.
    const uint32_t own = OwnButtons();
    const uint32_t pressed = own & ~previousOwnButtons_;
    previousOwnButtons_ = own;
    // A non-zero platform state (Enter or Escape) wins over the buttons.
    if (state != 0 || !g_Main) return state;
    const CInput& in = g_Main->input;
    const bool onField = in.mouseX > kFieldX && in.mouseX < kFieldX + kFieldWidth && in.mouseY > kFieldY &&
                         in.mouseY < kFieldY + kFieldHeight;
    // A decide press finishes only over the name field or while the left mouse button is not held,
    // which lets the pad's decide through; for example a click at (150, 250) lies inside 70..270
    // by 241..273 and finishes, one at (150, 300) is ignored.
    if ((pressed & 1) && (onField || !(in.mouseButtons & 1))) return 1;
    if (pressed & 2) return 2;
    return 0;
}

void CNameEntry::Update() {
    ++frame;
    if (!g_Main) return;
    CMain& m = *g_Main;
    // Yes and no are read further down only once the dialog has closed and dialogOpen is clear;
    // until then the frame ends here.
    if (m.dialogOpen) {
        // Cancel in the confirmation answers no.
        if (m.input.IsPushedCancel()) {
            if (auto* d = dialog.As<CGraphicDialog>()) d->Close();
            dialog = TaskHandle();
            confirming = 0;
            StartInput();
        }
        return;
    }
    // Input is read only while no confirmation is open and no name has been confirmed.
    if (!confirming && !confirmed) {
        const int state = InputState();
        if (state == 1) {
            PlayWorldSound(WorldSound::kClick);
            name = plat::TextInputGetText(input);
            // A refused name is dropped without a message and the field restarts with the default
            // name.
            if (!IsAcceptableName(name)) {
                name.clear();
                StartInput();
            } else {
                nameText.SetText(name);
                confirming = 1;
                auto* d = new CGraphicDialog(std::string(kYesNo) + kConfirm, 600.0f, 100.0f);
                if (d) {
                    d->AddButton(std::string(kYesNo) + kYesButtons[0], std::string(kYesNo) + kYesButtons[1],
                                 70, 185);
                    d->AddButton(std::string(kYesNo) + kNoButtons[0], std::string(kYesNo) + kNoButtons[1],
                                 195, 185);
                    d->CenterButtons();
                    dialog = d->Handle();
                }
                ClickBurst(kFieldX, kFieldY, kFieldWidth, kFieldHeight);
            }
        } else if (state != 0 && !leaving) {
            PlayWorldSound(WorldSound::kCancel);
            leaving = 1;
            m.FadeToBlack(kFadeSpeed);
        }
    }
    // dialogResult is the index of the chosen button: 0 is yes, added first, and any other value
    // is no. It is reset to -1 so the same answer is not taken twice.
    if (confirming && m.dialogResult >= 0) {
        const int answer = m.dialogResult;
        m.dialogResult = -1;
        dialog = TaskHandle();
        confirming = 0;
        if (answer == 0) {
            if (g_GameData) g_GameData->SetPlayerName(name);
            confirmed = 1;
            m.FadeToWhite(kFadeSpeed);
        } else {
            name.clear();
            StartInput();
        }
    }
    // fadeValue reaches -1 when the black fade finishes; only then is the ring created and this
    // task deleted, so nothing may touch members after delete this.
    if (!confirming && leaving && m.fadeValue == -1.0f) {
        KillOthersOfKind(kInformationKind);
        KillOthersOfKind(kEffectKind);
        new CSaveSlot();
        delete this;
        return;
    }
    if (confirmed && m.fadeValue == 1.0f) {
        KillOthersOfKind(kInformationKind);
        KillOthersOfKind(kEffectKind);
        new CCharacterSelect();
        delete this;
    }
}

void CNameEntry::Draw() {
    bar.Draw(frame, 0, 8, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    // The cat bobs 20 pixels around y 80 with a period of about 188 frames (2π·30).
    if (neko.loaded) neko.Draw(500.0f, 80.0f + 20.0f * std::sin(static_cast<float>(frame) / 30.0f), 1.0f, 0);
    if (balloon.loaded) balloon.Draw(48.0f, 328.0f, 1.0f, 0);
    if (field.loaded) field.Draw(37.0f, 188.0f, 1.0f, 0);
    // Once a name is taken, the fixed text replaces the live input and the IME mode text.
    if (confirming || confirmed) {
        nameText.Draw(70.0f, 240.0f, 1.0f);
    } else {
        plat::DrawImeModeText(70, 238);
        plat::TextInputDraw(input, 100, 256);
    }
}

}  // namespace tolvimar
