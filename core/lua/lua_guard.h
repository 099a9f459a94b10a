// Inside the Lua host: the bounds every script runs under (an instruction budget per run, a memory
// cap) and the sandbox's own string functions. Only core/lua includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/lua/lua_host.h"

struct lua_State;

// Bytes of memory taken (or of text a library function works through) that count as one step.
constexpr size_t kBytesPerStep = 16;

// What a host keeps for its state; the state's allocator data points at it, so every thread of
// the state and every C function reaches it through lua_getallocf.
struct LuaGuard {
    LuaMemoryFunctions memory{};
    size_t used = 0;               // bytes the state holds
    size_t cap = kLuaMemoryCap;    // growth beyond it is refused
    size_t reserve = 0;            // more allowed during the engine's own calls
    long budget = kLuaStepBudget;  // steps of one run
    long steps = kLuaStepBudget;   // steps left in the current run
    int depth = 0;                 // runs in progress (a run inside a run shares its budget)
    long frameBudget = kLuaFrameStepBudget;
    long frameSteps = kLuaFrameStepBudget;  // steps left to this frame's runs
    bool framed = false;                    // BeginLuaFrame has been called: frameSteps counts
    long runMilliseconds = kLuaRunMilliseconds;
    int64_t deadline = 0;    // the thread's processor time in nanoseconds at which the current run is stopped
    bool timeUp = false;     // the current run passed its deadline
    int clockCountdown = 0;  // checks of the deadline left until the clock is read again
    bool raising = false;    // the stop's report is being made: its memory is not refused
    std::map<std::string, int> deferred;  // coroutines put off this frame, by function
    std::set<std::string> told;           // the functions of put-off coroutines already reported
};

// The processor time of the calling thread in nanoseconds.
int64_t LuaClockNanoseconds();

// The guard of a state of the host; nullptr for a state the host did not make.
LuaGuard* GuardOf(lua_State* L);

// Charges work done by C code to the current run; false once the budget is spent.
bool SpendSteps(lua_State* L, long steps);
// Raises the error that stops a script whose budget is spent, naming the script function that
// runs at `level` (0 inside a hook, 1 inside a C function called from Lua). Does not return.
int RaiseBudgetSpent(lua_State* L, int level);

// The run in progress on this thread: the guard whose budget it spends and the Lua thread that
// runs (the coroutine a script resumed, while it runs); both null outside runs.
struct LuaRunOnThread {
    LuaGuard* guard = nullptr;
    lua_State* running = nullptr;
};
LuaRunOnThread& RunOnThisThread();

// Makes L look at its budget at its next instruction (from C code that cannot raise the stop).
void StopAtNextInstruction(lua_State* L);

// strcmp's order of two zero-ended strings, and in `compared` the bytes it looked at: up to the
// first that differs or ends both. The engine's strcoll, which charges them to the run.
int CompareStrings(const char* left, const char* right, size_t& compared);

// Replaces coroutine.resume and coroutine.wrap by forms that tell the host which Lua thread runs
// (the comparison's charge needs it). Runs inside a protected call with the coroutine table at the
// top.
void InstallTrackedCoroutines(lua_State* L);

// Replaces string.find, match, gmatch and gsub by a matcher of the same patterns whose recursion
// is bounded and whose work counts against the budget, and string.rep by one that checks the
// size of its result first. Runs inside a protected call with the string table at the top.
void InstallSafeStringFunctions(lua_State* L);
