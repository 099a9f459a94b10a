// The script API in a shooting world's Lua host: the registration census against its list, the
// argument reader, and the random and math families.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/lua/lua_host.h"
#include "scriptapi/args.h"
#include "scriptapi/registration.h"
#include "shooting/world.h"
#include "tests/support/test_support.h"

namespace {

// Every reported message in order; Capture appends each one.
std::vector<std::string> g_messages;
void Capture(const char* text) {
    g_messages.push_back(text);
}

class ScriptApi : public ::testing::Test {
protected:
    // Each test gets a fresh world with the capture sink installed.
    void SetUp() override {
        g_messages.clear();
        SetLuaMessageSink(Capture);
        world_ = std::make_unique<CShootingWorld>(1, ShootingWorldOptions{true, false});
    }
    void TearDown() override {
        // The world is destroyed while the sink is still installed; only then is the sink removed.
        world_.reset();
        SetLuaMessageSink(nullptr);
    }
    lua_State* L() const { return world_->Lua()->State(); }
    bool Run(const std::string& code) {
        // The chunk name "test" is what messages show as [string "test"].
        return world_->Lua()->DoBuffer(code.data(), code.size(), "test");
    }
    double Number(const std::string& expression) {
        // A failed Run records a test failure, but a value is still returned. lua_tonumber gives 0
        // for anything that is not a number or a numeric string.
        EXPECT_TRUE(Run("probe = " + expression)) << expression;
        lua_getglobal(L(), "probe");
        const double v = lua_tonumber(L(), -1);
        lua_pop(L(), 1);
        return v;
    }
    std::unique_ptr<CShootingWorld> world_;
};

// value holds an alias's target function name, a boolean's "true"/"false", or a number's text.
struct CensusLine {
    std::string kind, name, value;
};

std::vector<CensusLine> ReadCensus() {
    std::ifstream in(vgtest::DataPath("script_api/census.txt"));
    std::vector<CensusLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped. Words missing from a line stay
        // empty strings. A missing file yields an empty list, which the census test rejects.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        CensusLine c;
        words >> c.kind >> c.name >> c.value;
        lines.push_back(c);
    }
    return lines;
}

std::set<std::string> GlobalNames(lua_State* L) {
    std::set<std::string> names;
    // lua_next starts from a nil key. Popping only the value leaves the key on the stack for the
    // next step. Non-string keys are ignored.
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

// The census list names exactly the globals registration adds to a bare host, functions in the
// registered order, aliases sharing their function, constants with their exact value and type.
TEST_F(ScriptApi, RegistrationDefinesExactlyTheCensusInItsOrder) {
    const std::vector<CensusLine> census = ReadCensus();
    ASSERT_FALSE(census.empty());

    // A bare host holds only the host's own globals, so the set difference is exactly what
    // registration added.
    CLua bare;
    const std::set<std::string> before = GlobalNames(bare.State());
    std::set<std::string> added;
    for (const std::string& name : GlobalNames(L()))
        if (!before.count(name)) added.insert(name);
    std::set<std::string> expected;
    for (const CensusLine& c : census) expected.insert(c.name);
    // Set comparison ignores order; the vector comparison below checks the registration order.
    EXPECT_EQ(added, expected);

    std::vector<std::string> registered, listed;
    for (const ScriptApiFamily& family : ScriptApiFamilies())
        for (const luaL_Reg* f = family.functions; f->name; ++f) registered.push_back(f->name);
    for (const CensusLine& c : census)
        if (c.kind == "function" || c.kind == "alias") listed.push_back(c.name);
    EXPECT_EQ(registered, listed);

    for (const CensusLine& c : census) {
        lua_getglobal(L(), c.name.c_str());
        if (c.kind == "function") {
            EXPECT_EQ(lua_type(L(), -1), LUA_TFUNCTION) << c.name;
        } else if (c.kind == "alias") {
            lua_getglobal(L(), c.value.c_str());
            // An alias must be a C function that is raw-equal to the global it names.
            EXPECT_TRUE(lua_tocfunction(L(), -2) && lua_rawequal(L(), -2, -1)) << c.name;
            lua_pop(L(), 1);
        } else if (c.kind == "boolean") {
            ASSERT_EQ(lua_type(L(), -1), LUA_TBOOLEAN) << c.name;
            EXPECT_EQ(lua_toboolean(L(), -1) != 0, c.value == "true") << c.name;
        } else {
            // Any other kind is read as a number constant and must equal its text exactly.
            ASSERT_EQ(lua_type(L(), -1), LUA_TNUMBER) << c.name;
            EXPECT_EQ(lua_tonumber(L(), -1), std::stod(c.value)) << c.name;
        }
        lua_pop(L(), 1);
    }
}

TEST_F(ScriptApi, RestartingTheWorldRegistersNothingAgainAndScriptGlobalsSurvive) {
    // Overwriting Random_Get shows whether Restart registers the API again: the 5 surviving means
    // it did not.
    ASSERT_TRUE(Run("Random_Get = 5\nkept = 'yes'"));
    world_->Restart(2);
    EXPECT_EQ(Number("Random_Get"), 5.0);
    EXPECT_TRUE(Run("probe = kept"));
}

// The reader's table: what a binding sees of each Lua value, and the boxes shown.
TEST_F(ScriptApi, ArgumentReaderYieldsNeutralValuesWithOneBoxPerBadArgument) {
    // Static, so the captureless lambdas, which must convert to plain lua_CFunction pointers, can
    // write it.
    static std::string seen;
    const luaL_Reg probes[] = {
        {"ProbeInt", [](lua_State* L) { seen = std::to_string(ScriptArgs{L}.Int(1)); return 0; }},
        {"ProbeBool", [](lua_State* L) { seen = ScriptArgs{L}.Bool(1) ? "true" : "false"; return 0; }},
        {"ProbeStr", [](lua_State* L) { seen = std::string("[") + ScriptArgs{L}.Str(1) + "]"; return 0; }},
        {nullptr, nullptr}};
    world_->Lua()->RegisterFamily(probes);
    struct Case {
        const char* call;
        const char* seen;
        int boxes;
    } cases[] = {
        {"ProbeInt(7.9)", "7", 0},
        {"ProbeInt(-7.9)", "-7", 0},
        {"ProbeInt('0x1F')", "31", 0},
        {"ProbeInt(' 12 ')", "12", 0},
        {"ProbeInt(1e300)", "2147483647", 0},
        {"ProbeInt(-1e300)", "-2147483648", 0},
        {"ProbeInt(0/0)", "0", 0},
        {"ProbeInt()", "0", 1},
        {"ProbeInt(true)", "0", 1},
        {"ProbeInt('x1')", "0", 1},
        {"ProbeBool(true)", "true", 0},
        {"ProbeBool(false)", "false", 0},
        {"ProbeBool(nil)", "false", 1},
        {"ProbeBool()", "false", 1},
        {"ProbeBool(0)", "true", 1},
        {"ProbeStr('abc')", "[abc]", 0},
        {"ProbeStr(2.5)", "[2.5]", 0},
        {"ProbeStr(nil)", "[]", 1},
        {"ProbeStr({})", "[]", 1},
    };
    for (const Case& c : cases) {
        g_messages.clear();
        seen.clear();
        ASSERT_TRUE(Run(c.call)) << c.call;
        EXPECT_EQ(seen, c.seen) << c.call;
        ASSERT_EQ(g_messages.size(), size_t(c.boxes)) << c.call;
        if (c.boxes) {
            // rfind with position 0 is a starts-with test.
            EXPECT_EQ(g_messages[0].rfind("incorrect argument: [string ", 0), 0u) << g_messages[0];
        }
    }
}

// A call with several wrong arguments shows one box, naming the first of them, the function as the
// script called it and the script's file and line.
TEST_F(ScriptApi, ACallWithWrongArgumentsShowsOneBoxNamingTheFunctionTheArgumentAndTheLine) {
    const luaL_Reg probes[] = {{"ProbeSix",
                                [](lua_State* L) {
                                    ScriptArgs a{L};
                                    // Reads all six arguments in order with the comma operator.
                                    // Only the first bad one is reported.
                                    a.Num(1), a.Float(2), a.Int(3), a.Bool(4), a.Str(5), a.Num(6);
                                    return 0;
                                }},
                               {nullptr, nullptr}};
    world_->Lua()->RegisterFamily(probes);
    const struct {
        const char* call;
        const char* box;
    } cases[] = {
        {"ProbeSix()", "argument #1 to 'ProbeSix' (number expected, got no value)"},
        {"ProbeSix(nil, nil, nil, nil, nil, nil)", "argument #1 to 'ProbeSix' (number expected, got nil)"},
        {"ProbeSix(1, 2, {}, true, 'x', 'nan')", "argument #3 to 'ProbeSix' (number expected, got table)"},
        {"ProbeSix(1, 2, 3, true, 'x', 'nan')", "argument #6 to 'ProbeSix' (number expected, got string)"},
        {"local f = ProbeSix f(1, 2, 3, 4)", "argument #4 to 'f' (boolean expected, got number)"},
    };
    for (const auto& c : cases) {
        g_messages.clear();
        ASSERT_TRUE(Run(std::string("local x = 1\n") + c.call)) << c.call;
        EXPECT_EQ(g_messages,
                  std::vector<std::string>{std::string("incorrect argument: [string \"test\"]:2: ") + c.box})
            << c.call;
    }
}


TEST_F(ScriptApi, GameMathCurvesAndDirections) {
    struct Case {
        const char* expression;
        double expected;
    } cases[] = {
        {"GameMath_Flat(0, 100, 10, 2.9)", 20},  // t truncated to 2
        {"GameMath_Add(0, 100, 4, 2)", 30},
        {"GameMath_Sub(0, 100, 4, 2)", 70},
        {"GameMath_Add(0, 100, 100000, 100000)", 100},  // triangular numbers past 32 bits
        {"GameMath_Sub(10, 20, 100000, 0)", 10},
        {"GameMath_Neville(3, 7, -2, 10, 0)", 3},
        {"GameMath_Neville(3, 7, -2, 10, 5)", 7},
        {"GameMath_Neville(3, 7, -2, 10, 10)", -2},
        {"GameMath_Bezier(0, 10, 0, 4, 2)", 5},
        {"GameMath_Direction(0, 0, -1, 0)", 0.5},
        {"GameMath_Direction(5, 5, 5, 9)", 0.25},
        {"GameMath_GetDirectionY(-0.25)", -1},
        {"GameMath_GetDirectionX(0.5)", -1},
        {"GameMath_GetDirectionX(0)", 1},
        {"GameMath_SinFast(math.pi / 2)", 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(Number(c.expression), c.expected, 1e-5) << c.expression;
    // The infinity comes with no message, as the check after it shows.
    EXPECT_TRUE(std::isinf(Number("GameMath_Flat(0, 100, 0, 1)")));  // a zero duration divides by zero
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ScriptApi, TableSineFollowsTheSineOverNegativeAndLargeAngles) {
    // About 5,800 angles across ±40 turns, checked against std::sin and std::cos within 1e-3.
    for (double turns = -40.0; turns <= 40.0; turns += 0.0137) {
        const std::string t = std::to_string(turns);
        const double radians = turns * 2.0 * std::numbers::pi;
        EXPECT_NEAR(Number("GameMath_GetDirectionY(" + t + ")"), std::sin(radians), 1e-3) << turns;
        EXPECT_NEAR(Number("GameMath_GetDirectionX(" + t + ")"), std::cos(radians), 1e-3) << turns;
    }
    for (double r = -50.0; r <= 50.0; r += 0.731) {
        EXPECT_NEAR(Number("GameMath_SinFast(" + std::to_string(r) + ")"), std::sin(r), 1e-3) << r;
        EXPECT_NEAR(Number("GameMath_CosFast(" + std::to_string(r) + ")"), std::cos(r), 1e-3) << r;
    }
}

// Random_ draws from the world's generator only; the same seed gives the same sequence.
TEST_F(ScriptApi, RandomFunctionsDrawFromTheWorldsSeededGenerator) {
    // Seeding again with the same string makes Random_GetInt repeat Random_Get's fifty draws, all
    // within the closed range [-3, 3].
    ASSERT_TRUE(Run("Random_SetSeed('stage1')\n"
                    "a = {} for i = 1, 50 do a[i] = Random_Get(-3, 3) end\n"
                    "Random_SetSeed('stage1')\n"
                    "same = true for i = 1, 50 do same = same and Random_GetInt(-3, 3) == a[i] end\n"
                    "inRange = true for i = 1, 50 do inRange = inRange and a[i] >= -3 and a[i] <= 3 end"));
    EXPECT_EQ(Number("same and 1 or 0"), 1.0);
    EXPECT_EQ(Number("inRange and 1 or 0"), 1.0);
    EXPECT_EQ(world_->seed, "stage1");

    // Equal bounds draw nothing.
    const CMt19937 saved = world_->random;
    EXPECT_EQ(Number("Random_Get(9, 9)"), 9.0);
    EXPECT_EQ(world_->random.index, saved.index);

    // Against the generator itself: min + draw mod range, and the whole 32-bit draw when the
    // range wraps to zero (max = min - 1) instead of a division by zero.
    CMt19937 reference = world_->random;
    EXPECT_EQ(Number("Random_Get(10, 20)"), 10.0 + reference.Next() % 11u);
    // max - min + 1 is 0 here, so the full draw is returned as a signed 32-bit value.
    EXPECT_EQ(Number("Random_Get(0, -1)"), static_cast<double>(static_cast<int32_t>(reference.Next())));
    EXPECT_TRUE(g_messages.empty());
}

}  // namespace
