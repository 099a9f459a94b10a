// The keyframe-curve table: 1,024 rows of 28 bytes, owned by the application object while it
// runs; the curve code fills the rows.
#pragma once

#include <cstdint>

struct CurveTable {
    uint8_t* rows;
    int32_t rowCount;
};
constexpr int kCurveRowCount = 1024;
constexpr int kCurveRowSize = 28;

extern CurveTable* g_CurveTable;

// Allocates the header and the zeroed rows from the engine allocator.
void AllocateCurveTable();
// Lets the curve code free what its rows hold, then frees the table.
void FreeCurveTable();
