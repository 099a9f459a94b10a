// The scenario symbol table of the game record: 8500 entries of {name, value, token code, chain
// link} and the free index from which colliding names take their overflow entries (counting
// down). In memory the table is an aligned array; the packed game block carries the same
// entries at an unaligned offset, so the table is written into the block when a slot is saved
// and read back (and checked) when one is loaded. Nothing hands out pointers into the block.
//
// The lookup rules (hashing, chains, keyword codes) belong to the adventure engine; this is only
// the storage the record keeps and saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/large_block.h"

struct ScriptSymbol {
    static constexpr size_t kNameSize = 128;
    char name[kNameSize];  // zero-terminated, at most 127 bytes; empty marks a free entry
    double value;
    int32_t code;  // token code: 4097 for a variable, a keyword's code for a keyword
    int32_t next;  // index of the next entry of the same chain; 0 ends the chain

    bool IsFree() const { return name[0] == '\0'; }
};
static_assert(sizeof(ScriptSymbol) == 144, "a symbol entry is 144 bytes, as in the save slot");

class CScriptSymbolTable {
public:
    static constexpr int32_t kCount = 8500;
    static constexpr int32_t kLastIndex = kCount - 1;
    // Repairs a loaded table may need and still be taken; more mark a damaged slot.
    static constexpr int kMaxRepairs = 8;

    // The record's reset state: every byte zero (free entries, code 0) and free index 0. The
    // adventure engine empties the table its own way when it starts.
    CScriptSymbolTable();

    ScriptSymbol& at(int32_t i) { return entries_[size_t(i)]; }
    const ScriptSymbol& at(int32_t i) const { return entries_[size_t(i)]; }
    ScriptSymbol* data() { return entries_.data(); }
    const ScriptSymbol* data() const { return entries_.data(); }

    // Every entry zero and the free index 0.
    void Zero();
    // Entries that hold a name.
    int32_t CountUsed() const;

    // Packs the entries (144 bytes each, little-endian) and the free index into a game block.
    void StoreToBlock(uint8_t* block) const;
    // Reads them from a game block (from a slot file: outside input) and repairs what could
    // make a lookup leave the table or loop: unterminated names are cut to 127 bytes, links
    // outside 0..8499 end their chain, a link that closes a cycle is cut, and the free index is
    // kept within 0..8499. Returns the number of repairs (0 for a sound table).
    int LoadFromBlock(const uint8_t* block);

    int32_t freeIndex = 0;

private:
    std::vector<ScriptSymbol, plat::BlockAllocator<ScriptSymbol>> entries_;  // Zero fills it
};
