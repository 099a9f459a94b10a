// Screen_: the screen fade (level, target, speed; the frame loop moves the level), the default
// fade speed, and the quake.
#include <lua.hpp>

#include "core/app/cmain.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"
#include "shooting/script_context.h"

namespace {

constexpr int32_t kQuakeStrength = 8;

// Speeds from scripts are used unchanged: 0 freezes the fade, a negative one is not refused.
void FadeTo(float target, float speed) {
    if (!g_Main) return;
    g_Main->fadeSpeed = speed;
    g_Main->fadeTarget = target;
}

void SetLevel(float level) {
    if (!g_Main) return;
    g_Main->fadeValue = level;
    g_Main->fadeTarget = level;
}

int Screen_Black(lua_State*) {
    SetLevel(-1.0f);
    return 0;
}

// From whatever level the screen has (after Screen_White: from white).
int Screen_BlackIn(lua_State*) {
    FadeTo(0.0f, g_FadeSpeed);
    return 0;
}

int Screen_BlackOut(lua_State*) {
    FadeTo(-1.0f, g_FadeSpeed);
    return 0;
}

int Screen_White(lua_State*) {
    SetLevel(1.0f);
    return 0;
}

int Screen_WhiteOut(lua_State*) {
    FadeTo(1.0f, g_FadeSpeed);
    return 0;
}

// White at once, fading out at the given speed.
int Screen_Flash(lua_State* L) {
    ScriptArgs a{L};
    const float speed = a.Float(1);
    if (!g_Main) return 0;
    g_Main->fadeValue = 1.0f;
    FadeTo(0.0f, speed);
    return 0;
}

// Toward white from the present level.
int Screen_ReverseFlash(lua_State* L) {
    ScriptArgs a{L};
    FadeTo(1.0f, a.Float(1));
    return 0;
}

int Screen_GetSpeed(lua_State* L) {
    return ReturnNumber(L, g_FadeSpeed);
}

// The running fade keeps its own speed.
int Screen_SetSpeed(lua_State* L) {
    ScriptArgs a{L};
    g_FadeSpeed = a.Float(1);
    return 0;
}

int Screen_Quake(lua_State* L) {
    ScriptArgs a{L};
    const int32_t frames = ToInt(a.Float(1));
    if (!g_Main) return 0;
    g_Main->shakeAmplitude = kQuakeStrength;
    g_Main->shakeFrames = frames;
    return 0;
}

int Screen_AddQuake(lua_State* L) {
    ScriptArgs a{L};
    const int32_t frames = ToInt(a.Float(1));
    if (!g_Main) return 0;
    const int64_t sum = int64_t(g_Main->shakeFrames) + frames;
    g_Main->shakeFrames = ToInt(static_cast<double>(sum));
    return 0;
}

}  // namespace

const luaL_Reg kScreenFunctions[] = {
    {"Screen_Black", Screen_Black},
    {"Screen_BlackIn", Screen_BlackIn},
    {"Screen_BlackOut", Screen_BlackOut},
    {"Screen_White", Screen_White},
    {"Screen_WhiteIn", Screen_BlackIn},
    {"Screen_WhiteOut", Screen_WhiteOut},
    {"Screen_Flash", Screen_Flash},
    {"Screen_ReverseFlash", Screen_ReverseFlash},
    {"Screen_GetSpeed", Screen_GetSpeed},
    {"Screen_SetSpeed", Screen_SetSpeed},
    {"Screen_Quake", Screen_Quake},
    {"Screen_AddQuake", Screen_AddQuake},
    {nullptr, nullptr},
};
