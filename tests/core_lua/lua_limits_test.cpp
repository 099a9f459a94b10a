// The bounds every script runs under: the instruction budget of a run, the memory cap, the pattern
// matcher's depth and work, and what is left of finalizers (none) and of unprotected errors (the
// panic handler).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/lua/lua_host.h"
#include "tests/core_lua/lua_reports.h"
#include "tests/support/test_support.h"

namespace {

// A stop that does not hold (a script that goes on after its budget is spent) would hang the test
// program: past this many seconds a test of the limits ends it with a failure instead. A sound
// test takes well under a second.
constexpr int kWatchdogSeconds = 30;

class ScriptLimits : public LuaReportsTest {
protected:
    void SetUp() override {
        LuaReportsTest::SetUp();
        watchdog_ = std::thread([this] {
            for (int step = 0; step < kWatchdogSeconds * 100; ++step) {
                if (testDone_) return;
                usleep(10'000);
            }
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::fprintf(stderr, "%s.%s still runs after %d s: a script was not stopped\n",
                         info ? info->test_suite_name() : "?", info ? info->name() : "?", kWatchdogSeconds);
            std::fflush(stderr);
            std::_Exit(3);
        });
    }
    void TearDown() override {
        testDone_ = true;
        watchdog_.join();
        LuaReportsTest::TearDown();
    }

    bool Load(const std::string& code, const char* name = "scripts\\script.x") {
        return lua().DoBuffer(code.data(), code.size(), name);
    }
    // Resumes the global function until it ends or fails, at most `limit` times; the count of
    // resumes that yielded.
    int RunThread(const char* function, int limit = 10) {
        CLuaThread thread(&lua(), function);
        int yields = 0;
        while (yields < limit && thread.Resume()) ++yields;
        return yields;
    }
    std::string Global(const char* name) {
        lua_State* L = lua().State();
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        std::string text = s ? s : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return text;
    }
    std::string OnlyReport() {
        EXPECT_EQ(LuaReports().size(), 1u);
        return LuaReports().empty() ? "" : LuaReports().back();
    }
    // Loads each loop as the body of a global function of its name, runs that as a coroutine and
    // expects one report: `stop` in that function.
    template <size_t N>
    void ExpectEachStopped(const char* const (&loops)[N][2], const std::string& stop) {
        for (const auto& loop : loops) {
            LuaReports().clear();
            ASSERT_TRUE(Load(std::string("function ") + loop[0] + "() " + loop[1] + " end")) << loop[0];
            EXPECT_EQ(RunThread(loop[0]), 0) << loop[0];
            EXPECT_NE(OnlyReport().find(stop + " in function '" + loop[0] + "'"), std::string::npos)
                << loop[0] << ": " << (LuaReports().empty() ? "no report" : LuaReports()[0]);
        }
    }
    void Reset() { host_ = std::make_unique<CLua>(); }
    CLua& lua() { return *host_; }

private:
    std::unique_ptr<CLua> host_ = std::make_unique<CLua>();
    std::thread watchdog_;
    std::atomic<bool> testDone_{false};
};

// A script that never ends is stopped once its run has spent the budget, wherever it loops, and
// the report names the function; the host goes on with a fresh budget for the next run.
TEST_F(ScriptLimits, EndlessScriptsAreStoppedWithAReportNamingTheFunction) {
    struct Case {
        const char* what;
        std::string code;      // loaded as scripts\script.x
        const char* function;  // then resumed as a coroutine, or nullptr
        std::string report;    // the whole report, or (ending in "...") how it begins
    } cases[] = {
        {"endless loop at the top of the script", "x = 1\nwhile true do end", nullptr,
         "Luaの初期化エラーです : [string \"scripts\\script.x\"]:2: instruction budget spent in the main "
         "chunk"},
        {"endless loop in a stage function",
         "function Stage1()\n  coroutine.yield()\n  while true do end\nend", "Stage1",
         "CLuaThread:[string \"scripts\\script.x\"]:3: instruction budget spent in function 'Stage1'"},
        {"a pcall that catches the stop",
         "function Catch()\n  while true do pcall(function() while true do end end) end\nend", "Catch",
         "CLuaThread:[string \"scripts\\script.x\"]:2: instruction budget spent in ..."},
        {"an error handler that loops",
         "function Handler()\n  xpcall(function() while true do end end, function() while true do end end)\n"
         "  while true do end\nend",
         "Handler", "CLuaThread:..."},
        {"endless loop in a coroutine the script made",
         "function Nested()\n  coroutine.wrap(function() while true do end end)()\nend", "Nested",
         "CLuaThread:[string \"scripts\\script.x\"]:2: [string \"scripts\\script.x\"]:2: instruction budget "
         "spent in the function defined at line 2"},
        {"endless recursion through a local function",
         "local function spin(n) return spin(n + 1) end\nfunction Tail() spin(1) end", "Tail",
         "CLuaThread:[string \"scripts\\script.x\"]:1: instruction budget spent in the function defined at "
         "line 1"},
        {"a metatable on the globals that loops when the engine reads a global",
         "setmetatable(_G, {__index = function() while true do end end})", "NoSuchFunction",
         "lua:[string \"scripts\\script.x\"]:1: instruction budget spent in ..."},
    };
    for (const auto& c : cases) {
        Reset();
        lua().SetLimits(2'000'000, kLuaMemoryCap);
        LuaReports().clear();
        const bool loaded = Load(c.code);
        if (c.function) {
            EXPECT_TRUE(loaded) << c.what;
            RunThread(c.function);
        } else {
            EXPECT_FALSE(loaded) << c.what;
        }
        ASSERT_FALSE(LuaReports().empty()) << c.what;
        const size_t dots = c.report.find("...");
        if (dots == std::string::npos)
            EXPECT_EQ(LuaReports()[0], c.report) << c.what;
        else
            EXPECT_EQ(LuaReports()[0].substr(0, dots), c.report.substr(0, dots)) << c.what;
        // The next run has its whole budget again.
        LuaReports().clear();
        EXPECT_TRUE(
            Load("function Work() for i = 1, 3 do local s = 0 for j = 1, 200000 do s = s + j end "
                 "coroutine.yield() end end",
                 "next"))
            << c.what;
        EXPECT_EQ(RunThread("Work"), 3) << c.what;
        EXPECT_TRUE(LuaReports().empty()) << c.what << ": " << LuaReports()[0];
    }
}

// The game's own budget: a loop far longer than any frame's work is stopped, one that fits in a
// run goes on run after run.
TEST_F(ScriptLimits, TheGamesBudgetIsPerRun) {
    ASSERT_TRUE(
        Load("function Busy()\n"
             "  while true do\n"
             "    for i = 1, 5000000 do end\n"  // about a third of a run's budget
             "    coroutine.yield()\n"
             "  end\n"
             "end\n"
             "function Endless() while true do end end"));
    EXPECT_EQ(RunThread("Busy", 8), 8);
    EXPECT_TRUE(LuaReports().empty());
    EXPECT_EQ(RunThread("Endless"), 0);
    EXPECT_NE(OnlyReport().find("instruction budget spent in function 'Endless'"), std::string::npos);
}

// Growth beyond the cap fails with Lua's memory error; what the script took is freed with it and
// the state goes on. Functions that would build a huge string refuse at once.
TEST_F(ScriptLimits, MemoryBeyondTheCapIsRefusedAndTheStateGoesOn) {
    constexpr size_t kCap = size_t(16) << 20;
    lua().SetLimits(kLuaStepBudget, kCap);
    EXPECT_FALSE(Load("local t = {}\nwhile true do t[#t + 1] = {} end"));
    EXPECT_EQ(OnlyReport(), "Luaの初期化エラーです : not enough memory");
    EXPECT_LE(lua().MemoryInUse(), kCap);

    LuaReports().clear();
    ASSERT_TRUE(
        Load("function Hoard()\n  hoard = {}\n  while true do hoard[#hoard + 1] = {1, 2, 3, 4} end\nend"));
    EXPECT_EQ(RunThread("Hoard"), 0);
    EXPECT_EQ(OnlyReport(), "CLuaThread::メモリ確保エラー");
    EXPECT_LE(lua().MemoryInUse(), kCap + (size_t(1) << 20));  // the engine's own calls may take 1 MB more

    // The hoard is still held: dropping it gives the memory back to the next script.
    LuaReports().clear();
    ASSERT_TRUE(Load("hoard = nil\ncollectgarbage()\nbig = #(('y'):rep(4 * 1024 * 1024))\ncollectgarbage()"));
    EXPECT_EQ(Global("big"), "4194304");
    EXPECT_LT(lua().MemoryInUse(), kCap / 2);
    EXPECT_TRUE(LuaReports().empty());
}

// Library functions whose work the instruction count does not see are charged to the same budget:
// each loop below spends few instructions but a great deal of work inside one call, and is stopped.
// The data is made under the whole budget first.
TEST_F(ScriptLimits, LibraryWorkCountsAgainstTheBudget) {
    ASSERT_TRUE(
        Load("big = {} for i = 1, 100000 do big[i] = (i * 7919) % 100003 end\n"
             "text = ('abc'):rep(400000)\n"
             "code = ('local x = 1\\n'):rep(10000)\n"
             "hoard = {} for i = 1, 200000 do hoard[i] = {} end\n"
             "left, right = ('x'):rep(2^20) .. 'a', ('x'):rep(2^20) .. 'b'\n"
             "same = ('x'):rep(2^20) .. '\\0' .. ('y'):rep(2^20)\n"
             "spaces = (' '):rep(2^20)\n"));
    lua().SetLimits(2'000'000, kLuaMemoryCap);
    const char* const kLoops[][2] = {
        {"Insert", "for i = 1, 5000 do table.insert(big, 1, i) end"},
        {"Remove", "for i = 1, 5000 do table.remove(big, 1) end"},
        {"Sort", "for i = 1, 100 do table.sort(big) end"},
        {"Concat", "for i = 1, 1000 do local s = table.concat(big, ',') end"},
        {"Upper", "for i = 1, 1000 do local s = text:upper() end"},
        {"Reverse", "for i = 1, 1000 do local s = text:reverse() end"},
        {"Format", "for i = 1, 1000 do local s = ('%s%s'):format(text, i) end"},
        {"Collect", "for i = 1, 1000 do collectgarbage() end"},
        {"Compile", "for i = 1, 1000 do loadstring(code) end"},
        // A few thousand instructions, each comparing a megabyte or two.
        {"Compare", "for i = 1, 1000 do local less = left < right end"},
        {"CompareEqual", "for i = 1, 1000 do local less = same <= same .. '' end"},
        {"SortStrings", "for i = 1, 1000 do table.sort({right, left, right, left}) end"},
        // Positions as Lua 5.1 reads them (cut to an int): 2^32 + 1 is 1 and -2^63 is 0, so each call
        // shifts the whole table; the charge read the number itself and charged nothing (for -2^63
        // its arithmetic overflowed). -2^31 would shift two thousand million slots in one call.
        {"InsertFar", "for i = 1, 5000 do table.insert(big, 2^32 + 1, i) end"},
        {"InsertLowest", "for i = 1, 5000 do table.insert(big, -2^63, i) end"},
        {"InsertIntMin", "table.insert(big, -2^31, 0)"},
        {"RemoveFar", "for i = 1, 5000 do table.remove(big, 2^32 + 1) end"},
        {"ConcatFar", "local s = table.concat(big, ',', 2^32 + 1, 2^32 + 2^31 - 1)"},
        // Functions that walk a table, calling a C function for each element or not.
        {"ForEachI", "for i = 1, 1000 do table.foreachi(big, math.randomseed) end"},
        {"ForEach", "for i = 1, 1000 do table.foreach(big, math.randomseed) end"},
        {"MaxN", "for i = 1, 1000 do table.maxn(big) end"},
        {"Spaces", "for i = 1, 1000 do tonumber(spaces) end"},
        {"SpacesInBase", "for i = 1, 1000 do tonumber(spaces, 16) end"},
    };
    ExpectEachStopped(kLoops, "instruction budget spent");
    // The charges leave the results as Lua's own give them, errors named as before.
    LuaReports().clear();
    lua().SetLimits(kLuaStepBudget, kLuaMemoryCap);
    ASSERT_TRUE(Load(
        "local t = {3, 1, 2} table.insert(t, 1, 0) table.sort(t) table.remove(t, 1)\n"
        "table.insert(t, 2^32 + 2, 1.5) table.remove(t, 2^32 + 3)\n"
        "local seen = {} table.foreachi(t, function(i, v) seen[#seen + 1] = i .. '=' .. v end)\n"
        "local found = table.foreach({a = 1}, function(k, v) return k .. v end)\n"
        "local keys = 0 for k in pairs({x = 1, y = 2, 3}) do keys = keys + 1 end\n"
        "shown = table.concat(t, '-') .. ('Ab'):upper() .. ('%d'):format(7) .. "
        "select(2, pcall(table.insert, nil, 1)) .. '/' .. table.concat(seen, ',') .. '/' .. found .. '/' "
        ".. table.maxn({1, 2, [7.5] = 0, [-3] = 0}) .. '/' .. keys .. '/' .. tonumber('  0x10  ') .. '/' "
        ".. tostring(next({})) .. '/' .. select(2, pcall(table.maxn)) .. '/' .. table.concat({1, 2, 3}, '', "
        "2^32 + 2)"));
    EXPECT_EQ(Global("shown"),
              "1-1.5-3AB7bad argument #1 to '?' (table expected, got nil)/1=1,2=1.5,3=3/a1/7.5/3/16/nil/"
              "bad argument #1 to '?' (table expected, got no value)/23");
    EXPECT_TRUE(LuaReports().empty());
}

// A comparison charges the bytes it compares, and once they pass the budget the Lua thread that
// compares stops at its next instruction: the loop's own coroutine, one the script resumed or one
// it wrapped. Where it stops depends only on the strings.
TEST_F(ScriptLimits, StringComparisonStopsAtTheComparisonThatSpendsTheBudget) {
    // Each comparison looks at 2^20 + 1 bytes, 65,536 steps: 30 of them leave 33,920 of the
    // 2,000,000 steps and the 31st stops the loop before it counts (the hook, every 1000
    // instructions, would let about 150 more through).
    const char* const kRuns[][2] = {
        {"Direct", "Compare()"},
        {"Resumed", "coroutine.resume(coroutine.create(Compare)) while true do end"},
        {"Wrapped", "coroutine.wrap(Compare)()"},
    };
    for (const auto& run : kRuns) {
        Reset();
        LuaReports().clear();
        lua().SetLimits(2'000'000, kLuaMemoryCap);
        ASSERT_TRUE(
            Load("left, right = ('x'):rep(2^20) .. 'a', ('x'):rep(2^20) .. 'b'\n"
                 "compared = 0\n"
                 "function Compare() while true do if left < right then compared = compared + 1 end "
                 "end end\n"
                 "function " +
                 std::string(run[0]) + "() " + run[1] + " end"));
        EXPECT_EQ(RunThread(run[0]), 0) << run[0];
        EXPECT_NE(OnlyReport().find("instruction budget spent in "), std::string::npos) << run[0];
        EXPECT_EQ(Global("compared"), "30") << run[0];
    }
}

// The engine's strcoll, which Lua's string order calls, orders as the C library's does in the C
// locale the engine never leaves (bytes as unsigned values, a string before those it begins), and
// Lua's `<`, `<=` and table.sort over strings with zero bytes in them give what they gave.
TEST_F(ScriptLimits, StringOrderIsTheCLibrarysWithAndWithoutZeroBytes) {
    using Strcoll = int (*)(const char*, const char*);
    const auto library = reinterpret_cast<Strcoll>(dlsym(RTLD_NEXT, "strcoll"));
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library, &strcoll) << "the program's strcoll is the C library's";
    const auto sign = [](int order) { return (order > 0) - (order < 0); };
    // Long strings that differ at each edge of the blocks the comparison reads, by a byte above or
    // below, one of them 0x80 or more; a string and its prefixes; equal strings.
    const std::string base(5000, 'x');
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"", ""}, {"", "a"}, {"abc", "abd"}, {"\x80", "a"}, {"\xFF\xFE", "\xFF"}};
    for (int at : {0, 1, 62, 63, 64, 65, 191, 192, 193, 4095, 4096, 4097, 4999}) {
        for (char c : {'\x01', 'w', 'y', '\x80', '\xFF'}) {
            std::string other = base;
            other[size_t(at)] = c;
            pairs.emplace_back(base, other);
        }
        pairs.emplace_back(base, base.substr(0, size_t(at)));
    }
    pairs.emplace_back(base, base);
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(sign(strcoll(a.c_str(), b.c_str())), sign(library(a.c_str(), b.c_str())))
            << a.size() << " " << b.size();
        EXPECT_EQ(sign(strcoll(b.c_str(), a.c_str())), sign(library(b.c_str(), a.c_str())))
            << a.size() << " " << b.size();
    }

    ASSERT_TRUE(
        Load("local function yn(b) return b and 'y' or 'n' end\n"
             "shown = yn('a\\0b' < 'a\\0c') .. yn('a\\0' < 'a') .. yn('a' < 'a\\0') .. yn('a\\0b' <= 'a\\0b')"
             " .. yn('a\\0b' < 'a\\0b') .. yn('b\\0a' < 'a\\0b') .. yn('a\\0\\0' < 'a\\0\\1')"
             " .. yn('\\128' < 'a') .. yn('abc' < 'abd') .. yn('' < 'a') .. yn('ab' <= 'a')\n"
             "local t = {'b', 'a\\0b', 'a', '\\255', 'a\\0', '', 'a\\0a'}\n"
             "table.sort(t)\n"
             "for i, v in ipairs(t) do t[i] = (v:gsub('%z', '0')) end\n"
             "sorted = table.concat(t, ',')\n"));
    EXPECT_EQ(Global("shown"), "ynyynnynyyn");
    EXPECT_EQ(Global("sorted"), ",a,a0,a0a,a0b,b,\xFF");
    EXPECT_TRUE(LuaReports().empty());
}

// An error value that is no message (error(nil), error({}), error(print)) is reported with its
// type and where it was raised, at load and in a coroutine.
TEST_F(ScriptLimits, ErrorsThatAreNoMessageAreReportedWithTheirTypeAndPlace) {
    struct Case {
        std::string code;
        const char* function;  // resumed as a coroutine, or nullptr: the error is at load
        const char* report;
    } cases[] = {
        {"x = 1\nerror({})", nullptr,
         "Luaの初期化エラーです : [string \"scripts\\script.x\"]:2: error raised with a table value instead "
         "of a "
         "message"},
        {"function Stage1()\n  coroutine.yield()\n  error(nil)\nend", "Stage1",
         "CLuaThread:[string \"scripts\\script.x\"]:3: error raised with a nil value instead of a message"},
        {"function Stage1()\n  error(function() end)\nend", "Stage1",
         "CLuaThread:[string \"scripts\\script.x\"]:2: error raised with a function value instead of a "
         "message"},
        {"function Stage1()\n  error(false, 0)\nend", "Stage1",
         "CLuaThread:[string \"scripts\\script.x\"]:2: error raised with a boolean value instead of a "
         "message"},
        {"function Stage1()\n  error(42)\nend", "Stage1", "CLuaThread:[string \"scripts\\script.x\"]:2: 42"},
    };
    for (const Case& c : cases) {
        Reset();
        LuaReports().clear();
        const bool loaded = Load(c.code);
        if (c.function) {
            ASSERT_TRUE(loaded) << c.code;
            RunThread(c.function);
        }
        EXPECT_EQ(OnlyReport(), c.report) << c.code;
    }
}

// All the runs of a frame share the frame's steps: once a run has spent them, the coroutines still
// to come wait for the next frame (named in one report), and one that spends most of every frame
// is stopped after a few.
TEST_F(ScriptLimits, TheRunsOfAFrameShareItsStepsAndAGreedyCoroutineIsStopped) {
    lua().SetFrameBudget(1'000'000);
    ASSERT_TRUE(
        Load("greedy_runs, modest_runs = 0, 0\n"
             "function Greedy() while true do greedy_runs = greedy_runs + 1 for i = 1, 1200000 do end "
             "coroutine.yield() end end\n"
             "function Modest() while true do modest_runs = modest_runs + 1 coroutine.yield() end end"));
    CLuaThread greedy(&lua(), "Greedy");
    CLuaThread modest(&lua(), "Modest");
    std::vector<bool> greedyAlive;
    for (int frame = 0; frame < 5; ++frame) {
        BeginLuaFrame();
        greedyAlive.push_back(greedy.Resume());
        EXPECT_TRUE(modest.Resume()) << frame;
    }
    EXPECT_EQ(greedyAlive, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(Global("greedy_runs"), "3");
    EXPECT_EQ(Global("modest_runs"), "2");  // it waited while the greedy one ran, and ran after
    ASSERT_EQ(LuaReports().size(), 2u);
    EXPECT_EQ(LuaReports()[0],
              "lua:the scripts spent a frame's steps or time; these waited for the next frame: Modest");
    EXPECT_EQ(
        LuaReports()[1],
        "CLuaThread:function 'Greedy' spent more than half of a frame's steps 3 frames in a row and was "
        "stopped");
}

// The collector's settings are held to a sane range (a pause or step multiplier of 0 made every
// allocation a whole collection of a large heap), told once each, and a stopped collector runs
// again at the end of the run that stopped it.
TEST_F(ScriptLimits, TheCollectorsSettingsAreHeldAndItsStopEndsWithItsRun) {
    ASSERT_TRUE(
        Load("collectgarbage('setpause', 0) pause = collectgarbage('setpause', 200)\n"
             "collectgarbage('setstepmul', -5) stepmul = collectgarbage('setstepmul', 200)\n"
             "collectgarbage('setpause', 1e9) high = collectgarbage('setpause', 200)\n"
             "collectgarbage('setpause', 0/0) nan = collectgarbage('setpause', 150)\n"
             "collectgarbage('stop')"));
    EXPECT_EQ(Global("pause"), "100");
    EXPECT_EQ(Global("stepmul"), "100");
    EXPECT_EQ(Global("high"), "400");
    EXPECT_EQ(Global("nan"), "100");
    EXPECT_EQ(LuaReports(),
              (std::vector<std::string>{
                  "lua:[string \"scripts\\script.x\"]:1: collectgarbage(\"setpause\") is held to 100 "
                  "(from 100 to 400)",
                  "lua:[string \"scripts\\script.x\"]:2: collectgarbage(\"setstepmul\") is held to "
                  "100 (from 100 to 1000)",
                  "lua:[string \"scripts\\script.x\"]:5: collectgarbage(\"stop\") lasts until the end "
                  "of this run of the script only"}));
    // The next script's garbage is collected as it goes: 200,000 tables would hold some 12 MB.
    const size_t before = lua().MemoryInUse();
    ASSERT_TRUE(Load("for i = 1, 200000 do local t = {i} end"));
    EXPECT_LT(lua().MemoryInUse(), before + (size_t(4) << 20));
}

// A clock the tests drive: each read moves it on by `perRead`, and a script's Advance(ms) by ms.
struct DrivenClock {
    static inline int64_t now = 0;
    static inline int64_t perRead = 0;
    static int64_t Read() { return now += perRead; }
    static int Advance(lua_State* L) {
        now += static_cast<int64_t>(lua_tonumber(L, 1) * 1e6) * kLuaTimeScale;
        return 0;
    }
};

class DrivenTime : public ScriptLimits {
protected:
    void SetUp() override {
        ScriptLimits::SetUp();
        DrivenClock::now = 1'000'000'000;
        DrivenClock::perRead = 0;
        SetLuaClock(DrivenClock::Read);
        lua().Register(DrivenClock::Advance, "Advance");
    }
    void TearDown() override {
        SetLuaClock(nullptr);
        ScriptLimits::TearDown();
    }
};

// The time limit sees work done inside C functions: the library functions that walk a table look at
// the clock as they go, `next` and the charged functions count towards a look, and so does every
// allocation. Each loop below is under a thousand instructions (the count hook looks at most once)
// and each read of the clock moves it on by the whole limit: only the looks from inside the C work
// stop it, at the third.
TEST_F(DrivenTime, TheClockIsLookedAtFromInsideLibraryWorkAndAllocations) {
    ASSERT_TRUE(Load("big = {} for i = 1, 20000 do big[i] = i end"));
    DrivenClock::perRead = int64_t(kLuaRunMilliseconds) * 1'000'000 * kLuaTimeScale;
    const char* const kLoops[][2] = {
        {"ForEachI", "table.foreachi(big, math.randomseed)"},
        {"ForEach", "table.foreach(big, math.randomseed)"},
        {"MaxN", "table.maxn(big)"},
        {"Next", "for i = 1, 200 do next(big) end"},
        {"Charged", "for i = 1, 300 do tonumber('12') end"},
        {"Allocations", "for i = 1, 300 do local t = {} end"},
    };
    ExpectEachStopped(kLoops, "time limit of 2000 ms spent");
    // A run that does not look often enough goes on: a few charged calls, no allocation.
    LuaReports().clear();
    ASSERT_TRUE(Load("function Few() for i = 1, 30 do tonumber('12') end end"));
    EXPECT_EQ(RunThread("Few"), 0);
    EXPECT_TRUE(LuaReports().empty()) << LuaReports()[0];
}

// The runs of a frame share its time as they share its steps: a run gets what is left of it and is
// stopped past that, and the coroutines still to come wait for the next frame, which starts whole.
TEST_F(DrivenTime, TheRunsOfAFrameShareItsTime) {
    lua().SetRunMilliseconds(1000);
    // Each resume looks at the clock first (its allocation), spends its milliseconds, then runs long
    // enough for the count hook to look again.
    ASSERT_TRUE(
        Load("function Spend(ms) while true do local t = {} Advance(ms) for i = 1, 20000 do end "
             "coroutine.yield() end end"));
    std::vector<std::unique_ptr<CLuaThread>> threads;
    for (int i = 0; i < 4; ++i) {
        threads.push_back(std::make_unique<CLuaThread>(&lua(), "Spend"));
        threads.back()->PushNumber(400);
    }
    BeginLuaFrame();
    std::vector<bool> alive;
    for (auto& thread : threads) alive.push_back(thread->Resume());
    EXPECT_EQ(alive, (std::vector<bool>{true, true, false, true}));
    ASSERT_EQ(LuaReports().size(), 1u);
    EXPECT_NE(LuaReports()[0].find("the frame's time limit of 1000 ms spent in function 'Spend'"),
              std::string::npos)
        << LuaReports()[0];
    LuaReports().clear();
    BeginLuaFrame();
    EXPECT_EQ(LuaReports(),
              std::vector<std::string>{
                  "lua:the scripts spent a frame's steps or time; these waited for the next frame: Spend"});
    EXPECT_TRUE(threads[0]->Resume());
    EXPECT_TRUE(threads[3]->Resume());
}

// Frames whose scripts take more than a 30th of a second each hold the game under 30 frames a
// second: after three seconds of them the scripts are told once, naming the function that took most
// of the time, and the game goes on. Frames within a 30th are never told, however many.
TEST_F(DrivenTime, FramesHeldUnder30ASecondAreToldOnceNamingTheFunction) {
    ASSERT_TRUE(
        Load("function Spend(ms) while true do local t = {} Advance(ms) for i = 1, 3000 do end "
             "coroutine.yield() end end"
             "\nfunction Greedy(ms) Spend(ms) end\nfunction Modest(ms) Spend(ms) end"));
    const auto run = [&](int greedyMs, int modestMs, int frames) {
        CLuaThread greedy(&lua(), "Greedy");
        CLuaThread modest(&lua(), "Modest");
        greedy.PushNumber(greedyMs);
        modest.PushNumber(modestMs);
        for (int frame = 0; frame < frames; ++frame) {
            BeginLuaFrame();
            EXPECT_TRUE(greedy.Resume());
            EXPECT_TRUE(modest.Resume());
        }
    };
    run(20, 10, 200);  // 30 ms a frame
    BeginLuaFrame();
    EXPECT_TRUE(LuaReports().empty()) << LuaReports()[0];
    run(90, 10, 29);  // 100 ms a frame: 2.9 s
    BeginLuaFrame();
    EXPECT_TRUE(LuaReports().empty()) << LuaReports()[0];
    run(90, 10, 31);
    BeginLuaFrame();
    run(90, 10, 100);
    BeginLuaFrame();
    EXPECT_EQ(LuaReports(),
              std::vector<std::string>{"lua:the scripts held the game under 30 frames a second for " +
                                       std::to_string(3 * kLuaTimeScale) +
                                       " s; function 'Greedy' took most of it (" +
                                       std::to_string(2700 * kLuaTimeScale) + " ms)"});
}

// Work no step counts (making strings that share a chain of Lua's string table) is stopped by the
// run's time limit, with the same kind of report, also when a pcall catches it; the next run has
// its whole time again.
TEST_F(ScriptLimits, ARunPastItsTimeLimitIsStopped) {
    ASSERT_TRUE(
        Load("function Flood()\n"
             "  local s, t = ('x'):rep(4096), {}\n"
             "  for i = 1, 1e6 do t[i] = s .. (i * 10) end\n"
             "end\n"
             "function Catch() while true do pcall(Flood) end end"))
        << LuaReports()[0];
    lua().SetRunMilliseconds(100);
    for (const char* function : {"Flood", "Catch"}) {
        LuaReports().clear();
        EXPECT_EQ(RunThread(function), 0) << function;
        EXPECT_NE(OnlyReport().find("time limit of 100 ms spent in function '"), std::string::npos)
            << function << ": " << (LuaReports().empty() ? "no report" : LuaReports()[0]);
        lua().CollectGarbage();
    }
    LuaReports().clear();
    ASSERT_TRUE(Load("function Quick() for i = 1, 3 do coroutine.yield() end end"));
    EXPECT_EQ(RunThread("Quick"), 3);
    EXPECT_TRUE(LuaReports().empty());
}

// string.rep checks the size of its result before it builds it. Lua's own matcher recurses once per
// pattern item, so a long pattern overflowed the C stack; ours stops at a fixed depth with an
// error. Each expression is loaded as a chunk of its own.
TEST_F(ScriptLimits, HugeRepsAndDeepPatternsAreRefusedWithAnError) {
    struct Case {
        const char* expression;
        const char* shown;  // tostring of its value
    } cases[] = {
        {"try(string.rep, 'x', 2^31 - 1)", "resulting string too large"},
        {"try(string.rep, ('x'):rep(1000), 300000)", "resulting string too large"},
        {"try(string.rep, '', 2^31 - 1)", ""},
        {"try(string.rep, 'abc', 0)", ""},
        {"try(string.rep, 'abc', -5)", ""},
        {"('ab'):rep(3) .. '/' .. ('xyz'):rep(1)", "ababab/xyz"},
        {"#('0123456789'):rep(100001)", "1000010"},
        {"('-'):rep(4)", "----"},
        {"try(string.find, '', long)", "pattern too complex"},
        {"try(string.match, ('a'):rep(40), ('(a)'):rep(40))", "too many captures"},
        {"try(function() for w in ('x'):gmatch(long) do end end)",
         "[string \"scripts\\script.x\"]:1: pattern too complex"},
        {"try(string.gsub, 'abc', long, '')", "pattern too complex"},
        {"#(('a'):rep(150)):match(('a?'):rep(150))", "150"},
        // Lua's own unpack counted these ranges in int arithmetic and wrote past the stack.
        {"try(unpack, {}, 0, 2^31 - 1)", "too many results to unpack"},
        {"try(unpack, {}, -2^31, 2^31 - 1)", "too many results to unpack"},
        {"try(unpack, {}, 1, 1e6)", "too many results to unpack"},
        {"select('#', unpack({}, 1, 7000))", "7000"},
    };
    ASSERT_TRUE(
        Load("long = ('a*'):rep(1e6)\n"
             "function try(f, ...) local ok, r = pcall(f, ...) return r end"));
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(std::string("shown = tostring(") + c.expression + ")")) << c.expression;
        EXPECT_EQ(Global("shown"), c.shown) << c.expression;
    }
    EXPECT_TRUE(LuaReports().empty());
}

// The matcher's work counts against the budget: a backtracking pattern, and a plain search of a
// long text, are stopped.
TEST_F(ScriptLimits, PatternWorkCountsAgainstTheBudget) {
    lua().SetLimits(2'000'000, kLuaMemoryCap);
    ASSERT_TRUE(
        Load("function Backtrack()\n"
             "  return string.find(('a'):rep(3000), ('a*'):rep(12) .. 'b')\n"
             "end\n"
             "function Plain()\n"
             "  local s = ('a'):rep(200000)\n"
             "  return s:find(('a'):rep(100000) .. 'b', 1, true)\n"
             "end"));
    EXPECT_EQ(RunThread("Backtrack"), 0);
    EXPECT_NE(OnlyReport().find("script.x\"]:2: instruction budget spent in function 'Backtrack'"),
              std::string::npos)
        << LuaReports()[0];
    LuaReports().clear();
    EXPECT_EQ(RunThread("Plain"), 0);
    EXPECT_NE(OnlyReport().find("instruction budget spent in function 'Plain'"), std::string::npos);
}

// The matcher and unpack give what Lua's own give, results and errors, compared call by call
// against a plain state with Lua's libraries.
TEST_F(ScriptLimits, LibraryReplacementsAgreeWithLuasOwn) {
    static const char* const kCalls[] = {
        "('hello world'):find('o w')",
        "('hello world'):find('o', 6)",
        "('hello world'):find('l', -3)",
        "('hello'):find('', 10)",
        "('hello'):find('', -10)",
        "('a.b'):find('.', 1, true)",
        "('a+b'):find('+', 1, true)",
        "('abc\\0def'):find('\\0d', 1, true)",
        "('hello'):find('l+')",
        "('hello'):find('^h(.)')",
        "('hello'):find('^e')",
        "('  key = value  '):match('^%s*(%w+)%s*=%s*(%w+)%s*$')",
        "('2024-05-06'):match('(%d+)-(%d+)-(%d+)')",
        "('abc'):match('()b()')",
        "('THE (quick) fox'):find('%((%a+)%)')",
        "('f(a(b)c)d'):match('%b()')",
        "('THE (quick) fox'):match('%f[%a]%a+', 5)",
        "('aaab'):match('a-b')",
        "('aaab'):match('a-')",
        "('xyz'):match('x?y?z?w?')",
        "('abab'):match('(ab)%1')",
        "('[x]'):match('[%[]')",
        "('a-z'):match('[a%-z]+')",
        "('hello'):match('[^aeiou]+')",
        "('Hello World'):match('%u%l+%s%u')",
        "('tab\\there'):match('%c')",
        "('x1_y'):match('[%w_]+')",
        "('0x1F'):match('%x+', 3)",
        "('a.b,c'):match('%p')",
        "('a\\0b'):match('%z')",
        "('end$'):match('d%$')",
        "('a$b'):match('a$b')",
        "('abc'):match('.-$')",
        "('^caret'):gmatch('^c')()",
        "('one two  three'):gsub('%s+', '_')",
        "('hello'):gsub('', '-')",
        "('hello world'):gsub('o', '0', 1)",
        "('hello world'):gsub('(o)', '[%1%0%%]')",
        "('abc'):gsub('%w', {a = 'A', b = true, c = false})",
        "('abc'):gsub('%w', function(c) if c == 'b' then return nil end return c:upper() end)",
        "('abc'):gsub('^a', 'X')",
        "('aaa'):gsub('^a', 'X')",
        "('x = 1, y = 2'):gsub('(%w+) = (%w+)', '%2 = %1')",
        "('abc'):gsub('b', 5)",
        "table.concat({('one two three'):match('(%a+) (%a+) (%a+)')}, ',')",
        "(function() local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        "return table.concat(t, ';') end)()",
        "(function() local n = 0 for w in ('abc'):gmatch('') do n = n + 1 end return n end)()",
        "(function() local t = {} for p in ('a,b,,c'):gmatch('()') do t[#t + 1] = p end "
        "return table.concat(t, ' ') end)()",
        "('x'):find('%')",
        "('x'):find('[a')",
        "('x'):find('[a%')",
        "('x'):find('%b')",
        "('x'):find('%fx')",
        "('x'):find('(x')",
        "('x'):find('x)')",
        "('x'):find('%1')",
        "('x'):gsub('x', '%2')",
        "('x'):gsub('x', {x = {}})",
        "('x'):gsub('x')",
        "('x'):find(('(x)'):rep(33))",
        "string.find(nil, 'x')",
        "string.match('x')",
        "('abc'):find('b', 2.9)",
        "('abc'):rep(2.5)",
        "unpack({1, 2, 3})",
        "unpack({1, 2, 3}, 2)",
        "unpack({1, 2, 3}, -1, 1)",
        "unpack({1, 2, 3}, 3, 1)",
        "select('#', unpack({1, nil, 3}))",
        "unpack({'a', 'b'}, 1.9, 2.9)",
        "unpack('x')",
        "coroutine.resume(coroutine.create(function(a, b) return a + b end), 1, 2)",
        "coroutine.resume(coroutine.create(function(...) return coroutine.yield(...) end), 1, nil, 'x')",
        "coroutine.resume(coroutine.create(function() error('boom') end))",
        "coroutine.resume(coroutine.create(function() error({}) end)) and 'ok'",
        "(function() local co = coroutine.create(function() end) coroutine.resume(co) "
        "return coroutine.resume(co) end)()",
        "(function() local co co = coroutine.create(function() return coroutine.resume(co) end) "
        "return coroutine.resume(co) end)()",
        "(function() local outer outer = coroutine.create(function() "
        "return coroutine.resume(coroutine.create(function() return coroutine.resume(outer) end)) end) "
        "return coroutine.resume(outer) end)()",
        "coroutine.resume(42)",
        "coroutine.resume()",
        "coroutine.wrap(function(a) local b = coroutine.yield(a * 2) return b + 1 end)(21)",
        "(function() local f = coroutine.wrap(function(a) local b = coroutine.yield(a) return b end) "
        "return f(1), f(2) end)()",
        "(function() local f = coroutine.wrap(function() end) f() return f() end)()",
        "coroutine.wrap(function() error('boom') end)()",
        "coroutine.wrap(function() error('boom', 0) end)()",
        "coroutine.wrap(function() error(7) end)()",
        "type(select(2, pcall(coroutine.wrap(function() error({}) end))))",
        "coroutine.wrap(print)",
        "coroutine.wrap()",
        "coroutine.status(coroutine.create(function() end))",
    };
    lua_State* own = luaL_newstate();
    luaL_openlibs(own);
    // Every result of the call as "type:value", or the error.
    const std::string shower =
        "function show(ok, ...)\n"
        "  if not ok then return 'error: ' .. tostring(...) end\n"
        "  local t = {}\n"
        "  for i = 1, select('#', ...) do local v = select(i, ...) t[i] = type(v) .. ':' .. tostring(v) end\n"
        "  return table.concat(t, ' ')\n"
        "end\n";
    ASSERT_EQ(luaL_dostring(own, shower.c_str()), 0);
    ASSERT_TRUE(Load(shower));
    for (const char* call : kCalls) {
        const std::string code = "shown = show(pcall(function() return " + std::string(call) + " end))";
        ASSERT_EQ(
            luaL_loadbuffer(own, code.data(), code.size(), "scripts\\script.x") || lua_pcall(own, 0, 0, 0), 0)
            << call;
        lua_getglobal(own, "shown");
        const std::string expected = lua_tostring(own, -1);
        lua_pop(own, 1);
        ASSERT_TRUE(Load(code)) << call;
        EXPECT_EQ(Global("shown"), expected) << call;
    }
    lua_close(own);
    EXPECT_TRUE(LuaReports().empty());
}

// Lua 5.1's allocator contract: a shrink never fails. With memory functions that fail every
// shrink, the state still shrinks its tables and strings and goes on.
TEST_F(ScriptLimits, AShrinkTheMemoryRefusesStillSucceeds) {
    static const LuaMemoryFunctions kFailingShrinks = {
        [](size_t size) { return std::malloc(size); },
        [](void* block, size_t size) {
            return size < malloc_usable_size(block) ? nullptr : std::realloc(block, size);
        },
        std::free,
    };
    SetLuaMemoryFunctions(&kFailingShrinks);
    Reset();
    SetLuaMemoryFunctions(nullptr);
    ASSERT_TRUE(lua().IsOpen());
    ASSERT_TRUE(
        Load("local t = {}\n"
             "for i = 1, 100000 do t[i] = i end\n"
             "for i = 2, 100000 do t[i] = nil end\n"
             "t.x = 1\n"  // a rehash shrinks the array part
             "collectgarbage()\n"
             "left = 0 for k in pairs(t) do left = left + 1 end"));
    EXPECT_EQ(Global("left"), "2");
    EXPECT_TRUE(LuaReports().empty()) << LuaReports()[0];
    const size_t held = lua().MemoryInUse();
    ASSERT_TRUE(Load("big = ('x'):rep(2^20) .. 'y'\nbig = nil\ncollectgarbage()"));
    EXPECT_LT(lua().MemoryInUse(), held + (size_t(1) << 20));
    Reset();  // closed with the failing functions: every block is freed once
}

// Finalizers run with the hooks off and from any collection: scripts cannot make them any more,
// and a collection the engine starts is protected.
TEST_F(ScriptLimits, ScriptsCannotMakeFinalizersAndCollectionsAreProtected) {
    ASSERT_TRUE(
        Load("gone = tostring(newproxy) .. '/' .. tostring(gcinfo) .. '/' .. tostring(print)\n"
             "kept = type(collectgarbage)"));
    EXPECT_EQ(Global("gone"), "nil/nil/nil");
    EXPECT_EQ(Global("kept"), "function");
    EXPECT_FALSE(Load("local p = newproxy(true)\ngetmetatable(p).__gc = function() while true do end end"));
    EXPECT_NE(OnlyReport().find("attempt to call global 'newproxy'"), std::string::npos);

    // A finalizer that fails, as only the engine could still make one.
    lua_State* L = lua().State();
    lua_newuserdata(L, 8);
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* S) { return luaL_error(S, "finalizer failed"); });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    LuaReports().clear();
    lua().CollectGarbage();
    EXPECT_EQ(OnlyReport(), "lua:finalizer failed");
    ASSERT_TRUE(Load("after = 1"));
    EXPECT_EQ(Global("after"), "1");
}

std::string g_shutdownMarker;
void WriteShutdownMarker() {
    vgtest::WriteBytes(g_shutdownMarker, "written");
}
void ReportToStderr(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

// An error outside every protected call: reported, the application's shutdown runs (it writes
// the settings and the system save), and the program ends.
TEST(ScriptPanic, AnUnprotectedErrorIsReportedAndTheShutdownRunsBeforeTheEnd) {
    vgtest::TempDir dir;
    g_shutdownMarker = dir.path() + "/shutdown";
    EXPECT_EXIT(
        {
            SetLuaMessageSink(ReportToStderr);
            SetLuaPanicShutdown(WriteShutdownMarker);
            CLua lua;
            lua_pushstring(lua.State(), "unprotected fault");
            lua_error(lua.State());
        },
        ::testing::ExitedWithCode(1), "unprotected fault");
    EXPECT_EQ(vgtest::ReadBytes(g_shutdownMarker), "written");
}

}  // namespace
