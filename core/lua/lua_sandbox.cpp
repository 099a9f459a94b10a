// The libraries scripts get, and the charges for the work their C functions do: base (with
// coroutines), string, table and math, without files, programs, native modules or debug access.
// Every library function whose work grows with its arguments (what it shifts, sorts, joins,
// copies, walks, reads or collects) is charged to the run's budget before it works, and by the size
// of its result after, in steps that do not depend on the machine, so a replay stops where the
// recording did; those that walk a table look at the clock as they go.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lua/lua_guard.h"

bool IsPrecompiled(const char* data, size_t size) {
    return size > 0 && data[0] == LUA_SIGNATURE[0];
}

namespace lua_sandbox {
namespace {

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

// Steps one element of a walk over a table stands for, and one call of a function the library
// function makes for it: a call costs as much as tens of plain instructions (a walk calling a C
// function for each of ten million elements took seconds at four steps a call).
constexpr long kWalkSteps = 4;
constexpr long kCallSteps = 32;
// Bytes of text a library function goes through that count as one step: converting or copying
// text costs more than taking memory for it; reading a number goes character by character.
constexpr long kTextBytesPerStep = 4;
constexpr long kNumberBytesPerStep = 1;

enum class Charge { kInsert, kRemove, kSort, kConcat, kText, kNumber, kResult, kCollect };

// The length Lua 5.1's table library reads (luaL_getn: the border cut to an int), or of a string.
int64_t ArgumentLength(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TTABLE) return static_cast<int>(lua_objlen(L, index));
    return type == LUA_TSTRING ? static_cast<int64_t>(lua_objlen(L, index)) : 0;
}

// A position as Lua 5.1's library reads it (luaL_optint): the number truncated to 64 bits by Lua,
// then cut to an int, so 2^32 + 1 reads as 1 and -2^63 as 0; `absent` when none is given (or it is
// no number, which the library refuses with an error).
int64_t IntArgument(lua_State* L, int index, int64_t absent) {
    if (lua_isnoneornil(L, index) || !lua_isnumber(L, index)) return absent;
    return static_cast<int>(lua_tointeger(L, index));
}

// What the library function is charged before it works, in 64-bit arithmetic: a position read as
// Lua reads it never overflows the charge, nor makes it smaller than the work.
int64_t ChargeBefore(lua_State* L, Charge charge) {
    const int64_t n = ArgumentLength(L, 1);
    switch (charge) {
        case Charge::kInsert: {  // the elements from the new one's place to the end move up
            if (lua_gettop(L) != 3) return 1;
            int64_t end = n + 1;
            const int64_t at = IntArgument(L, 2, end);
            end = std::max(end, at);
            return end - at + 1;
        }
        case Charge::kRemove: {  // the elements after the removed one move down
            const int64_t at = IntArgument(L, 2, n);
            return at >= 1 && at <= n ? n - at + 1 : 1;
        }
        case Charge::kSort: {  // n log n comparisons
            int64_t log = 1;
            while (log < 62 && (int64_t(1) << log) < n) ++log;
            return n * log;
        }
        case Charge::kConcat: {  // one step an element
            const int64_t first = IntArgument(L, 3, 1);
            const int64_t last = IntArgument(L, 4, n);
            return last >= first ? last - first + 1 : 0;
        }
        case Charge::kText:
            return n / kTextBytesPerStep;
        case Charge::kNumber:  // tonumber reads the whole text, spaces and all
            return n / kNumberBytesPerStep;
        case Charge::kCollect: {  // a collection goes over everything the state holds
            const char* option = luaL_optstring(L, 1, "collect");
            const bool works = std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0;
            const LuaGuard* guard = GuardOf(L);
            return works && guard ? static_cast<int64_t>(guard->used / kBytesPerStep) : 1;
        }
        case Charge::kResult:
            return 0;
    }
    return 0;
}

int Charged(lua_State* L) {
    const auto original = lua_tocfunction(L, lua_upvalueindex(1));
    const auto charge = static_cast<Charge>(lua_tointeger(L, lua_upvalueindex(2)));
    const int64_t steps = std::min<int64_t>(ChargeBefore(L, charge), kLuaStepBudget + 1);
    if (!SpendWork(L, static_cast<long>(steps), kAllocationClockWeight)) return RaiseBudgetSpent(L, 1);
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

// One element of a walk: its steps, and every
// kWalkElementsPerLook elements a look at the clock. False once the budget or the time is spent.
bool WalkStep(lua_State* L, long& walked, long steps) {
    ++walked;
    return SpendWork(L, steps, walked % kWalkElementsPerLook == 0 ? kWalkClockWeight : 0);
}

// Calls the walk's function (argument 2) with the two values at the top, which it takes: true when
// it gives something other than nil, left at the top to be returned; otherwise nothing is left.
bool CallGivesValue(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_insert(L, -3);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// table.foreachi(t, f): f(i, t[i]) for i from 1 to #t, until f gives something other than nil.
int ForEachI(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = static_cast<int>(lua_objlen(L, 1));
    luaL_checktype(L, 2, LUA_TFUNCTION);
    long walked = 0;
    for (int i = 1; i <= n; ++i) {
        if (!WalkStep(L, walked, kWalkSteps + kCallSteps)) return RaiseBudgetSpent(L, 1);
        lua_pushinteger(L, i);
        lua_rawgeti(L, 1, i);
        if (CallGivesValue(L)) return 1;
    }
    return 0;
}

// table.foreach(t, f): f(key, value) for every pair, until f gives something other than nil.
int ForEach(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    long walked = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        if (!WalkStep(L, walked, kWalkSteps + kCallSteps)) return RaiseBudgetSpent(L, 1);
        lua_pushvalue(L, -2);
        lua_pushvalue(L, -2);
        if (CallGivesValue(L)) return 1;
        lua_pop(L, 1);
    }
    return 0;
}

// table.maxn(t): the largest positive number among the keys, or 0.
int MaxN(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number most = 0;
    long walked = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (!WalkStep(L, walked, kWalkSteps)) return RaiseBudgetSpent(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number v = lua_tonumber(L, -1);
            if (v > most) most = v;
        }
    }
    lua_pushnumber(L, most);
    return 1;
}

// next(t [, key]): one call can walk far over the empty slots of a table that was large, so it
// counts towards a look at the clock as well as a step.
int Next(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!SpendWork(L, 1, kNextClockWeight)) return RaiseBudgetSpent(L, 1);
    lua_settop(L, 2);
    if (lua_next(L, 1)) return 2;
    lua_pushnil(L);
    return 1;
}

// pairs(t): the charged next, t and nil (Lua's own hands out its own next).
int Pairs(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// The collector's settings a script may give, beyond which they are held (a pause below 100 starts
// a new cycle before the last has freed anything, a step multiplier of 0 makes every step a whole
// cycle: either makes the whole game crawl under a large heap).
constexpr int kLeastPause = 100;
constexpr int kMostPause = 400;
constexpr int kLeastStepMultiplier = 100;
constexpr int kMostStepMultiplier = 1000;

// Tells once per option and host that the script's setting was held.
void TellCollectorHeld(lua_State* L, const char* option, const char* what) {
    LuaGuard* guard = GuardOf(L);
    if (guard && !guard->collectorTold.insert(option).second) return;
    char where[256];
    WhereRaised(L, 1, where, sizeof where);
    LuaMessage("lua:%s%scollectgarbage(\"%s\") %s", where, where[0] ? " " : "", option, what);
}

// collectgarbage(option [, value]): charged like any collection; "setpause" and "setstepmul" held
// to a sane range; "stop" lasts until the end of the run.
int CollectGarbage(lua_State* L) {
    const int64_t steps = std::min<int64_t>(ChargeBefore(L, Charge::kCollect), kLuaStepBudget + 1);
    if (!SpendWork(L, static_cast<long>(steps), kAllocationClockWeight)) return RaiseBudgetSpent(L, 1);
    const char* option = luaL_optstring(L, 1, "collect");
    const bool pause = std::strcmp(option, "setpause") == 0;
    if (pause || std::strcmp(option, "setstepmul") == 0) {
        const lua_Number least = pause ? kLeastPause : kLeastStepMultiplier;
        const lua_Number most = pause ? kMostPause : kMostStepMultiplier;
        const lua_Number asked = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0;
        const lua_Number held = asked >= least ? std::min(asked, most) : least;
        if (held != asked) {
            char what[96];
            std::snprintf(what, sizeof what, "is held to %d (from %d to %d)", static_cast<int>(held),
                          static_cast<int>(least), static_cast<int>(most));
            TellCollectorHeld(L, option, what);
        }
        lua_settop(L, 1);
        lua_pushnumber(L, held);
    } else if (std::strcmp(option, "stop") == 0) {
        if (LuaGuard* guard = GuardOf(L)) guard->collectorStopped = true;
        TellCollectorHeld(L, option, "lasts until the end of this run of the script only");
    } else if (std::strcmp(option, "restart") == 0) {
        if (LuaGuard* guard = GuardOf(L)) guard->collectorStopped = false;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the field of the table at the top by `function`, given the library's own as upvalue.
void WrapField(lua_State* L, const char* name, lua_CFunction function) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
}

void ChargeLibraryWork(lua_State* L) {
    lua_getglobal(L, LUA_TABLIBNAME);
    ChargeField(L, "insert", Charge::kInsert);
    ChargeField(L, "remove", Charge::kRemove);
    ChargeField(L, "sort", Charge::kSort);
    ChargeField(L, "concat", Charge::kConcat);
    lua_pushcfunction(L, ForEachI);
    lua_setfield(L, -2, "foreachi");
    lua_pushcfunction(L, ForEach);
    lua_setfield(L, -2, "foreach");
    lua_pushcfunction(L, MaxN);
    lua_setfield(L, -2, "maxn");
    lua_pop(L, 1);
    lua_getglobal(L, LUA_STRLIBNAME);
    for (const char* name : {"upper", "lower", "reverse"}) ChargeField(L, name, Charge::kText);
    ChargeField(L, "format", Charge::kResult);
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    ChargeField(L, "tonumber", Charge::kNumber);
    WrapField(L, "collectgarbage", CollectGarbage);
    lua_pushcfunction(L, Next);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "next");
    lua_pushcclosure(L, Pairs, 1);
    lua_setfield(L, -2, "pairs");
    lua_pop(L, 1);
}

}  // namespace
}  // namespace lua_sandbox

// Scripts get the base library (with coroutines), string, table and math: no files, programs,
// native modules or debug access. dofile and loadfile would read the disk beside the data
// archive and are removed; load and loadstring accept source text only.
void OpenState(lua_State* L, void*) {
    using namespace lua_sandbox;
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
