// Layer_: the screen layers of story sequences, by slot of the application's layer handler. A
// function given an empty slot does nothing (getters answer 0).
#include <lua.hpp>

#include "core/app/cmain.h"
#include "core/save/global_flag.h"
#include "media/layer/layer.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"

namespace {

// Null whenever the application or its media are missing. Every function below treats that as "no
// layer" and does nothing.
CLayerHandler* Layers() {
    return g_Main && g_Main->media ? &g_Main->media->layerHandler : nullptr;
}

// The layer slot is always Lua argument 1; the other arguments of each function start at 2.
CLayer* LayerAt(const ScriptArgs& a) {
    CLayerHandler* layers = Layers();
    return layers ? layers->Get(a.Int(1)) : nullptr;
}

int Layer_Create(lua_State* L) {
    ScriptArgs a{L};
    const char* name = a.DataFileName(1, "Layer_Create");
    CLayerHandler* layers = Layers();
    // -1 tells the script that no layer was made: the data file name was rejected or there is no
    // handler.
    if (!name || !layers) return ReturnNumber(L, -1);
    const int slot = layers->CreateLayer(name);
    // The picture is also recorded in the global flags, but only when that store exists; the slot
    // is returned either way.
    if (g_GlobalFlag) g_GlobalFlag->RegisterPicture(name);
    return ReturnNumber(L, slot);
}

int Layer_CreateHandle(lua_State* L) {
    ScriptArgs a{L};
    const int32_t spriteSlot = a.Int(1);
    CLayerHandler* layers = Layers();
    if (!layers) return ReturnNumber(L, -1);
    // Dereferencing g_Main->media is covered here, because Layers() returned non-null only if both
    // exist.
    return ReturnNumber(L, layers->CreateLayerFromSprite(g_Main->media->spriteHandler.Get(spriteSlot)));
}

int Layer_Release(lua_State* L) {
    ScriptArgs a{L};
    const int32_t slot = a.Int(1);
    if (CLayerHandler* layers = Layers()) layers->Release(slot);
    return 0;
}

int Layer_SetMotion(lua_State* L) {
    ScriptArgs a{L};
    const int32_t motion = a.Int(2);
    if (CLayer* layer = LayerAt(a)) {
        layer->motion = motion;
        // Resetting the counter makes the new motion start from its first frame instead of
        // continuing the old count.
        layer->frameCounter = 0;
    }
    return 0;
}

// Kinds 1 and 2 cross-fade from the shown motion to the new one; other kinds only restart the
// shown motion.
int Layer_ChangeMotion(lua_State* L) {
    ScriptArgs a{L};
    const int32_t motion = a.Int(2), fade = a.Int(3);
    CLayer* layer = LayerAt(a);
    if (!layer) return 0;
    // The kind and the counter are stored for every kind. For kinds other than the two
    // cross-fades, argument 2 is ignored. Example: kind kDissolve, motion 5, on a layer showing 3
    // gives previousMotion 3, motion 5, and crossFade starting at 2.
    layer->crossFadeKind = fade;
    layer->frameCounter = 0;
    if (fade == CLayer::kFlip || fade == CLayer::kDissolve) {
        layer->previousMotion = layer->motion;
        layer->motion = motion;
        layer->crossFade = 2.0f;
    }
    return 0;
}

int Layer_SetPosition(lua_State* L) {
    ScriptArgs a{L};
    // The coordinates are read before the lookup, so they are read even when the slot has no
    // layer.
    const float x = a.Float(2), y = a.Float(3);
    if (CLayer* layer = LayerAt(a)) {
        layer->x = x;
        layer->y = y;
    }
    return 0;
}

int Layer_GetPositionX(lua_State* L) {
    ScriptArgs a{L};
    const CLayer* layer = LayerAt(a);
    return ReturnNumber(L, layer ? layer->x : 0.0f);
}

int Layer_GetPositionY(lua_State* L) {
    ScriptArgs a{L};
    const CLayer* layer = LayerAt(a);
    return ReturnNumber(L, layer ? layer->y : 0.0f);
}

int Layer_SetPriority(lua_State* L) {
    ScriptArgs a{L};
    const float priority = a.Float(2);
    if (CLayer* layer = LayerAt(a)) layer->SetPriority(priority);
    return 0;
}

// Layer_SlideIn, Layer_SlideOut and Layer_Slide: from the present position to (x, y) over the
// frames, easing out.
int Layer_Slide(lua_State* L) {
    // Arguments are (slot, frames, x, y) for all three registered names.
    ScriptArgs a{L};
    const int32_t frames = a.Int(2);
    const float x = a.Float(3), y = a.Float(4);
    CLayer* layer = LayerAt(a);
    if (!layer) return 0;
    // The origin is the layer's current position. A slide started mid-slide therefore begins from
    // wherever the layer is now, with the counter restarted.
    layer->moveOriginX = layer->x;
    layer->moveOriginY = layer->y;
    layer->moveTargetX = x;
    layer->moveTargetY = y;
    layer->moveCounter = 0;
    layer->moveSteps = frames;
    layer->easing = CLayer::kEaseOut;
    return 0;
}

// Layer_FadeIn and Layer_FadeOut: from one alpha to the other by the step a frame.
int Fade(lua_State* L, float from, float to) {
    // Arguments are (slot, step).
    ScriptArgs a{L};
    const float step = a.Float(2);
    if (CLayer* layer = LayerAt(a)) {
        // Alpha jumps to the start value at once. A fade-in from a half-visible layer first drops
        // to 0. With step 0.05 it takes 20 steps to reach the target.
        layer->alpha = from;
        layer->alphaTarget = to;
        layer->alphaStep = step;
    }
    return 0;
}

int Layer_FadeIn(lua_State* L) {
    return Fade(L, 0.0f, 1.0f);
}

int Layer_FadeOut(lua_State* L) {
    return Fade(L, 1.0f, 0.0f);
}

}  // namespace

// Layer_SlideIn, Layer_SlideOut and Layer_Slide map to one function. Registration gives the two
// later names the closure already set for Layer_SlideIn.
const luaL_Reg kLayerFunctions[] = {
    {"Layer_Create", Layer_Create},
    {"Layer_CreateHandle", Layer_CreateHandle},
    {"Layer_Release", Layer_Release},
    {"Layer_SetMotion", Layer_SetMotion},
    {"Layer_ChangeMotion", Layer_ChangeMotion},
    {"Layer_SetPosition", Layer_SetPosition},
    {"Layer_GetPositionX", Layer_GetPositionX},
    {"Layer_GetPositionY", Layer_GetPositionY},
    {"Layer_SetPriority", Layer_SetPriority},
    {"Layer_SlideIn", Layer_Slide},
    {"Layer_SlideOut", Layer_Slide},
    {"Layer_Slide", Layer_Slide},
    {"Layer_FadeIn", Layer_FadeIn},
    {"Layer_FadeOut", Layer_FadeOut},
    {nullptr, nullptr},
};
