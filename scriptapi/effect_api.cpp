// Effect_: one-shot sprite animations.
#include <lua.hpp>

#include "scriptapi/args.h"
#include "scriptapi/registration.h"
#include "shooting/effects/normal_effect.h"

namespace {

using tolvimar::CNormalEffect;
using tolvimar::CNormalEffect2D;

// Created at the effect priority, then moved to the script's.
void Place(CNormalEffect* effect, float priority) {
    if (effect) effect->SetPriority(priority);
}

int Effect_Create3D(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    const int motion = a.Int(2);
    const float priority = a.Float(3);
    const float x = a.Float(4), y = a.Float(5), z = a.Float(6);
    Place(new CNormalEffect(slot, motion, x, y, z), priority);
    return 0;
}

int Effect_Create2D(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    const int motion = a.Int(2);
    const float priority = a.Float(3);
    const float x = a.Float(4), y = a.Float(5);
    Place(new CNormalEffect2D(slot, motion, x, y), priority);
    return 0;
}

int Effect_Create(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    const int motion = a.Int(2);
    const float priority = a.Float(3);
    const float x = a.Float(4), y = a.Float(5);
    Place(new CNormalEffect(slot, motion, x, y, 1024.0f), priority);
    return 0;
}

}  // namespace

const luaL_Reg kEffectFunctions[] = {
    {"Effect_Create3D", Effect_Create3D},
    {"Effect_Create2D", Effect_Create2D},
    {"Effect_Create", Effect_Create},
    {nullptr, nullptr},
};
