// Mapping of SDL scancodes and of key names (for scripted input) to the engine's key codes.
#pragma once

#include <string_view>

namespace plat::detail {

// Key code (1..255) of an SDL scancode; 0 for keys without one.
int ScancodeToKeyCode(int sdlScancode);

// Key code of a key name ("Z", "SPACE", "RETURN", "F12", "NUMPAD8", "UP", ... case-insensitive)
// or of a hexadecimal code "0x2C"; 0 when unknown.
int KeyCodeFromName(std::string_view name);

}  // namespace plat::detail
