// Shift-JIS (CP932) character stepping shared by the byte-text routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// True for a byte that begins a two-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool IsSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// True for a byte that can be the second byte of a two-byte character (0x40-0xFC but 0x7F).
inline bool IsSjisTrailByte(unsigned char c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// Length in bytes of the character starting at s[i] (1 or 2; 1 for a lead byte at the very end).
inline size_t SjisCharLen(std::string_view s, size_t i) {
    return (IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// The same for a zero-terminated text: a lead byte followed by the terminator counts as one byte.
inline size_t SjisCharLen(const char* p) {
    return (IsSjisLeadByte(static_cast<unsigned char>(p[0])) && p[1] != '\0') ? 2 : 1;
}

inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
