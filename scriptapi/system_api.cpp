// System_: worker coroutines, the loading flag, the script timer, global flag bytes, medals, the
// game-over flag, preloading, the fever function and the physics gravity.
#include <box2d/box2d.h>
#include <lua.hpp>

#include <cstring>
#include <set>
#include <string>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/file/file_preload.h"
#include "core/save/global_flag.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"
#include "platform/plat.h"
#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/stage_seams.h"
#include "shooting/worker.h"
#include "shooting/world.h"

namespace {

void SetGravity(float x, float y) {
    if (g_Main && g_Main->physicsWorld) g_Main->physicsWorld->SetGravity(b2Vec2(x, y));
}

int System_CreateThread(lua_State* L) {
    ScriptArgs a{L};
    const char* function = a.Str(1);
    if (!MayMake(L, tolvimar::ScriptActor::kThreads)) return 0;
    CountMade(tolvimar::ScriptActor::kThreads, new tolvimar::CWorker(function));
    return 0;
}

int System_LogOut(lua_State* L) {
    ScriptArgs a{L};
    const char* text = a.Str(1);
    if (g_Main) g_Main->logText += text;
    return 0;
}

// The banner of a loaded sprite slot; an empty slot shows nothing.
int System_CreateInfo(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1), motion = a.Int(2), x = a.Int(3), y = a.Int(4);
    if (!g_Main || !g_Main->media) return 0;
    if (!g_Main->media->spriteHandler.Get(slot) || !g_StageSeams.createSpecialInfo) return 0;
    if (!MayMake(L, tolvimar::ScriptActor::kBanners)) return 0;
    CountMade(tolvimar::ScriptActor::kBanners, g_StageSeams.createSpecialInfo(slot, motion, x, y));
    return 0;
}

int System_GetLoadTask(lua_State* L) {
    return ReturnNumber(L, 0);
}

int System_ResetTimer(lua_State*) {
    if (g_Main) g_Main->scriptTimer = 0;
    return 0;
}

int System_StartTimer(lua_State*) {
    if (g_Main) g_Main->timerStopped = 0;
    return 0;
}

int System_StopTimer(lua_State*) {
    if (g_Main) g_Main->timerStopped = 1;
    return 0;
}

int System_GetSystemTimer(lua_State* L) {
    return ReturnNumber(L, static_cast<float>(plat::Ticks()));
}

int System_Exit(lua_State*) {
    if (g_Main) g_Main->quitRequest = 1;
    return 0;
}

// Both sleep only when they change the flag. A script that yields between the two would stop the
// frame loop for good (it returns at once while the flag is set): the coroutine's resume reports
// it and clears the flag.
int System_StartDrawLoaded(lua_State*) {
    SetLoadingFlag(true);
    return 0;
}

int System_StopDrawLoaded(lua_State*) {
    SetLoadingFlag(false);
    return 0;
}

// Whether `index` names a global flag (0 .. 255); any other is told once for the script's place
// and the call writes nothing or reads 0.
bool GlobalFlagIndex(lua_State* L, int index, const char* function) {
    if (index >= 0 && index < int(globalflag::kGlobalCount)) return true;
    static std::set<std::string> told;
    char place[512];
    if (NewReportPlace(L, told, place, sizeof place))
        ShowFatalError(
            "%s: %s(%d): the global flags are 0 to %zu; %s", place, function, index,
            globalflag::kGlobalCount - 1,
            std::strcmp(function, "System_SetGlobalFlag") == 0 ? "nothing is written" : "it reads 0");
    return false;
}

// The byte keeps the low 8 bits.
int System_SetGlobalFlag(lua_State* L) {
    ScriptArgs a{L};
    const int index = a.Int(1);
    const int value = a.Int(2);
    if (!GlobalFlagIndex(L, index, "System_SetGlobalFlag")) return 0;
    if (g_Main) g_Main->globalFlag.SetGlobal(index, static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF)));
    return 0;
}

int System_GetGlobalFlag(lua_State* L) {
    ScriptArgs a{L};
    const int index = a.Int(1);
    if (!GlobalFlagIndex(L, index, "System_GetGlobalFlag")) return ReturnNumber(L, 0);
    return ReturnNumber(L, g_Main ? g_Main->globalFlag.GetGlobal(index) : 0);
}

int System_GetMedal(lua_State* L) {
    ScriptArgs a{L};
    AwardMedal(a.Int(1));
    return 0;
}

int System_GetGameoverFlag(lua_State* L) {
    return ReturnBool(L, g_ShootingWorld && g_ShootingWorld->gameOver);
}

// Files are read when used: the path is prepared and nothing is kept. The preload and cache
// functions of pictures, sounds and files all come here.
int System_PrepareFile(lua_State* L) {
    ScriptArgs a{L};
    if (const char* name = a.DataFileName(1, CalledName(L, "System_PreloadFile"))) PrepareDataPath(name);
    return 0;
}

int System_PreloadSprite(lua_State* L) {
    ScriptArgs a{L};
    if (const char* name = a.DataFileName(1, "System_PreloadSprite")) PreloadSprite(name);
    return 0;
}

int System_GetCacheLoadWait(lua_State* L) {
    if (g_Main) g_Main->loadingFrames = 1;
    return ReturnNumber(L, CountPendingPreloads());
}

int System_SetFeverFunction(lua_State* L) {
    ScriptArgs a{L};
    const char* name = a.Str(1);
    if (g_ShootingWorld) g_ShootingWorld->feverFunction = name;
    return 0;
}

int System_SetGravity(lua_State* L) {
    if (!PushUsable(L, "System_SetGravity")) return 0;
    ScriptArgs a{L};
    SetGravity(a.Float(1), a.Float(2));
    return 0;
}

// Deliberately not the stage start's (-5, 10).
int System_SetDefaultGravity(lua_State*) {
    SetGravity(-0.5f, 10.0f);
    return 0;
}

}  // namespace

const luaL_Reg kSystemFunctions[] = {
    {"System_CreateThread", System_CreateThread},
    {"System_LogOut", System_LogOut},
    {"System_CreateInfo", System_CreateInfo},
    {"System_GetLoadTask", System_GetLoadTask},
    {"System_ResetTimer", System_ResetTimer},
    {"System_StartTimer", System_StartTimer},
    {"System_StopTimer", System_StopTimer},
    {"System_GetSystemTimer", System_GetSystemTimer},
    {"System_Exit", System_Exit},
    {"System_StartDrawLoaded", System_StartDrawLoaded},
    {"System_StopDrawLoaded", System_StopDrawLoaded},
    {"System_SetGlobalFlag", System_SetGlobalFlag},
    {"System_GetGlobalFlag", System_GetGlobalFlag},
    {"System_GetMedal", System_GetMedal},
    {"System_GetGameoverFlag", System_GetGameoverFlag},
    {"System_PreloadSurface", System_PrepareFile},
    {"System_PreloadSprite", System_PreloadSprite},
    {"System_PreloadSound", System_PrepareFile},
    {"System_PreloadFile", System_PrepareFile},
    {"System_LoadFileCache", System_PrepareFile},
    {"System_LoadSurfaceCache", System_PrepareFile},
    {"System_GetCacheLoadWait", System_GetCacheLoadWait},
    {"System_SetFeverFunction", System_SetFeverFunction},
    {"System_SetGravity", System_SetGravity},
    {"System_SetDefaultGravity", System_SetDefaultGravity},
    {nullptr, nullptr},
};
