// String comparison charged to the scripts' budget. Lua orders two strings (`a < b`, `a <= b`,
// table.sort without a function) inside its own virtual machine, by strcoll over the bytes up to
// each embedded zero byte: one instruction however long the strings are, and Lua gives the host no
// way in. So the engine's program defines strcoll itself, and the Lua library's call reaches this
// one rather than the C library's (an executable's definition comes first for every shared
// library of the process). The order is the C library's strcoll in the C locale, which the engine
// never leaves: strcmp's, byte by byte as unsigned values. What it compares is charged to the run
// in progress on this thread, in steps that depend only on the bytes, so a replay stops where the
// recording did; outside a run (the engine's own code, other threads) it only compares.
//
// Nothing is raised here (this is called from inside Lua's virtual machine, with no way to unwind
// it): once the run's steps are spent, the Lua thread that runs is made to look at its budget at
// its next instruction, where the count hook stops it as any spent budget.
#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/lua/lua_guard.h"

namespace lua_compare {
namespace {

thread_local LuaRunOnThread t_run{};

// Bytes the comparison looks at in one go, first few (most comparisons end in their first bytes)
// then more.
constexpr size_t kFirstBlock = 64;
constexpr size_t kLargestBlock = 4096;

// Charges the bytes a comparison looked at to this thread's run, if one is in progress.
void ChargeComparison(size_t compared) {
    LuaRunOnThread& run = t_run;
    if (!run.guard) return;
    run.guard->steps -= static_cast<long>(compared / kBytesPerStep);
    if (run.guard->steps <= 0 && run.running) StopAtNextInstruction(run.running);
}

}  // namespace
}  // namespace lua_compare

LuaRunOnThread& RunOnThisThread() {
    return lua_compare::t_run;
}

int CompareStrings(const char* left, const char* right, size_t& compared) {
    using lua_compare::kFirstBlock, lua_compare::kLargestBlock;
    size_t at = 0;
    for (size_t block = kFirstBlock;; block = std::min(block * 2, kLargestBlock)) {
        // Neither string is read past its end: the block stops at the first zero of either.
        const size_t n = std::min(strnlen(left + at, block), strnlen(right + at, block));
        if (std::memcmp(left + at, right + at, n) != 0) {
            while (left[at] == right[at]) ++at;
            break;
        }
        at += n;
        if (n < block) break;  // one of them (or both) ends at `at`
    }
    compared = at + 1;
    return static_cast<unsigned char>(left[at]) - static_cast<unsigned char>(right[at]);
}

extern "C" int strcoll(const char* left, const char* right) noexcept {
    size_t compared = 0;
    const int order = CompareStrings(left, right, compared);
    lua_compare::ChargeComparison(compared);
    return order;
}

// ---------------------------------------------------------------------------------------------
// coroutine.resume and the functions of coroutine.wrap, as Lua 5.1's base library has them, except
// that the host's record of the running Lua thread follows each resume: it is set just around
// lua_resume, which never unwinds, so no error of the resumer can leave it pointing at a
// coroutine that no longer runs.

namespace lua_compare {
namespace {

enum class CoroutineStatus { kRunning, kSuspended, kNormal, kDead };

const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

CoroutineStatus StatusOf(lua_State* L, lua_State* co) {
    if (L == co) return CoroutineStatus::kRunning;
    switch (lua_status(co)) {
        case LUA_YIELD:
            return CoroutineStatus::kSuspended;
        case 0: {
            lua_Debug ar;
            if (lua_getstack(co, 0, &ar) > 0) return CoroutineStatus::kNormal;  // it resumed another
            return lua_gettop(co) == 0 ? CoroutineStatus::kDead : CoroutineStatus::kSuspended;
        }
        default:
            return CoroutineStatus::kDead;
    }
}

// Resumes co with the `count` values at L's top: the count of its results moved to L, or -1 and
// the error message on L.
int ResumeTracked(lua_State* L, lua_State* co, int count) {
    const CoroutineStatus status = StatusOf(L, co);
    if (!lua_checkstack(co, count)) return luaL_error(L, "too many arguments to resume");
    if (status != CoroutineStatus::kSuspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[static_cast<int>(status)]);
        return -1;
    }
    lua_xmove(L, co, count);
    lua_setlevel(L, co);
    LuaRunOnThread& run = RunOnThisThread();
    lua_State* const resumer = run.running;
    run.running = run.guard ? co : nullptr;
    const int result = lua_resume(co, count);
    run.running = resumer;
    if (result == 0 || result == LUA_YIELD) {
        const int results = lua_gettop(co);
        if (!lua_checkstack(L, results + 1)) return luaL_error(L, "too many results to resume");
        lua_xmove(co, L, results);
        return results;
    }
    lua_xmove(co, L, 1);
    return -1;
}

int Resume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    const int results = ResumeTracked(L, co, lua_gettop(L) - 1);
    if (results < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(results + 1));
    return results + 1;
}

int ResumeWrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int results = ResumeTracked(L, co, lua_gettop(L));
    if (results < 0) {
        if (lua_isstring(L, -1)) {  // the place of the call goes before the message
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    return results;
}

int Wrap(lua_State* L) {
    lua_State* co = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, ResumeWrapped, 1);
    return 1;
}

}  // namespace
}  // namespace lua_compare

void InstallTrackedCoroutines(lua_State* L) {
    using namespace lua_compare;
    lua_pushcfunction(L, Resume);
    lua_setfield(L, -2, "resume");
    lua_pushcfunction(L, Wrap);
    lua_setfield(L, -2, "wrap");
}
