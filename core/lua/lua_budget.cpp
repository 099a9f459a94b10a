// The budgets every run of a script spends (steps, memory, processor time) and the frame's
// accounts: the watchdog looks at the clock from the count hook, from the allocator and from the
// library functions that walk a table, so that no single C call far from an instruction keeps it
// blind; the runs of a frame share its steps and its time, and frames that the scripts hold under
// 30 a second for long are told.
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>
#include <string>

#include "core/lua/lua_guard.h"
#include "platform/plat.h"

namespace lua_budget {
namespace {

LuaClock g_clock = nullptr;

constexpr int64_t kMillisecond = 1'000'000;

// The processor time a run may take, within what is left of its frame's; marks the guard when
// the frame's is the shorter.
int64_t RunAllowance(LuaGuard* guard) {
    const int64_t limit = int64_t(guard->runMilliseconds) * kMillisecond * kSlowBuild;
    const int64_t left =
        guard->framed ? std::clamp(limit - guard->frameNanoseconds, int64_t(0), limit) : limit;
    guard->frameLimited = left < limit;
    return left;
}

// The wall clock: cheap to read (no system call), and never behind the processor time of a thread
// over the same stretch, so a look that finds the wall's time within the allowance needs no read
// of the processor's.
int64_t WallNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A run's processor time so far: a run shorter than this on the wall clock counts its wall time
// (its processor time is at most that), a longer one reads the processor's.
constexpr int64_t kReadProcessorTimeAbove = kMillisecond;

// The function that took most of the slow frames' time ("" when no coroutine did).
std::string HeaviestFunction(const LuaGuard* guard, int64_t& nanoseconds) {
    std::string heaviest;
    nanoseconds = 0;
    for (const auto& [function, spent] : guard->functionNanoseconds) {
        if (spent > nanoseconds) {
            heaviest = function;
            nanoseconds = spent;
        }
    }
    return heaviest;
}

// The end of a frame's accounts: a frame whose runs took more than a 30th of a second joins the
// slow frames in a row; once those have taken kLuaSlowSeconds the scripts are told, once per
// function, naming the one that took most of it.
void CloseFrame(LuaGuard* guard) {
    const int64_t slowFrame = kLuaSlowFrameNanoseconds * kSlowBuild;
    if (guard->frameNanoseconds <= slowFrame) {
        if (guard->slowNanoseconds != 0)
            for (auto& entry : guard->functionNanoseconds) entry.second = 0;
        guard->slowNanoseconds = 0;
        guard->frameNanoseconds = 0;
        return;
    }
    guard->slowNanoseconds += guard->frameNanoseconds;
    guard->frameNanoseconds = 0;
    if (guard->slowNanoseconds < int64_t(kLuaSlowSeconds) * 1000 * kMillisecond * kSlowBuild) return;
    int64_t spent = 0;
    const std::string function = HeaviestFunction(guard, spent);
    const int64_t seconds = guard->slowNanoseconds / (1000 * kMillisecond);
    guard->slowNanoseconds = 0;
    for (auto& entry : guard->functionNanoseconds) entry.second = 0;
    if (!guard->slowTold.insert(function).second) return;
    if (function.empty()) {
        LuaMessage("lua:the scripts held the game under 30 frames a second for %lld s",
                   static_cast<long long>(seconds));
    } else {
        LuaMessage(
            "lua:the scripts held the game under 30 frames a second for %lld s; function '%s' took most of "
            "it (%lld ms)",
            static_cast<long long>(seconds), function.c_str(), static_cast<long long>(spent / kMillisecond));
    }
}

}  // namespace
}  // namespace lua_budget

void SetLuaClock(LuaClock clock) {
    lua_budget::g_clock = clock;
}

int64_t LuaClockNanoseconds() {
    if (lua_budget::g_clock) return lua_budget::g_clock();
    // The processor time of the thread: other programs running beside the game do not count.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::set<LuaGuard*>& LiveGuards() {
    static std::set<LuaGuard*> guards;
    return guards;
}

bool PastDeadline(LuaGuard* guard, int weight) {
    if (guard->depth == 0) return false;
    if (guard->timeUp) return true;
    guard->clockCountdown -= weight;
    if (guard->clockCountdown > 0) return false;
    guard->clockCountdown = kClockCountdown;
    // A run's time counts from its first look: a run too short to look (a few instructions, no
    // memory taken) costs no read of the clock.
    if (guard->runStart < 0) {
        const int64_t allowance = lua_budget::RunAllowance(guard);
        guard->runStart = LuaClockNanoseconds();
        guard->runWallStart = lua_budget::g_clock ? 0 : lua_budget::WallNanoseconds();
        guard->deadline = guard->runStart + allowance;
        if (allowance > 0) return false;
    } else {
        if (!lua_budget::g_clock &&
            lua_budget::WallNanoseconds() - guard->runWallStart <= guard->deadline - guard->runStart)
            return false;
        if (LuaClockNanoseconds() <= guard->deadline) return false;
    }
    guard->timeUp = true;
    plat::ErrorLog(
        "[lua] a run was stopped at its time limit of %ld ms: the one stop that depends on this "
        "machine's speed",
        guard->runMilliseconds);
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
        if (!guard->raising && PastDeadline(guard, kAllocationClockWeight)) return nullptr;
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
    if (guard->steps <= 0 || PastDeadline(guard, kHookClockWeight)) RaiseBudgetSpent(L, 0);
}

RunScope::RunScope(LuaGuard* guard, lua_State* L) : guard_(guard), L_(L), outer_(RunOnThisThread()) {
    RunOnThisThread() = LuaRunOnThread{guard_, guard_ ? L : nullptr};
    if (!guard_) return;
    if (guard_->depth++ == 0) {
        guard_->steps = guard_->budget;
        guard_->timeUp = false;
        guard_->runStart = -1;
        guard_->clockCountdown = 0;
    }
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kHookStep);
}

RunScope::~RunScope() {
    RunOnThisThread() = outer_;
    if (!guard_ || --guard_->depth != 0) return;
    // What the run spent comes off the frame's steps and time.
    if (guard_->framed) guard_->frameSteps -= guard_->budget - std::max(guard_->steps, 0L);
    guard_->lastRunNanoseconds = 0;
    if (guard_->runStart >= 0) {
        const int64_t wall = lua_budget::g_clock ? 0 : lua_budget::WallNanoseconds() - guard_->runWallStart;
        guard_->lastRunNanoseconds = !lua_budget::g_clock && wall < lua_budget::kReadProcessorTimeAbove
                                         ? std::max(wall, int64_t(0))
                                         : std::max(int64_t(0), LuaClockNanoseconds() - guard_->runStart);
    }
    if (guard_->framed) guard_->frameNanoseconds += guard_->lastRunNanoseconds;
    // A script's collectgarbage("stop") lasts until the end of its run: the collector of a state
    // that every later script shares is not left off.
    if (guard_->collectorStopped) {
        guard_->collectorStopped = false;
        lua_gc(L_, LUA_GCRESTART, 0);
    }
}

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

void TimeLimitText(const LuaGuard* guard, char* out, size_t size) {
    std::snprintf(out, size, "%stime limit of %ld ms spent", guard->frameLimited ? "the frame's " : "",
                  guard->runMilliseconds);
}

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

bool SpendWork(lua_State* L, long steps, int clockWeight) {
    LuaGuard* guard = GuardOf(L);
    if (!guard) return true;
    guard->steps -= steps;
    return guard->steps > 0 && !PastDeadline(guard, clockWeight);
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

void BeginLuaFrame() {
    for (LuaGuard* guard : LiveGuards()) {
        if (guard->framed) lua_budget::CloseFrame(guard);
        guard->framed = true;
        guard->frameSteps = guard->frameBudget;
        guard->frameNanoseconds = 0;
        if (guard->deferred.empty()) continue;
        std::string text = "lua:the scripts spent a frame's steps or time; these waited for the next frame:";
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

bool FrameSpent(const LuaGuard* guard) {
    return guard->framed && guard->depth == 0 &&
           (guard->frameSteps <= 0 || guard->frameNanoseconds >= int64_t(guard->runMilliseconds) *
                                                                     lua_budget::kMillisecond * kSlowBuild);
}

int64_t* FunctionTimeSlot(LuaGuard* guard, const std::string& function) {
    // Names beyond this many share one account (a script may name its coroutines without end).
    constexpr size_t kMostFunctions = 4096;
    auto at = guard->functionNanoseconds.find(function);
    if (at == guard->functionNanoseconds.end()) {
        if (guard->functionNanoseconds.size() >= kMostFunctions)
            at = guard->functionNanoseconds.try_emplace("(other functions)", 0).first;
        else
            at = guard->functionNanoseconds.emplace(function, 0).first;
    }
    return &at->second;
}
