// The keyframe-curve table: 1,024 rows, owned by the application object while it runs; the
// curve code of the media layer fills the rows. A row holds three pointers and four 32-bit
// fields (40 bytes on a 64-bit build).
#pragma once

#include <cstdint>

struct CurveTable {
    uint8_t* rows;
    int32_t rowCount;
};
constexpr int kCurveRowCount = 1024;
constexpr int kCurveRowSize = 40;

extern CurveTable* g_CurveTable;

// Allocates the header and the zeroed rows from the engine allocator.
void AllocateCurveTable();
// Lets the curve code free what its rows hold, then frees the table.
void FreeCurveTable();
