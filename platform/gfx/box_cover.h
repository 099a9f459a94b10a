// Covered boxes found on AVX-512 (the processors where CoveredBoxes() holds), for the rasteriser's
// set-up of small triangles and for CoverBoxes.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/kernels.h"
#include "platform/gfx/simd_intrinsics.h"

#if defined(__x86_64__)
namespace plat::gfx {

// The boxes of a shape of kWide columns: sixteen lanes hold 16 / kWide rows, each lane outside when
// any edge value is negative (as in CoverRows), the covered ones gathered into a box's mask. Edge k's
// values are e0[k kApart], dx[k kApart], dy[k kApart].
template <int kEdges, int kWide, int kApart = 1>
[[gnu::always_inline]] __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) inline int
CoverBoxRows(const int32_t* e0, const int32_t* dx, const int32_t* dy, int w, int rows, uint32_t* row,
             ptrdiff_t stride, int64_t U, int64_t V, int steps, CoveredBox* out) {
    constexpr int kRows = 64 / kWide, kPartRows = 16 / kWide;  // rows of a box, of sixteen lanes
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i col = _mm512_and_si512(lane, _mm512_set1_epi32(kWide - 1));
    __m512i at[kEdges], part[kEdges];
#pragma GCC unroll 4
    for (int k = 0; k < kEdges; ++k) {
        const int32_t e = e0[k * kApart], sx = dx[k * kApart], sy = dy[k * kApart];
        at[k] = _mm512_add_epi32(_mm512_set1_epi32(e), _mm512_mullo_epi32(col, _mm512_set1_epi32(sx)));
        // Lanes 8 to 15 of an eight-column box are its second row.
        if (kWide == 8) at[k] = _mm512_mask_add_epi32(at[k], 0xFF00, at[k], _mm512_set1_epi32(sy));
        part[k] = _mm512_set1_epi32(sy * kPartRows);
    }
    const uint32_t keepRow = (uint32_t(1) << w) - 1;
    const __m512i sign = _mm512_set1_epi32(INT32_MIN);
    const __mmask16 keep = __mmask16(kWide == 8 ? keepRow | keepRow << 8 : keepRow);
    int n = 0;
    for (int r0 = 0; r0 < rows; r0 += kRows) {
        const int in = std::min(rows - r0, kRows);
        // All four parts (those past the last row are cut off below), gathered in mask registers.
        __mmask16 m[4];
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            __m512i s = at[0];
#pragma GCC unroll 4
            for (int k = 1; k < kEdges; ++k) s = _mm512_or_si512(s, at[k]);
            m[p] = _mm512_mask_testn_epi32_mask(keep, s, sign);
#pragma GCC unroll 4
            for (int k = 0; k < kEdges; ++k) at[k] = _mm512_add_epi32(at[k], part[k]);
        }
        uint64_t mask =
            _cvtmask64_u64(_mm512_kunpackd(_mm512_kunpackw(m[3], m[2]), _mm512_kunpackw(m[1], m[0])));
        if (in < kRows) mask &= (uint64_t(1) << (in * kWide)) - 1;
        out[n] = CoveredBox{row + r0 * stride, U, V, mask, steps, kWide, r0};
        n += mask != 0;
    }
    return n;
}

}  // namespace plat::gfx
#endif
