#include "scriptapi/made_caps.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/lua/lua_host.h"
#include "core/task/task.h"
#include "scriptapi/args.h"

// Every enemy (bosses, children and workers among them) and every thread or story runner its cap
// lets live runs a coroutine of its own, beside the stage's and a few of the engine's: the host keeps
// room for all of them, so none within its cap goes without.
static_assert(CLua::kThreadSlots >= tolvimar::CapOf(tolvimar::ScriptActor::kEnemies).maxAlive +
                                        tolvimar::CapOf(tolvimar::ScriptActor::kThreads).maxAlive +
                                        tolvimar::CapOf(tolvimar::ScriptActor::kBackgrounds).maxAlive +
                                        tolvimar::CapOf(tolvimar::ScriptActor::kMenus).maxAlive + 100);

namespace {

using tolvimar::ActorCap;
using tolvimar::ScriptActor;

struct Tally {
    std::vector<TaskHandle> made;  // what CountMade was given, the deleted ones dropped now and then
    size_t pruneAt = 64;           // the size at which the deleted ones are next dropped
    int32_t frame = -1;            // the frame `madeThisFrame` counts
    int32_t madeThisFrame = 0;
    int32_t prunedFrame = -1;  // the last frame a full tally refused after dropping the deleted
    bool told = false;
};

Tally g_tallies[static_cast<int>(ScriptActor::kCount)];

Tally& TallyOf(ScriptActor kind) {
    return g_tallies[static_cast<int>(kind)];
}

void DropDeleted(Tally& t) {
    std::erase_if(t.made, [](const TaskHandle& h) { return !h; });
    t.pruneAt = std::max<size_t>(64, t.made.size() * 2);
}

// "file:line: function 'Name'" of the innermost function written in Lua that called the running
// C function. Nothing is pushed that could raise a Lua error: the label is found by comparing the
// function with the globals.
void CallerPlace(lua_State* L, char* out, size_t size) {
    std::snprintf(out, size, "%s", "a script");
    lua_Debug ar;
    int level = 1;
    while (lua_getstack(L, level, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline <= 0) ++level;
    if (!lua_getstack(L, level, &ar) || !lua_checkstack(L, 4) || !lua_getinfo(L, "nSlf", &ar)) return;
    const int function = lua_gettop(L);
    char label[128];
    if (ar.name) {
        std::snprintf(label, sizeof label, "function '%s'", ar.name);
    } else if (ar.what && std::strcmp(ar.what, "main") == 0) {
        std::snprintf(label, sizeof label, "%s", "the main chunk");
    } else {
        std::snprintf(label, sizeof label, "the function defined at line %d", ar.linedefined);
        lua_pushnil(L);
        while (lua_next(L, LUA_GLOBALSINDEX)) {
            const bool found = lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function);
            if (found) std::snprintf(label, sizeof label, "function '%s'", lua_tostring(L, -2));
            lua_pop(L, found ? 2 : 1);
            if (found) break;
        }
    }
    lua_settop(L, function - 1);
    std::snprintf(out, size, "%s:%d: %s", ar.short_src, ar.currentline, label);
}

// The refusal, told once for the kind.
bool Refuse(lua_State* L, ScriptActor kind, Tally& t) {
    if (std::exchange(t.told, true)) return false;
    const ActorCap& cap = tolvimar::CapOf(kind);
    char place[512];
    CallerPlace(L, place, sizeof place);
    ShowFatalError("%s made more %s than %d alive or %d a frame (by %s): the rest are not made", place,
                   cap.what, cap.maxAlive, cap.maxPerFrame, CalledName(L, "a script function"));
    return false;
}

}  // namespace

void ScriptCallerPlace(lua_State* L, char* out, size_t size) {
    CallerPlace(L, out, size);
}

bool NewReportPlace(lua_State* L, std::set<std::string>& told, char* out, size_t size) {
    CallerPlace(L, out, size);
    return told.size() < 256 && told.insert(out).second;
}

bool MayMake(lua_State* L, ScriptActor kind, int32_t alive) {
    Tally& t = TallyOf(kind);
    const ActorCap& cap = tolvimar::CapOf(kind);
    const int32_t now = g_Main ? g_Main->frameCount : 0;
    if (now != t.frame) {
        t.frame = now;
        t.madeThisFrame = 0;
    }
    if (t.madeThisFrame >= cap.maxPerFrame) return Refuse(L, kind, t);
    if (alive < 0) {
        // A full tally is looked over again at most once a frame: a loop of refused calls must not
        // walk it every time.
        if (t.made.size() >= t.pruneAt || (t.made.size() >= size_t(cap.maxAlive) && t.prunedFrame != now)) {
            DropDeleted(t);
            t.prunedFrame = now;
        }
        alive = static_cast<int32_t>(std::min(t.made.size(), size_t(cap.maxAlive)));
    }
    if (alive >= cap.maxAlive) return Refuse(L, kind, t);
    ++t.madeThisFrame;
    return true;
}

void CountMade(ScriptActor kind, const Task* made) {
    if (made) TallyOf(kind).made.push_back(made->Handle());
}

int32_t MadeAlive(ScriptActor kind) {
    Tally& t = TallyOf(kind);
    DropDeleted(t);
    return static_cast<int32_t>(t.made.size());
}

void ResetMadeCaps() {
    for (Tally& t : g_tallies) t = Tally{};
}
