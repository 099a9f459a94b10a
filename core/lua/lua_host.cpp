// The Lua host: the state, the protected calls into it, loading and running chunks, the argument
// getters and the reports.
#include "core/lua/lua_host.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/file/cfile.h"
#include "core/lua/lua_guard.h"
#include "core/memory/allocator.h"
#include "platform/plat.h"

namespace {

// Lua's memory comes from the main space of the engine's allocator.
const LuaMemoryFunctions kDefaultMemory = {AllocateMemory, ReallocateMemory, FreeMemory};
LuaMemoryFunctions g_memory = kDefaultMemory;

// The kind and source of the fault LuaFaultMessage hands to the sink, or none.
const char* g_faultKind = nullptr;
const std::string* g_faultSource = nullptr;

void DefaultSink(const char* text) {
    if (g_faultKind)
        ShowFatalErrorFrom(g_faultKind, *g_faultSource, "%s", text);
    else
        ShowFatalError("%s", text);
}
LuaMessageSink g_sink = DefaultSink;
LuaPanicShutdown g_panicShutdown = nullptr;

// Memory beyond the cap that the engine's own protected calls may take, so that it can still
// report, collect and push arguments once a script has filled the state up to the cap.
constexpr size_t kEngineReserve = size_t(1) << 20;

std::set<const CLua*>& LiveHosts() {
    static std::set<const CLua*> hosts;
    return hosts;
}

// Message handler of the runs the host starts: an error value that is no message becomes one
// naming its type and where it was raised (the stack is gone once the call returns).
int DescribeNonStringError(lua_State* L) {
    if (lua_isstring(L, 1)) return 1;
    char text[400];
    DescribeErrorValue(L, 1, lua_type(L, 1), text, sizeof text);
    lua_pushstring(L, text);
    return 1;
}

// Lua's panic handler: an error no protected call caught. Lua would end the program at once;
// this reports it and lets the application write what the player keeps first.
int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    LuaMessage("Luaの回復できないエラーです : %s\n設定とシステムデータを保存してゲームを終了します。",
               message ? message : "");
    if (g_panicShutdown) g_panicShutdown();
    std::_Exit(1);
}

// Lua raises errors with longjmp; every call that can raise one runs inside lua_cpcall so that
// nothing unwinds through C++ frames and the panic handler (which exits) is never reached.
struct ProtectedCall {
    void (*body)(lua_State* L, void* data);
    void* data;
};

int RunProtected(lua_State* L) {
    auto* call = static_cast<ProtectedCall*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    call->body(L, call->data);
    return 0;
}

struct GlobalValue {
    const char* name;
    lua_CFunction function;
    double number;
};

void SetGlobalFunction(lua_State* L, void* data) {
    auto* v = static_cast<GlobalValue*>(data);
    lua_pushcfunction(L, v->function);
    lua_setglobal(L, v->name);
}

void SetGlobalNumberValue(lua_State* L, void* data) {
    auto* v = static_cast<GlobalValue*>(data);
    lua_pushnumber(L, v->number);
    lua_setglobal(L, v->name);
}

struct Chunk {
    const char* data;
    size_t size;
};

const char* ReadChunk(lua_State*, void* ud, size_t* size) {
    auto* chunk = static_cast<Chunk*>(ud);
    *size = chunk->size;
    if (chunk->size == 0) return nullptr;
    chunk->size = 0;
    return chunk->data;
}

struct ChunkRun {
    const char* data;
    size_t size;
    const char* name;
    bool run;  // false: only compiled
    bool ok;
};

// Loads a chunk (source text only) and runs it, reporting a refusal, a syntax error or an error
// while it runs.
void RunChunk(lua_State* L, void* data) {
    auto* run = static_cast<ChunkRun*>(data);
    if (IsPrecompiled(run->data, run->size)) {
        lua_pushfstring(L, "%s: %s", run->name, kPrecompiledRefused);
        CLua::ReportError(L);
        return;
    }
    Chunk chunk{run->data, run->size};
    if (lua_load(L, ReadChunk, &chunk, run->name) != 0) {
        CLua::ReportError(L);
        return;
    }
    if (!run->run) {
        run->ok = true;
        return;
    }
    lua_pushcfunction(L, DescribeNonStringError);
    lua_insert(L, -2);
    if (const int status = lua_pcall(L, 0, 0, -2); status != 0) {
        const char* message = lua_tostring(L, -1);
        char text[64];
        if (status == LUA_ERRMEM && GuardOf(L) && GuardOf(L)->timeUp) {
            TimeLimitText(GuardOf(L), text, sizeof text);
            message = text;
        }
        LuaMessage("Luaの初期化エラーです : %s", message ? message : "");
        // Lua 5.1 does not collect when an allocation fails: what the script left is freed now,
        // so that the next one finds the memory.
        if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
        return;
    }
    run->ok = true;
}

struct ScriptFunctionQuery {
    const std::string* name;
    bool script;
    std::string place;  // "file:line:" of its definition
};

void QueryScriptFunction(lua_State* L, void* data) {
    auto* q = static_cast<ScriptFunctionQuery*>(data);
    lua_pushlstring(L, q->name->data(), q->name->size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    q->script = lua_isfunction(L, -1) && !lua_iscfunction(L, -1);
    lua_Debug ar;
    if (q->script && lua_getinfo(L, ">S", &ar) && ar.linedefined > 0)
        q->place = std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ":";
}

// The end of a box the engine shows while a script's call runs in it: " (Sprite_Load at
// [string "scripts\script.x"]:12)", or "" outside such a call or when the text names the place.
std::string PlaceOfScriptCall(const char* text) {
    lua_State* L = RunOnThisThread().running;
    if (!L) return "";
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "nS", &ar) || std::strcmp(ar.what, "C") != 0) return "";
    const std::string where = LuaScriptPlace(L);
    if (where.empty() || std::strstr(text, where.c_str())) return "";
    return std::string(" (") + (ar.name ? ar.name : "a function") + " at " +
           where.substr(0, where.size() - 1) + ")";
}

}  // namespace

// "file:line:" of the innermost function written in Lua on L's stack from `level` outward, or "".
void WhereRaised(lua_State* L, int level, char* out, size_t size) {
    out[0] = '\0';
    lua_Debug ar;
    for (; lua_getstack(L, level, &ar); ++level) {
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0) {
            std::snprintf(out, size, "%s:%d:", ar.short_src, ar.currentline);
            return;
        }
    }
}

// The text of an error value that is no message (error(nil), error({})...): its type and where
// it was raised, the innermost Lua function on `where`'s stack from `level` outward.
void DescribeErrorValue(lua_State* where, int level, int type, char* out, size_t size) {
    char place[256];
    WhereRaised(where, level, place, sizeof place);
    std::snprintf(out, size, "%s%serror raised with a %s value instead of a message", place,
                  place[0] ? " " : "", lua_typename(where, type));
}

bool Protected(lua_State* L, void (*body)(lua_State*, void*), void* data) {
    if (!L) return false;
    const int top = lua_gettop(L);
    ProtectedCall call{body, data};
    int status;
    {
        LuaGuard* guard = GuardOf(L);
        RunScope run(guard, L);
        const size_t reserve = guard ? guard->reserve : 0;
        if (guard) guard->reserve = kEngineReserve;
        status = lua_cpcall(L, RunProtected, &call);
        if (guard) guard->reserve = reserve;
    }
    if (status != 0) {
        LuaGuard* guard = GuardOf(L);
        char text[400];
        const char* message = lua_tostring(L, -1);
        if (status == LUA_ERRMEM && guard && guard->timeUp) {
            TimeLimitText(guard, text, sizeof text);
            message = text;
        } else if (!message) {
            DescribeErrorValue(L, 0, lua_type(L, -1), text, sizeof text);
            message = text;
        }
        LuaMessage("lua:%s", message);
    }
    lua_settop(L, top);
    return status == 0;
}

std::string LuaScriptPlace(lua_State* L) {
    char where[256];
    WhereRaised(L, 0, where, sizeof where);
    return where;
}

void SetLuaPanicShutdown(LuaPanicShutdown shutdown) {
    g_panicShutdown = shutdown;
}

void SetLuaMemoryFunctions(const LuaMemoryFunctions* functions) {
    g_memory = functions ? *functions : kDefaultMemory;
}

void SetLuaMessageSink(LuaMessageSink sink) {
    g_sink = sink ? sink : DefaultSink;
}

void LuaMessage(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_sink(text);
}

void LuaFaultMessage(const char* kind, const std::string& source, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_faultKind = kind;
    g_faultSource = &source;
    g_sink(text);
    g_faultKind = nullptr;
    g_faultSource = nullptr;
}

// ---------------------------------------------------------------------------------------------

CLua::CLua() : guard_(std::make_unique<LuaGuard>()) {
    SetMessagePlace(PlaceOfScriptCall);
    LiveHosts().insert(this);
    LiveGuards().insert(guard_.get());
    guard_->memory = g_memory;
    state_ = lua_newstate(LuaAlloc, guard_.get());
    if (!state_) {
        LuaMessage("%s", "Luaの初期化エラーです : not enough memory");
        return;
    }
    lua_atpanic(state_, Panic);
    lua_sethook(state_, BudgetHook, LUA_MASKCOUNT, kHookStep);
    if (!Protected(state_, OpenState, nullptr)) {
        lua_close(state_);
        state_ = nullptr;
        return;
    }
    lua_gc(state_, LUA_GCSETPAUSE, 100);
    lua_gc(state_, LUA_GCSETSTEPMUL, 200);
}

CLua::~CLua() {
    LiveHosts().erase(this);
    LiveGuards().erase(guard_.get());
    if (state_) lua_close(state_);
}

void CLua::SetLimits(long stepBudget, size_t memoryCap) {
    guard_->budget = stepBudget;
    guard_->cap = memoryCap;
}

void CLua::SetFrameBudget(long steps) {
    guard_->frameBudget = guard_->frameSteps = steps;
}

void CLua::SetRunMilliseconds(int milliseconds) {
    guard_->runMilliseconds = milliseconds;
}

size_t CLua::MemoryInUse() const {
    return guard_->used;
}

bool CLua::IsLive(const CLua* host) {
    return host && LiveHosts().count(host) != 0;
}

bool CLua::DoFile(const std::string& name) {
    CFile file;
    if (file.Load((dataFolder_ + name).c_str(), true) || static_cast<size_t>(file.size) > kLuaMaxScriptSize) {
        LuaMessage("%sがオープンできません", name.c_str());
        return false;
    }
    return DoBuffer(file.data, static_cast<size_t>(file.size), name);
}

bool CLua::DoBuffer(const void* data, size_t size, const std::string& chunkName) {
    ChunkRun run{static_cast<const char*>(data), size, chunkName.c_str(), true, false};
    Protected(state_, RunChunk, &run);
    return run.ok;
}

bool CLua::CheckSyntax(const void* data, size_t size, const std::string& chunkName) {
    ChunkRun load{static_cast<const char*>(data), size, chunkName.c_str(), false, false};
    Protected(state_, RunChunk, &load);
    return load.ok;
}

void CLua::Register(lua_CFunction function, const char* name) {
    GlobalValue v{name, function, 0};
    Protected(state_, SetGlobalFunction, &v);
}

void CLua::RegisterFamily(const luaL_Reg* functions) {
    for (; functions && functions->name; ++functions) Register(functions->func, functions->name);
}

void CLua::SetGlobalInt(const char* name, int value) {
    GlobalValue v{name, nullptr, static_cast<double>(value)};
    Protected(state_, SetGlobalNumberValue, &v);
}

bool CLua::IsScriptFunction(const std::string& name) const {
    if (!state_ || name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return false;
    }
    ScriptFunctionQuery q{&name, false, {}};
    Protected(state_, QueryScriptFunction, &q);
    return q.script;
}

std::string CLua::ScriptFunctionPlace(const std::string& name) const {
    if (!IsScriptFunction(name)) return "";
    ScriptFunctionQuery q{&name, false, {}};
    Protected(state_, QueryScriptFunction, &q);
    return q.place;
}

void CLua::SetGlobalNumber(const char* name, float value) {
    GlobalValue v{name, nullptr, static_cast<double>(value)};
    Protected(state_, SetGlobalNumberValue, &v);
}

void CLua::IncorrectArgument(lua_State* L, int index, const char* expected, bool* told) {
    if (told && *told) return;
    if (told) *told = true;
    // The function as the script called it (level 0 is the running C function) and the script's
    // line that called it.
    lua_Debug ar;
    const char* function = lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name ? ar.name : "?";
    char where[256];
    WhereRaised(L, 1, where, sizeof where);
    const char* given = lua_typename(L, lua_type(L, index));
    // Many objects calling from the same place raise one box.
    LuaFaultMessage("incorrect argument", std::string(where) + function,
                    "incorrect argument: %s%sargument #%d to '%s' (%s expected, got %s)", where,
                    where[0] ? " " : "", index, function, expected, given);
}

double CLua::GetNumber(lua_State* L, int index, bool* told) {
    if (!lua_isnumber(L, index)) {
        IncorrectArgument(L, index, "number", told);
        return 0;
    }
    return lua_tonumber(L, index);
}

float CLua::GetFloat(lua_State* L, int index) {
    return static_cast<float>(GetNumber(L, index));
}

bool CLua::GetBool(lua_State* L, int index, bool* told) {
    if (!lua_isboolean(L, index)) IncorrectArgument(L, index, "boolean", told);
    return lua_toboolean(L, index) != 0;
}

const char* CLua::GetString(lua_State* L, int index, bool* told) {
    if (!lua_isstring(L, index)) {
        IncorrectArgument(L, index, "string", told);
        return nullptr;
    }
    return lua_tostring(L, index);
}

int CLua::ReportError(lua_State* L) {
    // Built in a Lua buffer: a memory error while it grows leaves no C++ object behind.
    const char* message = lua_tostring(L, -1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addstring(&b, "ERROR: ");
    if (message) luaL_addstring(&b, message);
    luaL_addstring(&b, "\n\nBacktrace:\n");
    char number[96];
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sln", &ar)) break;
        std::snprintf(number, sizeof number, "#%d ", level);
        luaL_addstring(&b, number);
        if (ar.name) {
            luaL_addstring(&b, "<");
            luaL_addstring(&b, ar.namewhat ? ar.namewhat : "");
            luaL_addstring(&b, "> \"");
            luaL_addstring(&b, ar.name);
            luaL_addstring(&b, "\"");
        } else {
            luaL_addstring(&b, "--");
        }
        luaL_addstring(&b, " (called");
        if (ar.currentline > 0) {
            std::snprintf(number, sizeof number, " at line %d", ar.currentline);
            luaL_addstring(&b, number);
        }
        luaL_addstring(&b, " in ");
        if (ar.linedefined > 0) {
            std::snprintf(number, sizeof number, "function block between line %d..%d of ", ar.linedefined,
                          ar.lastlinedefined);
            luaL_addstring(&b, number);
        }
        luaL_addstring(&b, ar.short_src);
        luaL_addstring(&b, ")\n");
    }
    luaL_pushresult(&b);
    char where[256];
    WhereRaised(L, 1, where, sizeof where);
    LuaFaultMessage("lua", where, "lua:%s", lua_tostring(L, -1));
    lua_remove(L, -2);
    return 1;
}

void CLua::CollectGarbage() {
    Protected(
        state_, [](lua_State* L, void*) { lua_gc(L, LUA_GCCOLLECT, 0); }, nullptr);
}
