// Effect_: one-shot sprite animations.
#include <lua.hpp>

#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/effects/normal_effect.h"

namespace {

using tolvimar::CNormalEffect;
using tolvimar::CNormalEffect2D;

// The arguments every creator starts with: sprite slot, motion, priority, x, y.
struct EffectArgs {
    explicit EffectArgs(const ScriptArgs& a)
        : slot(a.Int(1)), motion(a.Int(2)), priority(a.Float(3)), x(a.Float(4)), y(a.Float(5)) {}
    int slot, motion;
    float priority, x, y;
};

// Created at the effect priority, then moved to the script's.
int Place(CNormalEffect* effect, float priority) {
    CountMade(tolvimar::ScriptActor::kEffects, effect);
    if (effect) effect->SetPriority(priority);
    return 0;
}

bool MayMakeEffect(lua_State* L) {
    return MayMake(L, tolvimar::ScriptActor::kEffects);
}

int Effect_Create3D(lua_State* L) {
    ScriptArgs a{L};
    const EffectArgs e(a);
    const float z = a.Float(6);
    if (!MayMakeEffect(L)) return 0;
    return Place(new CNormalEffect(e.slot, e.motion, e.x, e.y, z), e.priority);
}

int Effect_Create2D(lua_State* L) {
    const EffectArgs e(ScriptArgs{L});
    if (!MayMakeEffect(L)) return 0;
    return Place(new CNormalEffect2D(e.slot, e.motion, e.x, e.y), e.priority);
}

// On the game plane.
int Effect_Create(lua_State* L) {
    const EffectArgs e(ScriptArgs{L});
    if (!MayMakeEffect(L)) return 0;
    return Place(new CNormalEffect(e.slot, e.motion, e.x, e.y, 1024.0f), e.priority);
}

}  // namespace

const luaL_Reg kEffectFunctions[] = {
    {"Effect_Create3D", Effect_Create3D},
    {"Effect_Create2D", Effect_Create2D},
    {"Effect_Create", Effect_Create},
    {nullptr, nullptr},
};
