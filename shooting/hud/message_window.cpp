/*
 * Runs the message box, its prompt mark and its typed text. The box and the prompt share
 * StepOpenClose; the prompt's sprite is the world's. The world's functions at the end create tasks
 * on demand and track them through the messageWindow and messageText handles. The text holds a
 * handle to its prompt: it creates the prompt when typing finishes and closes it when the text
 * changes. Updates stop while modal, and draws stop while P is held.
 */
#include "shooting/hud/message_window.h"

#include <algorithm>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

bool PHeld() {
    return g_Main && (g_Main->input.inputWord & inputbit::kP) != 0;
}

bool Modal() {
    return g_Main && g_Main->modal != 0;
}

// A sprite without any motion (its file missing) has nothing to play: its motions end at once.
bool MotionEnded(const CSprite& sprite, int32_t counter) {
    // A skeleton sprite without a motion never ends, so it stays opening or closing.
    if (!sprite.GetCurrentMotion()) return sprite.kind != CSprite::kSkeleton;
    return sprite.IsPastMotionEnd(counter);
}

CSprite* PromptSprite() {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kPrompt) : nullptr;
}

}  // namespace

// The closing branch never resets the counter; Close does that before the state changes. A closed
// state does nothing.
void StepOpenClose(CSprite& sprite, int32_t& state, int32_t& counter) {
    if (state == kOpening) {
        sprite.SetMotion(0);
        if (MotionEnded(sprite, counter)) {
            state = kOpen;
            // The counter is reset so the loop motion plays from its first frame.
            sprite.SetMotion(1);
            counter = 0;
        }
    } else if (state == kOpen) {
        sprite.SetMotion(1);
    } else if (state == kClosing) {
        sprite.SetMotion(2);
        if (MotionEnded(sprite, counter)) state = kClosed;
    }
}

// ---------------------------------------------------------------- the box

CMessageWindow::CMessageWindow() {
    kind = kTaskKind;
    SetPriority(kPriority);
    sprite.Load(false, false, true, false, kSprite);
    if (g_ShootingWorld) {
        x = g_ShootingWorld->messageX;
        y = g_ShootingWorld->messageY;
    }
}

void CMessageWindow::Reopen() {
    // An opening or open box is left alone, so its motion does not restart.
    if (state != kClosing && state != kClosed) return;
    state = kOpening;
    frameCounter = 0;
}

// The closing motion plays from its first frame.
void CMessageWindow::Close() {
    if (state == kClosing || state == kClosed) return;
    state = kClosing;
    frameCounter = 0;
}

void CMessageWindow::Update() {
    if (Modal()) return;  // the box's motion holds under the pause menu
    ++frameCounter;
    StepOpenClose(sprite, state, frameCounter);
}

void CMessageWindow::Draw() {
    // A closed box stays a task but draws nothing until Reopen.
    if (PHeld() || state == kClosed) return;
    // windowAlpha is a percentage: 80 draws at 0.8. Without a config the box is opaque.
    const float alpha = static_cast<float>(g_GlobalConfig ? g_GlobalConfig->windowAlpha : 100) / 100.0f;
    sprite.Draw(frameCounter, x, y, alpha, 1.0f, 1.0f, 0.0f, 0);
}

// ---------------------------------------------------------------- the prompt

CPrompt::CPrompt(float px, float py) : x(px), y(py) {
    kind = kTaskKind;
    SetPriority(kPriority);
}

void CPrompt::Close() {
    if (state == kClosing || state == kClosed) return;
    state = kClosing;
    frameCounter = 0;
}

void CPrompt::Update() {
    if (Modal()) return;
    ++frameCounter;
    CSprite* sprite = PromptSprite();
    if (sprite) {
        StepOpenClose(*sprite, state, frameCounter);
    } else if (state == kClosing) {
        state = kClosed;
    }
    // Once closed, the prompt deletes itself; its owner forgot the handle in ClosePrompt.
    if (state == kClosed) delete this;
}

void CPrompt::Draw() {
    if (PHeld() || state == kClosed) return;
    if (CSprite* sprite = PromptSprite()) sprite->DrawAt(frameCounter, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

// ---------------------------------------------------------------- the text

CMessageText::CMessageText(const std::string& initial) {
    kind = kTaskKind;
    SetPriority(kPriority);
    const float left = g_ShootingWorld ? static_cast<float>(g_ShootingWorld->messageX) : 0.0f;
    const float top = g_ShootingWorld ? static_cast<float>(g_ShootingWorld->messageY) : 0.0f;
    // The text sits at an offset inside the box: messageX 100 gives x 164.
    x = left + kTextOffsetX;
    y = top + kTextOffsetY;
    // One count is one character (a pause after punctuation counts four).
    text.step = 1;
    text.ApplyFont();
    text.SetText(initial);
}

CMessageText::~CMessageText() {
    // The prompt is deleted with the text, so no mark outlives it.
    delete prompt.Get();
}

int32_t CMessageText::Shown() const {
    // shown is a double that reaches kWholeText, and the clamp keeps the result at most 9999.
    return static_cast<int32_t>(std::min(shown, static_cast<double>(kWholeText)));
}

void CMessageText::SetText(const std::string& value) {
    // Every per-text counter is reset, so timing for auto-advance and confirmation restarts with
    // the new text.
    ClosePrompt();
    shown = 0.0;
    shownFrames_ = 0;
    heldThroughout_ = true;
    text.SetText(value);
}

void CMessageText::SetNamePlate(const std::string& path) {
    namePlate.reset();
    if (path.empty()) return;
    namePlate = std::make_unique<CSurface>();
    namePlate->Load(false, false, true, path);
}

void CMessageText::ClosePrompt() {
    if (CPrompt* p = Prompt()) p->Close();
    // The handle is dropped while the prompt plays its closing motion, so MakePrompt can create a
    // fresh one.
    prompt = {};
}

void CMessageText::MakePrompt() {
    // The mark goes half a font size past the end of the revealed part of the current line. The
    // line index is clamped to 0..kLineStrings - 1.
    const float half = static_cast<float>(text.fontSize) / 2.0f;
    const float endX = x + static_cast<float>(text.x + text.RevealedLineWidth());
    const float endY = y + static_cast<float>(text.y + text.lineHeight * std::clamp(text.currentLine, 0,
                                                                                    CText::kLineStrings - 1));
    if (auto* p = new CPrompt(endX + half, endY + half)) prompt = p->Handle();
}

void CMessageText::Update() {
    shownByPress_ = false;
    // The typing is play state: only a pause holds it. A held P only hides the text: the frames
    // around a pause, in which P is down, type as a run without the pause types them.
    if (Modal()) return;
    // The default 60 types 60 x 0.05 = 3 characters a frame. The floor of 5 types 0.25, one every
    // four frames. Above 97 the whole text shows at once.
    const int32_t speed = std::max(g_GlobalConfig ? g_GlobalConfig->messageSpeed : 60, kSlowestSpeed);
    shown += speed * kSpeedFactor;
    if (shown >= kWholeText || speed > kInstantSpeed) shown = kWholeText;
    // The renderer types one character past its count.
    text.Reveal(Shown() - 1);
    // A decide press shows the rest at once; that press confirms nothing more.
    if (!IsFullyShown() && g_Main && g_Main->input.IsPushedDecideAny()) {
        shown = kWholeText;
        text.Reveal(Shown() - 1);
        shownByPress_ = true;
    }
    // The prompt is created once, in the first frame the text is complete.
    if (IsFullyShown() && !prompt) MakePrompt();
    if (!IsFullyShown()) return;
    // Modal frames return early, so only frames of play count toward auto-advance. Any such frame
    // without decide held switches to the longer wait.
    ++shownFrames_;
    if (!g_Main || !(g_Main->input.inputWord & inputbit::kDecide)) heldThroughout_ = false;
}

void CMessageText::Draw() {
    if (PHeld()) return;
    // The name plate sits above and left of the text: x - 32, y - 50.
    if (namePlate) namePlate->Draw(x + kPlateOffsetX, y + kPlateOffsetY, 1.0f, 0);
    text.DrawLines(x, y, 1.0f);
}

}  // namespace tolvimar

// ---------------------------------------------------------------- the world's operations

using tolvimar::CMessageText;
using tolvimar::CMessageWindow;

// An existing box is reopened rather than duplicated.
void CShootingWorld::OpenMessageWindow() {
    if (auto* window = messageWindow.As<CMessageWindow>()) {
        window->Reopen();
        return;
    }
    if (auto* window = new CMessageWindow()) messageWindow = window->Handle();
}

void CShootingWorld::CloseMessageWindow() {
    if (auto* window = messageWindow.As<CMessageWindow>()) window->Close();
    // The box plays its closing motion, but the text and its prompt go at once.
    delete messageText.Get();
    messageText = {};
}

void CShootingWorld::SetPromptText(const std::string& text) {
    if (auto* t = messageText.As<CMessageText>()) {
        t->SetText(text);
        return;
    }
    // The first text creates the text task.
    if (auto* t = new CMessageText(text)) messageText = t->Handle();
}

// A name plate with no text yet creates an empty text task to carry it.
void CShootingWorld::AddPromptText(const std::string& namePlate) {
    auto* t = messageText.As<CMessageText>();
    if (!t) {
        t = new CMessageText("");
        if (!t) return;
        messageText = t->Handle();
    }
    t->SetNamePlate(namePlate);
}

void CShootingWorld::ClosePrompt() {
    if (auto* t = messageText.As<CMessageText>()) t->ClosePrompt();
}
