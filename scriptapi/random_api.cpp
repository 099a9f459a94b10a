// Random_: the shooting world's seeded generator (replays depend on it; never CMain's).
#include <lua.hpp>

#include "core/app/cmain.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"
#include "shooting/world.h"

namespace {

int Random_SetSeed(lua_State* L) {
    ScriptArgs a{L};
    const char* text = a.Str(1);
    if (g_ShootingWorld) g_ShootingWorld->SetSeed(text);
    return 0;
}

// min + draw mod (max - min + 1) in 32-bit arithmetic. min = max draws nothing; when the range
// wraps to 0 (max = min - 1) the whole 32-bit draw is the offset.
int Random_Get(lua_State* L) {
    ScriptArgs a{L};
    const int32_t min = a.Int(1);
    const int32_t max = a.Int(2);
    if (min == max || !g_ShootingWorld) return ReturnNumber(L, min);
    const uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
    const uint32_t draw = g_ShootingWorld->NextRandom();
    const uint32_t offset = range == 0 ? draw : draw % range;
    return ReturnNumber(L, static_cast<int32_t>(static_cast<uint32_t>(min) + offset));
}

}  // namespace

const luaL_Reg kRandomFunctions[] = {
    {"Random_SetSeed", Random_SetSeed},
    {"Random_Get", Random_Get},
    {"Random_GetInt", Random_Get},
    {nullptr, nullptr},
};
