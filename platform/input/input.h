// Keyboard, game pad and mouse state as the game reads it, refreshed by each PumpEvents.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace plat {

// DirectInput-style (scan-code set 1) key codes for the keys the engine names.
namespace key {
constexpr int Escape = 0x01;
constexpr int Return = 0x1C;
constexpr int LControl = 0x1D;
constexpr int LShift = 0x2A;
constexpr int RShift = 0x36;
constexpr int Space = 0x39;
constexpr int P = 0x19;
constexpr int H = 0x23;
constexpr int Z = 0x2C;
constexpr int X = 0x2D;
constexpr int M = 0x32;
constexpr int F4 = 0x3E;
constexpr int F12 = 0x58;
constexpr int Numpad8 = 0x48;
constexpr int Numpad4 = 0x4B;
constexpr int Numpad6 = 0x4D;
constexpr int Numpad2 = 0x50;
constexpr int RControl = 0x9D;
constexpr int Up = 0xC8;
constexpr int Left = 0xCB;
constexpr int Right = 0xCD;
constexpr int Down = 0xD0;
}  // namespace key

// Pad word bits: directions, then button n (1-based, up to 28) at 0x10 << (n - 1).
namespace pad {
constexpr uint32_t Down = 0x1;
constexpr uint32_t Left = 0x2;
constexpr uint32_t Right = 0x4;
constexpr uint32_t Up = 0x8;
constexpr int MaxButtons = 28;
constexpr uint32_t ButtonBit(int n) {
    return (n >= 1 && n <= MaxButtons) ? (0x10u << (n - 1)) : 0u;
}
}  // namespace pad

// Mouse button bits.
constexpr int MouseLeft = 1;
constexpr int MouseRight = 2;
constexpr int MouseMiddle = 4;

// Key states indexed by key code; non-zero = down.
void GetKeyStates(uint8_t out[256]);

// Makes any of up to four keys (key codes; extra ones are ignored) set padBit in the pad word.
// Binding a bit again replaces its keys; an empty list removes the binding.
void BindKeysToPadBit(uint32_t padBit, std::initializer_list<int> keys);
void BindKeysToPadBit(uint32_t padBit, const int* keys, int count);

// The pad word: arrow keys and numpad 8/2/4/6 give the directions, bound keys their bits;
// with includePad1 the first game pad adds its d-pad/hat, its left stick beyond 35 % of its
// range and its buttons.
uint32_t GetPadState(bool includePad1);

// The first pad's left stick, each axis -1000..1000 (y positive downwards). False when no pad.
bool GetPadAnalog(int* x, int* y);

// MouseLeft | MouseRight | MouseMiddle.
int GetMouseButtons();

// The mouse's client position in back-buffer pixels (through the letterbox and scale of the
// present when the window size differs from the back buffer).
void GetMousePosition(int* x, int* y);

// Wheel notches turned since the last call (positive away from the user).
float TakeWheel();

}  // namespace plat
