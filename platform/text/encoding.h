// CP932 (Shift-JIS) <-> UTF-8 conversion and the mapping of engine paths to the disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

// True for a CP932 lead byte (0x81-0x9F, 0xE0-0xFC).
inline bool IsSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// True for a byte that can follow a lead byte (0x40-0x7E, 0x80-0xFC).
inline bool IsSjisTrail(uint8_t c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Unmappable characters become '?'. Invalid input never fails.
std::string SjisToUtf8(std::string_view sjis);
SjisString Utf8ToSjis(std::string_view utf8);

// Unicode code point of a one- or two-byte CP932 code (0 when unmapped).
uint32_t Cp932ToUnicode(uint16_t code);

// True when every character of the text is CP932: a single byte (ASCII, half-width katakana) or a
// double-byte code the CP932 table maps.
bool IsWellFormedSjis(std::string_view text);
// True when the text is well-formed UTF-8 (no stray continuation byte, cut sequence, overlong
// form, surrogate or code point above U+10FFFF).
bool IsWellFormedUtf8(std::string_view text);

// Maps an engine path ('\' separators, optional drive prefix, CP932) to a disk path
// ('/', UTF-8). Each existing component is matched case-insensitively (an exact match wins);
// missing components keep the case given. A leading '\' or '/' is absolute; relative paths
// are left relative (to the working directory).
std::string ToDiskPath(std::string_view enginePath);

// Forgets cached directory listings (after files are created or removed outside the engine).
// Every file change the engine makes (a folder made, a file written or deleted) calls it too.
void InvalidatePathCache();
// Counts the calls of InvalidatePathCache: a cache of what the disk holds kept above this layer
// stays good for as long as the count it was filled under.
uint64_t PathCacheGeneration();

}  // namespace plat
