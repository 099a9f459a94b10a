// The read-text bitmap file and the global flags GLOBAL(0) .. GLOBAL(255).
#include <cstdio>
#include <string>

#include "adv/script/adv_script.h"
#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "platform/sys/sys.h"

namespace {

std::string GlobalName(size_t n) {
    char name[24];
    std::snprintf(name, sizeof name, "GLOBAL(%zu)", n);
    return name;
}

}  // namespace

bool CAdvScript::WriteReadTextFile() const {
    if (readTextBitmap.empty()) return true;  // no scenario was loaded
    return plat::WriteWholeFile(g_UserFolder + kReadTextFile, readTextBitmap.data(), readTextBitmap.size()) == 0;
}

void CAdvScript::ReserveGlobalFlags() {
    if (!g_GameData) return;
    for (size_t n = 0; n < globalflag::kGlobalCount; ++n) FindSymbol(GlobalName(n), kFindOrCreate);
}

void CAdvScript::LoadGlobalFlags() {
    if (!g_GlobalFlag || !g_GameData) return;
    for (size_t n = 0; n < globalflag::kGlobalCount; ++n)
        FindSymbol(GlobalName(n), kFindOrCreate)->value = g_GlobalFlag->GetGlobal(int(n));
}

// Skipped only while a shooting episode runs: the world stays once its first episode has handed
// the story back, and what the scenario sets after that must still reach the system save.
void CAdvScript::StoreGlobalFlags() {
    if (!g_GlobalFlag || !g_GameData || ShootingEpisodeRuns()) return;
    // A flag without its entry (a loaded table that was full without it) keeps its byte: it was
    // never set in this run, and a lookup here must not fill the table or report again.
    for (size_t n = 0; n < globalflag::kGlobalCount; ++n) {
        const ScriptSymbol* entry = LookUpSymbol(GlobalName(n));
        if (!entry) continue;
        const int32_t v = TruncateToInt32(entry->value);
        g_GlobalFlag->SetGlobal(int(n), int8_t(uint8_t(uint32_t(v) & 0xFF)));
    }
}
