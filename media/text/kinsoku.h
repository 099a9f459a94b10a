// The character sets of line breaking and typewriter pacing. Each test takes one whole character
// (one or two Shift-JIS bytes); a one-byte character matches only one-byte members.
#pragma once

#include <string_view>

// Layout: may not begin a line (hangs at the end of the line above after an automatic break).
bool IsNoLineStart(std::string_view ch);
// Layout: may not end a line (moves to the next line itself).
bool IsNoLineEnd(std::string_view ch);
// Layout: costs four steps of the typewriter.
bool IsPauseChar(std::string_view ch);
// A text that begins with one of these indents its following lines.
bool IsIndentChar(std::string_view ch);
// The plain typewriter's own sets.
bool IsProgressiveNoLineStart(std::string_view ch);
bool IsProgressivePauseChar(std::string_view ch);
