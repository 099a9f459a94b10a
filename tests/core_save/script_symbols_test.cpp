// The game record's symbol table: its packed bytes in the game block, and the checks that make
// a damaged or hostile table from a slot file safe to walk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/save/game_data.h"
#include "core/save/script_symbols.h"

namespace {

using namespace gameblock;

// Entry 3 as a save slot holds it, written byte by byte from the layout (name, double, code,
// next; little-endian), not by the writer under test.
TEST(ScriptSymbolTable, PackedBytesInTheGameBlock) {
    CScriptSymbolTable table;
    std::strcpy(table.at(3).name, "AB");
    table.at(3).value = 1.5;  // 0x3FF8000000000000
    table.at(3).code = 4097;  // 0x1001
    table.at(3).next = 8499;  // 0x2133
    table.freeIndex = 8498;   // 0x2132
    std::vector<uint8_t> block(kSize, 0xEE);
    table.StoreToBlock(block.data());

    std::vector<uint8_t> expected(144, 0);
    expected[0] = 'A';
    expected[1] = 'B';
    const uint8_t tail[16] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x01, 0x10, 0, 0, 0x33, 0x21, 0, 0};
    std::memcpy(&expected[128], tail, 16);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + kSymbols + 3 * 144, block.begin() + kSymbols + 4 * 144),
              expected);
    EXPECT_EQ(block[kSymbols - 1], 0xEE);  // nothing written before the table
    const uint8_t freeBytes[4] = {0x32, 0x21, 0, 0};
    EXPECT_EQ(std::memcmp(&block[kSymbolFreeIndex], freeBytes, 4), 0);
    EXPECT_EQ(block[kSymbolFreeIndex + 4], 0xEE);  // nor behind the free index

    CScriptSymbolTable back;
    EXPECT_EQ(back.LoadFromBlock(block.data()), 0);
    EXPECT_STREQ(back.at(3).name, "AB");
    EXPECT_EQ(back.at(3).value, 1.5);
    EXPECT_EQ(back.at(3).next, 8499);
    EXPECT_EQ(back.freeIndex, 8498);
}

TEST(ScriptSymbolTable, HostileTablesAreRepaired) {
    std::vector<uint8_t> block(kSize, 0);
    auto entry = [&](int i) { return &block[kSymbols + size_t(i) * 144]; };
    auto setNext = [&](int i, int32_t next) { std::memcpy(entry(i) + 140, &next, 4); };
    std::memset(entry(5), 'x', 128);  // unterminated name
    setNext(6, 9000);                 // link out of the table
    setNext(7, -1);
    setNext(10, 11);  // 10 -> 11 -> 12 -> 10: a cycle
    setNext(11, 12);
    setNext(12, 10);
    setNext(20, 20);  // a link to itself
    setNext(30, 10);  // a chain running into the cycle
    const int32_t freeIndex = 9999;
    std::memcpy(&block[kSymbolFreeIndex], &freeIndex, 4);

    CScriptSymbolTable table;
    EXPECT_EQ(table.LoadFromBlock(block.data()), 6);
    EXPECT_EQ(std::strlen(table.at(5).name), 127u);
    EXPECT_EQ(table.at(6).next, 0);
    EXPECT_EQ(table.at(7).next, 0);
    EXPECT_EQ(table.at(20).next, 0);
    EXPECT_EQ(table.freeIndex, 8499);
    // Every chain now ends within the table.
    for (int start = 0; start < CScriptSymbolTable::kCount; ++start) {
        int steps = 0;
        for (int i = start; table.at(i).next != 0 && steps <= CScriptSymbolTable::kCount;
             i = table.at(i).next)
            ++steps;
        ASSERT_LE(steps, 3) << start;
    }
}

TEST(ScriptSymbolTable, ARecordCopyTakesTheTableAlong) {
    CGameData record;
    std::strcpy(record.symbols.at(42).name, "X");
    record.symbols.at(42).value = 9;
    std::unique_ptr<CGameData> copy(record.Clone());
    EXPECT_STREQ(copy->symbols.at(42).name, "X");
    EXPECT_EQ(copy->symbols.at(42).value, 9.0);
}

}  // namespace
