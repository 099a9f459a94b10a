// Text-input objects (the name entry): Shift-JIS text limited in bytes, never splitting a
// double-byte character; Enter finishes, Escape cancels.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace plat {

enum class TextInputChars { Any, SingleByte, Digits, DoubleByte };

// maxBytes counts bytes of Shift-JIS (16: 16 single-byte or 8 double-byte characters).
// Returns a handle (>= 1) or -1 when maxBytes < 1.
int TextInputCreate(int maxBytes = 16, bool cancelWithEscape = true,
                    TextInputChars chars = TextInputChars::Any);
// Replaces the text (cut to the limit at a character boundary); the cursor goes to the end.
int TextInputSetText(int h, const SjisString& sjis);
// Makes the input the one that receives typing, in state 0 (typing).
int TextInputActivate(int h);
// Colours 0x00RRGGBB of the text and the cursor; the conversion colours are accepted for the
// callers' sake (the composition is drawn in the text colour, underlined).
int TextInputSetColors(int h, uint32_t text, uint32_t cursor, uint32_t imeText = 0, uint32_t imeBack = 0);
// 0 typing, 1 finished with Enter, 2 cancelled with Escape, -1 bad handle.
int TextInputState(int h);
SjisString TextInputGetText(int h);  // empty for a bad handle
int TextInputCursor(int h);          // byte offset of the cursor, -1 for a bad handle
// Draws the text, the cursor and any IME composition with the default font at (x, y).
int TextInputDraw(int h, int x, int y);
// SDL cannot report the IME's mode, so this draws nothing.
void DrawImeModeText(int x, int y);
int TextInputDelete(int h);
void SetImeEnabled(bool on);
bool IsImeEnabled();

namespace detail {

// Control codes in the typed stream (besides text bytes).
enum TextControl : char {
    kTextBackspace = 0x08,
    kTextReturn = 0x0D,
    kTextEscape = 0x1B,
    kTextDelete = 0x10,
    kTextLeft = 0x1D,
    kTextRight = 0x1C,
    kTextHome = 0x1A,
    kTextEnd = 0x19,
};
// Typed UTF-8 (SDL text events) in CP932; characters without a CP932 form are dropped.
SjisString TypedTextToCp932(std::string_view utf8);
// Feeds typed CP932 text and control codes to the active input.
void TextInputFeed(std::string_view cp932);
// The pending IME composition (CP932), drawn after the cursor.
void TextInputSetComposition(std::string_view cp932);
// Where the typed stream comes from; nullptr: the input layer's text queue (the default).
void SetTextSource(SjisString (*takeTyped)());

}  // namespace detail

}  // namespace plat
