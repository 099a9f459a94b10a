/*
 * Keeps one process-wide input state: keys, mouse, wheel, pad snapshot, key-to-pad bindings, typed
 * text and a queue of pending changes. The platform side either sets values directly through the
 * detail setters or queues changes with QueueInput. ApplyQueuedInput applies at most one
 * transition per input per call and holds the rest back, so every press and release stays visible
 * to a reader in between. The game reads through GetPadState, which merges the arrow and numpad
 * keys, the bindings and the pad, and through the mouse and analog getters. The Take functions
 * hand over what has accumulated and clear it.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/input/input_state.h"

namespace plat {

namespace {

// A pad bit set while any of its keys is down. keys holds up to four codes in 1..255, and count
// says how many of them are used.
struct Binding {
    uint32_t bit = 0;
    int keys[4] = {0, 0, 0, 0};
    int count = 0;
};

// keys holds 1 for down and 0 for up. queue holds the changes ApplyQueuedInput has not yet
// applied.
struct InputState {
    uint8_t keys[256] = {};
    int mouseX = 0;
    int mouseY = 0;
    bool mouseMoved = false;
    int mouseButtons = 0;
    float wheel = 0.0f;
    detail::PadSnapshot pad;
    std::vector<Binding> bindings;
    std::string text;
    bool textActive = false;
    std::deque<detail::InputChange> queue;
};

// Built on first use; ResetInput assigns a fresh value to it.
InputState& State() {
    static InputState state;
    return state;
}

// Limit in bytes on typed text kept between TakeTextInput calls.
constexpr size_t kMaxText = 4096;
// 35 % of the stick's range.
constexpr int kStickThreshold = 11468;

struct KeyDirection {
    int code;
    uint32_t bit;
};
// GetPadState always checks these, whatever the bindings are.
constexpr KeyDirection kKeyDirections[] = {
    {key::Up, pad::Up},      {key::Down, pad::Down},    {key::Left, pad::Left},    {key::Right, pad::Right},
    {key::Numpad8, pad::Up}, {key::Numpad2, pad::Down}, {key::Numpad4, pad::Left}, {key::Numpad6, pad::Right},
};

}  // namespace

namespace detail {

// The test is strict, so an axis at exactly ±kStickThreshold sets nothing, while axisX -20000 sets
// Left. Negative Y counts as Up.
uint32_t StickDirections(int axisX, int axisY) {
    uint32_t bits = 0;
    if (axisX < -kStickThreshold) bits |= pad::Left;
    if (axisX > kStickThreshold) bits |= pad::Right;
    if (axisY < -kStickThreshold) bits |= pad::Up;
    if (axisY > kStickThreshold) bits |= pad::Down;
    return bits;
}

// Only the low four bits of dirs are kept. Button n (1-based) sits in bit n-1 of buttons and maps
// to pad::ButtonBit(n).
uint32_t PadBits(const PadSnapshot& p) {
    if (!p.connected) return 0;
    uint32_t bits = (p.dirs & 0xF) | StickDirections(p.axisX, p.axisY);
    for (int n = 1; n <= pad::MaxButtons; ++n) {
        if (p.buttons & (1u << (n - 1))) bits |= pad::ButtonBit(n);
    }
    return bits;
}

int ScaleAxis(int raw) {
    // For example, 16384 * 1000 / 32767 truncates to 500, and -32768 gives -1000. The clamp bounds
    // any raw value beyond the 16-bit range.
    long v = static_cast<long>(raw) * 1000 / 32767;
    return static_cast<int>(std::clamp(v, -1000L, 1000L));
}

// Clears everything, including the bindings, typed text and queued changes.
void ResetInput() {
    State() = InputState{};
}

void SetKey(int code, bool down) {
    if (code < 0 || code > 255) return;
    State().keys[code] = down ? 1 : 0;
}

// Replaces all 256 states at once, with no change tracking.
void SetKeys(const uint8_t states[256]) {
    std::memcpy(State().keys, states, 256);
}

void SetMouseButtons(int bits) {
    State().mouseButtons = bits & (MouseLeft | MouseRight | MouseMiddle);
}

void SetMousePosition(int x, int y) {
    InputState& s = State();
    if (x != s.mouseX || y != s.mouseY) s.mouseMoved = true;
    s.mouseX = x;
    s.mouseY = y;
}

// Reads and clears the flag, so each move is reported once.
bool TakeMouseMoved() {
    bool moved = State().mouseMoved;
    State().mouseMoved = false;
    return moved;
}

// NaN and infinities are dropped so the sum stays finite until TakeWheel.
void AddWheel(float notches) {
    if (std::isfinite(notches)) State().wheel += notches;
}

PadSnapshot& Pad() {
    return State().pad;
}

void QueueInput(const InputChange& change) {
    std::deque<InputChange>& q = State().queue;
    q.push_back(change);
    // Far more than a frame's worth: the game is not taking input, so only the end state counts.
    while (q.size() > kMaxQueuedInput) ApplyQueuedInput();
}

size_t QueuedInputCount() {
    return State().queue.size();
}

void ApplyQueuedInput() {
    InputState& s = State();
    // Each input once: keys by code, then mouse buttons, pad buttons and pad directions. An input
    // changed in this call, or one with a change held back, holds back its further changes; the
    // mouse's moves after a button's change wait for the next call, so that a click is seen where
    // it was made, and so do the button changes after a move that waits (whichever button), so
    // that a press of another button is not seen where the first was.
    uint8_t keysChanged[256] = {}, keysHeld[256] = {};
    // Per call, "changed" marks inputs already given a transition, and "held" marks inputs with a
    // change deferred to the next call.
    int mouseChanged = 0, mouseHeld = 0;
    bool moveHeld = false;
    uint32_t padChanged = 0, padHeld = 0, dirsChanged = 0, dirsHeld = 0;
    std::deque<InputChange> later;
    using K = InputChange::Kind;
    for (const InputChange& c : s.queue) {
        bool hold = false;
        switch (c.kind) {
            case K::Key: {
                // Codes outside 1..255 are dropped rather than held.
                if (c.code < 1 || c.code > 255) break;
                const uint8_t want = c.down ? 1 : 0;
                // A key up with down, up, down queued applies the down now; the up differs from an
                // applied change, so it is held, and the second down waits behind it. A change
                // that matches the current state passes and changes nothing.
                hold = keysHeld[c.code] || (s.keys[c.code] != want && keysChanged[c.code]);
                if (hold) {
                    keysHeld[c.code] = 1;
                } else if (s.keys[c.code] != want) {
                    keysChanged[c.code] = 1;
                    s.keys[c.code] = want;
                }
                break;
            }
            case K::MouseButton: {
                const int bit = c.code & (MouseLeft | MouseRight | MouseMiddle);
                if (!bit) break;
                const bool change = ((s.mouseButtons & bit) != 0) != c.down;
                // Once a move has been held, every later button change is held as well.
                hold = moveHeld || (mouseHeld & bit) || (change && (mouseChanged & bit));
                if (hold) {
                    mouseHeld |= bit;
                } else if (change) {
                    mouseChanged |= bit;
                    s.mouseButtons ^= bit;
                }
                break;
            }
            case K::MouseMove:
                // A move waits if any button changed or was held in this call.
                hold = (mouseHeld | mouseChanged) != 0;
                moveHeld = moveHeld || hold;
                // This goes through SetMousePosition so that mouseMoved is set.
                if (!hold) SetMousePosition(c.x, c.y);
                break;
            case K::PadButton: {
                if (c.code < 1 || c.code > pad::MaxButtons) break;
                const uint32_t bit = 1u << (c.code - 1);
                const bool change = ((s.pad.buttons & bit) != 0) != c.down;
                hold = (padHeld & bit) || (change && (padChanged & bit));
                if (hold) {
                    padHeld |= bit;
                } else {
                    // Any accepted pad event marks the pad as connected, even if it changes
                    // nothing.
                    s.pad.connected = true;
                    if (change) {
                        padChanged |= bit;
                        s.pad.buttons ^= bit;
                    }
                }
                break;
            }
            case K::PadDirs: {
                const uint32_t want = static_cast<uint32_t>(c.code) & 0xF;
                const uint32_t differ = want ^ s.pad.dirs;
                hold = dirsHeld != 0 || (differ & dirsChanged) != 0;
                if (hold) {
                    // Bit 0x10 keeps dirsHeld nonzero when differ is 0, so every later direction
                    // event also waits and the order is kept.
                    dirsHeld |= differ | 0x10;
                } else {
                    s.pad.connected = true;
                    dirsChanged |= differ;
                    s.pad.dirs = want;
                }
                break;
            }
            // Axis values are never held: the last one queued wins. Code 0 sets X and any other
            // code sets Y.
            case K::PadAxis:
                s.pad.connected = true;
                (c.code == 0 ? s.pad.axisX : s.pad.axisY) = std::clamp(c.x, -32768, 32767);
                break;
        }
        if (hold) later.push_back(c);
    }
    // Only the held changes remain, in their original order.
    s.queue.swap(later);
}

// Appends typed text up to kMaxText bytes; anything beyond is dropped.
void AppendText(std::string_view cp932) {
    std::string& t = State().text;
    if (t.size() >= kMaxText) return;
    size_t room = kMaxText - t.size();
    if (cp932.size() > room) {
        // Never keep half of a double-byte character.
        size_t cut = 0;
        while (cut < cp932.size()) {
            uint8_t c = static_cast<uint8_t>(cp932[cut]);
            // Bytes 0x81..0x9F and 0xE0..0xFC count as the first byte of a two-byte character.
            // With 3 bytes of room, a single byte followed by a two-byte character fits exactly;
            // with 2 bytes of room, only the single byte is kept.
            size_t len = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
            if (cut + len > room) break;
            cut += len;
        }
        cp932 = cp932.substr(0, cut);
    }
    t.append(cp932);
}

// The swap hands over the text and leaves the buffer empty.
std::string TakeTextInput() {
    std::string out;
    out.swap(State().text);
    return out;
}

void SetTextInputActive(bool on) {
    State().textActive = on;
}
bool IsTextInputActive() {
    return State().textActive;
}

// Any code not listed maps to 0, so a caller can treat 0 as having no control character.
char TextControlCode(int keyCode) {
    switch (keyCode) {
        case 0x0E:
            return 0x08;
        case 0x0F:
            return 0x09;
        case 0x1C:
        case 0x9C:
            return 0x0D;
        case 0x01:
            return 0x1B;
        case 0xD3:  // Delete, cursor keys, Home and End: the text input's editing codes
            return 0x10;
        case 0xCB:
            return 0x1D;
        case 0xCD:
            return 0x1C;
        case 0xC7:
            return 0x1A;
        case 0xCF:
            return 0x19;
        default:
            return 0;
    }
}

}  // namespace detail

void GetKeyStates(uint8_t out[256]) {
    std::memcpy(out, State().keys, 256);
}

// Any earlier binding for the bit is removed first, so a call replaces it. Bit 0, a null list or a
// count of 0 or less only unbinds. Invalid codes are skipped and at most four are kept: {0, 300,
// 30} binds only 30.
void BindKeysToPadBit(uint32_t padBit, const int* keys, int count) {
    std::vector<Binding>& list = State().bindings;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Binding& b) { return b.bit == padBit; }),
               list.end());
    if (padBit == 0 || keys == nullptr || count <= 0) return;
    Binding b;
    b.bit = padBit;
    for (int i = 0; i < count && b.count < 4; ++i) {
        if (keys[i] >= 1 && keys[i] <= 255) b.keys[b.count++] = keys[i];
    }
    if (b.count > 0) list.push_back(b);
}

void BindKeysToPadBit(uint32_t padBit, std::initializer_list<int> keys) {
    BindKeysToPadBit(padBit, keys.begin(), static_cast<int>(keys.size()));
}

// Pad bits are merged in only when includePad1 is true.
uint32_t GetPadState(bool includePad1) {
    const InputState& s = State();
    uint32_t bits = 0;
    for (const KeyDirection& d : kKeyDirections) {
        if (s.keys[d.code]) bits |= d.bit;
    }
    for (const Binding& b : s.bindings) {
        for (int i = 0; i < b.count; ++i) {
            if (s.keys[b.keys[i]]) {
                bits |= b.bit;
                break;
            }
        }
    }
    if (includePad1) bits |= detail::PadBits(s.pad);
    return bits;
}

// Each axis is scaled to -1000..1000. Both are 0, and the result is false, while no pad is
// connected.
bool GetPadAnalog(int* x, int* y) {
    const detail::PadSnapshot& p = State().pad;
    int ax = p.connected ? detail::ScaleAxis(p.axisX) : 0;
    int ay = p.connected ? detail::ScaleAxis(p.axisY) : 0;
    if (x) *x = ax;
    if (y) *y = ay;
    return p.connected;
}

int GetMouseButtons() {
    return State().mouseButtons;
}

void GetMousePosition(int* x, int* y) {
    if (x) *x = State().mouseX;
    if (y) *y = State().mouseY;
}

// Returns the sum of notches since the last call and clears it.
float TakeWheel() {
    float w = State().wheel;
    State().wheel = 0.0f;
    return w;
}

}  // namespace plat
