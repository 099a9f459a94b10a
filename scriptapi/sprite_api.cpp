// Sprite_: the application's 100 numbered sprite slots.
#include <lua.hpp>

#include "core/app/cmain.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"
#include "media/surface.h"
#include "platform/video/movie.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"

namespace {

// Returns null when there is no application or no media, so each caller below falls back to its
// own failure value: -1 from Sprite_Load, nothing from Sprite_Release and 0 from
// Sprite_GetNowTime.
CSpriteHandler* Sprites() {
    return g_Main && g_Main->media ? &g_Main->media->spriteHandler : nullptr;
}

// Sprite_Load(name [, bake]) or (name, twoBuffer, any): the first free slot, or -1.
int Sprite_Load(lua_State* L) {
    ScriptArgs a{L};
    const char* name = a.DataFileName(1, "Sprite_Load");
    if (!name) return ReturnNumber(L, -1);
    bool bake = true;
    bool twoBuffer = false;
    // With two arguments the second is the bake flag. With three, the second is the two-buffer
    // flag, bake stays true and the third is never read. For example, ("a", true, 7) gives bake
    // true and twoBuffer true.
    if (a.Count() == 2) bake = a.Bool(2);
    if (a.Count() == 3) twoBuffer = a.Bool(2);
    CSpriteHandler* sprites = Sprites();
    return ReturnNumber(L, sprites ? sprites->Register(bake, twoBuffer, name) : -1);
}

int Sprite_Release(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    if (CSpriteHandler* sprites = Sprites()) sprites->Release(slot);
    return 0;
}

// The play position in milliseconds of the movie the slot's sprite shows; 0 otherwise.
int Sprite_GetNowTime(lua_State* L) {
    ScriptArgs a{L};
    const int slot = a.Int(1);
    CSprite* sprite = Sprites() ? Sprites()->Get(slot) : nullptr;
    int64_t ms = 0;
    // Only an image sprite whose first surface has a movie has a time. A negative tell result is
    // reported as 0.
    if (sprite && sprite->kind == CSprite::kImage && sprite->surfaces[0] && sprite->surfaces[0]->movie) {
        ms = plat::MovieTellMs(sprite->surfaces[0]->CurrentImage());
        if (ms < 0) ms = 0;
    }
    return ReturnNumber(L, static_cast<float>(ms));
}

}  // namespace

const luaL_Reg kSpriteFunctions[] = {
    {"Sprite_Load", Sprite_Load},
    {"Sprite_Release", Sprite_Release},
    {"Sprite_GetNowTime", Sprite_GetNowTime},
    {nullptr, nullptr},
};
