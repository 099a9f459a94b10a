// BackGround_: parallax picture and sprite layers, scenery elements built from the background
// defaults, the story-sequence backdrop and the world's scroll velocity.
#include <lua.hpp>

#include <algorithm>
#include <limits>

#include "core/app/cmain.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/scenery/backgrounds.h"
#include "shooting/world.h"

using tolvimar::g_BackgroundDefaults;
using tolvimar::ParallaxValues;

namespace {

// The argument count decides how many values are read: 1 (the picture), 4 (x, y, depth), 6 (the
// scales) or any other count (all eight, a missing one reported and read as 0).
ParallaxValues PictureValues(const ScriptArgs& a) {
    // Argument 1 is the picture name and is not read here. With 5 arguments all eight values are
    // read, so arguments 6 to 8 are missing, read as 0, and only the first is reported because
    // told_ is shared.
    ParallaxValues v;
    const int n = a.Count();
    if (n == 1) return v;
    // Position and depth go through Int, so fractions are dropped, e.g. 2.9 becomes 2.0.
    v.x = static_cast<float>(a.Int(2));
    v.y = static_cast<float>(a.Int(3));
    v.depth = static_cast<float>(a.Int(4));
    if (n == 4) return v;
    v.scaleX = a.Float(5);
    v.scaleY = a.Float(6);
    if (n == 6) return v;
    v.ownSpeed = a.Float(7);
    v.verticalBase = a.Float(8);
    return v;
}

int BackGround_LoadPicture(lua_State* L) {
    ScriptArgs a{L};
    // The values are read before the name, so a wrong value argument suppresses a later "incorrect
    // argument" for the name; the boxes of DataFileName are shown regardless.
    const ParallaxValues v = PictureValues(a);
    const char* name = a.DataFileName(1, "BackGround_LoadPicture");
    if (!name) return 0;
    // The cap is asked only after the name has passed.
    if (!MayMake(L, tolvimar::ScriptActor::kBackgrounds)) return 0;
    CountMade(tolvimar::ScriptActor::kBackgrounds, new tolvimar::CStageBackground(name, v));
    return 0;
}

// Reads the same values as BackGround_LoadPicture but builds a CStageBackground2.
int BackGround_LoadPicture2(lua_State* L) {
    ScriptArgs a{L};
    const ParallaxValues v = PictureValues(a);
    const char* name = a.DataFileName(1, "BackGround_LoadPicture2");
    if (!name) return 0;
    if (!MayMake(L, tolvimar::ScriptActor::kBackgrounds)) return 0;
    CountMade(tolvimar::ScriptActor::kBackgrounds, new tolvimar::CStageBackground2(name, v));
    return 0;
}

// No parallax values are read; only the name and the cap decide.
int BackGround_LoadAdvPicture(lua_State* L) {
    ScriptArgs a{L};
    const char* name = a.DataFileName(1, "BackGround_LoadAdvPicture");
    if (!name) return 0;
    if (!MayMake(L, tolvimar::ScriptActor::kBackgrounds)) return 0;
    CountMade(tolvimar::ScriptActor::kBackgrounds, new tolvimar::CAdvBackground(name));
    return 0;
}

int BackGround_SetScrollSpeed(lua_State* L) {
    ScriptArgs a{L};
    // The arguments are read before the world check, so wrong ones are reported even when no world
    // exists and nothing changes.
    const float x = a.Float(1), y = a.Float(2), z = a.Float(3);
    if (!g_ShootingWorld) return 0;
    g_ShootingWorld->scrollVelocity[0] = x;
    g_ShootingWorld->scrollVelocity[1] = y;
    g_ShootingWorld->scrollVelocity[2] = z;
    return 0;
}

int BackGround_GetPriority(lua_State* L) {
    return ReturnNumber(L, g_BackgroundDefaults.priority);
}

int BackGround_SetPriority(lua_State* L) {
    ScriptArgs a{L};
    g_BackgroundDefaults.priority = a.Float(1);
    return 0;
}

// The lowest int has no negative: it is held one above.
int32_t NegatableInt(int32_t value) {
    // e.g. -2147483648 becomes -2147483647, so negating it gives 2147483647 without overflow.
    return std::max(value, -std::numeric_limits<int32_t>::max());
}

int BackGround_SetAreaWidth(lua_State* L) {
    ScriptArgs a{L};
    const int32_t w = NegatableInt(a.Int(1));
    // A negative width yields left greater than right, e.g. -5 gives left 5 and right -5.
    g_BackgroundDefaults.left = -w;
    g_BackgroundDefaults.right = w;
    return 0;
}

int BackGround_SetAreaHeight(lua_State* L) {
    ScriptArgs a{L};
    const int32_t h = NegatableInt(a.Int(1));
    g_BackgroundDefaults.top = -h;
    g_BackgroundDefaults.bottom = h;
    return 0;
}

int BackGround_SetMoveVector(lua_State* L) {
    ScriptArgs a{L};
    // A missing component is read as 0.
    for (int i = 0; i < 3; ++i) g_BackgroundDefaults.velocity[i] = a.Float(i + 1);
    return 0;
}

int BackGround_SetLoop(lua_State* L) {
    ScriptArgs a{L};
    // Stored as 1 or 0.
    g_BackgroundDefaults.loop = a.Bool(1) ? 1 : 0;
    return 0;
}

int BackGround_IsLoop(lua_State* L) {
    return ReturnBool(L, g_BackgroundDefaults.loop != 0);
}

int ReturnScroll(lua_State* L, int axis) {
    // The result is 0 when no world exists.
    return ReturnNumber(L, g_ShootingWorld ? g_ShootingWorld->scrollVelocity[axis] : 0.0f);
}

int BackGround_GetVx(lua_State* L) {
    return ReturnScroll(L, 0);
}

int BackGround_GetVy(lua_State* L) {
    return ReturnScroll(L, 1);
}

int BackGround_GetVz(lua_State* L) {
    return ReturnScroll(L, 2);
}

// The defaults keep the sprite the slot holds now; a later change of the slot does not reach
// them (a release leaves them without a sprite).
int BackGround_SetSprite(lua_State* L) {
    ScriptArgs a{L};
    const int32_t slot = a.Int(1);
    // Without g_Main or its media the defaults keep their previous sprite.
    if (g_Main && g_Main->media)
        g_BackgroundDefaults.sprite = CSlotSprite(g_Main->media->spriteHandler, slot);
    return 0;
}

int BackGround_Create3D(lua_State* L) {
    ScriptArgs a{L};
    const int32_t motion = a.Int(1);
    const float x = a.Float(2), y = a.Float(3), z = a.Float(4), scale = a.Float(5), alpha = a.Float(6);
    // All arguments are read first; without a default sprite nothing is made. The one scale is
    // passed for both axes.
    if (!g_BackgroundDefaults.sprite.Get()) return 0;
    if (!MayMake(L, tolvimar::ScriptActor::kBackgrounds)) return 0;
    CountMade(tolvimar::ScriptActor::kBackgrounds,
              new tolvimar::CStageBG(motion, x, y, z, scale, scale, alpha, g_BackgroundDefaults.left,
                                     g_BackgroundDefaults.right));
    return 0;
}

// 3, 6 or 8 arguments read that many; any other count reads all ten. Values not read: the
// integers 0, the scales 1, the speed and vertical base 0.
int BackGround_Create(lua_State* L) {
    ScriptArgs a{L};
    // e.g. 5 arguments is none of 3, 6 or 8, so all ten are read and arguments 6 to 10 come back
    // as missing, with only the first reported.
    const int n = a.Count();
    const int32_t motion = a.Int(1), tile = a.Int(2);
    (void)a.Int(3);  // read, and plays no part
    ParallaxValues v;
    if (n != 3) {
        v.x = static_cast<float>(a.Int(4));
        v.y = static_cast<float>(a.Int(5));
        v.depth = static_cast<float>(a.Int(6));
        if (n != 6) {
            v.scaleX = a.Float(7);
            v.scaleY = a.Float(8);
            if (n != 8) {
                v.ownSpeed = a.Float(9);
                v.verticalBase = a.Float(10);
            }
        }
    }
    if (!MayMake(L, tolvimar::ScriptActor::kBackgrounds)) return 0;
    CountMade(tolvimar::ScriptActor::kBackgrounds, new tolvimar::CStageBackgroundSprite(motion, tile, v));
    return 0;
}

}  // namespace

// BG_LoadAdvPicture is a second name for the same function. CalledName reports whichever global
// was called, and the fixed string is only the fallback.
const luaL_Reg kBackGroundFunctions[] = {
    {"BackGround_LoadPicture", BackGround_LoadPicture},
    {"BackGround_LoadPicture2", BackGround_LoadPicture2},
    {"BackGround_LoadAdvPicture", BackGround_LoadAdvPicture},
    {"BG_LoadAdvPicture", BackGround_LoadAdvPicture},
    {"BackGround_SetScrollSpeed", BackGround_SetScrollSpeed},
    {"BackGround_GetPriority", BackGround_GetPriority},
    {"BackGround_SetPriority", BackGround_SetPriority},
    {"BackGround_SetAreaWidth", BackGround_SetAreaWidth},
    {"BackGround_SetAreaHeight", BackGround_SetAreaHeight},
    {"BackGround_SetMoveVector", BackGround_SetMoveVector},
    {"BackGround_SetLoop", BackGround_SetLoop},
    {"BackGround_IsLoop", BackGround_IsLoop},
    {"BackGround_GetVx", BackGround_GetVx},
    {"BackGround_GetVy", BackGround_GetVy},
    {"BackGround_GetVz", BackGround_GetVz},
    {"BackGround_SetSprite", BackGround_SetSprite},
    {"BackGround_Create3D", BackGround_Create3D},
    {"BackGround_Create", BackGround_Create},
    {nullptr, nullptr},
};
