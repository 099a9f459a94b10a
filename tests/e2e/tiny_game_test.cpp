// Small games of the tests' own, run through the game executable more than once: what one run
// leaves in the system save and the save slots reaches the next run as a player would see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/codec/container.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/save/save_backup.h"
#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kBarColour = 0xFF20C040u;  // the choice bar: green on the black screen

// UTF-8 text whatever the execution character set of this file.
using vgtest::Utf8;

// A game of one scenario file: the definition, a layout with the message window, the name plate
// and the choice bars, the system font as the game's font, and the scenario the test gives.
class TinyGame {
public:
    TinyGame() {
        fs::create_directories(root_ / "xdg");
        fs::create_directories(root_ / "home");
        vgtest::WriteBytes(
            work() + "/vestrigal.xml",
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
            "<title>Tiny</title>\n<windowtitle>Tiny</windowtitle>\n<description>Tiny</description>\n"
                           "<datafolder>data</datafolder>\n"
            "<save folder=\"\\Vestrigal\\Tiny\\\" extension=\"vss\"/>\n"
            "<setting file=\"system.xml\"/>\n"
            "<screen width=\"640\" height=\"480\" bpp=\"32\" fps=\"60\"/>\n"
                           "<network><information></information><update></update>"
                           "<updateinformation></updateinformation><updatefile></updatefile></network>\n"
                           "<version>100</version>\n");
        vgtest::WriteBytes(
            work() + "/data/system.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<script><scenario>scenario\\main.txt</scenario></script>\n"
            "<name><plate/></name>\n"
            "<messagewindow><font x=\"20\" y=\"20\" width=\"600\" height=\"100\" "
            "size=\"20\"/></messagewindow>\n"
            "<select><base x=\"0\" y=\"0\" topx=\"100\" topy=\"150\" stepx=\"0\" stepy=\"100\"/>"
            "<bar file=\"bar.png\" over=\"bar.png\"/></select>\n");
        fs::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", work() + "/vestrigal.ttf");
        vgtest::WritePngFile(work() + "/data/bar.png", std::vector<uint32_t>(200 * 40, kBarColour), 200, 40);
    }

    std::string work() const { return root_ / "work"; }
    std::string userFolder() const { return root_ / "xdg/Vestrigal/Tiny"; }
    std::string saveFolder() const { return userFolder() + "/SaveData"; }
    std::string path(const std::string& name) const { return root_ / name; }

    // The scenario, its lines written with CR LF ends.
    void Scenario(const std::string& lines) {
        std::string text;
        for (char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        vgtest::WriteBytes(work() + "/data/scenario/main.txt", text);
    }
    // The shooting game's sample data, its first stage cleared at once: an episode that hands the
    // story back on its first frames.
    void ShootingEpisodeClearedAtOnce() const {
        vgtest::WriteSampleDataUnder(work() + "/data/");
        const std::string script = work() + "/data/scripts/script.x";
        vgtest::WriteBytes(script, vgtest::ReadBytes(script) +
                                       "\nfunction Stage1()\n  Shooting_StageClear()\n  Screen_Black()\n"
                                       "  while true do coroutine.yield() end\nend\n");
    }
    // The shooting game's sample data with stage functions of the test's own (Lua source).
    void ShootingEpisodeWith(const std::string& functions) const {
        vgtest::WriteSampleDataUnder(work() + "/data/");
        const std::string script = work() + "/data/scripts/script.x";
        vgtest::WriteBytes(script, vgtest::ReadBytes(script) + "\n" + functions);
    }
    // The settings file a player who switched the autosave on has, before the first run.
    void AutosaveInto(int slot) const {
        fs::create_directories(userFolder());
        CGlobalConfig settings(userFolder() + "/", kWidth, kHeight, 32);
        settings.autoSave = 1;
        settings.autoSaveNo = slot;
    }
    e2e::RunResult Run(std::vector<std::string> env) const {
        return e2e::RunGame(work(), std::move(env), root_ / "xdg", root_ / "home", root_ / "stderr.txt");
    }
    // GLOBAL(n) as the system save file holds it.
    int SavedGlobal(int n) const {
        ContainerRead r = LoadContainerFile(saveFolder() + "/global.vgz", globalflag::kBlockSize);
        EXPECT_TRUE(r.ok()) << r.error;
        return r.ok() ? int(int8_t(r.record[globalflag::kGlobalBytes + size_t(n)])) : -1000;
    }
    // The y of the choice records 0 and 1 in a save slot.
    std::vector<int32_t> SavedChoiceYs(int slot) const {
        ContainerRead r =
            LoadContainerFile(saveFolder() + "/" + CGameData::SlotFileName(slot), gameblock::kSize);
        EXPECT_TRUE(r.ok()) << r.error;
        std::vector<int32_t> ys;
        for (size_t i = 0; r.ok() && i < 2; ++i) {
            int32_t y = 0;
            std::memcpy(&y, &r.record[gameblock::kButtons + i * gameblock::kButtonSize + 780], 4);
            ys.push_back(y);
        }
        return ys;
    }

private:
    vgtest::TempDir dir_;
    fs::path root_ = dir_.path();
};

// The "[msgbox]" lines of a run's log, but those about the shared materials of the data folder's
// "system" folder (star, figures, sliders), which a game this small does without.
std::vector<std::string> Boxes(const std::string& err) {
    std::vector<std::string> out;
    for (size_t at = err.find("[msgbox] "); at != std::string::npos; at = err.find("[msgbox] ", at + 1)) {
        const std::string line = err.substr(at, err.find('\n', at) - at);
        if (line.find("data/system/") == std::string::npos && line.find("data/System/") == std::string::npos)
            out.push_back(line);
    }
    return out;
}

// A VG_INPUT script: the second choice bar (x 100..300, y 250..290) clicked every few frames
// once a load at the start is done.
std::string ClicksOnTheSecondBar() {
    std::string clicks;
    for (int pump = 100; pump < 400; pump += 10)
        clicks += "@pump " + std::to_string(pump) + " mouse 200 270 left\n@pump " + std::to_string(pump + 1) +
                  " mouse 200 270\n";
    return clicks;
}

// A flag the scenario counts up in every run: each run reads what the one before left in the
// system save.
TEST(TinyGame, AGlobalFlagCountsUpFromRunToRun) {
    TinyGame game;
    game.Scenario("GLOBAL(5) = GLOBAL(5) + 1\nWAIT 1000\n");
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        e2e::RunResult r = game.Run({"VG_MAX_FRAMES=5"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Boxes(r.err).empty()) << r.err;
        EXPECT_EQ(game.SavedGlobal(5), run);
    }
}

// A flag set before a shooting episode and one set after it both reach the system save, and the
// next run, which reads them and plays an episode again, stores what it set after that one too.
TEST(TinyGame, GlobalFlagsSetAroundAShootingEpisodeReachTheSystemSave) {
    TinyGame game;
    game.ShootingEpisodeClearedAtOnce();
    game.Scenario("GLOBAL(0) = 1\nTOLVIMAREX 1\nGLOBAL(2) = 7\nGLOBAL(4) = _STGCLEAR\nWAIT 1000\n");
    e2e::RunResult first = game.Run({"VG_MAX_FRAMES=90"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(game.SavedGlobal(0), 1);
    EXPECT_EQ(game.SavedGlobal(2), 7);
    EXPECT_EQ(game.SavedGlobal(4), 1) << "the episode was cleared";

    game.Scenario("TOLVIMAREX 1\nGLOBAL(3) = GLOBAL(0) + GLOBAL(2)\nWAIT 1000\n");
    e2e::RunResult second = game.Run({"VG_MAX_FRAMES=90"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(game.SavedGlobal(3), 8);
    EXPECT_EQ(game.SavedGlobal(2), 7);
}

// The story and a stage script share one set of flags, in both orders: the stage reads what the
// story set before it and sets its own, which the story reads once the stage has handed back;
// the system save then holds the flags of both sides.
TEST(TinyGame, TheStoryAndAStageScriptReadEachOthersGlobalFlags) {
    TinyGame game;
    game.ShootingEpisodeWith(
        "function Stage1()\n  System_SetGlobalFlag(60, 42)\n"
        "  System_SetGlobalFlag(61, System_GetGlobalFlag(10) + 1)\n"
        "  Shooting_StageClear()\n  Screen_Black()\n  while true do coroutine.yield() end\nend\n");
    game.Scenario(
        "GLOBAL(10) = 5\nTOLVIMAREX 1\nGLOBAL(11) = 7\nGLOBAL(12) = GLOBAL(60) + GLOBAL(61)\nWAIT 1000\n");
    e2e::RunResult r = game.Run({"VG_MAX_FRAMES=90"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Boxes(r.err).empty()) << r.err;
    const std::pair<int, int> expected[] = {{10, 5}, {11, 7}, {60, 42}, {61, 6}, {12, 48}};
    for (auto [n, v] : expected) EXPECT_EQ(game.SavedGlobal(n), v) << "GLOBAL(" << n << ")";
}

// The window closed while the stage runs: the flags the story set before it and those the stage
// set are all in the system save, and the next run reads them.
TEST(TinyGame, GlobalFlagsSurviveTheWindowClosedDuringAnEpisode) {
    TinyGame game;
    game.ShootingEpisodeWith(
        "function Stage1()\n  System_SetGlobalFlag(60, 42)\n"
        "  System_SetGlobalFlag(61, System_GetGlobalFlag(10) + 1)\n"
        "  while true do coroutine.yield() end\nend\n");
    game.Scenario("GLOBAL(10) = 5\nTOLVIMAREX 1\nGLOBAL(11) = 7\nWAIT 1000\n");
    e2e::RunResult first = game.Run({"VG_MAX_FRAMES=60"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(game.SavedGlobal(10), 5);
    EXPECT_EQ(game.SavedGlobal(60), 42);
    EXPECT_EQ(game.SavedGlobal(61), 6);
    EXPECT_EQ(game.SavedGlobal(11), 0) << "the story never got past the stage";

    game.Scenario("GLOBAL(20) = GLOBAL(10) + GLOBAL(61)\nWAIT 1000\n");
    e2e::RunResult second = game.Run({"VG_MAX_FRAMES=5"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(game.SavedGlobal(20), 11);
    EXPECT_EQ(game.SavedGlobal(60), 42);
}

// The game killed during an episode (no exit path runs: a crash, a power cut): the flags the story
// set before the episode are in the system save, written as the episode started.
TEST(TinyGame, GlobalFlagsSetBeforeAnEpisodeSurviveTheGameKilledDuringIt) {
    TinyGame game;
    game.ShootingEpisodeWith("function Stage1()\n  while true do coroutine.yield() end\nend\n");
    game.Scenario("GLOBAL(10) = 5\nGLOBAL(11) = -3\nTOLVIMAREX 1\nGLOBAL(12) = 7\nWAIT 1000\n");
    // The stage fades in over its first 50 presents, then shows the same picture (frames kept, not
    // presented): killed at the 30th, it is well inside the episode, which never ends by itself.
    // The frames' bound only ends a run the kill missed.
    const std::string presents = game.path("presents.txt");
    bool killed = false;
    const e2e::RunResult r = e2e::RunGameKilledAtPresent(
        game.work(), {"VG_MAX_FRAMES=5000000", "VG_PRESENT_LOG=" + presents}, game.path("xdg"),
        game.path("home"), game.path("stderr.txt"), presents, 30, 600, killed);
    ASSERT_TRUE(killed) << "the game ended before its 30th present (status " << r.status << ")\n" << r.err;
    ASSERT_FALSE(r.timedOut) << r.err;
    EXPECT_EQ(game.SavedGlobal(10), 5);
    EXPECT_EQ(game.SavedGlobal(11), -3);
    EXPECT_EQ(game.SavedGlobal(12), 0) << "the story never got past the stage";
}

// The lines of a fixture that start with `key` (what follows it, to the line's end).
std::vector<std::string> FixtureLines(const std::string& fixture, const std::string& key) {
    std::vector<std::string> values;
    for (size_t at = fixture.find(key); at != std::string::npos; at = fixture.find(key, at + 1)) {
        if (at != 0 && fixture[at - 1] != '\n') continue;
        std::string value = fixture.substr(at + key.size(), fixture.find('\n', at) - at - key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        values.push_back(value);
    }
    return values;
}

// Each fixture of tests/data/hostile/system_saves/: a sound system save as the game writes it
// (GLOBAL(5) = 3), changed as its "change: " lines say, before a run whose scenario sets GLOBAL(6).
// The run tells what each "expect: " line names (a box or a log line) once, goes on to its last
// frame and exits normally, and its system save is written: saving stays on whatever the file said.
TEST(TinyGame, HostileSystemSavesAreToldOnceAndSavingGoesOn) {
    const std::string folder = std::string(VG_TEST_DATA_DIR) + "/hostile/system_saves/";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string fixture = vgtest::ReadBytes(folder + name);
        std::vector<uint8_t> block(globalflag::kBlockSize, 0);
        block[globalflag::kSavingFlag] = 1;
        block[globalflag::kGlobalBytes + 5] = 3;
        const auto put = [&](size_t at, int64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) block[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
        };
        const std::vector<std::string> changes = FixtureLines(fixture, "change: ");
        ASSERT_FALSE(changes.empty());
        for (const std::string& c : changes) {
            if (c.rfind("saving flag ", 0) == 0) put(globalflag::kSavingFlag, std::stoll(c.substr(12)), 1);
            if (c.rfind("game-over count ", 0) == 0)
                put(globalflag::kGameOverCounts, std::stoll(c.substr(16)), 4);
            if (c.rfind("high score ", 0) == 0) put(globalflag::kHighScore, std::stoll(c.substr(11)), 8);
        }
        std::vector<uint8_t> file = BuildCheckedSave(block.data(), block.size(), ScenarioStamp{});
        for (const std::string& c : changes) {
            if (c == "the record's middle byte flipped") file[24 + (file.size() - 40) / 2] ^= 0x01;
            if (c == "the last 16 bytes cut") file.resize(file.size() - 16);
        }
        TinyGame game;
        game.Scenario("GLOBAL(6) = 4\nWAIT 1000\n");
        vgtest::WriteBytes(game.saveFolder() + "/global.vgz", std::string(file.begin(), file.end()));
        const e2e::RunResult r = game.Run({"VG_MAX_FRAMES=30"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> expected = FixtureLines(fixture, "expect: ");
        ASSERT_FALSE(expected.empty());
        for (const std::string& text : expected) {
            const size_t first = r.err.find(text);
            EXPECT_NE(first, std::string::npos) << text << "\n" << r.err;
            if (first != std::string::npos) {
                EXPECT_EQ(r.err.find(text, first + 1), std::string::npos) << "told twice: " << text << "\n"
                                                                          << r.err;
            }
        }
        EXPECT_EQ(game.SavedGlobal(6), 4) << "the run's system save was written";
    }
}

// The flags the engine sets as the later stages are reached (the eighth: 199; the tenth: one of
// 201 to 204, by the player's type) reach the story when the episode hands back and stay in the
// system save past the story's own stores at the end.
TEST(TinyGame, TheEnginesStageFlagsSurviveTheHandBack) {
    TinyGame game;
    game.ShootingEpisodeWith(
        "for _, name in ipairs({\"Stage1\", \"Stage2\", \"Stage3\", \"Stage4\", \"Stage5\", \"Stage6\",\n"
        "    \"Stage7\", \"StageEx\", \"Ending\"}) do\n"
        "  _G[name] = function()\n    Shooting_StageClear()\n    Screen_Black()\n"
        "    while true do coroutine.yield() end\n  end\nend\n");
    game.Scenario(
        "TOLVIMAREX 10\nGLOBAL(30) = GLOBAL(199)\nGLOBAL(31) = GLOBAL(201) + GLOBAL(202) + GLOBAL(203) + "
        "GLOBAL(204)\nGLOBAL(32) = _STGCLEAR\nWAIT 1000\n");  // the stage cleared last
    e2e::RunResult r = game.Run({"VG_MAX_FRAMES=9000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Boxes(r.err).empty()) << r.err;
    const std::pair<int, int> expected[] = {{199, 1}, {30, 1}, {31, 1}, {32, 10}};
    for (auto [n, v] : expected) EXPECT_EQ(game.SavedGlobal(n), v) << "GLOBAL(" << n << ")";
    int typeFlags = 0;
    for (int n = 201; n <= 204; ++n) typeFlags += game.SavedGlobal(n);
    EXPECT_EQ(typeFlags, 1);
}

// A system save of another version and a settings file of garbage: the game starts from the
// defaults, tells where each unreadable file was kept, and at the end writes sound new files
// beside the kept ones, which still hold what they held.
TEST(TinyGame, UnreadableSystemSaveAndSettingsAreKeptBesideTheNewDefaults) {
    TinyGame game;
    game.Scenario("GLOBAL(1) = 3\nWAIT 1000\n");
    std::vector<uint8_t> otherVersion(globalflag::kBlockSize + 16, 0x21);
    const std::vector<uint8_t> packed = BuildContainer(otherVersion.data(), otherVersion.size());
    const std::string oldSave(packed.begin(), packed.end());
    std::string garbage(3000, '\0');
    uint32_t x = 11;
    for (char& c : garbage) c = char((x = x * 1664525u + 1013904223u) >> 24);
    fs::create_directories(game.saveFolder());
    vgtest::WriteBytes(game.saveFolder() + "/global.vgz", oldSave);
    vgtest::WriteBytes(game.userFolder() + "/vestrigal.ini", garbage);

    e2e::RunResult r = game.Run({"VG_MAX_FRAMES=5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto keptBeside = [](const std::string& folder, const std::string& name) {
        std::vector<std::string> kept;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(name + ".damaged-", 0) == 0) kept.push_back(e.path());
        return kept;
    };
    const std::vector<std::string> keptSave = keptBeside(game.saveFolder(), "global.vgz");
    const std::vector<std::string> keptSettings = keptBeside(game.userFolder(), "vestrigal.ini");
    ASSERT_EQ(keptSave.size(), 1u) << r.err;
    ASSERT_EQ(keptSettings.size(), 1u) << r.err;
    EXPECT_EQ(vgtest::ReadBytes(keptSave[0]), oldSave);
    EXPECT_EQ(vgtest::ReadBytes(keptSettings[0]), garbage);
    const std::vector<std::string> boxes = Boxes(r.err);
    ASSERT_EQ(boxes.size(), 2u) << r.err;
    const std::string where = Utf8(u8"読み込めなかったファイルは次の場所に残してあります。");
    for (const std::string& kept : {keptSave[0], keptSettings[0]}) {
        EXPECT_TRUE(std::any_of(
            boxes.begin(), boxes.end(),
            [&](const std::string& box) { return box.find(where + "\\n" + kept) != std::string::npos; }))
            << kept << "\n"
            << r.err;
    }
    EXPECT_EQ(game.SavedGlobal(1), 3) << "a sound system save of this version in its place";
    EXPECT_EQ(vgtest::ReadBytes(game.userFolder() + "/vestrigal.ini").rfind("//- vestrigal2.0 config\r\n", 0),
              0u);
}

// A game whose scenario is two files: the autosave of a choice made in a subroutine of the
// second, loaded at the start of the next run after the scenario was edited (or not). Edits that
// leave the lines of the saved places alone (comments, lines after them, the other file) resume
// the choice and its return point (the counter GLOBAL(4) counts the runs that went on after the
// load instead); a label renamed, or a line edited between a label and a place, is told in one
// box naming the label and not resumed.
TEST(TinyGame, ASlotOfAnEditedScenarioResumesUnlessItsPlacesChanged) {
    const std::string mainFile = "AUTOLOADSYSTEM\nGLOBAL(4) = GLOBAL(4) + 1\nGOSUB ASK\nWAIT 1000\n";
    const std::string subFile = "X = 1\nX = 2\nX = 3\nLABEL ASK\nSELECT V, \"a\", \"b\"\nRETURN\n";
    struct Edit {
        const char* what;
        std::string main, sub;
        const char8_t* told;     // the box's reason, or null when the slot resumes
        bool sanitized = false;  // played in the sanitizer build too
    } edits[] = {
        {"no edit", mainFile, subFile, nullptr},
        {"three comment lines above the save point", mainFile, "# one\n# two\n# three\n" + subFile, nullptr,
         true},
        {"a comment inserted in the other file", "# note\n" + mainFile, subFile, nullptr},
        {"three lines deleted above the save point's label", mainFile,
         "LABEL ASK\nSELECT V, \"a\", \"b\"\nRETURN\n", nullptr},
        {"the label renamed", "AUTOLOADSYSTEM\nGLOBAL(4) = GLOBAL(4) + 1\nGOSUB ASKING\nWAIT 1000\n",
         "X = 1\nX = 2\nX = 3\nLABEL ASKING\nSELECT V, \"a\", \"b\"\nRETURN\n",
         u8"保存した場所のラベル「ASK」がなくなったので", true},
        // The same size as before: only the stamp's hash tells the two scenarios apart.
        {"the line above the return point edited",
         "AUTOLOADSYSTEM\nGLOBAL(4) = 1 + GLOBAL(4)\nGOSUB ASK\nWAIT 1000\n", subFile,
         u8"シナリオの始まりから保存した場所までが変更された", true},
    };
    for (const Edit& e : edits) {
        if (e2e::kSanitizerBuild && !e.sanitized) continue;
        SCOPED_TRACE(e.what);
        TinyGame game;
        game.AutosaveInto(9);
        std::string layout = vgtest::ReadBytes(game.work() + "/data/system.xml");
        const std::string one = "<scenario>scenario\\main.txt</scenario>";
        layout.replace(layout.find(one), one.size(), one + "<scenario>scenario\\sub.txt</scenario>");
        vgtest::WriteBytes(game.work() + "/data/system.xml", layout);
        const auto write = [&](const std::string& main, const std::string& sub) {
            game.Scenario(main);
            std::string text;
            for (char c : sub) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
            vgtest::WriteBytes(game.work() + "/data/scenario/sub.txt", text);
        };
        write(mainFile, subFile);
        e2e::RunResult first = game.Run({"VG_MAX_FRAMES=120"});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_TRUE(Boxes(first.err).empty()) << first.err;
        ASSERT_EQ(game.SavedGlobal(4), 1);
        ASSERT_EQ(game.SavedChoiceYs(9), (std::vector<int32_t>{150, 250})) << "the choice's autosave";

        write(e.main, e.sub);
        e2e::RunResult second = game.Run({"VG_MAX_FRAMES=120"});
        ASSERT_EQ(second.status, 0) << second.err;
        const std::vector<std::string> boxes = Boxes(second.err);
        if (e.told) {
            ASSERT_EQ(boxes.size(), 1u) << second.err;
            EXPECT_NE(boxes[0].find(Utf8(u8"シナリオが変更される前に保存されたため読み込めません")),
                      std::string::npos)
                << boxes[0];
            EXPECT_NE(boxes[0].find(Utf8(e.told)), std::string::npos) << boxes[0];
            EXPECT_EQ(game.SavedGlobal(4), 2) << "the first file went on after the refused load";
        } else {
            EXPECT_TRUE(boxes.empty()) << second.err;
            EXPECT_EQ(game.SavedGlobal(4), 1) << "resumed at the choice";
        }
    }
}

// A story whose first part calls a chapter (the lines given) and rests after it; a second run
// (GLOBAL(4) above 1) that does not resume its autosave goes on at the title and rests there.
std::string StoryCalling(const std::string& chapter) {
    return "GLOBAL(4) = GLOBAL(4) + 1\n"
           "AUTOLOADSYSTEM\n"
           "IF GLOBAL(4) > 1 THEN GOTO TITLE\n"
           "A = 5\n"
           "GOSUB CHAPTER\n"
           "GLOBAL(8) = GLOBAL(8) + 1\n"
           "LABEL REST\n"
           "WAIT 100000\n"
           "GOTO REST\n"
           "LABEL TITLE\n"
           "GLOBAL(9) = GLOBAL(9) + 1\n"
           "GOTO REST\n"
           "LABEL CHAPTER\n" +
           chapter + "RETURN\n";
}

// An update of the game played over a player's autosave, taken at a choice inside a chapter called
// from the story's first part, with variables set on the way (or after a shooting episode, what it
// handed back). Edits that leave the chapter's lines up to the choice and the first part's up to
// the return point as they were, wherever they now stand, resume the choice: the second bar
// clicked sets GLOBAL(6) from the choice and the variables the slot brought back, and the RETURN
// comes back after the GOSUB (GLOBAL(8)). An edit of the saved page itself, or its label deleted,
// is told in one box and the game goes on at the title (GLOBAL(9)).
TEST(TinyGame, AnUpdateKeepsTheSavesWhosePlacesItLeftAlone) {
    const std::string v1 = StoryCalling("B = A * 3\nSELECT V, \"a\", \"b\"\nGLOBAL(6) = V + B + A * 10\n");
    const std::string episode = StoryCalling(
        "TOLVIMAREX 1\nCLEARED = _STGCLEAR\nSELECT V, \"a\", \"b\"\nGLOBAL(6) = V + CLEARED * 10\n");
    const auto replace = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string chapter2 = "LABEL CHAPTER2\nC = 1\nSELECT W, \"c\", \"d\"\nRETURN\n";
    struct Edit {
        const char* what;
        const std::string& saved;  // the scenario the save was made in
        std::string text;
        bool crlf;
        const char8_t* told;     // the box's reason, or null when the save resumes
        int chosen;              // GLOBAL(6) once resumed
        bool sanitized = false;  // played in the sanitizer build too
    } edits[] = {
        {"(a) a chapter appended", v1, v1 + chapter2, true, nullptr, 1 + 15 + 50, true},
        {"(b) a comment added at the end", v1, v1 + "# chapter 2 comes in the next update\n", true, nullptr,
         66},
        {"(c) a line of another label edited", v1,
         replace(v1, "GLOBAL(9) = GLOBAL(9) + 1", "GLOBAL(9) = 1 + GLOBAL(9)"), true, nullptr, 66},
        {"(d) lines inserted before the saved label", v1,
         replace(v1, "LABEL CHAPTER\n", "LABEL EPILOGUE\nX = 1\nX = 2\nGOTO REST\nLABEL CHAPTER\n"), true,
         nullptr, 66, true},
        {"(e) CR LF made LF", v1, v1, false, nullptr, 66, true},
        {"(f) the saved page edited", v1, replace(v1, "B = A * 3", "B = A * 4"), true,
         u8"ラベル「CHAPTER」から保存した場所までが変更された", 0},
        {"(g) the saved label deleted", v1, replace(v1, "LABEL CHAPTER\n", ""), true,
         u8"保存した場所のラベル「CHAPTER」がなくなった", 0, true},
        {"after an episode, a chapter appended", episode, episode + chapter2, true, nullptr, 1 + 10},
        {"after an episode, its statement edited", episode, replace(episode, "TOLVIMAREX 1", "TOLVIMAREX 2"),
         true, u8"ラベル「CHAPTER」から保存した場所までが変更された", 0, true},
    };
    const std::string clicks = ClicksOnTheSecondBar();
    for (const Edit& e : edits) {
        if (e2e::kSanitizerBuild && !e.sanitized) continue;
        SCOPED_TRACE(e.what);
        TinyGame game;
        if (&e.saved == &episode) game.ShootingEpisodeClearedAtOnce();
        game.AutosaveInto(9);
        game.Scenario(e.saved);
        e2e::RunResult first = game.Run({"VG_MAX_FRAMES=200"});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_TRUE(Boxes(first.err).empty()) << first.err;
        ASSERT_EQ(game.SavedChoiceYs(9), (std::vector<int32_t>{150, 250})) << "the choice's autosave";
        ASSERT_EQ(game.SavedGlobal(6), 0) << "nothing chosen in the first run";

        if (e.crlf)
            game.Scenario(e.text);
        else
            vgtest::WriteBytes(game.work() + "/data/scenario/main.txt", e.text);
        vgtest::WriteBytes(game.path("input.txt"), clicks);
        e2e::RunResult second = game.Run({"VG_MAX_FRAMES=450", "VG_INPUT=" + game.path("input.txt")});
        ASSERT_EQ(second.status, 0) << second.err;
        const std::vector<std::string> boxes = Boxes(second.err);
        if (e.told) {
            ASSERT_EQ(boxes.size(), 1u) << second.err;
            EXPECT_NE(boxes[0].find(Utf8(e.told)), std::string::npos) << boxes[0];
            EXPECT_EQ(game.SavedGlobal(9), 1) << "the game went on at the title";
            EXPECT_EQ(game.SavedGlobal(6), 0);
            EXPECT_EQ(game.SavedGlobal(8), 0);
        } else {
            EXPECT_TRUE(boxes.empty()) << second.err;
            EXPECT_EQ(game.SavedGlobal(6), e.chosen) << "the second bar, with the variables from the slot";
            EXPECT_EQ(game.SavedGlobal(8), 1) << "the RETURN came back after the GOSUB";
            EXPECT_EQ(game.SavedGlobal(9), 0) << "never at the title";
        }
    }
}

// A save written before saves kept their places' anchors (the autosave rewritten with the tail of
// its scenario file field zero, as an older engine left it, under the same scenario stamp) loads
// as it always did: resumed at the choice in the scenario it was made in, refused with the old
// box after any edit, even one an anchored save survives.
TEST(TinyGame, ASaveWithoutAnchorsLoadsAsBefore) {
    const std::string v1 = StoryCalling("B = A * 3\nSELECT V, \"a\", \"b\"\nGLOBAL(6) = V + B + A * 10\n");
    struct Edit {
        const char* what;
        std::string text;
        bool resumed;
    } edits[] = {
        {"the same scenario", v1, true},
        {"a comment added at the end", v1 + "# later\n", false},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        TinyGame game;
        game.AutosaveInto(9);
        game.Scenario(v1);
        e2e::RunResult first = game.Run({"VG_MAX_FRAMES=200"});
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string slot = game.saveFolder() + "/" + CGameData::SlotFileName(9);
        const std::string file = vgtest::ReadBytes(slot);
        ContainerRead r = LoadContainerFile(slot, gameblock::kSize);
        ASSERT_TRUE(r.ok()) << r.error;
        const size_t tail = gameblock::kScriptFile + 256;
        ASSERT_NE(std::count(r.record.begin() + tail, r.record.begin() + tail + 768, 0), 768)
            << "anchors written";
        std::fill(r.record.begin() + tail, r.record.begin() + tail + 768, uint8_t(0));
        std::vector<uint8_t> bytes = BuildContainer(r.record.data(), r.record.size());
        ScenarioStamp stamp;
        std::memcpy(&stamp.size, file.data() + file.size() - 12, 4);
        std::memcpy(&stamp.hash, file.data() + file.size() - 8, 4);
        AppendSlotTrailer(bytes, stamp);
        vgtest::WriteBytes(slot, std::string(bytes.begin(), bytes.end()));

        game.Scenario(e.text);
        vgtest::WriteBytes(game.path("input.txt"), ClicksOnTheSecondBar());
        e2e::RunResult second = game.Run({"VG_MAX_FRAMES=450", "VG_INPUT=" + game.path("input.txt")});
        ASSERT_EQ(second.status, 0) << second.err;
        const std::vector<std::string> boxes = Boxes(second.err);
        if (e.resumed) {
            EXPECT_TRUE(boxes.empty()) << second.err;
            EXPECT_EQ(game.SavedGlobal(6), 66);
            EXPECT_EQ(game.SavedGlobal(8), 1);
        } else {
            ASSERT_EQ(boxes.size(), 1u) << second.err;
            EXPECT_NE(boxes[0].find(Utf8(u8"保存した場所がずれているので、続きから始めることはできません")),
                      std::string::npos)
                << boxes[0];
            EXPECT_EQ(game.SavedGlobal(9), 1) << "the game went on at the title";
        }
    }
}

// A quick-save slot of random bytes of the right size: the quick load refuses it with one box,
// the script goes on, and the flag the first run stored is still there after the second.
TEST(TinyGame, AQuickLoadOfADamagedSlotIsRefusedAndLeavesTheGlobalFlags) {
    TinyGame game;
    game.Scenario("GLOBAL(5) = 7\nWAIT 1000\n");
    e2e::RunResult first = game.Run({"VG_MAX_FRAMES=5"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(game.SavedGlobal(5), 7);

    std::vector<uint8_t> noise(gameblock::kSize);
    uint32_t x = 7;
    for (uint8_t& b : noise) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> file = BuildContainer(noise.data(), noise.size());
    vgtest::WriteBytes(game.saveFolder() + "/" + CGameData::SlotFileName(0),
                       std::string(file.begin(), file.end()));
    game.Scenario("QLOADSYSTEM\nGLOBAL(6) = GLOBAL(5) + 1\nWAIT 1000\n");
    e2e::RunResult second = game.Run({"VG_MAX_FRAMES=30"});
    ASSERT_EQ(second.status, 0) << second.err;
    const std::vector<std::string> boxes = Boxes(second.err);
    ASSERT_EQ(boxes.size(), 1u) << second.err;
    EXPECT_NE(boxes[0].find(Utf8(u8"スロット0のセーブデータを読み込めませんでした")), std::string::npos)
        << boxes[0];
    EXPECT_NE(second.err.find("damaged (symbol table"), std::string::npos) << second.err;
    EXPECT_EQ(game.SavedGlobal(5), 7);
    EXPECT_EQ(game.SavedGlobal(6), 8) << "the script went on after the refused load";
}

// The autosave of a choice, loaded at the start of each run: the choice comes back on its line
// with its bars where they stood in the first run, and the autosave it takes again holds them
// there too.
TEST(TinyGame, TheChoiceOfAnAutosaveStaysInPlaceRunAfterRun) {
    TinyGame game;
    game.AutosaveInto(9);
    game.Scenario("AUTOLOADSYSTEM\nN = N + 1\nSELECT V, \"a\", \"b\"\nWAIT 1000\n");
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const std::string dumps = game.path("dumps" + std::to_string(run));
        e2e::RunResult r = game.Run({"VG_MAX_FRAMES=240", "VG_DUMP_FRAMES=240", "VG_DUMP_DIR=" + dumps});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Boxes(r.err).empty()) << r.err;
        EXPECT_EQ(game.SavedChoiceYs(9), (std::vector<int32_t>{150, 250}));

        const std::string png = vgtest::ReadBytes(dumps + "/frame-000240.png");
        auto frame = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        ASSERT_TRUE(frame.ok()) << frame.error;
        const auto green = [&](int px, int py) {
            const uint32_t c = frame.value.pixels[size_t(py) * frame.value.width + size_t(px)];
            return ((c >> 8) & 0xFF) > 0x80 && ((c >> 16) & 0xFF) < 0x60;
        };
        for (int y : {150, 250}) EXPECT_TRUE(green(200, y + 20)) << "a bar at y " << y;
        for (int y : {350, 450}) EXPECT_FALSE(green(200, y + 20)) << "no bar at y " << y;
    }
}

// A maker's mistakes in the game itself: each row a scenario (and stage functions of its own),
// the one box the run must show (the whole "[msgbox] caption: text" line, "@main.txt" standing for
// the scenario's path as a person pastes it; or, with `part`, a text the box holds: a script host's
// report whose wording is the host's), the line the window keeps after the box (none: ""), and
// the flags the story sets around TOLVIMAREX (GLOBAL(11) = 100 + _STGCLEAR once the story went on).
// No mistake strands the game: the run ends by its frames with status 0, or refuses the game with
// status 1.
struct MakersMistake {
    const char* mistake;
    std::string functions;  // Lua stage functions ("": no shooting data)
    std::string scenario;
    std::string box;     // the whole line after "[msgbox] "
    const char* part;    // instead: the box holds this text
    std::string screen;  // the line after "[screen] " ("": none)
    int status;
    int after;         // GLOBAL(11) at the end: 100 + _STGCLEAR when the story went on, 0 when not
    int frames = 120;  // how long the run is
};

TEST(TinyGame, NoMakersMistakeStrandsTheGameAndEachIsToldOnce) {
    const std::string kEpisode = "GLOBAL(10) = 1\nTOLVIMAREX 1\nGLOBAL(11) = 100 + _STGCLEAR\nWAIT 1000\n";
    const std::string kFatal = Utf8(u8"致命的エラー: ");
    const std::string kStopped = Utf8(u8"スクリプトが止まりました: ");
    const MakersMistake rows[] = {
        {"a stage function that returns", "function Stage1()\n  coroutine.yield()\nend\n", kEpisode,
         kFatal +
             "Stage1 (stage 1) returned without calling Shooting_StageClear(): the stage is given up and "
             "the story goes on after TOLVIMAREX",
         nullptr, "", 0, 100},
        {"a stage function that raises", "function Stage1()\n  coroutine.yield()\n  error('boom')\nend\n",
         kEpisode, "", "boom", "", 0, 100},
        {"a stage function stopped by the step budget",
         "function Stage1()\n  coroutine.yield()\n  local n = 0\n  while true do n = n + 1 end\nend\n",
         kEpisode, "", "Stage1", "", 0, 100},
        {"a stage script's global flag out of range",
         "function Stage1()\n  System_SetGlobalFlag(260, 1)\n  Shooting_StageClear()\n  Screen_Black()\n"
         "  while true do coroutine.yield() end\nend\n",
         kEpisode, "", "System_SetGlobalFlag(260): the global flags are 0 to 255; nothing is written", "", 0,
         101},
        {"TOLVIMAREX without its stage", "function Stage1()\n  System_SetGlobalFlag(60, 1)\nend\n",
         "GLOBAL(10) = 1\nTOLVIMAREX\nGLOBAL(11) = 100\nWAIT 1000\n",
         kFatal + Utf8(u8"ERROR : @main.txt(2行目)\\n[文法が違います]\\nTOLVIMAREX.\\n"), nullptr,
         kStopped + Utf8(u8"@main.txt(2行目) [文法が違います]"), 0, 0},
        {"a global flag out of range", "", "GLOBAL(10) = 1\nGLOBAL(300) = 1\nGLOBAL(11) = 100\nWAIT 1000\n",
         kFatal + Utf8(u8"ERROR : @main.txt(2行目)\\n[GLOBAL(300) is no global flag: they are GLOBAL(0) to "
                       u8"GLOBAL(255)]\\nGLOBAL(300).\\n"),
         nullptr,
         kStopped +
             Utf8(u8"@main.txt(2行目) [GLOBAL(300) is no global flag: they are GLOBAL(0) to GLOBAL(255)]"),
         0, 0},
        {"a condition written with ==", "",
         "GLOBAL(10) = 1\nIF GLOBAL(10) == 1 THEN GLOBAL(11) = 100\nWAIT 1000\n",
         kFatal + Utf8(u8"ERROR : @main.txt(2行目)\\n[文法が違います]\\nIF GLOBAL(10) ==.\\n"), nullptr,
         kStopped + Utf8(u8"@main.txt(2行目) [文法が違います]"), 0, 0},
        {"a string without its closing quote", "", "GLOBAL(10) = 1\nBG \"x.png\nGLOBAL(11) = 100\nWAIT 1000\n",
         kFatal + Utf8(u8"ERROR : @main.txt(2行目)\\n['\"'がありません]\\nBG \"x.png.\\n"), nullptr,
         kStopped + Utf8(u8"@main.txt(2行目) ['\"'がありません]"), 1, 0},
        // Enemies aim at a ship the stage never made: told once, two seconds into the stage, and
        // the stage plays on to its clear.
        {"a stage without StgPlayer_Create",
         "function Shade()\n  Bullet_CreateML(0)\n  while true do coroutine.yield() end\nend\n"
         "function Stage1()\n  StgEnemy_Create(\"Shade\", 0, 300, 0, 0)\n"
         "  for i = 1, 180 do coroutine.yield() end\n  Shooting_StageClear()\n  Screen_Black()\n"
         "  while true do coroutine.yield() end\nend\n",
         kEpisode, "",
         "Stage1 (stage 1) aims at the player but has made none: call StgPlayer_Create() first in Stage1, or "
         "the stage has no ship to play (it goes on without one)",
         "", 0, 101, 300},
        {"an enemy firing a BulletML slot that holds no document",
         "function Shade()\n  Bullet_CreateML(4)\n  while true do coroutine.yield() end\nend\n"
         "function Stage1()\n  StgPlayer_Create()\n  StgEnemy_Create(\"Shade\", 0, 300, 0, 0)\n"
         "  coroutine.yield()\n  Shooting_StageClear()\n  Screen_Black()\n"
         "  while true do coroutine.yield() end\nend\n",
         kEpisode, "",
         "function 'Shade': Bullet_CreateML(4): no BulletML document is loaded in slot 4 (slots 0 to 3 hold "
         "bullet\\ml\\001.xml to 004.xml; a refused document leaves its slot empty): nothing is fired",
         "", 0, 101},
        {"a scenario saved as UTF-8", "",
         Utf8(u8"\xEF\xBB\xBFGLOBAL(10) = 1\n【ガイド】\nこんにちは。\n\nQUIT\n"),
         kFatal +
             "@main.txt\\nThe scenario is saved as UTF-8, but scenarios must be Shift-JIS (CP932). Convert "
             "it with:\\nsed '1s/^\\xEF\\xBB\\xBF//' @main.txt | iconv -f UTF-8 -t CP932 > "
             "converted.txt\\n(then replace the file with converted.txt)",
         nullptr, "", 1, 0},
    };
    for (const MakersMistake& m : rows) {
        SCOPED_TRACE(m.mistake);
        TinyGame game;
        if (!m.functions.empty()) game.ShootingEpisodeWith(m.functions);
        game.Scenario(m.scenario);
        const e2e::RunResult r = game.Run({"VG_MAX_FRAMES=" + std::to_string(m.frames)});
        EXPECT_EQ(r.status, m.status) << r.err;
        const std::string scenario = game.work() + "/data/scenario/main.txt";
        auto placed = [&scenario](std::string line) {
            for (size_t at; (at = line.find("@main.txt")) != std::string::npos;)
                line.replace(at, 9, scenario);
            return line;
        };
        const std::vector<std::string> boxes = Boxes(r.err);
        EXPECT_EQ(boxes.size(), 1u) << r.err;
        if (boxes.size() != 1u) continue;  // the next row still runs
        if (m.part) {
            EXPECT_NE(boxes[0].find(m.part), std::string::npos) << boxes[0];
        } else {
            EXPECT_EQ(boxes[0], "[msgbox] " + placed(m.box));
        }
        if (!m.screen.empty()) {
            EXPECT_NE(r.err.find("[screen] " + placed(m.screen) + "\n"), std::string::npos) << r.err;
        }
        if (m.status != 0) continue;
        EXPECT_EQ(game.SavedGlobal(10), 1);
        EXPECT_EQ(game.SavedGlobal(11), m.after) << "the story after TOLVIMAREX";
        EXPECT_EQ(game.SavedGlobal(60), 0) << "no episode started";
    }
}

}  // namespace
