#include "core/input/input.h"
#include "core/input/p_key.h"

#include <algorithm>
#include <iterator>

#include "platform/plat.h"

namespace {

uint32_t g_PKeyPresses = 0;

ShootingActiveQuery g_shootingActive = nullptr;

}  // namespace

void SetShootingActiveQuery(ShootingActiveQuery query) {
    g_shootingActive = query;
}

CInput::CInput() {
    plat::BindKeysToPadBit(16, {plat::key::Z, plat::key::Space, plat::key::Return});
    plat::BindKeysToPadBit(32, {plat::key::X, plat::key::Escape});
    plat::BindKeysToPadBit(inputbit::kMenu, {plat::key::M});
}

void CInput::Update() {
    using namespace inputbit;
    // 1-2: the previous words, then the pad word for the input type.
    prevPadWord = padWord;
    prevInputWord = inputWord;
    inputType = padEnabled ? kInputTypePad : kInputTypeKeyboard;
    padWord = plat::GetPadState(inputType == kInputTypePad);
    // 3: the first pad's stick beyond a tenth of its range.
    int x = 0, y = 0;
    if (padEnabled && plat::GetPadAnalog(&x, &y)) {
        if (x > 100) padWord |= kRight;
        if (x < -100) padWord |= kLeft;
        if (y > 100) padWord |= kDown;
        if (y < -100) padWord |= kUp;
    }
    // 4: pad roles from the word as read.
    const uint32_t r = padWord;
    padWord &= ~(kDecide | kCancel | kRapid | kSkip);
    if (r & shotMask) padWord |= kDecide;
    if (r & bombMask) padWord |= kCancel;
    if (r & rapidMask) padWord |= kRapid;
    if (r & skipMask) padWord |= kSkip;
    // 5: keys read from the last frame's states (the states are refreshed below).
    uint8_t now[256];
    plat::GetKeyStates(now);
    if (now[plat::key::LShift] || now[plat::key::RShift] || now[plat::key::LControl] ||
        now[plat::key::RControl])
        padWord |= kSkip;
    if (now[plat::key::P]) padWord |= kP;
    constexpr uint32_t kChoiceKeys = kDown | kLeft | kRight | kUp | kDecide | kCancel | kMenu;
    if (padWord & ~prevPadWord & kChoiceKeys) {
        keysInUse = 1;
        ++keyPresses;
    }
    // 6: mouse buttons into the input word.
    const int previousButtons = mouseButtons;
    mouseButtons = plat::GetMouseButtons();
    if (mouseButtons & ~previousButtons) keysInUse = 0;
    inputWord = padWord;
    if (mouseButtons & plat::MouseLeft) inputWord |= kDecide;
    if (mouseButtons & plat::MouseRight) inputWord |= kCancel;
    // 7: wheel.
    wheel = plat::TakeWheel();
    if (wheel > 0) inputWord |= kUp;
    if (wheel < 0) inputWord |= kDown;
    // 8-11: raw word, lock, focus, replay stream.
    rawWord = inputWord;
    const bool locked = lockCounter > 0;
    if (locked) padWord = inputWord = 0;
    CReplay& stream = CurrentStream();
    if (!stream.playback && !plat::IsWindowActive()) inputWord = 0;
    inputWord = stream.Process(inputWord);
    // 12: key repeat of held directions: the previous word is cleared every second frame.
    if (inputWord < 16 && inputWord == prevInputWord) {
        ++repeatCounter;
        if (repeatCounter > kRepeatDelay && (repeatCounter % 2) == 0) prevInputWord = 0;
    } else {
        repeatCounter = 0;
    }
    // 13: key states.
    if (now[plat::key::P] && !keys[plat::key::P]) ++g_PKeyPresses;
    std::copy(std::begin(keys), std::end(keys), std::begin(prevKeys));
    std::copy(std::begin(now), std::end(now), std::begin(keys));
    // 14: mouse in game-screen pixels.
    int mx = 0, my = 0;
    plat::GetMousePosition(&mx, &my);
    const float scale = presentScale > 0 ? presentScale : 1.0f;
    const int gx = static_cast<int>(static_cast<float>(mx - presentX) / scale) - viewX;
    const int gy = static_cast<int>(static_cast<float>(my - presentY) / scale) - viewY;
    mouseMoveX = mouseX - gx;
    mouseMoveY = mouseY - gy;
    mouseX = gx;
    mouseY = gy;
    if (mouseMoveX != 0 || mouseMoveY != 0) keysInUse = 0;
    // 15: the lock counts down.
    if (lockCounter > 0) --lockCounter;
    // Held over a lock or a screen change: what is still held from then is no new press (the
    // replayed word is the recording's, so a stream that plays back is left as it was recorded).
    if (stream.playback) {
        heldOver = 0;
    } else {
        if (locked) heldOver |= rawWord;
        heldOver &= rawWord;
        prevInputWord |= inputWord & heldOver;
    }
}

void CInput::HoldUntilReleased() {
    heldOver |= rawWord;
    prevInputWord |= inputWord;
}

bool CInput::IsPushedH() const {
    return keys[plat::key::H] && !prevKeys[plat::key::H];
}

bool CInput::IsPushedDecideEx() const {
    if (g_shootingActive && g_shootingActive())
        return Pushed(inputbit::kDecide) || (inputWord & inputbit::kSkip);
    return Pushed(inputbit::kDecide) || Pushed(inputbit::kDown);
}

void CInput::SetReplayStartScore(int stream, int64_t score) {
    if (stream < 0 || stream >= kReplayStreams) return;
    replays[stream].startScore = score;
}

CMouseCursor::CMouseCursor() {
    plat::SetCursorShape(plat::CursorShape::Arrow);
}

void CMouseCursor::ApplyShape() {
    // The cursor this object hid comes back with any other mode.
    if (mode != kHidden && hidden_) {
        plat::ShowCursor(true);
        hidden_ = false;
    }
    switch (mode) {
        case kHidden:
            plat::ShowCursor(false);
            hidden_ = true;
            break;
        case kHand:
            plat::SetCursorShape(plat::CursorShape::Hand);
            break;
        case kScroll:
            plat::SetCursorShape(plat::CursorShape::Scroll);
            break;
        case kGrab:
            plat::SetCursorShape(plat::CursorShape::Grab);
            break;
        default:
            break;
    }
}

void CInput::ResetReplays() {
    for (CReplay& r : replays) r.Reset();
}

uint32_t PKeyPresses() {
    return g_PKeyPresses;
}
