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

// The sanitizers slow the whole engine several times over: its runs get that much more time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowBuild = 4;
#else
constexpr int kSlowBuild = 1;
#endif

// Instructions between two looks at the budget.
constexpr int kHookStep = 1000;
// Memory beyond the cap that the engine's own protected calls may take, so that it can still
// report, collect and push arguments once a script has filled the state up to the cap.
constexpr size_t kEngineReserve = size_t(1) << 20;

std::set<const CLua*>& LiveHosts() {
    static std::set<const CLua*> hosts;
    return hosts;
}

// The guards of the live hosts, for the start of a frame.
std::set<LuaGuard*>& LiveGuards() {
    static std::set<LuaGuard*> guards;
    return guards;
}

// Looks at the clock (a system call) once in this many checks: every 4000 instructions, or 64
// allocations.
constexpr int kHookChecksPerClock = 4;
constexpr int kAllocationChecksPerClock = 64;

// Whether the current run has passed its deadline (marked on the guard once it has); `weight` is
// the part of a look at the clock this check counts for.
bool PastDeadline(LuaGuard* guard, int weight) {
    if (guard->depth == 0) return false;
    if (guard->timeUp) return true;
    guard->clockCountdown -= weight;
    if (guard->clockCountdown > 0) return false;
    guard->clockCountdown = kHookChecksPerClock * kAllocationChecksPerClock;
    if (LuaClockNanoseconds() > guard->deadline) {
        guard->timeUp = true;
        plat::ErrorLog(
            "[lua] a run was stopped at its time limit of %ld ms: the one stop that depends on this "
            "machine's speed",
            guard->runMilliseconds);
    }
    return guard->timeUp;
}

// Lua's allocation contract: size 0 frees, no old block allocates, otherwise reallocates; a
// block never fails to shrink. Growth beyond the cap fails, and what is taken counts as steps.
void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* guard = static_cast<LuaGuard*>(ud);
    const LuaMemoryFunctions& memory = guard->memory;
    if (!ptr) osize = 0;
    if (nsize == 0) {
        if (ptr) memory.free(ptr);
        guard->used -= osize;
        return nullptr;
    }
    if (nsize > osize) {
        const size_t limit = guard->cap + guard->reserve;
        if (nsize - osize > limit - std::min(guard->used, limit)) return nullptr;
        // A run past its time gets no more memory (work inside Lua's own string creation is seen
        // only here), except for the report of its stop.
        if (!guard->raising && PastDeadline(guard, kHookChecksPerClock)) return nullptr;
        guard->steps -= static_cast<long>((nsize - osize) / kBytesPerStep);
    }
    void* block = ptr ? memory.reallocate(ptr, nsize) : memory.allocate(nsize);
    if (!block) {
        if (nsize > osize) return nullptr;
        block = ptr;  // a shrink never fails: the block is kept whole and Lua uses its start
    }
    guard->used = guard->used - osize + nsize;
    return block;
}

void BudgetHook(lua_State* L, lua_Debug*) {
    LuaGuard* guard = GuardOf(L);
    if (!guard) return;
    guard->steps -= kHookStep;
    if (guard->steps <= 0 || PastDeadline(guard, kAllocationChecksPerClock)) RaiseBudgetSpent(L, 0);
}

// One run: the outermost one gets a fresh budget; the state that runs looks at it every
// kHookStep instructions (its count may still be 1 from a run that was stopped). While it lasts it
// is this thread's run in progress, and L the Lua thread that runs.
class RunScope {
public:
    RunScope(LuaGuard* guard, lua_State* L) : guard_(guard), outer_(RunOnThisThread()) {
        RunOnThisThread() = LuaRunOnThread{guard_, guard_ ? L : nullptr};
        if (!guard_) return;
        if (guard_->depth++ == 0) {
            guard_->steps = guard_->budget;
            guard_->timeUp = false;
            guard_->deadline =
                LuaClockNanoseconds() + int64_t(guard_->runMilliseconds) * 1'000'000 * kSlowBuild;
            guard_->clockCountdown = 0;
        }
        lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kHookStep);
    }
    ~RunScope() {
        RunOnThisThread() = outer_;
        if (!guard_ || --guard_->depth != 0) return;
        // What the run spent comes off the frame's steps.
        if (guard_->framed) guard_->frameSteps -= guard_->budget - std::max(guard_->steps, 0L);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    LuaGuard* guard_;
    LuaRunOnThread outer_;  // the run this one is inside, or none
};

// The label of the function a budget report names: its name as called, else the global that
// holds it, else where it is defined. The function is at the stack top; the label is pushed.
void PushFunctionLabel(lua_State* L, const lua_Debug& ar) {
    if (ar.name) {
        lua_pushfstring(L, "function '%s'", ar.name);
        return;
    }
    if (ar.what && std::strcmp(ar.what, "main") == 0) {
        lua_pushliteral(L, "the main chunk");
        return;
    }
    const int function = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function)) {
            lua_pushfstring(L, "function '%s'", lua_tostring(L, -2));
            lua_replace(L, -3);
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
    lua_pushfstring(L, "the function defined at line %d", ar.linedefined);
}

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

// Message handler of the runs the host starts: an error value that is no message becomes one
// naming its type and where it was raised (the stack is gone once the call returns).
int DescribeNonStringError(lua_State* L) {
    if (lua_isstring(L, 1)) return 1;
    char text[400];
    DescribeErrorValue(L, 1, lua_type(L, 1), text, sizeof text);
    lua_pushstring(L, text);
    return 1;
}

// The text of a stop at the time limit, when there was no memory left to make it in Lua.
void TimeLimitText(const LuaGuard* guard, char* out, size_t size) {
    std::snprintf(out, size, "time limit of %ld ms spent", guard->runMilliseconds);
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

// A precompiled chunk starts with the escape byte of Lua's signature. Lua 5.1 does not verify
// bytecode, so a crafted chunk could read and write anywhere: only source text is loaded.
bool IsPrecompiled(const char* data, size_t size) {
    return size > 0 && data[0] == LUA_SIGNATURE[0];
}

constexpr const char* kPrecompiledRefused = "precompiled chunks are not loaded";

// The chunk as a function, or nil and the reason (also for a precompiled chunk).
int LoadSourceOnly(lua_State* L, const char* text, size_t size, const char* name) {
    if (IsPrecompiled(text, size)) {
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefused);
        return 2;
    }
    if (luaL_loadbuffer(L, text, size, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// loadstring(text [, chunkname]) for scripts: source text only.
int SafeLoadString(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    if (!SpendSteps(L, static_cast<long>(size))) return RaiseBudgetSpent(L, 1);  // a step a byte compiled
    return LoadSourceOnly(L, text, size, luaL_optstring(L, 2, text));
}

// load(function [, chunkname]) for scripts: the pieces are joined (within the script size bound),
// then loaded as source text only.
int SafeLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    size_t total = 0;
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
        size_t size = 0;
        lua_tolstring(L, -1, &size);
        total += size;
        if (total > kLuaMaxScriptSize) return luaL_error(L, "chunk too large");
        if (size == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    if (!SpendSteps(L, static_cast<long>(size))) return RaiseBudgetSpent(L, 1);  // a step a byte compiled
    return LoadSourceOnly(L, text, size, name);
}

// xpcall(f, handler) for scripts: the handler is called once f has failed and its stack is gone,
// rather than as Lua's message handler. Lua runs a message handler raised from a hook (the budget's
// stop) with the hooks off, where an endless handler could not be stopped; without the debug
// library a handler sees only the message either way.
int SafeXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1);  // handler, f
    if (lua_pcall(L, 0, LUA_MULTRET, 0) == 0) {
        lua_pushboolean(L, 1);
        lua_replace(L, 1);
        return lua_gettop(L);
    }
    lua_pushvalue(L, 1);
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushliteral(L, "error in error handling");
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

// unpack(t [, i [, j]]) for scripts: Lua's own works out the count of a range in int arithmetic,
// which overflows for a range such as 0 .. 2^31 - 1, and then writes past the stack. The count is
// taken in 64 bits and a range beyond what the stack may hold is refused.
int SafeUnpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int first = luaL_optint(L, 2, 1);
    const int last = lua_isnoneornil(L, 3) ? static_cast<int>(lua_objlen(L, 1)) : luaL_checkint(L, 3);
    if (first > last) return 0;
    const int64_t count = int64_t(last) - int64_t(first) + 1;
    if (count >= LUAI_MAXCSTACK || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    for (int64_t i = first; i <= last; ++i) lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(count);
}

// Library functions whose work grows with their arguments but takes no step of the count: each is
// charged to the run's budget before it works (what it shifts, sorts, joins, copies or collects),
// and by the size of its result after, in steps that do not depend on the machine, so a replay
// stops where the recording did.
enum class Charge { kInsert, kRemove, kSort, kConcat, kText, kResult, kCollect };

long ArgumentLength(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TTABLE || lua_type(L, index) == LUA_TSTRING
               ? static_cast<long>(lua_objlen(L, index))
               : 0;
}

long ChargeBefore(lua_State* L, Charge charge) {
    const long n = ArgumentLength(L, 1);
    switch (charge) {
        case Charge::kInsert:  // the elements after the new one move up
            return lua_gettop(L) >= 3 && lua_isnumber(L, 2) ? std::max(0L, n - long(lua_tointeger(L, 2)) + 1)
                                                            : 1;
        case Charge::kRemove:  // the elements after the removed one move down
            return lua_isnumber(L, 2) ? std::max(0L, n - long(lua_tointeger(L, 2)) + 1) : 1;
        case Charge::kSort: {  // n log n comparisons
            long log = 1;
            while (log < 62 && (1L << log) < n) ++log;
            return n * log;
        }
        case Charge::kConcat: {  // one step an element
            const double first = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : 1;
            const double last = lua_isnumber(L, 4) ? lua_tonumber(L, 4) : double(n);
            return last >= first ? static_cast<long>(std::min(last - first + 1, 1e15)) : 0;
        }
        case Charge::kText:  // the bytes of the first argument
            return n / static_cast<long>(kBytesPerStep);
        case Charge::kCollect: {  // a collection goes over everything the state holds
            const char* option = luaL_optstring(L, 1, "collect");
            const bool works = std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0;
            const LuaGuard* guard = GuardOf(L);
            return works && guard ? static_cast<long>(guard->used / kBytesPerStep) : 1;
        }
        case Charge::kResult:
            return 0;
    }
    return 0;
}

int Charged(lua_State* L) {
    const auto original = lua_tocfunction(L, lua_upvalueindex(1));
    const auto charge = static_cast<Charge>(lua_tointeger(L, lua_upvalueindex(2)));
    if (!SpendSteps(L, ChargeBefore(L, charge))) return RaiseBudgetSpent(L, 1);
    // The library's function runs in this call's place, so its errors name it as before.
    const int results = original(L);
    if (results > 0 && (charge == Charge::kConcat || charge == Charge::kResult) &&
        lua_type(L, -results) == LUA_TSTRING &&
        !SpendSteps(L, static_cast<long>(lua_objlen(L, -results) / kBytesPerStep)))
        return RaiseBudgetSpent(L, 1);
    return results;
}

// Replaces the field of the table at the top by the charged form of the function it holds.
void ChargeField(lua_State* L, const char* name, Charge charge) {
    lua_getfield(L, -1, name);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(charge));
    lua_pushcclosure(L, Charged, 2);
    lua_setfield(L, -2, name);
}

void ChargeLibraryWork(lua_State* L) {
    lua_getglobal(L, LUA_TABLIBNAME);
    ChargeField(L, "insert", Charge::kInsert);
    ChargeField(L, "remove", Charge::kRemove);
    ChargeField(L, "sort", Charge::kSort);
    ChargeField(L, "concat", Charge::kConcat);
    lua_pop(L, 1);
    lua_getglobal(L, LUA_STRLIBNAME);
    for (const char* name : {"upper", "lower", "reverse"}) ChargeField(L, name, Charge::kText);
    ChargeField(L, "format", Charge::kResult);
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    ChargeField(L, "collectgarbage", Charge::kCollect);
    lua_pop(L, 1);
}

// Scripts get the base library (with coroutines), string, table and math: no files, programs,
// native modules or debug access. dofile and loadfile would read the disk beside the data
// archive and are removed; load and loadstring accept source text only.
void OpenState(lua_State* L, void*) {
    static const luaL_Reg kLibraries[] = {{"", luaopen_base},
                                          {LUA_TABLIBNAME, luaopen_table},
                                          {LUA_STRLIBNAME, luaopen_string},
                                          {LUA_MATHLIBNAME, luaopen_math},
                                          {nullptr, nullptr}};
    for (const luaL_Reg* lib = kLibraries; lib->func; ++lib) {
        lua_pushcfunction(L, lib->func);
        lua_pushstring(L, lib->name);
        lua_call(L, 1, 0);
    }
    // newproxy would let a script give a userdata a finalizer, which Lua runs with the hooks off
    // (beyond the budget) and from collections anywhere; gcinfo is an old alias.
    // print would write whatever a script gives to standard output, without bound.
    for (const char* name : {"dofile", "loadfile", "newproxy", "gcinfo", "print"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_pushcfunction(L, SafeLoadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, SafeLoad);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, SafeXpcall);
    lua_setglobal(L, "xpcall");
    lua_pushcfunction(L, SafeUnpack);
    lua_setglobal(L, "unpack");
    lua_getglobal(L, LUA_STRLIBNAME);
    InstallSafeStringFunctions(L);
    lua_pop(L, 1);
    lua_getglobal(L, LUA_COLIBNAME);
    InstallTrackedCoroutines(L);
    lua_pop(L, 1);
    ChargeLibraryWork(L);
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

struct NewThreadData {
    lua_State* thread;
    int ref;
};

void CreateThread(lua_State* L, void* data) {
    auto* d = static_cast<NewThreadData*>(data);
    d->thread = lua_newthread(L);
    d->ref = luaL_ref(L, LUA_REGISTRYINDEX);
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

struct PushGlobalData {
    const char* name;
    lua_State* thread;
};

// Reads the global on the main state (its metatable may raise errors) and moves it over.
void PushGlobalOnThread(lua_State* L, void* data) {
    auto* d = static_cast<PushGlobalData*>(data);
    lua_getglobal(L, d->name);
    lua_xmove(L, d->thread, 1);
}

// Moves a value pushed on the main state over to a thread. Values are pushed onto a thread only
// before a resume, a few at a time: the room Lua keeps on a suspended thread takes them without
// growing its stack, which outside a resume would not be protected.
struct PushValue {
    lua_State* thread;
    const char* text;  // nullptr: the number
    double number;
};

void PushOnThread(lua_State* L, void* data) {
    auto* v = static_cast<PushValue*>(data);
    if (lua_gettop(v->thread) >= LUA_MINSTACK / 2 || !lua_checkstack(v->thread, 1))
        luaL_error(L, "too many arguments");
    if (v->text)
        lua_pushstring(L, v->text);
    else
        lua_pushnumber(L, v->number);
    lua_xmove(L, v->thread, 1);
}

struct ScriptFunctionQuery {
    const std::string* name;
    bool script;
};

void QueryScriptFunction(lua_State* L, void* data) {
    auto* q = static_cast<ScriptFunctionQuery*>(data);
    lua_pushlstring(L, q->name->data(), q->name->size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    q->script = lua_isfunction(L, -1) && !lua_iscfunction(L, -1);
}

void ReleaseRef(lua_State* L, void* data) {
    luaL_unref(L, LUA_REGISTRYINDEX, *static_cast<int*>(data));
}

void IncorrectArgument() {
    LuaMessage("%s", "incorrect argument");
}

}  // namespace

LuaGuard* GuardOf(lua_State* L) {
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == LuaAlloc ? static_cast<LuaGuard*>(ud) : nullptr;
}

bool SpendSteps(lua_State* L, long steps) {
    LuaGuard* guard = GuardOf(L);
    if (!guard) return true;
    guard->steps -= steps;
    return guard->steps > 0;
}

void StopAtNextInstruction(lua_State* L) {
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
}

int RaiseBudgetSpent(lua_State* L, int level) {
    // From now on every instruction of this state raises the error again, so that a pcall in the
    // script cannot catch it and go on.
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
    LuaGuard* guard = GuardOf(L);
    char what[64] = "instruction budget spent";
    if (guard) {
        if (guard->timeUp) TimeLimitText(guard, what, sizeof what);
        guard->steps = std::min(guard->steps, 0L);
        guard->raising = true;  // the report's memory (a memory error raised here is still a stop)
    }
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "nSlf", &ar)) {
        lua_pushstring(L, what);
    } else {
        PushFunctionLabel(L, ar);
        if (ar.currentline > 0)
            lua_pushfstring(L, "%s:%d: %s in %s", ar.short_src, ar.currentline, what, lua_tostring(L, -1));
        else
            lua_pushfstring(L, "%s in %s", what, lua_tostring(L, -1));
    }
    if (guard) guard->raising = false;
    return lua_error(L);
}

int64_t LuaClockNanoseconds() {
    // The processor time of the thread: other programs running beside the game do not count.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void BeginLuaFrame() {
    for (LuaGuard* guard : LiveGuards()) {
        guard->framed = true;
        guard->frameSteps = guard->frameBudget;
        if (guard->deferred.empty()) continue;
        std::string text = "lua:the scripts spent a frame's steps; these waited for the next frame:";
        std::string functions;
        for (const auto& [function, count] : guard->deferred) {
            text += " " + function + (count > 1 ? " (" + std::to_string(count) + ")" : "");
            functions += " " + function;
        }
        guard->deferred.clear();
        // Told once for the same functions, however many frames it happens.
        if (guard->told.insert(functions).second) LuaMessage("%s", text.c_str());
    }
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
    ScriptFunctionQuery q{&name, false};
    Protected(state_, QueryScriptFunction, &q);
    return q.script;
}

void CLua::SetGlobalNumber(const char* name, float value) {
    GlobalValue v{name, nullptr, static_cast<double>(value)};
    Protected(state_, SetGlobalNumberValue, &v);
}

lua_State* CLua::NewThread() {
    if (!state_) return nullptr;
    ThreadSlot* free = nullptr;
    for (auto& slot : slots_) {
        if (!slot.used && !slot.thread) {
            free = &slot;
            break;
        }
    }
    if (!free) return nullptr;
    NewThreadData d{nullptr, LUA_NOREF};
    if (!Protected(state_, CreateThread, &d) || !d.thread) return nullptr;
    free->used = true;
    free->thread = d.thread;
    free->ref = d.ref;
    return d.thread;
}

void CLua::ReleaseThread(lua_State* thread) {
    if (!state_ || !thread) return;
    for (auto& slot : slots_) {
        if (slot.used && slot.thread == thread) {
            if (slot.ref >= 0) Protected(state_, ReleaseRef, &slot.ref);
            slot = ThreadSlot{};
            return;
        }
    }
}

int CLua::UsedThreadSlots() const {
    int n = 0;
    for (const auto& slot : slots_) n += slot.used ? 1 : 0;
    return n;
}

double CLua::GetNumber(lua_State* L, int index) {
    if (!lua_isnumber(L, index)) {
        IncorrectArgument();
        return 0;
    }
    return lua_tonumber(L, index);
}

float CLua::GetFloat(lua_State* L, int index) {
    return static_cast<float>(GetNumber(L, index));
}

bool CLua::GetBool(lua_State* L, int index) {
    if (!lua_isboolean(L, index)) IncorrectArgument();
    return lua_toboolean(L, index) != 0;
}

const char* CLua::GetString(lua_State* L, int index) {
    if (!lua_isstring(L, index)) {
        IncorrectArgument();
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

// ---------------------------------------------------------------------------------------------

CLuaThread::CLuaThread(CLua* owner, const char* functionName)
    : owner_(owner), function_(functionName ? functionName : "") {
    thread_ = CLua::IsLive(owner) ? owner->NewThread() : nullptr;
    alive_ = thread_ != nullptr;
    if (!alive_) {
        LuaMessage("%s", "コルーチンの作成に失敗しました");
        return;
    }
    PushGlobalData d{functionName ? functionName : "", thread_};
    if (!Protected(owner->State(), PushGlobalOnThread, &d)) lua_pushnil(thread_);
}

CLuaThread::~CLuaThread() {
    if (thread_ && CLua::IsLive(owner_)) owner_->ReleaseThread(thread_);
}

void CLuaThread::PushNumber(double value) {
    if (!alive_ || !CLua::IsLive(owner_)) return;
    PushValue v{thread_, nullptr, value};
    if (Protected(owner_->State(), PushOnThread, &v)) ++argCount_;
}

void CLuaThread::PushString(const char* text) {
    if (!alive_ || !CLua::IsLive(owner_)) return;
    PushValue v{thread_, text ? text : "", 0};
    if (Protected(owner_->State(), PushOnThread, &v)) ++argCount_;
}

bool CLuaThread::Resume() {
    if (!alive_) return false;
    if (!CLua::IsLive(owner_)) {
        alive_ = false;
        return false;
    }
    LuaGuard* guard = GuardOf(thread_);
    if (guard && guard->framed && guard->frameSteps <= 0 && guard->depth == 0) {
        ++guard->deferred[function_];  // the frame's steps are spent: it waits for the next frame
        return true;
    }
    int status;
    bool timeUp = false;
    long spent = 0;
    {
        RunScope run(guard, thread_);
        status = lua_resume(thread_, argCount_);
        if (guard) {
            timeUp = guard->timeUp;
            spent = guard->budget - guard->steps;
        }
    }
    char text[400];
    // The fault's source: the coroutine's function and the place that raised it, so that many
    // objects failing the same way raise one box.
    std::string source = function_;
    if (status != LUA_YIELD && status != 0) {
        char where[256];
        WhereRaised(thread_, 0, where, sizeof where);
        source += where;
    }
    switch (status) {
        case LUA_YIELD:
            argCount_ = 0;
            heavyFrames_ = guard && guard->framed && spent > guard->frameBudget / 2 ? heavyFrames_ + 1 : 0;
            if (heavyFrames_ < kLuaHeavyFramesStopped) return true;
            LuaFaultMessage(
                "CLuaThread", source, "CLuaThread:function '%s' spent more than half of a frame's steps %d frames in a row and "
                "was stopped",
                function_.c_str(), heavyFrames_);
            break;
        case 0:
            break;
        case LUA_ERRRUN:
            if (lua_isstring(thread_, -1)) {
                LuaFaultMessage("CLuaThread", source, "CLuaThread:%s", lua_tostring(thread_, -1));
            } else {
                DescribeErrorValue(thread_, 0, lua_type(thread_, -1), text, sizeof text);
                LuaFaultMessage("CLuaThread", source, "CLuaThread:%s", text);
            }
            break;
        case LUA_ERRSYNTAX:
            LuaMessage("Line(%d) : Syntax error", CurrentLine());
            break;
        case LUA_ERRMEM:
            if (timeUp) {
                TimeLimitText(guard, text, sizeof text);
                LuaFaultMessage("CLuaThread", source, "CLuaThread:%s in function '%s'", text, function_.c_str());
            } else {
                LuaFaultMessage("CLuaThread", source, "%s", "CLuaThread::メモリ確保エラー");
            }
            owner_->CollectGarbage();  // see RunChunk
            break;
        default:
            LuaMessage("%s", "CLuaThread::エラーハンドラ関数実行中のエラー");
            break;
    }
    alive_ = false;
    return false;
}

int CLuaThread::CurrentLine() {
    if (!thread_ || !CLua::IsLive(owner_)) return -1;
    int line = -1;
    lua_Debug ar;
    if (lua_getstack(thread_, 1, &ar) && lua_getinfo(thread_, "l", &ar)) line = ar.currentline;
    lua_settop(thread_, 0);
    return line;
}

void CLua::CollectGarbage() {
    Protected(
        state_, [](lua_State* L, void*) { lua_gc(L, LUA_GCCOLLECT, 0); }, nullptr);
}
