// Inside the Lua host: the bounds every script runs under (an instruction budget per run, a memory
// cap, a time limit per run and per frame) and the sandbox's own library functions. Only core/lua
// includes this. The host is in four files: lua_host.cpp (the state, protected calls, chunks,
// reports), lua_budget.cpp (the budgets, the watchdog's clock and the frame's accounts),
// lua_sandbox.cpp (the libraries scripts get and what their work is charged) and lua_thread.cpp (the
// coroutine slots and CLuaThread); lua_patterns.cpp and lua_compare.cpp hold the string matcher and
// the string order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/lua/lua_host.h"

struct lua_State;
struct lua_Debug;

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
    int64_t runStart = -1;   // the clock at the current run's first look at it (-1: not looked yet)
    int64_t runWallStart = 0;             // the wall clock then
    bool frameLimited = false;            // the run's deadline is what was left of its frame's time
    bool raising = false;                 // the stop's report is being made: its memory is not refused
    std::map<std::string, int> deferred;  // coroutines put off this frame, by function
    std::set<std::string> told;           // the functions of put-off coroutines already reported
    // Processor time of the runs, as far as they looked at the clock.
    int64_t lastRunNanoseconds = 0;  // the last outermost run
    int64_t frameNanoseconds = 0;    // this frame's runs
    int64_t slowNanoseconds = 0;     // the frames in a row whose runs held the game under 30 fps
    std::map<std::string, int64_t> functionNanoseconds;  // coroutines' time in those frames
    std::set<std::string> slowTold;                      // the functions named by a slow-frames report
    bool collectorStopped = false;                       // a script stopped the collector during this run
    std::set<std::string> collectorTold;  // the collectgarbage options already reported as held
};

// Instructions between two looks at the budget.
constexpr int kHookStep = 1000;
// Checks of the deadline between two reads of the clock (a system call), and what each kind of
// check counts for: every 4000 instructions, 64 allocations, 4 calls of `next` or one look from a
// library function that walks a table (every 1024 elements).
constexpr int kClockCountdown = 256;
constexpr int kHookClockWeight = 64;
constexpr int kAllocationClockWeight = 4;
constexpr int kNextClockWeight = 64;
constexpr int kWalkClockWeight = kClockCountdown;
constexpr long kWalkElementsPerLook = 1024;

constexpr int kSlowBuild = kLuaTimeScale;

// The allocator of every state of the host (its data is the state's LuaGuard).
void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize);
// The count hook that looks at the budget every kHookStep instructions.
void BudgetHook(lua_State* L, lua_Debug* ar);
// Whether the current run has passed its deadline (marked on the guard once it has); `weight` is
// the part of a read of the clock this check counts for.
bool PastDeadline(LuaGuard* guard, int weight);

// The guards of the live hosts, for the start of a frame.
std::set<LuaGuard*>& LiveGuards();
// Whether this frame's steps or time are spent, so that a coroutine waits for the next frame
// (never inside a run: a run inside a run shares its budget).
bool FrameSpent(const LuaGuard* guard);
// Where the processor time of a coroutine's function is added up over the slow frames in a row.
// The address stays valid as long as the guard.
int64_t* FunctionTimeSlot(LuaGuard* guard, const std::string& function);

// Runs body(L, data) inside lua_cpcall, as one run; an error is reported. True when it did not fail.
bool Protected(lua_State* L, void (*body)(lua_State*, void*), void* data);
// "file:line:" of the innermost function written in Lua on L's stack from `level` outward, or "".
void WhereRaised(lua_State* L, int level, char* out, size_t size);
// The text of an error value that is no message (error(nil), error({})...): its type and where
// it was raised, the innermost Lua function on `where`'s stack from `level` outward.
void DescribeErrorValue(lua_State* where, int level, int type, char* out, size_t size);
// The text of a stop at the time limit, when there was no memory left to make it in Lua.
void TimeLimitText(const LuaGuard* guard, char* out, size_t size);
// The label of the function a budget report names: its name as called, else the global that
// holds it, else where it is defined. The function is at the stack top; the label is pushed.
void PushFunctionLabel(lua_State* L, const lua_Debug& ar);

// A precompiled chunk starts with the escape byte of Lua's signature. Lua 5.1 does not verify
// bytecode, so a crafted chunk could read and write anywhere: only source text is loaded.
bool IsPrecompiled(const char* data, size_t size);
constexpr const char* kPrecompiledRefused = "precompiled chunks are not loaded";
// Opens the libraries scripts get (a protected call's body).
void OpenState(lua_State* L, void*);

// The processor time of the calling thread in nanoseconds.
int64_t LuaClockNanoseconds();

// The guard of a state of the host; nullptr for a state the host did not make.
LuaGuard* GuardOf(lua_State* L);

// Charges work done by C code to the current run; false once the budget is spent.
bool SpendSteps(lua_State* L, long steps);
// The same, and a check of the deadline counting `clockWeight` towards the next read of the clock
// (the time limit sees work done inside library functions): false once either is spent.
bool SpendWork(lua_State* L, long steps, int clockWeight);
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

// One run: the outermost one gets a fresh budget; the state that runs looks at it every
// kHookStep instructions (its count may still be 1 from a run that was stopped). While it lasts it
// is this thread's run in progress, and L the Lua thread that runs. Its end counts what it spent
// to the frame and starts the collector again if the run stopped it.
class RunScope {
public:
    RunScope(LuaGuard* guard, lua_State* L);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    LuaGuard* guard_;
    lua_State* L_;
    LuaRunOnThread outer_;  // the run this one is inside, or none
};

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
