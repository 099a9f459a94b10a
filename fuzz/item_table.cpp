// The item table from untrusted bytes: parsing never fails, never fills more rows than the table
// holds, and tells at most eleven problem texts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/save/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CGameData* record = new CGameData();
    record->itemCount = 0;
    const auto problems = record->ParseItemTable(std::string(reinterpret_cast<const char*>(data), size));
    if (record->itemCount < 0 || record->itemCount > CGameData::kItemCapacity) std::abort();
    if (problems.size() > 11) std::abort();
    for (int i = 0; i < record->itemCount; ++i) {
        const CGameData::Item& row = record->items[size_t(i)];
        if (row.name.find_first_of(",\t\n") != std::string::npos) std::abort();
    }
    return 0;
}
