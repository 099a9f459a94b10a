// StgPlayer_: the stage script brings the player in, reads its type and place, aims at it, curses
// it, makes it invincible and sets off the script bomb.
#include <lua.hpp>

#include <cmath>
#include <numbers>

#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/actors/player.h"
#include "shooting/world.h"

namespace {

using namespace tolvimar;

// The player read or aimed at; none noted as sought (a stage that never made one is told).
const IShootingPlayer* CurrentPlayer() {
    return g_ShootingWorld ? g_ShootingWorld->AimedPlayer() : nullptr;
}

int StgPlayer_GetType(lua_State* L) {
    return ReturnNumber(L, g_ShootingWorld ? g_ShootingWorld->playerType : 0);
}

int StgPlayer_GetX(lua_State* L) {
    const IShootingPlayer* p = CurrentPlayer();
    return ReturnNumber(L, p ? p->DrawnX() : 0.0f);
}

int StgPlayer_GetY(lua_State* L) {
    const IShootingPlayer* p = CurrentPlayer();
    return ReturnNumber(L, p ? p->DrawnY() : 0.0f);
}

// From (x, y) to the player in turns; without a player the origin stands in for it.
int StgPlayer_GetDirection(lua_State* L) {
    ScriptArgs a{L};
    const IShootingPlayer* p = CurrentPlayer();
    const double px = p ? p->DrawnX() : 0.0, py = p ? p->DrawnY() : 0.0;
    return ReturnNumber(L, std::atan2(py - a.Float(2), px - a.Float(1)) / (2.0 * std::numbers::pi));
}

// A second call while a player exists makes a second player; the world keeps the newest.
// The players count themselves (a new state of a player replaces the old).
int StgPlayer_Create(lua_State* L) {
    if (MayMake(L, ScriptActor::kPlayers, CPlayer::Alive())) CreateEnteringPlayer(true);
    return 0;
}

int StgPlayer_CreateStaffRoll(lua_State* L) {
    if (MayMake(L, ScriptActor::kPlayers, CPlayer::Alive())) CreateEnteringPlayer(false);
    return 0;
}

int StgPlayer_SetNoroi(lua_State* L) {
    ScriptArgs a{L};
    if (auto* p = g_ShootingWorld ? g_ShootingWorld->player.As<CPlayer>() : nullptr) p->curse = a.Int(1);
    return 0;
}

int StgPlayer_SetMuteki(lua_State* L) {
    ScriptArgs a{L};
    if (g_ShootingWorld) g_ShootingWorld->invincible = a.Bool(1) ? 1 : 0;
    return 0;
}

int StgPlayer_Bomb(lua_State* L) {
    ScriptArgs a{L};
    if (!g_ShootingWorld || g_ShootingWorld->bombRunning) return 0;
    if (g_PlayerSeams.startScriptBomb) g_PlayerSeams.startScriptBomb(a.Str(1));
    return 0;
}

}  // namespace

const luaL_Reg kStgPlayerFunctions[] = {
    {"StgPlayer_GetType", StgPlayer_GetType},
    {"StgPlayer_GetX", StgPlayer_GetX},
    {"StgPlayer_GetY", StgPlayer_GetY},
    {"StgPlayer_GetDirection", StgPlayer_GetDirection},
    {"StgPlayer_Create", StgPlayer_Create},
    {"StgPlayer_CreateStaffRoll", StgPlayer_CreateStaffRoll},
    {"StgPlayer_SetNoroi", StgPlayer_SetNoroi},
    {"StgPlayer_SetMuteki", StgPlayer_SetMuteki},
    {"StgPlayer_Bomb", StgPlayer_Bomb},
    {"StgPlayer_SetRestartPoint", StgPlayer_Bomb},
    {nullptr, nullptr},
};
