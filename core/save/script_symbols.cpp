/*
 * Packs the symbol table into the game block and reads it back, repairing anything a slot file
 * holds that could lead a chain lookup outside the table or round a loop. Each entry sits
 * gameblock::kSymbolSize bytes after the previous one, starting at gameblock::kSymbols. An entry
 * holds 128 name bytes, then the double's bits as two little-endian words, then code and next. The
 * free index has its own offset.
 */
#include "core/save/script_symbols.h"

#include <cstring>

#include "core/save/game_data.h"

namespace {

void PutU32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}
uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

CScriptSymbolTable::CScriptSymbolTable() : entries_(size_t(kCount)) {
    Zero();
}

void CScriptSymbolTable::Zero() {
    // All-zero bytes make every name empty, every value 0.0, and every code and link 0.
    std::memset(static_cast<void*>(entries_.data()), 0, entries_.size() * sizeof(ScriptSymbol));
    freeIndex = 0;
}

int32_t CScriptSymbolTable::CountUsed() const {
    int32_t n = 0;
    for (const ScriptSymbol& s : entries_) n += s.IsFree() ? 0 : 1;
    return n;
}

void CScriptSymbolTable::StoreToBlock(uint8_t* block) const {
    uint8_t* p = block + gameblock::kSymbols;
    for (const ScriptSymbol& s : entries_) {
        std::memcpy(p, s.name, ScriptSymbol::kNameSize);
        uint64_t bits = 0;
        // The double is copied bit for bit into an integer, so the block keeps its exact bits, low
        // word first.
        std::memcpy(&bits, &s.value, sizeof bits);
        PutU32(p + 128, uint32_t(bits));
        PutU32(p + 132, uint32_t(bits >> 32));
        PutU32(p + 136, uint32_t(s.code));
        PutU32(p + 140, uint32_t(s.next));
        p += gameblock::kSymbolSize;
    }
    PutU32(block + gameblock::kSymbolFreeIndex, uint32_t(freeIndex));
}

int CScriptSymbolTable::LoadFromBlock(const uint8_t* block) {
    int repairs = 0;
    const uint8_t* p = block + gameblock::kSymbols;
    for (ScriptSymbol& s : entries_) {
        std::memcpy(s.name, p, ScriptSymbol::kNameSize);
        // Only the last byte is checked, and forcing it to zero guarantees a terminator whatever
        // came before.
        if (s.name[ScriptSymbol::kNameSize - 1] != '\0') {
            s.name[ScriptSymbol::kNameSize - 1] = '\0';
            ++repairs;
        }
        const uint64_t bits = uint64_t(GetU32(p + 128)) | uint64_t(GetU32(p + 132)) << 32;
        std::memcpy(&s.value, &bits, sizeof bits);
        s.code = int32_t(GetU32(p + 136));
        s.next = int32_t(GetU32(p + 140));
        // Because 0 ends a chain, an out-of-range link becomes a chain end rather than an index
        // outside entries_.
        if (s.next < 0 || s.next > kLastIndex) {
            s.next = 0;
            ++repairs;
        }
        p += gameblock::kSymbolSize;
    }
    freeIndex = int32_t(GetU32(block + gameblock::kSymbolFreeIndex));
    if (freeIndex < 0 || freeIndex > kLastIndex) {
        // The free index is clamped to the nearer end: −5 becomes 0 and 9000 becomes 8499.
        freeIndex = freeIndex < 0 ? 0 : kLastIndex;
        ++repairs;
    }

    // Each entry has one link, so the links form chains that may end in a cycle. Walk from every
    // entry not yet settled; meeting an entry of the current walk again means the last link
    // closes a cycle: cut it. Every entry is settled once, so this is linear.
    enum : uint8_t { kUnseen, kOnWalk, kSettled };
    std::vector<uint8_t> state(entries_.size(), kUnseen);
    std::vector<int32_t> walk;
    for (int32_t start = 0; start < kCount; ++start) {
        if (state[size_t(start)] != kUnseen) continue;
        walk.clear();
        int32_t i = start;
        for (;;) {
            state[size_t(i)] = kOnWalk;
            walk.push_back(i);
            const int32_t n = entries_[size_t(i)].next;
            // A settled target's chain was already checked, so the walk stops there. For example,
            // with 3→7→3, the walk from 3 finds 3 still on the walk, so 7's link is cut to 0.
            if (n == 0 || state[size_t(n)] == kSettled) break;
            if (state[size_t(n)] == kOnWalk) {
                entries_[size_t(i)].next = 0;
                ++repairs;
                break;
            }
            i = n;
        }
        for (int32_t w : walk) state[size_t(w)] = kSettled;
    }
    return repairs;
}
