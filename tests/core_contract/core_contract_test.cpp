// The core names that the adventure, media, shooting and script layers call: each must exist
// with the call form those layers use (checked when this file compiles) and do what they rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/file/cfile.h"
#include "core/file/file_preload.h"
#include "core/input/input.h"
#include "core/lua/lua_host.h"
#include "core/memory/allocator.h"
#include "core/net/http2.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task.h"
#include "core/util/fastmath.h"
#include "core/util/paths.h"
#include "core/util/random.h"
#include "core/util/text.h"
#include "platform/plat.h"
#include "platform/plat_test.h"
#include "tests/core_app/app_fixture.h"
#include "tests/support/test_support.h"

// ---- call forms ----

static_assert(requires(CMain & m, const CMain& cm) {
    { cm.GetAdvScript() } -> std::convertible_to<IScenarioEngine*>;
    { m.StartShootingWorld(1) } -> std::same_as<CShootingWorld*>;
    { cm.GetSettingFilePath() } -> std::convertible_to<std::string>;
    m.DrawLoadingSprite();
});
// The globals are checked by exact declared type rather than by convertibility, so widening the
// flag byte or changing what a pointer points to breaks the build here instead of in a layer that
// reads or assigns them.
static_assert(std::is_same_v<decltype(g_LoadingFlag), uint8_t>);
static_assert(std::is_same_v<decltype(g_ShootingWorld), CShootingWorld*>);
static_assert(std::is_same_v<decltype(g_GameData), CGameData*>);
static_assert(std::is_same_v<decltype(g_GlobalConfig), CGlobalConfig*>);
static_assert(std::is_same_v<decltype(g_UserFolder), std::string>);
static_assert(std::is_same_v<decltype(g_FilePreloadEnabled), uint8_t>);
// The parameters only give the expressions operands; nothing in a requires-expression is
// evaluated, so no preload runs at compile time. cursor is a reference to a pointer because
// SkipPastToken and ReadCommaField advance it, as the text cases below show.
static_assert(requires(const char* name, std::string text, const char*& cursor, uint64_t& u,
                       uint32_t& colour) {
    StepFilePreload();
    { CountPendingPreloads() } -> std::convertible_to<int>;
    ReleasePreloadedFiles(1);
    { FileExists(name) } -> std::same_as<bool>;
    { PrepareDataPath(name) } -> std::same_as<bool>;
    { PrepareSpriteDataPath(name) } -> std::same_as<bool>;
    ToLowerSjis(text);
    { GetFileNamePart(text) } -> std::convertible_to<std::string>;
    // The last argument selects exact-case matching: with true only the lower-case "abc" in "Abc
    // abc" is replaced, with false both are, as the ReplaceString cases below check.
    ReplaceString(text, "a", "b", true);
    { ParseUInt64(name, u) } -> std::same_as<bool>;
    { SkipPastToken(cursor, ",") } -> std::convertible_to<int>;
    { ReadCommaField(cursor) } -> std::convertible_to<std::string>;
    { ParseHexColor("#FFFFFF") } -> std::same_as<uint32_t>;
    { ParseHexColor(cursor, colour) } -> std::convertible_to<int>;
});
// Const and non-const references are both declared so that the getters, GetPlayerTypeName and
// HasMedal, must work on const objects while the mutators take non-const ones.
static_assert(requires(CLua & lua, CGameData& data, const CGameData& cdata, CInput& input, CGlobalFlag& flag,
                       const CGlobalFlag& cflag) {
    lua.SetGlobalInt(1, "NAME");
    { cdata.GetPlayerTypeName() } -> std::convertible_to<std::string>;
    { data.DeleteSlot(0) } -> std::same_as<bool>;
    // The score is a 64-bit value above the 32-bit range; MemoryLuaAndInput checks that such a
    // score is stored unchanged.
    input.SetReplayStartScore(0, int64_t{1} << 40);
    { cflag.HasMedal(0) } -> std::same_as<bool>;
    flag.RegisterPicture("a.png");
    flag.RegisterScene("scene", 1);
});
static_assert(requires(CRand & r, CMt19937& mt, const uint32_t* key, CHTTP2& http, const CHTTP2& chttp) {
    { r.Next() } -> std::same_as<uint32_t>;
    { mt.Next() } -> std::same_as<uint32_t>;
    mt.SeedByArray(key, size_t{4});
    { FastSin(1.0f) } -> std::same_as<float>;
    { FastCos(1.0f) } -> std::same_as<float>;
    { AllocateMemory(size_t{16}) } -> std::same_as<void*>;
    FreeMemory(nullptr);
    ShowFatalError("%s", "text");
    { http.Post("http://host/path", "a=1") } -> std::same_as<bool>;
    { chttp.Response() } -> std::convertible_to<std::string>;
    { http.GetString("http://host/path") } -> std::convertible_to<std::string>;
});

namespace {

// ---- behaviour ----

struct TextCase {
    const char* what;
    std::function<std::string()> actual;
    std::string expected;
};

// Eight upper-case, zero-padded hex digits, so colour results compare as text with their byte
// order visible: 0x80FF becomes "000080FF".
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

// The text helpers, with the double-byte characters whose trail byte looks like ASCII.
TEST(CoreContract, TextHelpers) {
    const std::vector<TextCase> cases = {
        {"ToLowerSjis keeps trail bytes",
         [] {
             std::string s = "ABC\x83\x41Z";  // the trail byte of the katakana is 'A'
             // Lower-casing skips the byte that follows a double-byte lead byte: A, B, C and Z
             // become lower case, while the 0x41 after 0x83 is kept.
             ToLowerSjis(s);
             return s;
         },
         "abc\x83\x41z"},
        {"GetFileNamePart after the last separator", [] { return GetFileNamePart("data\\cg/ev\\x.png"); },
         "x.png"},
        {"GetFileNamePart without a separator", [] { return GetFileNamePart("x.png"); }, "x.png"},
        {"GetFileNamePart over a 0x5C trail byte", [] { return GetFileNamePart("a\\\x95\x5C.png"); },
         "\x95\x5C.png"},
        {"ReplaceString ignoring case",
         [] {
             std::string s = "Abc abc";
             ReplaceString(s, "ABC", "x", false);
             return s;
         },
         "x x"},
        {"ReplaceString exact",
         [] {
             std::string s = "Abc abc";
             ReplaceString(s, "abc", "x", true);
             return s;
         },
         "Abc x"},
        {"ParseUInt64 reads the whole range",
         [] {
             uint64_t v = 1;
             // The result is true on failure, so 0 here means success; the digits run up to the
             // 'x', and the largest 64-bit value is read without wrapping.
             bool failed = ParseUInt64("18446744073709551615x", v);
             return std::to_string(failed) + ":" + std::to_string(v);
         },
         "0:18446744073709551615"},
        {"ParseUInt64 without a digit fails with 0",
         [] {
             uint64_t v = 1;
             // With no leading digit the call reports failure and still writes 0 over the earlier
             // 1.
             bool failed = ParseUInt64("x1", v);
             return std::to_string(failed) + ":" + std::to_string(v);
         },
         "1:0"},
        {"SkipPastToken steps over a 0x5C trail byte",
         [] {
             const char* c =
                 "\x83\x5C"
                 "ab\\cd";
             // The 0x5C after the lead byte 0x83 is a trail byte, not a separator, so the search
             // passes it and stops after the real backslash, returning 0 and leaving the cursor at
             // "cd".
             int r = SkipPastToken(c, "\\");
             return std::to_string(r) + ":" + c;
         },
         "0:cd"},
        {"SkipPastToken leaves the cursor when absent",
         [] {
             const char* c = "abc";
             // When the token is absent the call returns 1 and does not move the cursor.
             int r = SkipPastToken(c, ",");
             return std::to_string(r) + ":" + c;
         },
         "1:abc"},
        {"ReadCommaField fields then the rest",
         [] {
             const char* c = "one,\x83\x41two,three";
             // Each call returns the text up to the next comma and steps past it; the last field
             // runs to the end, so the cursor is left at an empty string.
             std::string a = ReadCommaField(c);
             std::string b = ReadCommaField(c);
             std::string d = ReadCommaField(c);
             return a + "|" + b + "|" + d + "|" + c;
         },
         "one|\x83\x41two|three|"},
        {"ParseHexColor text is 0x00BBGGRR", [] { return Hex(ParseHexColor("#FF8000")); }, "000080FF"},
        {"ParseHexColor quoted lower case", [] { return Hex(ParseHexColor(" \"#0000ff\"")); }, "00FF0000"},
        {"ParseHexColorRgb is 0x00RRGGBB", [] { return Hex(ParseHexColorRgb("#FF8000")); }, "00FF8000"},
        {"ParseHexColor without # is black", [] { return Hex(ParseHexColor("FF8000")); }, "00000000"},
        {"ParseHexColor of # alone is black", [] { return Hex(ParseHexColor("#")); }, "00000000"},
        {"ParseHexColor of no text is black", [] { return Hex(ParseHexColor(nullptr)); }, "00000000"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

// The preload hooks keep nothing: whatever is prepared, nothing is ever pending, and the step
// honours its enable byte without failing either way.
TEST(CoreContract, PreloadHooksKeepNothingPending) {
    // The enable byte starts at 1; the loop below ends by setting it back to 1, so later tests
    // such as the CFile ones still see that value.
    EXPECT_EQ(g_FilePreloadEnabled, 1);
    EXPECT_TRUE(PrepareDataPath("System\\Window.PNG"));
    EXPECT_TRUE(PrepareSpriteDataPath("sprite\\Player.png"));
    EXPECT_EQ(CountPendingPreloads(), 0);
    for (uint8_t enabled : {uint8_t{0}, uint8_t{1}}) {
        g_FilePreloadEnabled = enabled;
        StepFilePreload();
        EXPECT_EQ(CountPendingPreloads(), 0);
    }
    ReleasePreloadedFiles(7);
    EXPECT_EQ(CountPendingPreloads(), 0);
}

TEST(CoreContract, RandomAndFastTrigonometry) {
    // The unseeded generators seed themselves: 4357 for CRand, 5489 for CMt19937.
    CRand a, b;
    // Only b is seeded, with 4357; a must produce the same sequence unseeded.
    b.Seed(4357);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(a.Next(), b.Next()) << i;  // across one regeneration

    CMt19937 mt;
    std::mt19937 reference;
    // std::mt19937 default-constructs with seed 5489, and 700 draws pass its 624-word state, so
    // the first regeneration of the state is compared too.
    for (int i = 0; i < 700; ++i) ASSERT_EQ(mt.Next(), reference()) << i;
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    mt.SeedByArray(key, 4);
    EXPECT_EQ(mt.Next(), 1067595299u);
    EXPECT_EQ(mt.Next(), 955945823u);

    // The angles include a negative one and ones well past π, up to 100, so inputs outside one
    // period are covered; each result must be within 2e-4 of the library's.
    for (float x : {0.0f, 0.3f, 1.5707964f, 2.0f, 3.1415927f, -1.0f, 5.5f, 100.0f}) {
        EXPECT_NEAR(FastSin(x), std::sin(x), 2e-4) << x;
        EXPECT_NEAR(FastCos(x), std::cos(x), 2e-4) << x;
    }
}

TEST(CoreContract, MemoryLuaAndInput) {
    auto* p = static_cast<unsigned char*>(AllocateMemory(4096));
    ASSERT_NE(p, nullptr);
    // Writing every byte and reading both ends touches the whole 4096-byte block, so a sanitizer
    // would report a block shorter than asked for.
    std::memset(p, 0xA5, 4096);
    EXPECT_EQ(p[0] + p[4095], 2 * 0xA5);
    FreeMemory(p);
    FreeMemory(nullptr);

    CLua lua;
    ASSERT_TRUE(lua.IsOpen());
    // 16777217 is 2^24 + 1, the first integer a float cannot hold exactly, so the exact comparison
    // below shows the value never passed through a float.
    lua.SetGlobalInt(16777217, "BIG");  // value first, as the bindings call it
    lua.SetGlobalInt("SMALL", -3);
    lua_State* L = lua.State();
    lua_getglobal(L, "BIG");
    lua_getglobal(L, "SMALL");
    // SMALL was pushed last, so it sits at -1 and BIG at -2; the pop below restores the stack.
    EXPECT_EQ(lua_tonumber(L, -2), 16777217.0);  // the host keeps double numbers
    EXPECT_EQ(lua_tonumber(L, -1), -3.0);
    lua_pop(L, 2);

    auto input = std::make_unique<CInput>();
    // Both halves are non-zero, 7 above bit 32 and 5 below, giving 30064771077, so losing either
    // half shows; slot 19 is read back directly.
    input->SetReplayStartScore(19, (int64_t{7} << 32) | 5);
    EXPECT_EQ(input->replays[19].startScore, (int64_t{7} << 32) | 5);
}

// ---- objects that need the headless platform and a user folder ----

int g_WorldsCreated = 0;
int g_WorldsRestarted = 0;
int g_LoadingDrawFrame = -1;
alignas(16) unsigned char g_WorldStorage[16];
// A fixed, aligned, non-null address that is only compared; the seams below take it without
// reading through it.
CShootingWorld* FakeWorld() {
    return reinterpret_cast<CShootingWorld*>(g_WorldStorage);
}

// The shared headless application fixture, with the engine seams restored after each test.
class CoreContractApp : public apptest::AppTest {
protected:
    void SetUp() override {
        // Seams are saved after the base fixture's set-up and restored before its tear-down, so
        // each test's replacement lambdas never reach the next test.
        AppTest::SetUp();
        savedSeams_ = g_EngineSeams;
    }
    void TearDown() override {
        g_EngineSeams = savedSeams_;
        AppTest::TearDown();
    }

    EngineSeams savedSeams_;
};

TEST_F(CoreContractApp, ApplicationObjectServices) {
    g_WorldsCreated = g_WorldsRestarted = 0;
    g_EngineSeams.createShootingWorld = [](int) {
        ++g_WorldsCreated;
        return FakeWorld();
    };
    g_EngineSeams.restartShootingWorld = [](CShootingWorld*, int) { ++g_WorldsRestarted; };
    g_EngineSeams.isShootingWorldActive = [](const CShootingWorld*) { return false; };  // a stand-in world
    g_EngineSeams.drawLoadingSprite = [](CMain&, int, int, int frame) { g_LoadingDrawFrame = frame; };

    // The world is built once, then restarted; the same world comes back both times.
    EXPECT_EQ(main_->StartShootingWorld(1), FakeWorld());
    // The second call finds the world already built and restarts it instead, which is why both
    // counters end at 1.
    EXPECT_EQ(main_->StartShootingWorld(2), FakeWorld());
    EXPECT_EQ(g_ShootingWorld, FakeWorld());
    EXPECT_EQ(g_WorldsCreated, 1);
    EXPECT_EQ(g_WorldsRestarted, 1);

    main_->DrawLoadingSprite();
    main_->DrawLoadingSprite();
    // The seam records the frame passed on the last call; after two calls that is 1, while the
    // object's own counter has reached 2.
    EXPECT_EQ(g_LoadingDrawFrame, 1);
    EXPECT_EQ(main_->loadingSpriteFrame, 2);

    main_->settingFilePath = "data\\system.xml";
    EXPECT_EQ(main_->GetSettingFilePath(), "data\\system.xml");
    EXPECT_EQ(main_->GetAdvScript(), nullptr);

    // While the loading flag is up a frame does nothing.
    g_LoadingFlag = 1;
    int frames = main_->frameCount;
    main_->Frame(true);
    EXPECT_EQ(main_->frameCount, frames);
}

TEST_F(CoreContractApp, RecordsAndMessages) {
    auto data = std::make_unique<CGameData>();
    data->SetText(gameblock::kPlayerTypeName, 128, "TypeB");
    EXPECT_EQ(data->GetPlayerTypeName(), "TypeB");
    // DeleteSlot(3) maps to SaveData/slot003.vstrgl under the fixture's folder and returns true
    // when it removed the file, the opposite convention of DeleteFileByPath.
    vgtest::WriteBytes(dir_ / "SaveData/slot003.vstrgl", "x");
    EXPECT_TRUE(data->DeleteSlot(3));
    EXPECT_FALSE(vgtest::ReadBytes(dir_ / "SaveData/slot003.vstrgl").size());
    EXPECT_FALSE(data->DeleteSlot(3));  // nothing left to delete

    auto flag = std::make_unique<CGlobalFlag>(g_UserFolder, config_.get());
    flag->SetMedal(5, 2);
    EXPECT_TRUE(flag->HasMedal(5));
    EXPECT_FALSE(flag->HasMedal(6));
    EXPECT_FALSE(flag->HasMedal(100));
    EXPECT_FALSE(flag->HasMedal(-1));
    flag->RegisterPicture("data\\cg\\ev01.png");
    // Both paths reduce to "ev01.png", so slot 1 stays empty.
    flag->RegisterPicture("other\\ev01.png");  // the same file name keeps its slot
    EXPECT_EQ(flag->GetSeenPicture(0), "ev01.png");
    EXPECT_EQ(flag->GetSeenPicture(1), "");
    flag->RegisterScene("scene_a", 7);
    EXPECT_EQ(flag->GetSeenScene(0), "scene_a");
    EXPECT_EQ(flag->GetSceneValue(0), 7);

    ShowFatalError("%s %d", "失敗", 3);
    // The headless platform records each message box; back() is the one just shown, with a fixed
    // caption and the formatted text.
    const auto boxes = plat::test::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(std::string(boxes.back().caption), "致命的エラー");
    EXPECT_EQ(std::string(boxes.back().text), "失敗 3");
}

// Against a loopback port where nothing listens: failures are results, the kept answer stays.
TEST(CoreContract, HttpFailuresAreResults) {
    CHTTP2 http;
    // Port 1 on the loopback address has no listener, so both calls fail; with no good answer ever
    // received, the kept response stays empty.
    http.SetPort(1);
    http.SetTimeouts(2000, 2000);
    EXPECT_EQ(http.GetString("http://127.0.0.1/ranking.php"), "");
    EXPECT_FALSE(http.Post("http://127.0.0.1/ranking.php", "score=1"));
    EXPECT_EQ(http.Response(), "");
}

}  // namespace
