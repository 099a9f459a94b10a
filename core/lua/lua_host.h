// The Lua host: the one Lua 5.1 state of the game, its coroutine slots, argument getters for
// the script bindings and the error reports; CLuaThread is one coroutine resumed once a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sys/sys.h"

struct lua_State;
struct luaL_Reg;
struct LuaGuard;
typedef int (*lua_CFunction)(lua_State* L);

// Every script runs bounded. A run (loading a script, one resume of a coroutine, one call the
// engine makes into the state) may take this many steps: a step is one Lua instruction, a few
// bytes of memory taken or one step of the pattern matcher. A run that spends them all is stopped
// with an error naming its function, reported as any script error, and the game goes on.
constexpr long kLuaStepBudget = 50'000'000;
// Memory a state may hold; beyond it an allocation fails and the script gets Lua's memory error.
constexpr size_t kLuaMemoryCap = size_t(256) << 20;
// Scripts larger than this are refused rather than read.
constexpr size_t kLuaMaxScriptSize = size_t(64) << 20;
// Nested items of one pattern match: far beyond any real pattern, far below the C stack.
constexpr int kLuaMaxMatchDepth = 200;
// All the runs of one frame (from one BeginLuaFrame to the next) share this many steps. A run
// always has its own budget; once the frame's are spent, the coroutines still to be resumed that
// frame wait for the next one, named in one report.
constexpr long kLuaFrameStepBudget = 50'000'000;
// A coroutine whose resumes spend more than half of a frame's steps this many frames in a row is
// stopped with a report: it would slow every frame for ever.
constexpr int kLuaHeavyFramesStopped = 3;
// A run that has taken this much processor time is stopped, whatever its steps, and reported like
// a spent budget: work that no step counts (Lua's own string creation and comparison) cannot
// freeze the game. The one bound that depends on the machine's speed; a run within its budget
// takes a small part of it.
constexpr int kLuaRunMilliseconds = 2000;
// The sanitizers slow the whole engine several times over: under them every time bound of the
// scripts is this many times as long.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLuaTimeScale = 4;
#else
constexpr int kLuaTimeScale = 1;
#endif

// The runs of a frame share kLuaRunMilliseconds of processor time as well: once spent, the
// coroutines still to be resumed that frame wait for the next one, and a run gets at most what is
// left of it. Frames whose runs take more than a 30th of a second each, in a row, hold the game
// under 30 frames a second: once they have taken this many seconds, the scripts are told once,
// naming the function that took most of the time (it goes on: a report that depends on the
// machine's speed changes nothing in the game).
constexpr int64_t kLuaSlowFrameNanoseconds = 1'000'000'000 / 30;
constexpr int kLuaSlowSeconds = 3;

// The clock every time limit reads, in nanoseconds of the calling thread's processor time; tests
// drive their own (nullptr: the thread's processor time).
using LuaClock = int64_t (*)();
void SetLuaClock(LuaClock clock);

// Starts a frame for every host: its frame's steps are whole again, and the runs the last frame
// put off are reported. Until it is first called the frame's steps are not counted.
void BeginLuaFrame();

// Memory of every Lua state. The functions are captured when a state is created.
struct LuaMemoryFunctions {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t size);  // keeps the block when it fails
    void (*free)(void* block);
};
// Replaces the memory functions of states created from now on (nullptr: the engine allocator's
// main space).
void SetLuaMemoryFunctions(const LuaMemoryFunctions* functions);

// Where the host's messages go (the fatal-error box by default). The text is at most 1023 bytes.
using LuaMessageSink = void (*)(const char* text);
void SetLuaMessageSink(LuaMessageSink sink);  // nullptr: the default box
// Formats a message of the host and hands it to the sink.
void LuaMessage(const char* format, ...) VG_PRINTF_LIKE(1, 2);
// The same for a script's fault of a kind raised at a source (the function and the place that
// raised it): the default box merges the same fault raised again by many objects, whatever its
// text, and counts it in the log.
void LuaFaultMessage(const char* kind, const std::string& source, const char* format, ...)
    VG_PRINTF_LIKE(3, 4);

// "file:line:" of the script that called the running C function (the innermost function written
// in Lua on L's stack), or "" when no script did.
std::string LuaScriptPlace(lua_State* L);

// An error outside every protected call (a fault of the engine: every call it makes into a state
// is protected) reaches Lua's panic handler, which reports it, runs this (the application writes
// the settings and the system save there) and ends the program with status 1.
using LuaPanicShutdown = void (*)();
void SetLuaPanicShutdown(LuaPanicShutdown shutdown);

class CLua {
public:
    // Coroutines alive at once: as many as every kind of script object that runs one may have
    // alive at once (the script API's caps hold it), so that no enemy within its cap goes without.
    static constexpr int kThreadSlots = 10000;

    CLua();
    virtual ~CLua();
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // False when the state could not be created (out of memory); every call then does nothing.
    bool IsOpen() const { return state_ != nullptr; }
    lua_State* State() const { return state_; }

    // Folder prefixed to the names given to DoFile (Windows-style, with its trailing '\').
    void SetDataFolder(const std::string& folder) { dataFolder_ = folder; }
    const std::string& DataFolder() const { return dataFolder_; }

    // Loads and runs a script file of the data folder (source text; a precompiled chunk is
    // refused with the load-failure report); true on success.
    bool DoFile(const std::string& name);
    // Loads and runs a chunk held in memory; the same reports as DoFile.
    bool DoBuffer(const void* data, size_t size, const std::string& chunkName);
    // Compiles a chunk held in memory without running it (a game folder's checker): false after
    // the same report DoBuffer gives for a syntax error or a precompiled chunk.
    bool CheckSyntax(const void* data, size_t size, const std::string& chunkName);

    // The function becomes the global of that name.
    void Register(lua_CFunction function, const char* name);
    // Every entry of a family table (ended by a null name) becomes a global.
    void RegisterFamily(const luaL_Reg* functions);
    void SetGlobalInt(const char* name, int value);
    // The same with the value first, as the script bindings call it.
    void SetGlobalInt(int value, const char* name) { SetGlobalInt(name, value); }
    void SetGlobalNumber(const char* name, float value);

    // A full garbage collection, protected: an error in it is reported.
    void CollectGarbage();

    // Narrower bounds than kLuaStepBudget and kLuaMemoryCap, for tests.
    void SetLimits(long stepBudget, size_t memoryCap);
    // Narrower bounds than kLuaFrameStepBudget and kLuaRunMilliseconds, for tests.
    void SetFrameBudget(long steps);
    void SetRunMilliseconds(int milliseconds);
    size_t MemoryInUse() const;

    // Whether the global of that name (a plain identifier) holds a function written in Lua, i.e.
    // one the game's scripts defined, not a built-in C function. Read raw: no metamethod runs.
    bool IsScriptFunction(const std::string& name) const;
    // "file:line:" where that function is defined, as an error names a place; "" when it is none.
    std::string ScriptFunctionPlace(const std::string& name) const;

    // A new coroutine kept alive in a free slot; nullptr when every slot is taken.
    lua_State* NewThread();
    void ReleaseThread(lua_State* thread);
    int UsedThreadSlots() const;

    // Argument getters for the bindings: a wrong type shows "incorrect argument" and still
    // yields the converted value (0, false or nullptr). The box names the argument, the function
    // as the script called it and the script's line:
    //     incorrect argument: [string "scripts\script.x"]:12: argument #3 to 'Bullet_Aiming'
    //     (number expected, got nil)
    // and the same call from the same line is merged by many objects into one box. With `told`, a
    // call's later wrong arguments are not shown once one was (*told set).
    static double GetNumber(lua_State* L, int index, bool* told = nullptr);
    static float GetFloat(lua_State* L, int index);
    static bool GetBool(lua_State* L, int index, bool* told = nullptr);
    static const char* GetString(lua_State* L, int index, bool* told = nullptr);
    // The box of a wrong argument (`expected`: "number", "boolean", "string").
    static void IncorrectArgument(lua_State* L, int index, const char* expected, bool* told = nullptr);

    // Message handler: replaces the error message at the stack top by a report with a
    // backtrace, shows it and returns 1.
    static int ReportError(lua_State* L);

    // True while the host is alive (threads may outlive their host).
    static bool IsLive(const CLua* host);

private:
    struct ThreadSlot {
        bool used = false;
        lua_State* thread = nullptr;
        int ref = -1;
    };

    lua_State* state_ = nullptr;
    std::unique_ptr<LuaGuard> guard_;
    std::string dataFolder_;
    std::vector<ThreadSlot> slots_;               // grown as coroutines are made, up to kThreadSlots
    std::vector<int> freeSlots_;                  // slots_ free to take again
    std::unordered_map<lua_State*, int> slotOf_;  // the slot of each coroutine kept
    int usedSlots_ = 0;
};

class CLuaThread {
public:
    // Creates the coroutine and pushes the global function of that name onto it.
    CLuaThread(CLua* owner, const char* functionName);
    virtual ~CLuaThread();
    CLuaThread(const CLuaThread&) = delete;
    CLuaThread& operator=(const CLuaThread&) = delete;

    // Values pushed before a resume are handed to it (the function's arguments on the first).
    void PushNumber(double value);
    void PushString(const char* text);

    // Resumes once: true while the coroutine yields, false once it has ended or failed. When the
    // frame's steps are spent it is not resumed (true: it waits for the next frame).
    bool Resume();
    // The current line of the coroutine, or -1; empties its stack.
    int CurrentLine();

    bool IsAlive() const { return alive_; }
    // The coroutine's function returned (it neither failed nor was stopped).
    bool Returned() const { return returned_; }

private:
    lua_State* thread_ = nullptr;
    CLua* owner_ = nullptr;
    bool alive_ = false;
    bool returned_ = false;
    int argCount_ = 0;
    int heavyFrames_ = 0;  // frames in a row whose resume spent more than half a frame's steps
    std::string function_;
    std::string askedAt_;                // "file:line:" of the script that made it, or ""
    const char* notCallable_ = nullptr;  // the type of what the name holds, when no function
    int64_t* functionTime_ = nullptr;    // the function's processor time in slow frames
};
