// Adventure_: story sequences inside a stage, and the seen-scene, seen-picture, scene-replay and
// gallery tables of the system save. Button_: a small script menu of picture buttons.
#include <lua.hpp>

#include <limits>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/save/global_flag.h"
#include "media/button/button_ctrl.h"
#include "scriptapi/args.h"
#include "scriptapi/made_caps.h"
#include "scriptapi/registration.h"
#include "shooting/adventure.h"
#include "shooting/script_context.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace {

// False without g_Main; otherwise true only while the current input stream is in play mode.
bool ReplayPlaysBack() {
    return g_Main && g_Main->input.CurrentStream().GetMode() == CReplay::kPlay;
}

// The name is read first, so a wrong argument is reported even when the call is then dropped by
// story skip, replay playback or MayMake.
int Adventure_Create(lua_State* L) {
    ScriptArgs a{L};
    const char* function = a.Str(1);
    if ((g_GlobalConfig && g_GlobalConfig->storySkip) || ReplayPlaysBack()) return 0;
    if (!MayMake(L, tolvimar::ScriptActor::kThreads)) return 0;
    CountMade(tolvimar::ScriptActor::kThreads, new tolvimar::CAdv(function, false));
    return 0;
}

// Unlike Adventure_Create, neither story skip nor replay playback stops this one; only MayMake
// can.
int Adventure_CreateThread(lua_State* L) {
    ScriptArgs a{L};
    const char* function = a.Str(1);
    if (!MayMake(L, tolvimar::ScriptActor::kThreads)) return 0;
    CountMade(tolvimar::ScriptActor::kThreads, new tolvimar::CAdvThread(function));
    return 0;
}

// Without g_GlobalFlag nothing is recorded; a missing name reaches RegisterScene as "" because Str
// never returns null.
int Adventure_SetScene(lua_State* L) {
    ScriptArgs a{L};
    const char* name = a.Str(1);
    if (g_GlobalFlag) g_GlobalFlag->RegisterScene(name, 1);
    return 0;
}

// Complete groups of three only: label, picture, key.
int Adventure_SetSceneData(lua_State* L) {
    ScriptArgs a{L};
    // Trailing arguments that do not fill a group are ignored, e.g. 7 arguments give 2 groups
    // (arguments 1 to 6).
    const int groups = a.Count() / 3;
    for (int g = 0; g < groups; ++g) {
        // Label and key are read before the picture, and kept as std::string.
        const std::string label = a.Str(3 * g + 1), key = a.Str(3 * g + 3);
        const char* picture = a.DataFileName(3 * g + 2, "Adventure_SetSceneData");
        // A refused picture name skips only its own group; the loop goes on with the next one.
        if (picture && g_GlobalFlag) g_GlobalFlag->AddSceneEntry(label, picture, key);
    }
    return 0;
}

int Adventure_SetPicture(lua_State* L) {
    ScriptArgs a{L};
    const char* path = a.DataFileName(1, "Adventure_SetPicture");
    if (path && g_GlobalFlag) g_GlobalFlag->RegisterPicture(path);
    return 0;
}

// Entries past the gallery's last are not filled (the counter still counts). Past the pictures the
// gallery lists in all, the rest are left out, and the maker is told once.
int Adventure_SetPictureData(lua_State* L) {
    ScriptArgs a{L};
    const int n = a.Count();
    for (int i = 1; i <= n; ++i) {
        const char* path = a.DataFileName(i, "Adventure_SetPictureData");
        // Only a false return from AddGalleryImage falls through. A refused path, no flag or a
        // successful add goes on, and every picture of one call uses the same counter value.
        if (!path || !g_GlobalFlag || g_GlobalFlag->AddGalleryImage(g_ScriptGalleryCounter, path)) continue;
        // FirstGalleryRefusal gates the box, so it is shown once. The break drops the remaining
        // arguments even when no box is shown.
        if (g_GlobalFlag->FirstGalleryRefusal())
            ShowFatalError("%s:the gallery lists at most %d pictures: \"%s\" and the rest are left out",
                           CalledName(L, "Adventure_SetPictureData"), CGlobalFlag::kGalleryPictures, path);
        break;
    }
    // The counter advances once per call, even when nothing was added, and it stops at the int32
    // maximum instead of overflowing.
    if (g_ScriptGalleryCounter < std::numeric_limits<int32_t>::max()) ++g_ScriptGalleryCounter;
    return 0;
}

int Adventure_CreateSystem(lua_State* L) {
    ScriptArgs a{L};
    const std::string label = a.Str(1);
    // The label is read before the checks. Replay playback suppresses this call, but story skip
    // does not.
    if (ReplayPlaysBack() || !MayMake(L, tolvimar::ScriptActor::kThreads)) return 0;
    CountMade(tolvimar::ScriptActor::kThreads, new tolvimar::CAdvSystem(label, false));
    return 0;
}

// ---- the script menu

CSpriteButtonCtrl* Menu() {
    // Callers treat null as no current menu.
    return g_ScriptButtons.As<CSpriteButtonCtrl>();
}

int Button_Create(lua_State* L) {
    // A refused call leaves the previous menu handle and the button count untouched.
    if (!MayMake(L, tolvimar::ScriptActor::kMenus)) return 0;
    auto* ctrl = new CSpriteButtonCtrl(false);
    CountMade(tolvimar::ScriptActor::kMenus, ctrl);
    // The new menu replaces the script's handle, and the count restarts, so the first button added
    // gets number 0.
    g_ScriptButtons = ctrl ? ctrl->Handle() : TaskHandle();
    g_ScriptButtonCount = 0;
    // Cursor, decide and close sounds are set only when a world exists.
    if (ctrl && g_ShootingWorld) {
        ctrl->SetCursorSound(&g_ShootingWorld->Sound(WorldSound::kOver));
        ctrl->SetDecideSound(&g_ShootingWorld->Sound(WorldSound::kClick));
        ctrl->SetCloseSound(&g_ShootingWorld->Sound(WorldSound::kCancel));
    }
    return 0;
}

int Button_BG(lua_State* L) {
    ScriptArgs a{L};
    const int32_t x = a.Int(1), y = a.Int(2);
    const char* picture = a.DataFileName(3, "Button_BG");
    // The position is read before the picture name; nothing loads without a usable name or a menu.
    if (!picture) return 0;
    if (CSpriteButtonCtrl* ctrl = Menu()) ctrl->LoadBackground(x, y, picture);
    return 0;
}

// Without a menu nothing is added and nothing is counted.
int AddButton(lua_State* L, bool enabled) {
    ScriptArgs a{L};
    const int32_t x = a.Int(1), y = a.Int(2);
    const char* function = enabled ? "Button_Add" : "Button_AddDisable";
    const char* normalName = a.DataFileName(3, function);
    // The over picture is read only when the normal one passed, so a refused call shows at most
    // one box.
    const char* overName = normalName ? a.DataFileName(4, function) : nullptr;
    if (!overName) return 0;
    const std::string normal = normalName, over = overName;
    CSpriteButtonCtrl* ctrl = Menu();
    if (!ctrl) return 0;
    // The button's number is the running count, so buttons are numbered 0, 1, 2 in the order they
    // were added.
    ctrl->AddButton(g_ScriptButtonCount, normal, over, x, y, enabled);
    // After each add, every slot that holds a button is set centred again, not only the new one.
    for (int i = 0; i < CSpriteButtonCtrl::kSlots; ++i)
        if (CButton* b = ctrl->Button(i)) b->SetCentred(1);
    // The count saturates at the int32 maximum.
    if (g_ScriptButtonCount < std::numeric_limits<int32_t>::max()) ++g_ScriptButtonCount;
    return 0;
}

int Button_Add(lua_State* L) {
    return AddButton(L, true);
}

int Button_AddDisable(lua_State* L) {
    return AddButton(L, false);
}

// A decision is reported once, in the call after the frame it was made.
int Button_GetSelect(lua_State* L) {
    CSpriteButtonCtrl* ctrl = Menu();
    // The result is -1 when there is no menu, no pending decision, or a negative decision.
    if (!ctrl || !ctrl->decidedLatch || ctrl->decided < 0) return ReturnNumber(L, -1);
    // Clearing the latch makes later calls return -1 until a new decision sets it again.
    ctrl->decidedLatch = 0;
    // The burst covers the decided button's rectangle and is made only when the seam is set.
    if (g_StageSeams.createClickBurst)
        g_StageSeams.createClickBurst(ctrl->decidedX, ctrl->decidedY, ctrl->decidedWidth,
                                      ctrl->decidedHeight);
    return ReturnNumber(L, ctrl->decided);
}

}  // namespace

// The table ends with a null pair, as the luaL_Reg arrays require.
const luaL_Reg kAdventureFunctions[] = {
    {"Adventure_Create", Adventure_Create},
    {"Adventure_CreateThread", Adventure_CreateThread},
    {"Adventure_SetScene", Adventure_SetScene},
    {"Adventure_SetSceneData", Adventure_SetSceneData},
    {"Adventure_SetPicture", Adventure_SetPicture},
    {"Adventure_SetPictureData", Adventure_SetPictureData},
    {"Adventure_CreateSystem", Adventure_CreateSystem},
    {nullptr, nullptr},
};

const luaL_Reg kButtonFunctions[] = {
    {"Button_Create", Button_Create},
    {"Button_BG", Button_BG},
    {"Button_Add", Button_Add},
    {"Button_AddDisable", Button_AddDisable},
    {"Button_GetSelect", Button_GetSelect},
    {nullptr, nullptr},
};
