// The input state behind input.h, filled by the display's event pump, by scripted input in
// headless mode and by the test hooks. Platform-internal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::detail {

// One pad as read at the last pump. Buttons: bit n-1 for button n. Axes raw -32768..32767.
struct PadSnapshot {
    bool connected = false;
    uint32_t buttons = 0;
    uint32_t dirs = 0;  // pad::Up | pad::Down | pad::Left | pad::Right from the d-pad or hat
    int axisX = 0;
    int axisY = 0;
};

// Direction bits of a stick beyond 35 % of its range.
uint32_t StickDirections(int axisX, int axisY);
// The pad word bits of a pad: d-pad, stick and buttons.
uint32_t PadBits(const PadSnapshot& pad);
// A raw axis value scaled to -1000..1000.
int ScaleAxis(int raw);

// Forgets every key, button, position, wheel turn, pad, text, binding and queued change.
void ResetInput();

// One change of input as the event queue reports it. Presses and releases of keys, mouse buttons
// and pad buttons (and the pad's d-pad, its directions as one input) are queued and applied by
// ApplyQueuedInput, each input changing at most once per pump and its own changes kept in the
// order they came: a press released before the pump is a press in that pump and a release in the
// next, so the game, which reads the state once a frame, sees every press. Other inputs go on
// meanwhile; the mouse's moves after a change of its buttons wait for the next pump, so that a click
// is seen where it was made.
struct InputChange {
    enum class Kind : uint8_t { Key, MouseButton, MouseMove, PadButton, PadDirs, PadAxis };
    Kind kind = Kind::Key;
    int code = 0;  // Key: key code; MouseButton: MouseLeft | MouseRight | MouseMiddle; PadButton: 1..28;
                   // PadDirs: the directions held (pad::Up | ...); PadAxis: 0 x, 1 y
    bool down = false;
    int x = 0;  // MouseMove: position in back-buffer pixels; PadAxis: raw value in x
    int y = 0;
};
void QueueInput(const InputChange& change);
// Applies the queued changes but those to an input already changed in this call (and the changes
// after them to that input), which stay for the next. Past kMaxQueuedInput queued changes, the
// oldest are applied at once, as they would be by the next pumps.
void ApplyQueuedInput();
size_t QueuedInputCount();
constexpr size_t kMaxQueuedInput = 4096;

void SetKey(int code, bool down);
void SetKeys(const uint8_t states[256]);
void SetMouseButtons(int bits);
// Stores the mouse position in back-buffer pixels; a change counts as a move.
void SetMousePosition(int x, int y);
// True when the mouse moved since the last call.
bool TakeMouseMoved();
void AddWheel(float notches);
PadSnapshot& Pad();

// Text typed since the last TakeTextInput, in CP932 bytes. While text input is active the
// editing keys also arrive here as control codes: 0x08 back space, 0x09 tab, 0x0D return,
// 0x1B escape, 0x10 delete, 0x1D left, 0x1C right, 0x1A home, 0x19 end. At most 4096 bytes
// are kept; later input is dropped until the next take.
void AppendText(std::string_view cp932);
std::string TakeTextInput();
void SetTextInputActive(bool on);
bool IsTextInputActive();
// Control code of a key for text input (see above); 0 for other keys.
char TextControlCode(int keyCode);

}  // namespace plat::detail
