// The read-text bitmap file, the global flags GLOBAL(0) .. GLOBAL(255) and the restart.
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

void CAdvScript::WriteReadTextFile() const {
    if (readTextBitmap.empty()) return;  // no scenario was loaded
    plat::WriteWholeFile(g_UserFolder + kReadTextFile, readTextBitmap.data(), readTextBitmap.size());
}

void CAdvScript::LoadGlobalFlags() {
    if (!g_GlobalFlag || !g_GameData) return;
    for (size_t n = 0; n < globalflag::kGlobalCount; ++n)
        FindSymbol(GlobalName(n), kFindOrCreate)->value = g_GlobalFlag->GetGlobal(int(n));
}

void CAdvScript::StoreGlobalFlags() {
    if (!g_GlobalFlag || !g_GameData || g_ShootingWorld) return;
    for (size_t n = 0; n < globalflag::kGlobalCount; ++n) {
        const int32_t v = TruncateToInt32(FindSymbol(GlobalName(n), kFindOrCreate)->value);
        g_GlobalFlag->SetGlobal(int(n), int8_t(uint8_t(uint32_t(v) & 0xFF)));
    }
}

void CAdvScript::RestartAtLabel(std::string_view label) {
    WriteReadTextFile();
    StoreGlobalFlags();
    if (g_GlobalFlag) g_GlobalFlag->Save();
    sceneReplay = 0;
    for (int which = 0; which < 3; ++which) SetStackDepth(which, 0);
    if (label.empty()) {
        ScanFrom(TextStart());
    } else if (const ScriptSymbol* target = FindSymbol(std::string(label) + ":", kFind)) {
        JumpToLine(TruncateToInt32(target->value));
    }
    LoadGlobalFlags();
    if (topMenu) topMenu->SetEnabled(true);
    if (bottomMenu) bottomMenu->SetEnabled(true);
}
