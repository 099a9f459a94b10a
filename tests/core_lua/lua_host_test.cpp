// The Lua host: loading and its error reports, coroutines and their slots, argument getters,
// the sandbox and the memory route.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_packer.h"
#include "core/archive/archive_reader.h"
#include "core/base/messages.h"
#include "core/lua/lua_host.h"
#include "core/memory/allocator.h"
#include "platform/plat.h"
#include "platform/sys/test_hooks.h"
#include "tests/core_lua/lua_reports.h"
#include "tests/support/test_support.h"

namespace {

// Each test gets its own CLua. TearDown runs the base class's teardown first, then clears the file
// source and the archive reader's extension and unused archives that the DoFile test configures,
// so later tests start without them.
class LuaHost : public LuaReportsTest {
protected:
    void TearDown() override {
        LuaReportsTest::TearDown();
        plat::SetFileSource(nullptr);
        GetArchiveReader().CloseUnusedArchives();
        GetArchiveReader().SetArchiveExtension(nullptr);
    }
    // The length is passed along with the pointer, so the chunk need not end in a nul. The name
    // becomes the chunk name that reports show, for example [string "test"].
    bool Run(const std::string& code, const char* name = "test") {
        return lua.DoBuffer(code.data(), code.size(), name);
    }
    // Value of a global as text ("nil" when absent).
    std::string Global(const char* name) {
        lua_State* L = lua.State();
        lua_getglobal(L, name);
        // Nil and boolean are tested before lua_tostring, because lua_tostring gives null for
        // booleans. A number comes back as its text (42 gives "42") and a table or function gives
        // "?". The pop keeps the stack balanced, which the tests check with lua_gettop.
        std::string s = lua_isnil(L, -1)       ? "nil"
                        : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                               : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_pop(L, 1);
        return s;
    }
    CLua lua;
};

// Builds a plain file node, not a directory, whose bytes are the text itself.
ArchivePackNode Member(const char* name, const std::string& text) {
    ArchivePackNode n;
    n.name = name;
    n.data.assign(text.begin(), text.end());
    return n;
}

// Scripts come from the data folder's archive (data.bin stands for data\), which masks the
// loose files beside it.
TEST_F(LuaHost, DoFileReportsMissingSyntaxAndRuntimeErrorsWithTheirTexts) {
    vgtest::TempDir dir;
    ArchivePackNode scripts;
    scripts.name = "scripts";
    scripts.directory = true;
    scripts.children = {Member("ok.lua", "x = 42"), Member("bad.lua", "x = = 1"),
                        Member("rt.lua", "y = 1\nerror('boom')")};
    // The root node has no name and is only a directory holding the scripts folder, so members are
    // reached as scripts\name.
    ArchivePackNode root;
    root.directory = true;
    root.children = {scripts};
    auto packed = PackArchive(root, ArchivePackOptions{});
    ASSERT_TRUE(packed.ok()) << packed.error;
    // The packed archive is written beside the data folder, while loose.lua goes into the folder
    // itself. The loose.lua case expects "cannot open", because the archive masks that folder.
    vgtest::WriteBytes(dir / "data.bin", std::string(packed.value.begin(), packed.value.end()));
    vgtest::WriteBytes(dir / "data/scripts/loose.lua", "z = 1");
    // Drops cached path lookups made before these files existed.
    plat::InvalidatePathCache();
    GetArchiveReader().SetArchiveExtension("bin");
    InstallArchiveReader();
    std::string folder = dir.path() + "/data/";
    // Separators become backslashes, matching the backslash names used in the cases and in the
    // expected reports.
    for (char& c : folder) c = c == '/' ? '\\' : c;
    lua.SetDataFolder(folder);

    struct Case {
        const char* name;
        bool ok;
        // When an error occurs, only its first report is compared. A syntax error is reported with
        // a "lua:" prefix and a backtrace, while a runtime error during load gets the init-error
        // prefix.
        std::string message;  // the whole text shown, empty when none
    } cases[] = {
        {"scripts\\ok.lua", true, ""},
        {"scripts\\none.lua", false, "scripts\\none.luaがオープンできません"},
        {"scripts\\loose.lua", false, "scripts\\loose.luaがオープンできません"},
        {"scripts\\bad.lua", false,
         "lua:ERROR: [string \"scripts\\bad.lua\"]:1: unexpected symbol near '='\n\nBacktrace:\n"},
        {"scripts\\rt.lua", false, "Luaの初期化エラーです : [string \"scripts\\rt.lua\"]:2: boom"},
    };
    for (const auto& c : cases) {
        LuaReports().clear();
        EXPECT_EQ(lua.DoFile(c.name), c.ok) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(LuaReports().empty()) << c.name;
        } else {
            ASSERT_EQ(LuaReports().size(), 1u) << c.name;
            EXPECT_EQ(LuaReports()[0], c.message);
        }
    }
    // x comes from ok.lua. y shows that rt.lua ran its first line before error().
    EXPECT_EQ(Global("x"), "42");
    EXPECT_EQ(Global("y"), "1");  // the chunk ran up to its error
    // After every load, failed ones included, nothing is left on the stack.
    EXPECT_EQ(lua_gettop(lua.State()), 0);
}

TEST_F(LuaHost, ReportErrorBuildsTheBacktraceAndLeavesItOnTheStack) {
    ASSERT_TRUE(
        Run("function inner() error('deep') end\n"
            "function outer()\n"
            "  inner()\n"
            "end\n",
            "bt"));
    lua_State* L = lua.State();
    // The handler is pushed first so that it sits at index 1, the errfunc given to lua_pcall. It
    // runs before the stack unwinds, so it can still walk the frames of error, inner and outer.
    lua_pushcfunction(L, CLua::ReportError);
    lua_getglobal(L, "outer");
    ASSERT_NE(lua_pcall(L, 0, 0, 1), 0);
    const std::string report =
        "ERROR: [string \"bt\"]:1: deep\n\nBacktrace:\n"
        "#1 <global> \"error\" (called in [C])\n"
        "#2 <global> \"inner\" (called at line 1 in function block between line 1..1 of [string \"bt\"])\n"
        "#3 -- (called at line 3 in function block between line 2..4 of [string \"bt\"])\n";
    // The handler's result replaces the error value on the stack. The same text is also reported
    // once, with a "lua:" prefix.
    EXPECT_EQ(std::string(lua_tostring(L, -1)), report);
    ASSERT_EQ(LuaReports().size(), 1u);
    EXPECT_EQ(LuaReports()[0], "lua:" + report);
    // Removes both the handler and the message.
    lua_settop(L, 0);
}

TEST_F(LuaHost, CoroutineResumeSequences) {
    ASSERT_TRUE(
        Run("function twice(a, b)\n"
            "  got = a + b\n"
            "  coroutine.yield()\n"
            "  coroutine.yield()\n"
            "end\n"
            "function fails()\n"
            "  coroutine.yield()\n"
            "  error('bad frame')\n"
            "end\n"));
    struct Case {
        const char* function;
        std::vector<bool> results;
        std::vector<std::string> messages;
    } cases[] = {
        {"twice", {true, true, false, false, false}, {}},
        {"fails", {true, false, false, false}, {"CLuaThread:[string \"test\"]:8: bad frame"}},
        {"missing",
         {false, false},
         {"CLuaThread:function 'missing' is not defined (the global of that name is a nil value)"}},
    };
    for (const auto& c : cases) {
        LuaReports().clear();
        // The thread starts from the global of that name. The pushed numbers become its arguments
        // on the first resume, so twice(2, 3) sets got to 5.
        CLuaThread thread(&lua, c.function);
        thread.PushNumber(2);
        thread.PushNumber(3);
        std::vector<bool> results;
        // Resume returns true while the function yields. Twice yields twice, so its third resume
        // ends it and every later resume stays false. Fails errors on its second resume, and
        // missing never starts, so every resume of it returns false.
        for (size_t i = 0; i < c.results.size(); ++i) results.push_back(thread.Resume());
        EXPECT_EQ(results, c.results) << c.function;
        EXPECT_EQ(LuaReports(), c.messages) << c.function;
        EXPECT_FALSE(thread.IsAlive());
    }
    EXPECT_EQ(Global("got"), "5");
    // By this point every thread has ended and gone out of scope, and no slot is counted as used.
    EXPECT_EQ(lua.UsedThreadSlots(), 0);
}

// The coroutine of a name that holds no function (misspelt, or read through a global table whose
// __index gives nothing or something else) is told at its first resume by that name and the line of
// the script that asked for it, and the slot of one that cannot be made is told the same way.
TEST_F(LuaHost, ACoroutineOfANameThatHoldsNoFunctionNamesItAndTheLineThatAskedForIt) {
    // These are static because the registered callback is a lambda without captures (so it can be
    // a C function), and it reaches the host and the list only through them.
    static std::vector<std::unique_ptr<CLuaThread>> made;
    static CLua* host = nullptr;
    host = &lua;
    lua.Register(
        [](lua_State* L) {
            made.push_back(std::make_unique<CLuaThread>(host, lua_tostring(L, 1)));
            return 0;
        },
        "MakeThread");
    ASSERT_TRUE(
        Run("function Shade() coroutine.yield() end\n"
            "function Make(name) MakeThread(name) end\n"));
    struct Case {
        const char* script;
        std::string report;  // of the coroutine's first resume ("" when it yields)
    } cases[] = {
        {"Make('Shade')", ""},
        {"Make('Shdae')",
         "CLuaThread:[string \"test\"]:2: function 'Shdae' is not defined (the global of that name is a nil "
         "value)"},
        {"setmetatable(_G, {__index = function() return nil end}) Make('Hidden')",
         "CLuaThread:[string \"test\"]:2: function 'Hidden' is not defined (the global of that name is a nil "
         "value)"},
        {"setmetatable(_G, {__index = function() return 7 end}) Make('Seven')",
         "CLuaThread:[string \"test\"]:2: function 'Seven' is not defined (the global of that name is a "
         "number value)"},
    };
    for (const Case& c : cases) {
        made.clear();
        LuaReports().clear();
        ASSERT_TRUE(Run(c.script)) << c.script;
        ASSERT_EQ(made.size(), 1u) << c.script;
        // The first resume succeeds only when the name resolves to a function, which happens only
        // for Shade.
        EXPECT_EQ(made[0]->Resume(), c.report.empty()) << c.script;
        EXPECT_EQ(LuaReports(),
                  c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report})
            << c.script;
    }
    // The threads are destroyed here, while the fixture's host still exists, rather than when the
    // program exits.
    made.clear();
}

TEST_F(LuaHost, CurrentLineIsTheLineOfTheYieldAndTheCoroutineGoesOn) {
    ASSERT_TRUE(
        Run("function walk()\n"
            "  step = 1\n"
            "  coroutine.yield(10, 20)\n"
            "  step = 2\n"
            "  coroutine.yield()\n"
            "end\n"));
    CLuaThread thread(&lua, "walk");
    ASSERT_TRUE(thread.Resume());
    // After each yield, CurrentLine reports the yield's own line: 3 and then 5. Once the function
    // has ended it reports -1.
    EXPECT_EQ(thread.CurrentLine(), 3);
    ASSERT_TRUE(thread.Resume());
    EXPECT_EQ(Global("step"), "2");
    EXPECT_EQ(thread.CurrentLine(), 5);
    EXPECT_FALSE(thread.Resume());
    EXPECT_EQ(thread.CurrentLine(), -1);
}

TEST_F(LuaHost, AllThreadSlotsTakenFailsCreationAndAFreedSlotIsReused) {
    ASSERT_TRUE(Run("function idle() while true do coroutine.yield() end end"));
    std::vector<std::unique_ptr<CLuaThread>> threads;
    // Idle yields forever, so every one of these threads keeps its slot.
    for (int i = 0; i < CLua::kThreadSlots; ++i)
        threads.push_back(std::make_unique<CLuaThread>(&lua, "idle"));
    EXPECT_TRUE(LuaReports().empty());
    EXPECT_EQ(lua.UsedThreadSlots(), CLua::kThreadSlots);

    // With every slot taken, creation fails. The thread reports once, is not alive, and its Resume
    // returns false.
    CLuaThread extra(&lua, "idle");
    EXPECT_FALSE(extra.IsAlive());
    EXPECT_FALSE(extra.Resume());
    EXPECT_EQ(LuaReports(),
              std::vector<std::string>{"コルーチンの作成に失敗しました: function 'idle' was not "
                                       "started (all 10000 coroutines are in use)"});

    // Freeing any one slot, here index 1234, lets the next thread take it. The full count shows
    // the freed slot was reused.
    threads[1234].reset();
    CLuaThread again(&lua, "idle");
    EXPECT_TRUE(again.Resume());
    EXPECT_TRUE(threads[0]->Resume());
    EXPECT_EQ(lua.UsedThreadSlots(), CLua::kThreadSlots);

    threads.clear();
    // A full collection runs before the count. The one slot left belongs to again, which is still
    // in scope, while extra never had a slot.
    lua_gc(lua.State(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(lua.UsedThreadSlots(), 1);
}

TEST(LuaThreadLifetime, AThreadThatOutlivesItsHostDoesNothing) {
    auto lua = std::make_unique<CLua>();
    std::string code = "function f() coroutine.yield() end";
    ASSERT_TRUE(lua->DoBuffer(code.data(), code.size(), "t"));
    CLuaThread thread(lua.get(), "f");
    // The host is destroyed before the thread, yet Resume still returns false and CurrentLine
    // still gives -1.
    lua.reset();
    EXPECT_FALSE(thread.Resume());
    EXPECT_EQ(thread.CurrentLine(), -1);
}  // the thread's destructor must not touch the closed state (ASan)

// Results of the getters, recorded by a probe function that scripts call.
struct Probe {
    std::string number, boolean, text, slotType;
};
Probe g_probe;

int ProbeNumber(lua_State* L) {
    g_probe.number = std::to_string(CLua::GetNumber(L, 1));
    return 0;
}
int ProbeBool(lua_State* L) {
    g_probe.boolean = CLua::GetBool(L, 1) ? "true" : "false";
    return 0;
}
int ProbeString(lua_State* L) {
    const char* s = CLua::GetString(L, 1);
    g_probe.text = s ? s : "(null)";
    // The type is read after GetString, so it shows the slot as the getter left it. For str(1.5)
    // the type is string, meaning the number was converted in place.
    g_probe.slotType = lua_typename(L, lua_type(L, 1));
    return 0;
}

TEST_F(LuaHost, ArgumentGettersCheckAndConvert) {
    const luaL_Reg family[] = {
        {"num", ProbeNumber}, {"bool", ProbeBool}, {"str", ProbeString}, {nullptr, nullptr}};
    lua.RegisterFamily(family);
    // On a wrong type the getter does not raise, because Run still succeeds. It reports "incorrect
    // argument" and returns a fallback: 0 for numbers, Lua truthiness for booleans and null for
    // strings.
    struct Case {
        const char* call;
        std::string expected;  // the recorded value
        const char* got;       // the type "incorrect argument" names, or nullptr: none shown
    } cases[] = {
        {"num(5.25)", "5.250000", nullptr},
        {"num('0x10')", "16.000000", nullptr},
        {"num(' 7 ')", "7.000000", nullptr},
        {"num('12abc')", "0.000000", "number expected, got string"},
        {"num({})", "0.000000", "number expected, got table"},
        {"num(true)", "0.000000", "number expected, got boolean"},
        {"num()", "0.000000", "number expected, got no value"},
        {"bool(true)", "true", nullptr},
        {"bool(false)", "false", nullptr},
        {"bool(0)", "true", "boolean expected, got number"},
        {"bool('')", "true", "boolean expected, got string"},
        {"bool(nil)", "false", "boolean expected, got nil"},
        {"bool()", "false", "boolean expected, got no value"},
        {"str('abc')", "abc/string", nullptr},
        {"str(1.5)", "1.5/string", nullptr},
        {"str(1e15)", "1e+15/string", nullptr},
        {"str(123456789012345)", "1.2345678901234e+14/string", nullptr},
        {"str({})", "(null)/table", "string expected, got table"},
        {"str()", "(null)/no value", "string expected, got no value"},
    };
    for (const auto& c : cases) {
        LuaReports().clear();
        g_probe = {};
        ASSERT_TRUE(Run(std::string("\n") + c.call)) << c.call;
        // For example, num(5.25) sets only number, which std::to_string writes as "5.250000".
        const std::string got = !g_probe.number.empty()    ? g_probe.number
                                : !g_probe.boolean.empty() ? g_probe.boolean
                                                           : g_probe.text + "/" + g_probe.slotType;
        EXPECT_EQ(got, c.expected) << c.call;
        // The box names the argument, the function as called and the script's line.
        const std::string function(c.call, std::strchr(c.call, '('));
        EXPECT_EQ(LuaReports(), c.got ? std::vector<std::string>{"incorrect argument: [string \"test\"]:2: "
                                                                 "argument #1 to '" +
                                                                 function + "' (" + c.got + ")"}
                                      : std::vector<std::string>{})
            << c.call;
    }
}

// A box the engine shows while a script's call runs in it ends with the function as called and the
// script's line (a profile the data lacks named only its file); one that names the place already, or
// comes outside a script's call, is left as it is.
TEST_F(LuaHost, ABoxShownInsideAScriptsCallNamesTheCallAndTheLine) {
    lua.Register(
        [](lua_State* L) {
            ShowFatalError("%s%s", "CSprite:\"x.ssf\" Profile ReadError.",
                           lua_toboolean(L, 1) ? " [string \"test\"]:3:" : "");
            return 0;
        },
        "LoadProfile");
    plat::test::ClearMessageBoxes();
    ASSERT_TRUE(Run("local x = 1\nLoadProfile()\nLoadProfile(true)"));
    // This box is shown outside any script call, so it stays as written.
    ShowFatalError("%s", "outside");
    std::vector<std::string> boxes;
    for (const auto& box : plat::test::MessageBoxes()) boxes.push_back(box.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "CSprite:\"x.ssf\" Profile ReadError. (LoadProfile at [string \"test\"]:2)",
                         "CSprite:\"x.ssf\" Profile ReadError. [string \"test\"]:3:", "outside"}));
}

TEST_F(LuaHost, GlobalsAreSetAsNumbersAndFunctions) {
    // 16777217 is 2^24 + 1, which a float cannot hold. BIG + NEG gives 16777214 exactly.
    lua.SetGlobalInt("BIG", 16777217);  // numbers are doubles: no float rounding
    lua.SetGlobalInt("NEG", -3);
    // The value passes through 0.1f, so it differs from the double 0.1 by about 1.5e-9. That is
    // unequal but within 1e-8.
    lua.SetGlobalNumber("TENTH", 0.1f);
    lua.Register(ProbeNumber, "Probe_Number");
    ASSERT_TRUE(
        Run("Probe_Number(BIG + NEG)\n"
            "tenth_is_float = (TENTH ~= 0.1) and (math.abs(TENTH - 0.1) < 1e-8)"));
    EXPECT_EQ(g_probe.number, "16777214.000000");
    EXPECT_EQ(Global("BIG"), "16777217");
    EXPECT_EQ(Global("tenth_is_float"), "true");
}

TEST_F(LuaHost, ScriptsGetBaseCoroutineStringTableAndMathOnly) {
    ASSERT_TRUE(
        Run("gone = tostring(os) .. tostring(io) .. tostring(package) .. tostring(debug) ..\n"
            "  tostring(require) .. tostring(module) .. tostring(dofile) .. tostring(loadfile)\n"
            "kept = type(string.format) .. type(coroutine.yield) .. type(table.insert) ..\n"
            "  type(math.sin) .. type(pcall) .. type(loadstring) .. type(load)"));
    // All eight names read as nil, while the seven functions and libraries checked below remain.
    EXPECT_EQ(Global("gone"), "nilnilnilnilnilnilnilnil");
    EXPECT_EQ(Global("kept"), "functionfunctionfunctionfunctionfunctionfunctionfunction");
}

// Lua 5.1 runs bytecode unverified: a precompiled chunk is refused wherever a script could
// bring one in, while source text still loads through the same doors.
TEST_F(LuaHost, PrecompiledChunksAreRefusedAndSourceStillLoads) {
    const std::string chunk = "\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00 rest of a crafted chunk";
    // DoBuffer refuses the chunk before running it and reports it under the chunk's name.
    EXPECT_FALSE(lua.DoBuffer(chunk.data(), chunk.size(), "scripts\\script.x"));
    ASSERT_EQ(LuaReports().size(), 1u);
    EXPECT_NE(LuaReports()[0].find("scripts\\script.x: precompiled chunks are not loaded"), std::string::npos)
        << LuaReports()[0];

    LuaReports().clear();
    // The reader passed to load splits the signature across two pieces, yet the chunk is still
    // refused. Source text through the same two functions still runs: 42 + 1 gives 43.
    ASSERT_TRUE(
        Run("local f, e = loadstring('\\27Lua junk')\n"
            "viaString = tostring(f) .. '/' .. tostring(e)\n"
            "local parts = {'\\27Lu', 'a junk'}\n"
            "local i = 0\n"
            "local g, e2 = load(function() i = i + 1 return parts[i] end)\n"
            "viaReader = tostring(g) .. '/' .. tostring(e2)\n"
            "src = 'return 1'\n"
            "ok = loadstring('return 6 * 7')() + load(function() local s = src src = nil return s end)()"));
    EXPECT_EQ(Global("viaString"), "nil/precompiled chunks are not loaded");
    EXPECT_EQ(Global("viaReader"), "nil/precompiled chunks are not loaded");
    EXPECT_EQ(Global("ok"), "43");
    EXPECT_TRUE(LuaReports().empty());
}

// Counts every block that Lua takes through the memory functions, and can refuse them.
struct CountingMemory {
    static inline long live = 0, calls = 0, failAfter = -1;
    static void* Hdr(void* p, size_t size) {
        if (!p) return nullptr;
        *static_cast<size_t*>(p) = size;
        return static_cast<char*>(p) + 16;
    }
    // Once calls reaches failAfter, every later allocation or growth is refused. A refused call is
    // not counted.
    static bool Refuse() { return failAfter >= 0 && calls >= failAfter; }
    static void* Allocate(size_t size) {
        if (Refuse()) return nullptr;
        ++calls;
        ++live;
        return Hdr(std::malloc(size + 16), size);
    }
    static void* Reallocate(void* block, size_t size) {
        if (Refuse()) return nullptr;
        ++calls;
        return Hdr(std::realloc(static_cast<char*>(block) - 16, size + 16), size);
    }
    static void Free(void* block) {
        --live;
        std::free(static_cast<char*>(block) - 16);
    }
};

TEST(LuaMemory, EveryBlockGoesThroughTheMemoryFunctionsAndFailuresAreReported) {
    const LuaMemoryFunctions counting = {CountingMemory::Allocate, CountingMemory::Reallocate,
                                         CountingMemory::Free};
    KeepLuaReports();
    SetLuaMemoryFunctions(&counting);
    struct Case {
        long failAfter;
        bool opens, runs;
        const char* message;
    } cases[] = {
        {-1, true, true, nullptr},
        {0, false, false, "Luaの初期化エラーです : not enough memory"},
        {3000, true, false, "Luaの初期化エラーです : not enough memory"},
    };
    for (const auto& c : cases) {
        LuaReports().clear();
        // failAfter stays -1 while the host is built, so the host opens under every case.
        CountingMemory::live = CountingMemory::calls = 0;
        CountingMemory::failAfter = -1;
        {
            CLua lua;
            CountingMemory::failAfter = c.failAfter;
            const std::string code = "t = {} for i = 1, 200000 do t[i] = tostring(i) end n = #t";
            // With a limit of zero, every allocation of a second state is refused, so that state
            // never opens and its DoBuffer fails.
            if (c.failAfter == 0) {
                CLua refused;
                EXPECT_FALSE(refused.IsOpen());
                EXPECT_FALSE(refused.DoBuffer(code.data(), code.size(), "m"));
            } else {
                // The limit is set 3000 calls after the count reached so far. The host is already
                // open, and the script's 200,000 strings need more than 3000 calls, so the script
                // fails partway.
                if (c.failAfter > 0) CountingMemory::failAfter = CountingMemory::calls + c.failAfter;
                EXPECT_EQ(lua.DoBuffer(code.data(), code.size(), "m"), c.runs);
                EXPECT_GT(CountingMemory::calls, 3000);
            }
            CountingMemory::failAfter = -1;
        }
        // Once both states are destroyed, every block taken has been freed, including after
        // refused allocations.
        EXPECT_EQ(CountingMemory::live, 0) << c.failAfter;
        if (c.message) {
            ASSERT_EQ(LuaReports().size(), 1u);
            EXPECT_EQ(LuaReports()[0], c.message);
        } else {
            EXPECT_TRUE(LuaReports().empty());
        }
    }
    // The default memory route and message sink are restored, so later tests are unaffected.
    SetLuaMemoryFunctions(nullptr);
    SetLuaMessageSink(nullptr);
}

TEST(LuaMemory, TheStateLivesInTheEngineAllocatorsMainSpace) {
    if (kUsesSystemMalloc) GTEST_SKIP() << "the sanitizer build routes the main space to the C library";
    const MemorySpaceStats before = GetMemorySpaceStats(MainMemorySpace());
    size_t during = 0;
    {
        CLua lua;
        const std::string code = "t = {} for i = 1, 5000 do t[i] = {i} end";
        ASSERT_TRUE(lua.DoBuffer(code.data(), code.size(), "m"));
        during = GetMemorySpaceStats(MainMemorySpace()).inUseBlocks;
    }
    // Each {i} table is at least one block, so 5000 of them raise the count by more than 5000.
    // After the state closes, both blocks and bytes return exactly to their earlier values.
    EXPECT_GT(during, before.inUseBlocks + 5000);
    EXPECT_EQ(GetMemorySpaceStats(MainMemorySpace()).inUseBlocks, before.inUseBlocks);
    EXPECT_EQ(GetMemorySpaceStats(MainMemorySpace()).inUseBytes, before.inUseBytes);
}

}  // namespace
