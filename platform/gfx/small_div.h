// Exact integer division of small numbers by a multiply with a rounded-up reciprocal, for the
// per-pixel colour filters: n / d for 0 <= n < 65536 and 1 <= d <= 255. With r = ceil(2^32 / d)
// the error term n (r d - 2^32) / 2^32 stays below 1 / 256 of a unit, so the floor is exact.
#pragma once

#include <array>
#include <cstdint>

namespace plat::gfx {

inline constexpr std::array<uint64_t, 256> kSmallReciprocals = [] {
    std::array<uint64_t, 256> r{};
    for (uint64_t d = 1; d < 256; ++d) r[d] = ((uint64_t(1) << 32) + d - 1) / d;
    return r;
}();

inline uint32_t DivSmall(uint32_t n, uint32_t d) {
    return uint32_t((uint64_t(n) * kSmallReciprocals[d]) >> 32);
}
// Truncates toward zero, as '/' does, for -65536 < n < 65536.
inline int DivSmallSigned(int n, int d) {
    return n < 0 ? -int(DivSmall(uint32_t(-n), uint32_t(d))) : int(DivSmall(uint32_t(n), uint32_t(d)));
}

}  // namespace plat::gfx
