// CInput folds keyboard, first game pad and mouse into one input word per frame, keeps the
// previous word for press tests and passes each word through the current replay stream.
// CMouseCursor applies the cursor shape that the widgets ask for.
#pragma once

#include <cstdint>

#include "core/input/replay.h"

// Input word bits.
namespace inputbit {
constexpr uint32_t kDown = 0x1;
constexpr uint32_t kLeft = 0x2;
constexpr uint32_t kRight = 0x4;
constexpr uint32_t kUp = 0x8;
constexpr uint32_t kDecide = 0x10;  // decide and shot
constexpr uint32_t kCancel = 0x20;  // cancel and bomb
constexpr uint32_t kRapid = 0x40;   // rapid shot
constexpr uint32_t kMenu = 0x800;   // the system menu: M, the pad's button 8 (start)
constexpr uint32_t kP = 0x1000;
constexpr uint32_t kSkip = 0x4000;  // Shift, Ctrl or the skip role
}  // namespace inputbit

// Whether a shooting world exists and is active (filled by the shooting game; none: false).
using ShootingActiveQuery = bool (*)();
void SetShootingActiveQuery(ShootingActiveQuery query);

class CInput {
public:
    static constexpr int kInputTypePad = 0x1001;       // keyboard and first pad
    static constexpr int kInputTypeKeyboard = 0x1000;  // keyboard only
    static constexpr int kRepeatDelay = 50;

    CInput();
    virtual ~CInput() = default;

    // Once per full frame.
    virtual void Update();
    // The H key went down this frame.
    virtual bool IsPushedH() const;
    // Bit 0x1000 pressed.
    virtual bool IsPushedP() const { return Pushed(inputbit::kP); }

    bool IsPushedDecide() const { return Pushed(inputbit::kDecide); }
    bool IsPushedCancel() const { return Pushed(inputbit::kCancel); }
    bool IsPushedUp() const { return Pushed(inputbit::kUp); }
    bool IsPushedDown() const { return Pushed(inputbit::kDown); }
    bool IsPushedLeft() const { return Pushed(inputbit::kLeft); }
    bool IsPushedRight() const { return Pushed(inputbit::kRight); }
    bool IsUpOnChange() const { return inputWord != prevInputWord && (inputWord & inputbit::kUp); }
    bool IsDownOnChange() const { return inputWord != prevInputWord && (inputWord & inputbit::kDown); }
    bool IsPushedMenu() const { return Pushed(inputbit::kMenu); }
    bool IsPushedDecideAny() const { return Pushed(inputbit::kDecide) || Pushed(inputbit::kP); }
    bool IsPushedDecideEx() const;
    // Decide went down this frame on the keyboard or a pad, not on the mouse.
    bool IsPushedDecideByKey() const { return Pushed(inputbit::kDecide) && (padWord & inputbit::kDecide); }

    // Every stream becomes empty: its record buffers freed, its mode, flags and counters 0.
    void ResetReplays();
    // The start score of a stream (0-19; other indexes are ignored).
    void SetReplayStartScore(int stream, int64_t score);
    CReplay& CurrentStream() {
        return replays[currentStream >= 0 && currentStream < kReplayStreams ? currentStream : 0];
    }

    float wheel = 0;       // notches of the last update, positive away from the user
    int mouseButtons = 0;  // 1 left, 2 right, 4 middle
    CReplay replays[kReplayStreams];
    int currentStream = 0;
    int lockCounter = 0;  // while above 0 both words are 0
    uint8_t keys[256] = {};
    uint8_t prevKeys[256] = {};
    uint32_t padWord = 0;
    uint32_t prevPadWord = 0;
    uint32_t inputWord = 0;
    uint32_t prevInputWord = 0;
    uint32_t rawWord = 0;  // before the lock and the replay stream
    int inputType = kInputTypePad;
    int repeatCounter = 0;
    // Pad roles (settings PAD SHOTBUTTON, BOMBBUTTON, RAPIDSHOTBUTTON, SKIPBUTTON) and PAD ENABLE.
    uint32_t shotMask = 16;
    uint32_t bombMask = 32;
    uint32_t rapidMask = 64;
    uint32_t skipMask = 128;
    bool padEnabled = true;
    // Mouse in game-screen pixels and its movement (previous minus current).
    int mouseX = 0;
    int mouseY = 0;
    int mouseMoveX = 0;
    int mouseMoveY = 0;
    // The letterbox offsets and scale of the present (from the user settings).
    int presentX = 0;
    int presentY = 0;
    float presentScale = 1.0f;
    // The game view's top-left on the screen (CMain::CentreView): the mouse is read in its pixels.
    int viewX = 0;
    int viewY = 0;
    // Whether the player's last input came from the keys or a pad (a press of a direction,
    // decide or cancel) rather than the mouse (moved or a button pressed): screens that offer a
    // choice then show their keyboard focus from the start.
    uint8_t keysInUse = 0;
    // The count of the updates that saw a new press of a direction, decide, cancel or the menu on
    // the keyboard or a pad (what puts the player on the keys): a group tells by it whether a press
    // was made while it was up.
    uint32_t keyPresses = 0;
    // The bits held when the last lock ran or HoldUntilReleased was called and held ever since:
    // they read as held, never as pressed, until they are let go.
    uint32_t heldOver = 0;

    // Everything held now (keys, pad buttons, mouse buttons) has acted already: it reads as held,
    // not pressed, until it is let go and pressed anew. Screens that open or close, and a game
    // that hands back to another, call it so that a key held across the change acts on nothing.
    void HoldUntilReleased();

private:
    bool Pushed(uint32_t bit) const { return ((inputWord ^ prevInputWord) & inputWord & bit) != 0; }
};

// One button group's keyboard focus, the same for every group. The player is on the keys
// (CInput::keysInUse) from a new press of a direction, decide or cancel on the keyboard or a pad
// until the mouse moves or a mouse button is pressed; only then does a group show a focus. The
// rule: the first press shows a focus and does not also act; the next presses move it and decide
// acts on it. A group the player opens by a key (the system menu by M, a question by decide) takes
// that press as its first: its first update on the keys shows the focus on its default button and
// acts on nothing. A group the story brings up by itself (the title, a choice, the shop, the map:
// WaitForPress) shows nothing until a press made while it is up, so a press made before it
// appeared (paging the text) neither acts on it nor lights it. No key acts on a button the player
// could not see lit, and the pointer, resting or not, takes no key's decide.
class CKeyFocus {
public:
    enum Step {
        kMouse,    // the player is on the mouse: no focus shown, the pointer points
        kWaiting,  // on the keys, but no press made on the group yet: no focus, presses spent
        kShown,    // the focus has just been shown on the default: this update's presses are spent
        kKeys,     // the focus is shown: presses move it and decide act on it
    };
    Step Track(const CInput& in) {
        if (!started_) {
            started_ = true;
            pressesSeen_ = in.keyPresses;
        }
        if (!in.keysInUse) {
            shown_ = false;
            return kMouse;
        }
        if (!shown_) {
            if (waits_ && in.keyPresses == pressesSeen_) return kWaiting;
            shown_ = true;
            return kShown;
        }
        return kKeys;
    }
    bool Shown() const { return shown_; }
    // The next update on the keys shows the focus anew (on the default) and spends its presses; a
    // group that waits for a press waits for a new one.
    void Hide() {
        shown_ = false;
        started_ = false;
    }
    // The group came up by the story, not by the player's key: its focus shows at the first press
    // made while it is up (the press that brought it up, or any earlier, does not count).
    void WaitForPress() { waits_ = true; }

private:
    bool shown_ = false;
    bool waits_ = false;
    bool started_ = false;
    uint32_t pressesSeen_ = 0;
};

class CMouseCursor {
public:
    enum Mode { kHidden = 0, kKeep = 1, kHand = 2, kScroll = 3, kGrab = 4 };

    CMouseCursor();
    virtual ~CMouseCursor() = default;
    // Applies the requested shape; early in every frame.
    void ApplyShape();

    int mode = kKeep;

private:
    bool hidden_ = false;  // mode 0 hid the cursor; the next other mode shows it again
};
