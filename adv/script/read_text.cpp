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
    for (size_t n = 0; n < globalflag::kGlobalCount; ++n) {
        const int8_t v = g_GlobalFlag->GetGlobal(int(n));
        FindSymbol(GlobalName(n), kFindOrCreate)->value = v;
        notedFlags_[n] = v;
    }
    flagsNoted_ = true;
    notedRecord_ = g_GameData;
    notedTable_ = g_GameData->symbolsReplaced;
}

// Skipped only while a shooting episode runs: the world stays once its first episode has handed
// the story back, and what the scenario sets after that must still reach the system save.
void CAdvScript::StoreGlobalFlags() {
    if (ShootingEpisodeRuns()) return;
    StoreChangedGlobalFlags();
}

void CAdvScript::ExchangeGlobalFlags() {
    StoreChangedGlobalFlags();
    LoadGlobalFlags();
}

void CAdvScript::StoreChangedGlobalFlags() {
    if (!g_GlobalFlag || !g_GameData) return;
    // A table that came in whole since the flags were read (a slot read into the record by a
    // screen of its own) holds the slot's flags: storing them would undo newer ones.
    const bool noted =
        flagsNoted_ && notedRecord_ == g_GameData && notedTable_ == g_GameData->symbolsReplaced;
    if (flagsNoted_ && !noted) return;
    // A flag without its entry (a loaded table that was full without it) keeps its byte: it was
    // never set in this run, and a lookup here must not fill the table or report again.
    for (size_t n = 0; n < globalflag::kGlobalCount; ++n) {
        const ScriptSymbol* entry = LookUpSymbol(GlobalName(n));
        if (!entry) continue;
        const auto v = int8_t(uint8_t(uint32_t(TruncateToInt32(entry->value)) & 0xFF));
        if (noted && v == notedFlags_[n]) continue;  // the byte stands, whoever wrote it since
        g_GlobalFlag->SetGlobal(int(n), v);
        notedFlags_[n] = v;
    }
}
