// Fixed values of the data-archive key, shared by the reader and the packing tool. Changing any of
// them makes every archive packed before unreadable.
#pragma once

#include <cstdint>

namespace archive_key {

// Key string used when the game definition names none (a setting; start-up may replace it).
inline constexpr const char kDefaultKeyString[] = "_pimdolaxe_";

// Every byte of the key before derivation when no key string is set.
inline constexpr uint8_t kNoKeyFill = 0xA7;

// Left-rotation counts of key bytes 7 and 8.
inline constexpr int kRotate7 = 3;
inline constexpr int kRotate8 = 5;

// XOR bytes of key bytes 2, 5, 9, 11 and 10 (byte 10 after its nibble exchange).
inline constexpr uint8_t kXor2 = 0x3C;
inline constexpr uint8_t kXor5 = 0x96;
inline constexpr uint8_t kXor9 = 0x5B;
inline constexpr uint8_t kXor11 = 0xE1;
inline constexpr uint8_t kXor10 = 0x2D;

// The fallback key is twelve copies of this byte.
inline constexpr uint8_t kFallbackByte = 0xC9;

}  // namespace archive_key
