// LZSS codec of the save container: a 4096-byte ring pre-filled with zeros, matches of 3 to 18
// bytes found with binary search trees, flag bytes LSB-first (1 = literal), matches stored as
// absolute ring positions. The encoder's tree rules decide the exact bytes, so packed records
// are interchangeable with other writers of the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kLzssRingSize = 4096;
constexpr int kLzssMaxMatch = 18;
constexpr int kLzssThreshold = 2;  // matches of this length or less are sent as literals

// Packs n bytes. 0 on success (out holds the stream, shorter than n - 8 bytes); 1 when n is 16
// or less or the stream would reach n - 8 bytes (out is then empty).
int LzssEncode(const uint8_t* src, size_t n, std::vector<uint8_t>& out);

enum LzssDecodeResult {
    kLzssOk = 0,
    kLzssEmpty = 1,      // n is 0
    kLzssTruncated = 2,  // the stream ended before n bytes were produced
};

// Unpacks exactly n bytes into out from a stream of streamSize bytes. Never reads past the
// stream; stops at the n-th byte, also in the middle of a match.
int LzssDecode(const uint8_t* stream, size_t streamSize, uint8_t* out, size_t n);
