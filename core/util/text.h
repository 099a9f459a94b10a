// Shift-JIS-aware byte-text routines: case folding, replacement, cursor readers for the markup,
// table and layout parsers, and 64-bit decimal conversions. Every scanner steps over whole
// characters, so the second byte of a double-byte character is never a delimiter or a letter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Case folding of single-byte ASCII letters; double-byte characters and half-width katakana
// are left alone.
void ToLowerSjis(std::string& text);
void ToUpperSjis(std::string& text);

// Length of the longest prefix of at most maxBytes bytes that does not end inside a double-byte
// character.
size_t SjisCutLength(std::string_view text, size_t maxBytes);

// Replaces every occurrence of `from` by `to`, scanning from the start by characters. Matches do
// not overlap and a replacement is never scanned again. Without `exact`, single-byte characters
// compare upper-cased (double-byte characters always byte for byte). Nothing for an empty text
// or an empty `from`.
void ReplaceString(std::string& text, std::string_view from, std::string_view to, bool exact);

// Cursor readers. The cursor points into a zero-terminated text and is moved past what is read.

// Skips spaces and TABs, then compares the keyword with both sides upper-cased. True with the
// cursor behind the keyword on a match (no word-end test: "IF" matches "IFFY"); false with the
// cursor unchanged otherwise.
bool MatchKeyword(const char*& cursor, std::string_view keyword);
// Finds the token (exact bytes) at a character start: 0 and the cursor behind it; 1 and the
// cursor unchanged when the text ends first.
int SkipPastToken(const char*& cursor, std::string_view token);
// The text up to the next "]": 0 with the text in `out` and the cursor behind "]"; 1 with the
// cursor unchanged when there is none.
int ReadUntilBracket(const char*& cursor, std::string& out);
// Skips TAB, LF, CR and spaces, then reads an optional '"', an optional sign, decimal digits and
// an optional '"'. -1 at the end of the text; 0 when a digit was read; 1 otherwise (out = 0).
// Overflow wraps in 32 bits.
int ParseQuotedInt(const char*& cursor, int32_t& out);
// As ParseQuotedInt without the quotes.
int ParseSignedInt(const char*& cursor, int32_t& out);
// Skips TAB, LF, CR and spaces, then an optional '"', "#", hex digits, an optional '"'.
// -1 at the end of the text; 3 when "#" is missing (cursor behind an opening quote); else the
// value written as RRGGBB is stored as 0x00BBGGRR with 0, or 1 when no digit followed "#".
int ParseHexColor(const char*& cursor, uint32_t& out);
// The colour of a whole colour text ("#RRGGBB", quotes and leading blanks allowed) as 0x00BBGGRR;
// black (0) for a null, empty or malformed text.
uint32_t ParseHexColor(const char* text);
// The same colour as the text renderer and the kit take it: 0x00RRGGBB.
uint32_t ParseHexColorRgb(const char* text);
// Characters up to the delimiter byte or the end; the cursor stands on the delimiter.
std::string ReadUntilChar(const char*& cursor, char delimiter);
// Skips TAB, LF, CR and spaces; a quoted text up to its closing quote (consumed) or the end, or
// else a word up to the end or whitespace (not consumed).
std::string ReadStringToken(const char*& cursor);
// As ReadUntilChar with ',', then the cursor moves behind that ',' (unchanged when there is none).
std::string ReadCommaField(const char*& cursor);

// Decimal text of a signed 64-bit value: "0", a leading '-' for negatives, no padding.
void Int64ToString(std::string& out, int64_t value);
std::string IntToStringValue(int64_t value);
// out = 0; an optional '-', then decimal digits up to the first non-digit. True on failure (no
// digit; out stays 0). Overflow wraps in 64 bits.
bool ParseInt64(const char* text, int64_t& out);
bool ParseUInt64(const char* text, uint64_t& out);
