/*
 * Allocates and frees the one global keyframe-curve table. AllocateCurveTable first frees any
 * table already there, then allocates a header and 1,024 zeroed 40-byte rows. If either allocation
 * fails, g_CurveTable stays null. FreeCurveTable lets the curve layer release what the rows hold
 * before it frees the rows and the header.
 */
#include "core/app/curve_table.h"

#include <cstring>

#include "core/app/engine_seams.h"
#include "core/memory/allocator.h"

CurveTable* g_CurveTable = nullptr;

void AllocateCurveTable() {
    FreeCurveTable();
    auto* table = static_cast<CurveTable*>(AllocateMemory(sizeof(CurveTable)));
    if (!table) return;
    table->rowCount = kCurveRowCount;
    table->rows = static_cast<uint8_t*>(AllocateMemory(kCurveRowCount * kCurveRowSize));
    if (!table->rows) {
        FreeMemory(table);
        return;
    }
    std::memset(table->rows, 0, kCurveRowCount * kCurveRowSize);
    g_CurveTable = table;
}

void FreeCurveTable() {
    if (!g_CurveTable) return;
    if (g_EngineSeams.freeCurveRows) g_EngineSeams.freeCurveRows();
    FreeMemory(g_CurveTable->rows);
    FreeMemory(g_CurveTable);
    g_CurveTable = nullptr;
}
