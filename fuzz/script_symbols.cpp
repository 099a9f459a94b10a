// A save slot's symbol table from arbitrary bytes: loaded into the game record (checked and
// repaired), then looked up and filled by the engine. No walk may leave the table or loop.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "adv/script/adv_script.h"
#include "fuzz/adv_engine_setup.h"
#include "platform/plat_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AdvFuzzSetup setup;
    static std::vector<uint8_t> block(gameblock::kSize);
    plat::test::ClearMessageBoxes();
    CAdvScript engine;
    // The engine's fresh table as a slot would hold it, then the input laid over part of it:
    // the first two bytes pick the entry where the input's bytes begin.
    setup.record.symbols.StoreToBlock(block.data());
    if (size >= 2) {
        const size_t entry = (size_t(data[0]) | size_t(data[1]) << 8) % CScriptSymbolTable::kCount;
        const size_t at = gameblock::kSymbols + entry * gameblock::kSymbolSize;
        const size_t room = gameblock::kSymbolFreeIndex + 4 - at;
        std::memcpy(&block[at], data + 2, std::min(size - 2, room));
    }
    setup.record.symbols.LoadFromBlock(block.data());

    // Chains end within the table.
    const CScriptSymbolTable& table = setup.record.symbols;
    for (int32_t start = 0; start < CScriptSymbolTable::kCount; ++start) {
        int32_t steps = 0;
        for (int32_t i = start; table.at(i).next != 0; i = table.at(i).next)
            if (++steps > CScriptSymbolTable::kCount) __builtin_trap();
    }
    // Lookups of names that are there, and of new ones, stay inside the table.
    for (int32_t i = 0; i < CScriptSymbolTable::kCount; i += 97) {
        const std::string name = table.at(i).name;
        if (!name.empty()) engine.FindSymbol(name, CAdvScript::kFindOrCreate);
    }
    for (int k = 0; k < 64; ++k) engine.FindSymbol("NEW" + std::to_string(k), CAdvScript::kFindOrCreate);
    engine.RegisterKeywords(CAdvScript::kFindOrCreate);
    return 0;
}
