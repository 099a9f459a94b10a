/*
 * Maps input to the engine's key codes in two ways. ScancodeToKeyCode looks SDL scancodes up in a
 * dense array that BuildScanMap fills once from the sparse kScanTable. KeyCodeFromName serves the
 * script parser: it accepts a short hexadecimal code or a case-insensitive name from kNames. Both
 * return 0 when nothing matches, and callers take that as "no key". Several scancodes and several
 * names share one code, so neither mapping can be reversed.
 */
#include "platform/input/keycodes.h"

#include <SDL_scancode.h>

#include <array>
#include <cstdint>

namespace plat::detail {

namespace {

// One pair of the sparse table. The code fits a uint8_t, matching the 256-entry key state array.
struct ScanEntry {
    SDL_Scancode scancode;
    uint8_t code;
};

// Scan-code set 1 values, the numbering DirectInput uses.
constexpr ScanEntry kScanTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro / ABNT C1
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // no-convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_LANG5, 0x94},  // half-width / full-width
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_STOP, 0x95},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_SYSREQ, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Value-initialised, so every scancode absent from kScanTable maps to 0. Each table entry must be
// below SDL_NUM_SCANCODES, since it indexes the array directly, and a scancode listed twice would
// keep its last code.
std::array<uint8_t, SDL_NUM_SCANCODES> BuildScanMap() {
    std::array<uint8_t, SDL_NUM_SCANCODES> map{};
    for (const ScanEntry& e : kScanTable) map[e.scancode] = e.code;
    return map;
}

// Names are stored upper-case because the lookup upper-cases only the input. A lower-case name
// here could never match.
struct NameEntry {
    const char* name;
    uint8_t code;
};

// Aliases share a code, such as both escape names. The search is linear and returns the first
// entry whose name matches.
constexpr NameEntry kNames[] = {
    {"ESCAPE", 0x01},   {"ESC", 0x01},         {"1", 0x02},       {"2", 0x03},        {"3", 0x04},
    {"4", 0x05},        {"5", 0x06},           {"6", 0x07},       {"7", 0x08},        {"8", 0x09},
    {"9", 0x0A},        {"0", 0x0B},           {"MINUS", 0x0C},   {"EQUALS", 0x0D},   {"BACKSPACE", 0x0E},
    {"BACK", 0x0E},     {"TAB", 0x0F},         {"Q", 0x10},       {"W", 0x11},        {"E", 0x12},
    {"R", 0x13},        {"T", 0x14},           {"Y", 0x15},       {"U", 0x16},        {"I", 0x17},
    {"O", 0x18},        {"P", 0x19},           {"RETURN", 0x1C},  {"ENTER", 0x1C},    {"LCTRL", 0x1D},
    {"LCONTROL", 0x1D}, {"A", 0x1E},           {"S", 0x1F},       {"D", 0x20},        {"F", 0x21},
    {"G", 0x22},        {"H", 0x23},           {"J", 0x24},       {"K", 0x25},        {"L", 0x26},
    {"LSHIFT", 0x2A},   {"Z", 0x2C},           {"X", 0x2D},       {"C", 0x2E},        {"V", 0x2F},
    {"B", 0x30},        {"N", 0x31},           {"M", 0x32},       {"COMMA", 0x33},    {"PERIOD", 0x34},
    {"SLASH", 0x35},    {"RSHIFT", 0x36},      {"LALT", 0x38},    {"SPACE", 0x39},    {"F1", 0x3B},
    {"F2", 0x3C},       {"F3", 0x3D},          {"F4", 0x3E},      {"F5", 0x3F},       {"F6", 0x40},
    {"F7", 0x41},       {"F8", 0x42},          {"F9", 0x43},      {"F10", 0x44},      {"NUMPAD7", 0x47},
    {"NUMPAD8", 0x48},  {"NUMPAD9", 0x49},     {"NUMPAD4", 0x4B}, {"NUMPAD5", 0x4C},  {"NUMPAD6", 0x4D},
    {"NUMPAD1", 0x4F},  {"NUMPAD2", 0x50},     {"NUMPAD3", 0x51}, {"NUMPAD0", 0x52},  {"F11", 0x57},
    {"F12", 0x58},      {"NUMPADENTER", 0x9C}, {"RCTRL", 0x9D},   {"RCONTROL", 0x9D}, {"RALT", 0xB8},
    {"HOME", 0xC7},     {"UP", 0xC8},          {"PGUP", 0xC9},    {"LEFT", 0xCB},     {"RIGHT", 0xCD},
    {"END", 0xCF},      {"DOWN", 0xD0},        {"PGDN", 0xD1},    {"INSERT", 0xD2},   {"DELETE", 0xD3},
};

// ASCII only and independent of locale, unlike toupper. Bytes outside a..z, UTF-8 bytes included,
// pass through unchanged, so they can match no name.
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Returns -1 for any byte that is not a hex digit, and the caller turns that into "unknown".
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiUpper(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The map is built on the first call; a function-local static is initialised once, even with
// several threads. The range check comes before the index, so negative or too-large scancodes give
// 0 rather than reading outside the array.
int ScancodeToKeyCode(int sdlScancode) {
    static const std::array<uint8_t, SDL_NUM_SCANCODES> map = BuildScanMap();
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return map[static_cast<size_t>(sdlScancode)];
}

int KeyCodeFromName(std::string_view name) {
    // Only "0x" followed by one or two digits counts as hex. "0x123" has length 5, falls through
    // to the name search and finds nothing. Example: "0x2C" gives 2 * 16 + 12 = 44. "0x00" gives
    // 0, which is outside 1..255, so it is refused.
    if (name.size() >= 3 && name.size() <= 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        int v = 0;
        for (size_t i = 2; i < name.size(); ++i) {
            int d = HexValue(name[i]);
            if (d < 0) return 0;
            v = v * 16 + d;
        }
        return (v >= 1 && v <= 255) ? v : 0;
    }
    // Lengths are compared first and then each byte of the input is upper-cased, so "esc" matches
    // "ESC".
    for (const NameEntry& e : kNames) {
        std::string_view n(e.name);
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i) same = AsciiUpper(name[i]) == n[i];
        if (same) return e.code;
    }
    // No hex form and no name matched.
    return 0;
}

}  // namespace plat::detail
