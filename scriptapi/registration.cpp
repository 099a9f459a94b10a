/*
 * Publishes the script API to Lua: a fixed list of name-prefixed function families is turned into
 * globals, then screen, priority and player-type constants are set. Each function of every family
 * except GameMath_ and Random_ is wrapped in a closure that first runs ArgumentsUsable, and a
 * function listed under several names is wrapped once. A static installer stores RegisterScriptApi
 * in the shooting seams, so the world reaches registration through that seam rather than by direct
 * call. All Lua stack work runs under lua_cpcall, so a Lua error ends that protected call without
 * unwinding through C++ frames.
 */
#include "scriptapi/registration.h"

#include <lua.hpp>

#include <cstring>

#include "core/lua/lua_host.h"
#include "scriptapi/args.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/world.h"
#include "shooting/world_seams.h"

const std::vector<ScriptApiFamily>& ScriptApiFamilies() {
    // Built once on first call. The families are registered in this order, so a later family's
    // global would replace an earlier one of the same name. The empty prefix holds the message
    // functions.
    static const std::vector<ScriptApiFamily> families = {
        {"System_", kSystemFunctions},
        {"Screen_", kScreenFunctions},
        {"Input_", kInputFunctions},
        {"BGM_", kBgmFunctions},
        {"Voice_", kVoiceFunctions},
        {"SE_", kSeFunctions},
        {"Sprite_", kSpriteFunctions},
        {"Effect_", kEffectFunctions},
        {"Random_", kRandomFunctions},
        {"GameMath_", kGameMathFunctions},
        {"Shooting_", kShootingFunctions},
        {"Bullet_", kBulletFunctions},
        {"StgEnemy_", kStgEnemyFunctions},
        {"StgExplosion_", kExplosionFunctions},
        {"BackGround_", kBackGroundFunctions},
        {"StgPlayer_", kStgPlayerFunctions},
        {"Layer_", kLayerFunctions},
        {"Adventure_", kAdventureFunctions},
        {"Button_", kButtonFunctions},
        {"", kMessageFunctions},
    };
    return families;
}

namespace {

void SetBoolean(lua_State* L, void* data) {
    // The pair arrives as the light userdata that SetGlobalBool passed through lua_cpcall.
    const auto* b = static_cast<const std::pair<const char*, bool>*>(data);
    lua_pushboolean(L, b->second ? 1 : 0);
    lua_setglobal(L, b->first);
}

void SetGlobalBool(CLua& lua, const char* name, bool value) {
    std::pair<const char*, bool> b{name, value};
    // The captureless lambda converts to a lua_CFunction. The pair lives on this C++ stack frame,
    // which outlasts the protected call.
    lua_cpcall(lua.State(), [](lua_State* L) {
        SetBoolean(L, lua_touserdata(L, 1));
        return 0;
    }, &b);
}

void RegisterConstants(const CShootingWorld& world, CLua& lua) {
    // Matches kPlaneZ, the depth used by the 2D explosion and smoke creators.
    lua.SetGlobalNumber("DEFAULT_Z", 1024.0f);
    // The right edge alone is widened by 8; the other three edges are copied as they are.
    lua.SetGlobalInt(world.screenRect.right + 8, "SCREEN_RIGHTSIDE");
    lua.SetGlobalInt(world.screenRect.left, "SCREEN_LEFTSIDE");
    lua.SetGlobalInt(world.screenRect.top, "SCREEN_TOPSIDE");
    lua.SetGlobalInt(world.screenRect.bottom, "SCREEN_BOTTOMSIDE");
    lua.SetGlobalInt(1024, "SCREEN_WIDTH");
    lua.SetGlobalInt(576, "SCREEN_HEIGHT");
    lua.SetGlobalNumber("PRIORITY_LAYER", 3000.0f);
    lua.SetGlobalNumber("PRIORITY_STAGE", 100.0f);
    // 1100 and 550 (PRIORITY_EXPLOSION) are the same values the explosion creators apply
    // internally.
    lua.SetGlobalNumber("PRIORITY_EFFECT", 1100.0f);
    lua.SetGlobalNumber("PRIORITY_FAREFFECT", 545.0f);
    lua.SetGlobalNumber("PRIORITY_FARENEMY", 540.0f);
    lua.SetGlobalNumber("PRIORITY_EXPLOSION", 550.0f);
    lua.SetGlobalNumber("PRIORITY_ENEMY", 1002.0f);
    lua.SetGlobalNumber("PRIORITY_BOSS", 995.0f);
    lua.SetGlobalInt(512, "ENEMYSCREEN_RIGHT");
    lua.SetGlobalInt(-512, "ENEMYSCREEN_LEFT");
    lua.SetGlobalInt(-288, "ENEMYSCREEN_TOP");
    lua.SetGlobalInt(288, "ENEMYSCREEN_BOTTOM");
    lua.SetGlobalInt(1024, "ENEMYSCREEN_WIDTH");
    lua.SetGlobalInt(576, "ENEMYSCREEN_HEIGHT");
    lua.SetGlobalInt(512, "GAMESCREEN_RIGHT");
    lua.SetGlobalInt(-512, "GAMESCREEN_LEFT");
    lua.SetGlobalInt(-288, "GAMESCREEN_TOP");
    lua.SetGlobalInt(288, "GAMESCREEN_BOTTOM");
    lua.SetGlobalInt(1024, "GAMESCREEN_WIDTH");
    lua.SetGlobalInt(576, "GAMESCREEN_HEIGHT");
    lua.SetGlobalInt(0, "PLAYERTYPE_TOLVIMARMAN");
    lua.SetGlobalInt(1, "PLAYERTYPE_PELZORINMAN");
    lua.SetGlobalInt(3, "PLAYERTYPE_DARKTOLVIMARMAN");
    lua.SetGlobalInt(2, "PLAYERTYPE_QUESSRAMAN");
    // Real Lua booleans: a number 0 would be true in Lua, while `if FALSE` must fail.
    SetGlobalBool(lua, "TRUE", true);
    SetGlobalBool(lua, "FALSE", false);
}

// A function whose numbers pass ArgumentsUsable; upvalue 1 is the function, 2 its name.
int Checked(lua_State* L) {
    // On a failed check the wrapped function is never called and no results are pushed, so the
    // script receives nil.
    if (!ArgumentsUsable(L, lua_tostring(L, lua_upvalueindex(2)))) return 0;
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// Registers a family with every function behind the number check; further names of one function
// share its checked closure. The math and random families only compute and return numbers, so
// they take any number unchecked.
int RegisterFamilyChecked(lua_State* L) {
    // Nothing here owns memory: a Lua error may leave by longjmp.
    const auto* family = static_cast<const ScriptApiFamily*>(lua_touserdata(L, 1));
    // These two families are pushed as bare C functions with no closure.
    const bool unchecked =
        std::strcmp(family->prefix, "GameMath_") == 0 || std::strcmp(family->prefix, "Random_") == 0;
    for (const luaL_Reg* f = family->functions; f->name; ++f) {
        // Finds the first entry with the same C function. For example, StgPlayer_SetRestartPoint
        // finds StgPlayer_Bomb, whose global this loop has already set, and reuses that closure.
        const luaL_Reg* earlier = family->functions;
        while (earlier != f && earlier->func != f->func) ++earlier;
        if (earlier != f) {
            lua_getglobal(L, earlier->name);
        } else if (unchecked) {
            lua_pushcfunction(L, f->func);
        } else {
            lua_pushcfunction(L, f->func);
            lua_pushstring(L, f->name);
            // The closure pops the function and its name into upvalues 1 and 2, which Checked
            // reads.
            lua_pushcclosure(L, Checked, 2);
        }
        lua_setglobal(L, f->name);
    }
    return 0;
}

}  // namespace

void RegisterScriptApi(CShootingWorld& world, CLua& lua) {
    // Background defaults are reset even when no Lua state is open.
    tolvimar::ResetBackgroundDefaults();
    if (!lua.IsOpen()) return;
    for (const ScriptApiFamily& family : ScriptApiFamilies())
        lua_cpcall(lua.State(), RegisterFamilyChecked, const_cast<ScriptApiFamily*>(&family));
    RegisterConstants(world, lua);
}

namespace {

struct Installer {
    // Runs during static initialization of this translation unit, before the world can request
    // registration.
    Installer() { g_ShootingSeams.registerScriptApi = RegisterScriptApi; }
};
const Installer g_installer;

}  // namespace

extern "C" const int vg_scriptapi_installed = 1;
