// The game folder checker: clean over the demo and the guide's example, and each fault of a table
// of broken games found at its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "platform/plat.h"
#include "scriptapi/registration.h"
#include "shooting/bulletml_document.h"
#include "tests/support/audio_encode.h"
#include "tests/support/headless.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_support.h"
#include "tools/vgcheck/game_check.h"
#include "tools/vgcheck/statement_forms.h"

namespace {

namespace fs = std::filesystem;

// A path in the source tree, whose root is given by VG_SOURCE_DIR at build time.
std::string Source(const std::string& relative) {
    return std::string(VG_SOURCE_DIR) + "/" + relative;
}

// One formatted finding per line, for the failure messages.
std::string Listed(const std::vector<vgcheck::Finding>& findings) {
    std::string s;
    for (const auto& f : findings) s += vgcheck::FormatFinding(f) + "\n";
    return s;
}

// Each test runs on the headless platform, which is started in SetUp and shut down in TearDown.
// Each test also owns a fresh temporary folder, dir_, which is removed with everything in it when
// the fixture ends.
class GameCheck : public testing::Test {
protected:
    void SetUp() override { vgtest::InitHeadlessPlatform(); }
    void TearDown() override { plat::Shutdown(); }

    // A copy of the guide's example game to break: the game itself, without the guide's step games
    // beside it (links into the example's own folders, which a recursive copy would copy again as
    // seven more games: most of this program's time, and none of it checked by the broken games).
    std::string CopyExample() {
        // The folder dir_ / "game" is a string path in the temporary folder. Each row removes it
        // first, so every copy starts from the unbroken example.
        const std::string game = dir_ / "game";
        fs::create_directory(game);
        // Every top-level entry except "steps" is copied recursively into the new folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(Source("docs/example")))
            if (entry.path().filename() != "steps")
                fs::copy(entry.path(), fs::path(game) / entry.path().filename(), fs::copy_options::recursive);
        return game;
    }
    // The scenario of a game, written as Shift-JIS with CR LF line ends from UTF-8 lines.
    static void WriteScenario(const std::string& game, const std::string& utf8) {
        std::string crlf;
        // The text is converted to Shift-JIS first, then a '\r' goes before every '\n'. A
        // Shift-JIS trail byte is never 0x0A, so only real line ends gain one: "A\nB\n" becomes
        // "A\r\nB\r\n".
        for (char c : plat::Utf8ToSjis(utf8)) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        // Written over the copy's main scenario. WriteBytes writes into the folders as they are
        // already named on disk.
        vgtest::WriteBytes(game + "/data/scenario/main.txt", crlf);
    }

    // The shooting game's sample data, its "system" folder joining the example's "System" as the
    // guide has the maker do (two folders of one name would hold the same files twice).
    static void WriteShootingData(const std::string& game) {
        // The backslashes in each name become '/' for the disk before it is written under data.
        for (const auto& [name, bytes] : vgtest::SampleDataFiles()) {
            std::string path = name;
            for (char& c : path)
                if (c == '\\') c = '/';
            // A rfind at position 0 tests only the prefix. A name beginning "system/" has its
            // first six letters replaced, so "system/a.png" becomes "System/a.png".
            if (path.rfind("system/", 0) == 0) path.replace(0, 6, "System");
            vgtest::WriteBytes(game + "/data/" + path, bytes);
        }
    }

    vgtest::TempDir dir_;
};

// The demo, the guide's example and each step of its first game (the last with the shooting
// world's files written as the guide says) have nothing to report.
TEST_F(GameCheck, TheDemoAndTheExampleAreClean) {
    // Every game except the shooting step is checked in place in the source tree. The shooting
    // step is copied and written into instead, so the source tree is never changed.
    struct Clean {
        const char* game;
        bool shooting;  // copied, with the sample shooting data written into it
    } games[] = {
        {"demo", false},
        {"docs/example", false},
        {"docs/example/steps/1-page", false},
        {"docs/example/steps/2-picture", false},
        {"docs/example/steps/3-choice", false},
        {"docs/example/steps/4-title", false},
        {"docs/example/steps/5-save", false},
        {"docs/example/steps/6-extras", false},
        {"docs/example/steps/7-shooting", true},
    };
    for (const Clean& c : games) {
        std::string game = Source(c.game);
        // The one shooting row copies into dir_/"shooting", which does not exist yet, so the
        // recursive copy finds no files already there.
        if (c.shooting) {
            game = dir_ / "shooting";
            fs::copy(Source(c.game), game, fs::copy_options::recursive);
            WriteShootingData(game);
        }
        // A clean game gives an empty list. On failure, the game's name and every finding are
        // printed.
        const auto findings = vgcheck::CheckGameFolder(game);
        EXPECT_TRUE(findings.empty()) << c.game << ":\n" << Listed(findings);
    }
}

// A copy of the example game, broken by a scenario, files written over it and a file taken away.
// A row whose file is null is a game the engine plays as it is: the checker finds nothing.
struct BrokenGame {
    // The row's name, which SCOPED_TRACE shows when an expectation fails.
    const char* fault;
    bool shooting;         // the sample shooting data written into the game first
    std::string scenario;  // UTF-8 lines written as the Shift-JIS scenario (none when empty)
    std::vector<std::pair<std::string, std::string>> files;  // path in the game, bytes
    const char* removed;                                     // a path in the game, or nullptr
    // The game-relative file that a finding must name, compared as it stands with Finding::file. A
    // null file expects no finding at all.
    const char* file;
    int line;                      // -1: the line of the file that holds `says`'s file name, found below
    const char* says;              // a part of the message
    const char* unsaid = nullptr;  // a text no finding holds
    bool asNamed = false;          // files written at their paths as named, case and all (a twin folder)
    const char* lineOf = nullptr;  // the line is that of the file's first line holding this text
};

// A WAV file a mixer plays, and one whose format tag it does not take (2: ADPCM); the bits of its
// samples (16, or 32 as sox writes by default).
std::string WavBytesOf(int tag, int bits = 16) {
    // Sixty-four zero samples. The tag is written over afterwards.
    std::vector<uint8_t> wav = audiotest::MakeWav(1, 8000, bits, std::vector<int>(64, 0));
    // In a WAV file whose 'fmt ' chunk directly follows the 12-byte RIFF head, offset 20 (12, plus
    // the 4-byte id, plus the 4-byte size) is the low byte of the format tag. The rows use 1
    // (PCM), 2 and 3 (floating point).
    wav[20] = uint8_t(tag);
    return std::string(wav.begin(), wav.end());
}

// The example's system layout without the line that holds `text`.
std::string ExampleLayoutWithout(const std::string& text) {
    // Read from the source example, not from a copy, so every row built with it holds the
    // example's own text.
    std::string bytes = vgtest::ReadBytes(Source("docs/example/data/system.xml"));
    const size_t at = bytes.find(text);
    // A text not found in the file leaves the layout unchanged.
    if (at == std::string::npos) return bytes;
    // start is just after the '\n' before the text; when the text is on the first line, rfind's
    // npos plus 1 wraps to 0. end is the '\n' after the text. The erase takes the whole line and
    // its line end.
    const size_t start = bytes.rfind('\n', at) + 1, end = bytes.find('\n', at);
    bytes.erase(start, end - start + 1);
    return bytes;
}

// The example's system layout or game definition with the first `text` replaced by `by`.
std::string ExampleFileReplacing(const std::string& file, const std::string& text, const std::string& by) {
    // Only the first occurrence is replaced. A text not found leaves the file as it was read.
    std::string bytes = vgtest::ReadBytes(Source("docs/example/" + file));
    if (const size_t at = bytes.find(text); at != std::string::npos) bytes.replace(at, text.size(), by);
    return bytes;
}
// Rows use this to break the layout's XML, for example turning "</script>" into "</scrpt>".
std::string ExampleLayoutReplacing(const std::string& text, const std::string& by) {
    return ExampleFileReplacing("data/system.xml", text, by);
}
// The game definition vestrigal.xml sits at the top of the game folder, beside data.
std::string ExampleDefinitionReplacing(const std::string& text, const std::string& by) {
    return ExampleFileReplacing("vestrigal.xml", text, by);
}

// The line of the file that first holds the text (0 when none).
int LineHolding(const std::string& path, const std::string& text) {
    // The result is 1 plus the number of '\n' bytes before the text's first byte, so a text
    // starting the third line gives 3. CR LF line ends count once each.
    const std::string bytes = vgtest::ReadBytes(path);
    const size_t at = bytes.find(text);
    return at == std::string::npos
               ? 0
               : 1 + int(std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(at), '\n'));
}

// Each row is played on its own fresh copy of the example. It must produce a finding at its file
// and line whose message holds `says`.
TEST_F(GameCheck, EachFaultOfABrokenGameIsFound) {
    // The game-relative path of the main scenario. Several rows write raw bytes to it instead of
    // using WriteScenario, which keeps their exact encoding and line ends.
    const std::string kMain = "data/scenario/main.txt";
    // The engine's Japanese boxes, as the checker prints them (UTF-8).
    const std::string kZeroByteSays = vgtest::Utf8(
        u8"the engine reports: "
        u8"NULバイト(0x00)があります(ファイル全体で1個)。空白として読み、続きも読みます。");
    // Rows keep c_str() pointers into these strings. The strings live until the test ends, so they
    // outlast the loop that reads the pointers.
    const std::string kEndTagSays =
        vgtest::Utf8(u8"the engine reports: 読み込みに失敗しました(XMLの誤り: Error reading end tag.)");
    const std::string noQuote =
        vgtest::Utf8(u8"the engine reports: ['\"'がありません] BG \"pictures\\room.png");
    // Rows built with ExampleLayoutWithout, the replacing helpers, LineHolding and ReadBytes read
    // the source example while the vector is made, before any copy exists.
    const std::vector<BrokenGame> games = {
        {"scenario saved as UTF-8",
         false,
         "",
         {{kMain, vgtest::Utf8(u8"LABEL TITLE\r\nX = 1\r\n【ガイド】\r\nこんにちは。\r\n\r\nQUIT\r\n")}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "iconv -f UTF-8 -t CP932"},
        {"unknown statement",
         false,
         "LABEL TITLE\nX = 1\nFADEOUTBGM 30\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "unknown statement FADEOUTBGM"},
        {"jump to a missing label",
         false,
         "LABEL TITLE\nGOTO ENDING\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "GOTO ENDING: there is no LABEL ENDING"},
        {"call to a missing label inside IF",
         false,
         "LABEL TITLE\nX = 1\nIF X = 1 THEN GOSUB SETUP\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "GOSUB SETUP"},
        {"missing macro",
         false,
         "LABEL TITLE\n@GREET\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "@ GREET"},
        {"label defined twice",
         false,
         "LABEL TITLE\nX = 1\nLABEL TITLE\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "the engine reports"},
        {"picture named by the scenario is missing",
         false,
         "LABEL TITLE\nBG \"bg\\\\room.png\"\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "data/bg/room.png is missing"},
        {"music named by the scenario is missing",
         false,
         "LABEL TITLE\nX = 1\nBGM \"bgm\\\\no_such_theme.ogg\"\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/bgm/no_such_theme.ogg is missing"},
        {"voice of a page is missing",
         false,
         vgtest::Utf8(u8"LABEL TITLE\nX = 1\n【ガイド,g001】\nこんにちは。\n\nQUIT\n"),
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/voice/g001.ogg is missing"},
        {"voice named by VOICE is missing",
         false,
         "LABEL TITLE\nVOICE \"g002\"\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "VOICE g002: the file data/voice/g002.ogg is missing"},
        {"sound of a page's markup is missing",
         false,
         vgtest::Utf8(
             u8"LABEL TITLE\n【ガイド】\nこんにちは。\nベルが<SE file=\"se\\bell.wav\">なります。\n\nQUIT\n"),
         {},
         nullptr,
         "data/scenario/main.txt",
         4,
         "<SE file=\"se\\bell.wav\">: the file data/se/bell.wav is missing"},
        {"gallery cell's thumbnail is missing",
         false,
         "LABEL TITLE\nRESETGALLERYDATA\nADDGALLERYDATA \"hall.png\", \"pictures\\\\room.png\"\nGALLERYOPEN\n"
         "GALLERYCLOSE\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/thumbnail/hall.png is missing"},
        {"gallery picture is missing",
         false,
         "LABEL TITLE\nRESETGALLERYDATA\nX = 1\nADDGALLERYDATA \"room.png\", "
         "\"pictures\\\\hall.png\"\nGALLERYOPEN\n"
         "GALLERYCLOSE\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         4,
         "(shown by GALLERYOPEN): the file data/pictures/hall.png"},
        {"scene menu's thumbnail is missing",
         false,
         "LABEL TITLE\nADDSCENEDATA \"PROLOGUE\", \"prologue.png\"\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "data/thumbnail/prologue.png is missing"},
        {"sprite's picture is missing",
         false,
         "LABEL TITLE\nLAYERLOAD 1, \"pictures\\\\guide.ssf\"\nQUIT\n",
         {{"data/pictures/guide.ssf",
           "[Source]\r\nlist_max=2\r\n1=.\\guide.png\r\n2=.\\guide_wave.png\r\n[Motion]\r\nlist_max=0\r\n"}},
         nullptr,
         "data/pictures/guide.ssf",
         4,
         "the sprite's picture data/pictures/guide_wave.png is missing"},
        {"sprite without list_max",
         false,
         "LABEL TITLE\nLAYERLOAD 1, \"pictures\\\\guide.ssf\"\nQUIT\n",
         {{"data/pictures/guide.ssf", "[Source]\r\n1=.\\guide.png\r\n[Motion]\r\nlist_max=0\r\n"}},
         nullptr,
         "data/pictures/guide.ssf",
         0,
         "[Source] lists 100 pictures"},
        {"sprite's motion is missing",
         false,
         "LABEL TITLE\nLAYERLOAD 1, \"pictures\\\\guide.ssf\"\nQUIT\n",
         {{"data/pictures/guide.ssf",
           "[Source]\r\nlist_max=1\r\n1=.\\guide.png\r\n[Motion]\r\nlist_max=1\r\n1=.\\guide_walk.ssa\r\n"}},
         nullptr,
         "data/pictures/guide.ssf",
         6,
         "the sprite's motion data/pictures/guide_walk.ssa is missing"},
        {"sprite's motions without list_max",
         false,
         "LABEL TITLE\nLAYERLOAD 1, \"pictures\\\\guide.ssf\"\nQUIT\n",
         {{"data/pictures/guide.ssf",
           "[Source]\r\nlist_max=1\r\n1=.\\guide.png\r\n[Motion]\r\n1=.\\guide_walk.ssa\r\n"}},
         nullptr,
         "data/pictures/guide.ssf",
         0,
         "[Motion] lists 100 motions"},
        {"picture named by the layout is missing",
         false,
         "",
         {},
         "data/parts/bar_on.png",
         "data/system.xml",
         -1,
         "data/parts/bar_on.png is missing"},
        {"scenario file listed by the layout is missing",
         false,
         "",
         {},
         "data/scenario/main.txt",
         "data/system.xml",
         -1,
         "data/scenario/main.txt is missing"},
        {"shooting stage without the shooting world's files",
         false,
         "LABEL TITLE\nX = 1\nTOLVIMAREX 1\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/scripts/script.x, which is missing"},
        {"Lua syntax error in the stage script",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x", "function Stage1()\n  local x = \nend\n"}},
         nullptr,
         "data/scripts/script.x",
         3,
         "Lua syntax error"},
        {"file a stage script loads is missing",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x",
           "-- Sprite_Load(\"enemy\\\\old.ssf\") is no more\n"
           "function Stage1()\n"
           "  local kind = 'ghost'\n"
           "  local a = Sprite_Load(\"enemy\\\\\" .. kind .. \".ssf\")\n"
           "  local b = Sprite_Load(\"enemy\\\\ghost.ssf\")\n"
           "end\n"}},
         nullptr,
         "data/scripts/script.x",
         5,
         "Sprite_Load \"enemy\\ghost.ssf\": the file data/enemy/ghost.ssf",
         "old.ssf"},
        // A maker's usual slips in a statement's arguments: each at its line, with the statement's form.
        {"SELECT without options",
         false,
         "LABEL TITLE\nSELECT V\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "SELECT: an argument is missing (the statement reads: SELECT V, \"text\" {, \"text\"})"},
        {"SELECT with a trailing comma",
         false,
         "LABEL TITLE\nX = 1\nSELECT V,\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "SELECT: an empty argument after the last comma"},
        {"SELECT with an empty option",
         false,
         "LABEL TITLE\nX = 1\nSELECT V, \"yes\", \"\"\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "SELECT: option 2 is empty: it could be neither seen nor chosen"},
        {"LAYERLOAD missing a comma",
         false,
         "LABEL TITLE\nLAYERLOAD 10 \"pictures\\room.png\", 100, 100\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "LAYERLOAD: a comma is missing between two arguments (before \"pictures\\room.png\")"},
        {"CHARA missing a comma",
         false,
         "LABEL TITLE\nX = 1\nCHARA 1 \"pictures\\guide.png\"\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "CHARA: a comma is missing between two arguments"},
        {"WAIT without its frames",
         false,
         "LABEL TITLE\nWAIT\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "WAIT: its arguments are missing (the statement reads: WAIT frames)"},
        {"an unclosed bracket",
         false,
         "LABEL TITLE\nX = (1 + 2\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "X = ...: a '(' is not closed"},
        {"an unquoted file name",
         false,
         "LABEL TITLE\nX = 1\nBG pictures\\room.png\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "BG: a file name must be written in double quotes"},
        {"NEXT without FOR",
         false,
         "LABEL TITLE\nNEXT J\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         2,
         "NEXT: there is no FOR before it"},
        {"IF without THEN",
         false,
         "LABEL TITLE\nX = 1\nIF X = 1 GOTO TITLE\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "IF: IF needs THEN and a statement, or { and a block"},
        {"stage function under another name",
         true,
         "LABEL TITLE\nX = 1\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x", "function StageOne()\n  Shooting_StageClear()\nend\n"}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "TOLVIMAREX 1 plays stage 1, which runs the global function Stage1, but the stage scripts define no "
         "Stage1 (they define StageOne)"},
        {"a misspelt script API name",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x",
           "local function wait(n) for i = 1, n do coroutine.yield() end end\n"
           "function Zako(motion, x, y, z, param)\n"
           "  StgEnemy_SetHitPionts(20) -- StgEnemy_Unknown() in a comment is no call\n"
           "  wait(10)\n"
           "end\n"
           "function Stage1()\n  StgEnemy_Create(\"Zako\", 0, 0, 0, 0)\n  print(string.format('%d', "
           "1))\nend\n"}},
         nullptr,
         "data/scripts/script.x",
         3,
         "a call to StgEnemy_SetHitPionts, which is no function of the script API and is not defined in the "
         "stage scripts: the engine stops that coroutine with an error (did you mean StgEnemy_SetHitPoint?)",
         "StgEnemy_Unknown"},
        {"BulletML document the engine refuses",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/bullet/ml/002.xml",
           "<?xml version=\"1.0\" ?>\n<bulletml><action label=\"top\"><fireRef "
           "label=\"none\"/></action></bulletml>\n"}},
         nullptr,
         "data/bullet/ml/002.xml",
         2,  // the refused element's own line
         "refuses this BulletML document"},
        {"music that is a WAV file",
         false,
         "LABEL TITLE\nX = 1\nBGM \"bgm\\\\theme.ogg\"\nQUIT\n",
         {{"data/bgm/theme.ogg", WavBytesOf(1)}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/bgm/theme.ogg: it is a WAV file, and music must be Ogg Vorbis"},
        {"music that is a text file",
         false,
         "LABEL TITLE\nX = 1\nBGM \"bgm\\\\theme.ogg\"\nQUIT\n",
         {{"data/bgm/theme.ogg", "not a sound\n"}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/bgm/theme.ogg: it is neither Ogg Vorbis nor WAV, so nothing plays; music must be Ogg Vorbis"},
        {"a sound effect in a WAV form the mixer does not take",
         false,
         "LABEL TITLE\nX = 1\nSE \"se\\\\beep.wav\"\nQUIT\n",
         {{"data/se/beep.wav", WavBytesOf(2)}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/se/beep.wav: it is a WAV file the engine cannot play (WAVE data is neither PCM nor floating "
         "point)"},
        {"two folders differing only in case",
         false,
         "LABEL TITLE\nX = 1\nBG \"pictures\\hall.png\"\nQUIT\n",
         {{"data/Pictures/hall.png", "-"}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "data/pictures/hall.png is missing (data/Pictures and data/pictures are two folders whose names "
         "differ only in case; the engine takes the first it finds: merge them into one)",
         nullptr,
         true},
        {"the message window's font left out of the layout",
         false,
         "",
         {{"data/system.xml", ExampleLayoutWithout("<font x=\"24\" y=\"26\"")}},
         nullptr,
         "data/system.xml",
         0,
         "<messagewindow> has no <font> for its text: the game shows the box",
         nullptr,
         false,
         "<messagewindow"},
        // A zero byte ended the scenario where it stood, even in a comment: the lines after it were
        // lost (their labels "not found"). It is told at its line and the rest is read.
        {"a zero byte in a comment",
         false,
         "",
         {{kMain, std::string("LABEL TITLE\r\nX = 1\r\n# a note") + '\0' +
                      " with a zero byte\r\nGOTO LATER\r\nLABEL LATER\r\nQUIT\r\n"}},
         nullptr,
         "data/scenario/main.txt",
         3,
         kZeroByteSays.c_str(),
         "LATER"},
        // Broken XML names the file, the line and the parser's reason in one finding.
        {"the system layout is no XML document",
         false,
         "",
         {{"data/system.xml", ExampleLayoutReplacing("</script>", "</scrpt>")}},
         nullptr,
         "data/system.xml",
         LineHolding(Source("docs/example/data/system.xml"), "</script>"),
         kEndTagSays.c_str()},
        {"the game definition is no XML document",
         false,
         "",
         {{"vestrigal.xml", ExampleDefinitionReplacing("</datafolder>", "</datafolde>")}},
         nullptr,
         "vestrigal.xml",
         LineHolding(Source("docs/example/vestrigal.xml"), "</datafolder>"),
         kEndTagSays.c_str()},
        // A maker's mistakes the game tells only when it plays (or never), each with the whole line.
        {"scenario saved as UTF-8 with a byte-order mark",
         false,
         "",
         {{kMain, "\xEF\xBB\xBFLABEL TITLE\r\nQUIT\r\n"}},
         nullptr,
         "data/scenario/main.txt",
         1,
         "the scenario is UTF-8, but scenarios must be Shift-JIS (CP932): the game refuses it at start. "
         "Convert "
         "it with: sed '1s/^\\xEF\\xBB\\xBF//' data/scenario/main.txt | iconv -f UTF-8 -t CP932 > "
         "converted.txt "
         "(then replace the file with converted.txt)"},
        {"a string without its closing quote",
         false,
         "LABEL TITLE\nX = 1\nBG \"pictures\\room.png\nGOTO NEXT\nLABEL NEXT\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         noQuote.c_str(),
         "NEXT"},  // no repeat, and no fault read into the lines after it
        {"music that is an MP3 file",
         false,
         "LABEL TITLE\nX = 1\nBGM \"bgm\\theme.mp3\"\nQUIT\n",
         {{"data/bgm/theme.mp3", std::string("ID3\x03\0\0\0\0\0\0", 10)}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "BGM \"bgm\\theme.mp3\": data/bgm/theme.mp3: it is an MP3 file, which the engine cannot play; "
         "convert it "
         "to Ogg Vorbis, e.g. ffmpeg -i <file>.mp3 <file>.ogg"},
        {"a sound effect that is an MP3 file named .wav",
         false,
         "LABEL TITLE\nX = 1\nSE \"se\\beep.wav\"\nQUIT\n",
         {{"data/se/beep.wav", std::string("\xFF\xFB\x90\x64\0\0\0\0", 8)}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "SE \"se\\beep.wav\": data/se/beep.wav: it is an MP3 file, which the engine cannot play; convert it "
         "to "
         "Ogg Vorbis, e.g. ffmpeg -i <file>.mp3 <file>.ogg (or to WAV)"},
        {"two files differing only in case",
         false,
         "",
         {{"data/pictures/Room.png", vgtest::ReadBytes(Source("docs/example/data/pictures/room.png"))}},
         nullptr,
         "data/pictures/Room.png",
         0,
         "data/pictures/Room.png and data/pictures/room.png differ only in case: the engine looks names up "
         "without case, so which one a game loads depends on how its name is written (on Windows they are "
         "one "
         "file): keep one",
         nullptr,
         true},
        {"a shared system file is missing",
         false,
         "",
         {},
         "data/System/slider/vslider_m.png",
         "data/system.xml",
         0,
         "every game loads the shared system file data/System/slider/vslider_m.png (the guide's section 5 "
         "lists "
         "them; the demo's data/System holds a set): the file is missing"},
        {"the shooting world's combo label is missing",
         true,
         "LABEL TITLE\nX = 1\nTOLVIMAREX 1\nQUIT\n",
         {},
         "data/System/combo/combo.ssf",
         "data/scenario/main.txt",
         3,
         "TOLVIMAREX starts the shooting world, which loads data/System/combo/combo.ssf: the file is "
         "missing"},
        {"a misspelt variable",
         false,
         "LABEL TITLE\nLAMP = 1\nIF LMAP = 1 THEN GOTO TITLE\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "LMAP is read but never set in the scenario, so it reads 0 (did you mean LAMP?)"},
        {"a global flag out of range in the scenario",
         false,
         "LABEL TITLE\nX = 1\nGLOBAL(300) = 1\nQUIT\n",
         {},
         nullptr,
         "data/scenario/main.txt",
         3,
         "GLOBAL(300) is no global flag: they are GLOBAL(0) to GLOBAL(255); the game stops the script here"},
        {"a global flag out of range in a stage script",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x",
           "function Stage1()\n  System_SetGlobalFlag(10, System_GetGlobalFlag(-1))\n  "
           "System_SetGlobalFlag(260, 1)\n"
           "  Shooting_StageClear()\nend\n"}},
         nullptr,
         "data/scripts/script.x",
         3,
         "System_SetGlobalFlag(260): the global flags are 0 to 255; the game tells it and writes nothing"},
        {"a stage without StgPlayer_Create",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x",
           "function Shade()\n  Bullet_CreateML(0)\n  while true do coroutine.yield() end\nend\n"
           "function Stage1()\n  StgEnemy_Create(\"Shade\", 0, 300, 0, 0)\n"
           "  while true do coroutine.yield() end\nend\n"}},
         nullptr,
         "data/scripts/script.x",
         5,
         "Stage1 is played by TOLVIMAREX, but no stage script calls StgPlayer_Create: the stage has no ship "
         "to "
         "play; call StgPlayer_Create() first in each stage function"},
        {"a misspelt enemy function",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x",
           "function Shade()\n  while true do coroutine.yield() end\nend\n"
           "function Stage1()\n  StgPlayer_Create()\n  local kind = 'Shade'\n  StgEnemy_Create(kind, 0, 300, "
           "0, 0)\n"
           "  StgEnemy_Create( \"Shdae\", 0, 300, 0, 0)\n  while true do coroutine.yield() end\nend\n"}},
         nullptr,
         "data/scripts/script.x",
         8,
         "StgEnemy_Create(\"Shdae\"): the stage scripts define no function Shdae, so nothing runs it and the "
         "game reports it when the call runs (did you mean Shade?)",
         "kind"},
        {"a text file named as a picture",
         false,
         "LABEL TITLE\nX = 1\nCHARA 1, \"pictures\\mika.png\"\nQUIT\n",
         {{"data/pictures/mika.png", "Mika, drawn later\n"}},
         nullptr,
         "data/scenario/main.txt",
         3,
         "CHARA \"pictures\\mika.png\": data/pictures/mika.png: it is not a picture: its content is no PNG, "
         "JPEG, BMP or TIFF, nor a movie, whatever its name says"},
        {"a statement inside a page",
         false,
         vgtest::Utf8(u8"LABEL TITLE\nX = 1\n【ガイド】\nこんにちは。\nSELECT V, \"yes\", \"no\"\n\nQUIT\n"),
         {},
         nullptr,
         "data/scenario/main.txt",
         5,
         "SELECT V, \"yes\", \"no\": the page above has no empty line after it, so this statement is shown "
         "as "
         "text of the page; leave an empty line before it"},
        {"a Lua file name written with single backslashes",
         true,
         "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n",
         {{"data/scripts/script.x",
           "function Stage1()\n  StgPlayer_Create()\n  local s = Sprite_Load(\"enemy\\zako\\zako.ssf\")\n"
           "  while true do coroutine.yield() end\nend\n"}},
         nullptr,
         "data/scripts/script.x",
         3,
         "Sprite_Load \"enemyzakozako.ssf\": the file data/enemyzakozako.ssf is missing (in a Lua string a "
         "backslash starts an escape and is dropped: write each one twice, as in \"enemy\\\\zako.ssf\")"},
        // The engine plays 32-bit WAV sound effects, integer and floating point: nothing to say.
        {"a sound effect of 32-bit PCM",
         false,
         "LABEL TITLE\nX = 1\nSE \"se\\\\beep.wav\"\nQUIT\n",
         {{"data/se/beep.wav", WavBytesOf(1, 32)}},
         nullptr,
         nullptr,
         0,
         ""},
        {"a sound effect of 32-bit floating point",
         false,
         "LABEL TITLE\nX = 1\nSE \"se\\\\beep.wav\"\nQUIT\n",
         {{"data/se/beep.wav", WavBytesOf(3, 32)}},
         nullptr,
         nullptr,
         0,
         ""},
    };
    for (const BrokenGame& b : games) {
        SCOPED_TRACE(b.fault);
        // remove_all on a folder that is not there removes nothing, so the first row needs no
        // special case.
        fs::remove_all(dir_ / "game");
        const std::string game = CopyExample();
        // The expected line comes from one of three places: the row's own line, the first line of
        // the example file holding lineOf, or, when line is -1, the line naming the missing file.
        int line = b.line;
        if (b.lineOf) {
            // Looked up in the example's own file in the source tree, not in the copy that is
            // about to be changed.
            line = LineHolding(Source(std::string("docs/example/") + b.file), b.lineOf);
        } else if (line < 0) {
            // The layout's line that names the file, e.g. "parts\bar_on.png".
            std::string name = b.says;
            // Worked example: in "data/parts/bar_on.png is missing", " is missing" starts at 21,
            // so substr(5, 16) gives "parts/bar_on.png", which then becomes "parts\bar_on.png".
            name = name.substr(5, name.find(" is missing") - 5);  // after "data/"
            for (char& c : name)
                if (c == '/') c = '\\';
            // Searched in the copy before any of the row's writes or its removal.
            line = LineHolding(game + "/" + b.file, name);
        }
        // The order matters: sample data first, then the scenario and the row's files written over
        // it, then the removal. This lets a row replace a sample file, such as the stage script,
        // or take one away.
        if (b.shooting) WriteShootingData(game);
        if (!b.scenario.empty()) WriteScenario(game, b.scenario);
        for (const auto& [path, bytes] : b.files) {
            // WriteBytes writes into a folder already on disk under another case. The asNamed rows
            // bypass it, so data/Pictures is created beside data/pictures.
            if (!b.asNamed) {
                vgtest::WriteBytes(game + "/" + path, bytes);
                continue;
            }
            const fs::path disk = game + "/" + path;
            fs::create_directories(disk.parent_path());
            // operator<< writes the whole string, zero bytes included.
            std::ofstream(disk, std::ios::binary) << bytes;
        }
        // fs::remove of a path that is not there returns false without raising an error.
        if (b.removed) fs::remove(game + "/" + b.removed);
        // The findings name game-relative files, which is why they compare with the row's file as
        // written.
        const auto findings = vgcheck::CheckGameFolder(game);
        // A row with a null file is a clean game: any finding fails it.
        if (!b.file) {
            EXPECT_TRUE(findings.empty()) << Listed(findings);
            continue;
        }
        bool found = false;
        for (const auto& f : findings) {
            // One finding matching the file, the line and a part of the message is enough. Other
            // findings are allowed beside it.
            found =
                found || (f.file == b.file && f.line == line && f.message.find(b.says) != std::string::npos);
            // unsaid is checked against every finding, whether it matches or not.
            if (b.unsaid) {
                EXPECT_EQ(f.message.find(b.unsaid), std::string::npos) << vgcheck::FormatFinding(f);
            }
        }
        // On failure, prints the expected place and text followed by every finding the checker
        // gave.
        EXPECT_TRUE(found) << "expected " << b.file << ":" << line << ": ..." << b.says << "...\ngot:\n"
                           << Listed(findings);
    }
}

// The checker reads each statement's arguments by the form the guide's statement reference gives:
// the two lists hold the same rows, keywords and forms alike; and the forms read as the counts and
// kinds a maker would read in them.
TEST(StatementForms, AreTheGuidesReferenceRowsAndReadAsWritten) {
    // The guide is split on '\n'. A final line without one is still read, because end falls back
    // to the guide's size.
    const std::string guide = vgtest::ReadBytes(Source("docs/guide.md"));
    std::vector<std::pair<std::string, std::string>> rows;
    bool inside = false;
    size_t pos = 0;
    while (pos < guide.size()) {
        size_t end = guide.find('\n', pos);
        if (end == std::string::npos) end = guide.size();
        const std::string line = guide.substr(pos, end - pos);
        pos = end + 1;
        // Each "## " heading turns reading on or off, and only "## A. Statement reference" turns
        // it on. A "### " heading does not start with "## ", so subsections inside that section
        // stay read.
        if (line.rfind("## ", 0) == 0) inside = line == "## A. Statement reference";
        // Only table rows beginning "| " are taken, except the header row starting "| statement
        // |".
        if (!inside || line.rfind("| ", 0) != 0 || line.rfind("| statement |", 0) == 0) continue;
        std::vector<std::string> cells;
        // Cells are the text between successive bars, with spaces trimmed from both ends. Starting
        // at 1 skips the leading bar, and text after the last bar is dropped. "| `WAIT` | `frames`
        // |" gives "`WAIT`" and "`frames`".
        for (size_t start = 1, bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
            std::string cell = line.substr(start, bar - start);
            while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
            while (!cell.empty() && cell.back() == ' ') cell.pop_back();
            cells.push_back(cell);
        }
        // Each row needs at least a keyword cell and a form cell.
        ASSERT_GE(cells.size(), 2u) << line;
        std::string words;
        // The keywords are every backtick span in the first cell, joined by ", ": "`A` / `B`"
        // gives "A, B". Setting open to close makes the next search start after the closing
        // backtick. An unmatched backtick ends the scan.
        for (size_t open = cells[0].find('`'); open != std::string::npos;
             open = cells[0].find('`', open + 1)) {
            const size_t close = cells[0].find('`', open + 1);
            if (close == std::string::npos) break;
            words += (words.empty() ? "" : ", ") + cells[0].substr(open + 1, close - open - 1);
            open = close;
        }
        // The form is the second cell as written, backticks and all.
        rows.emplace_back(words, cells[1]);
    }
    // The counts must match and the rows are compared index by index, so the order must match too.
    ASSERT_EQ(rows.size(), vgcheck::StatementForms().size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(vgcheck::StatementForms()[i].keywords, rows[i].first) << i;
        EXPECT_EQ(vgcheck::StatementForms()[i].form, rows[i].second) << rows[i].first;
    }

    // min and max bound the argument count, with -1 meaning no upper bound. kinds is the expected
    // string of kind letters. Unchecked forms skip the count and kind checks.
    struct Case {
        const char* form;
        bool checked;
        int min, max;
        const char* kinds;
    };
    // Worked example: "`n, \"file\" [, x, y [, sx %, sy % [, angle]]]`" needs n and the file, so
    // min is 2. It takes up to five more, so max is 7, with kinds "eseeeee".
    const Case cases[] = {
        {"none", true, 0, 0, ""},
        {"`frames`", true, 1, 1, "e"},
        {"`[V]`", true, 0, 1, "v"},
        {"`V, \"text\" {, \"text\"}`", true, 2, -1, "vss"},
        {"`\"file\"` or `\"\"`", true, 1, 1, "s"},
        {"`\"rule\"` or `\"\" [, frames [, vagueness]]`", true, 1, 3, "s"},
        {"`n, \"file\" [, x, y [, sx %, sy % [, angle]]]`", true, 2, 7, "eseeeee"},
        {"`\"role\", \"name\"` or `\"text\"`", true, 1, 2, "s"},
        {"none / `n`", true, 0, 1, "e"},
        {"`V, \"base\", bx, by, x, y, unused, stepy, then pictures as GBASESELECT`", true, 9, -1,
         "vseeeeeee"},
        {"`FOR V = a TO b [STEP s]`", false, 0, -1, ""},
        {"`NAME` (a label)", false, 0, -1, ""},
        {"operators inside expressions", false, 0, -1, ""},
    };
    for (const Case& c : cases) {
        const vgcheck::ArgumentRule r = vgcheck::RuleOfForm(c.form);
        EXPECT_EQ(r.checked, c.checked) << c.form;
        if (!c.checked) continue;
        EXPECT_EQ(r.min, c.min) << c.form;
        EXPECT_EQ(r.max, c.max) << c.form;
        EXPECT_EQ(r.kinds, c.kinds) << c.form;
    }
}

// The loading functions the checker follows are functions of the script API.
TEST(LuaLoadingFunctions, AreRegisteredFunctions) {
    // Every registered name of every family is collected. Each luaL_Reg array ends at the entry
    // whose name is null.
    std::set<std::string> registered;
    for (const ScriptApiFamily& family : ScriptApiFamilies())
        for (const luaL_Reg* r = family.functions; r->name; ++r) registered.insert(r->name);
    // A name that the checker follows but no family registers fails, and the failure shows the
    // name.
    for (const std::string& name : vgcheck::LuaLoadingFunctions())
        EXPECT_TRUE(registered.count(name)) << name;
}

// The BulletML examples of the guide (its "xml" blocks holding a bulletml document) are documents
// the engine accepts.
TEST(GuideBulletMl, TheWorkedExamplesAreAccepted) {
    const std::string guide = vgtest::ReadBytes(Source("docs/guide.md"));
    int examples = 0;
    // Finds each opening fence "```xml\n". The next search starts one past it, so it finds the
    // following block.
    for (size_t open = guide.find("```xml\n"); open != std::string::npos;
         open = guide.find("```xml\n", open + 1)) {
        // start skips the 7 characters of the fence, and end is the next "```", the closing fence.
        const size_t start = open + 7, end = guide.find("```", start);
        ASSERT_NE(end, std::string::npos);
        const std::string document = guide.substr(start, end - start);
        // XML blocks that are not BulletML are skipped and not counted.
        if (document.find("<bulletml") == std::string::npos) continue;
        ++examples;
        std::string error;
        // Parse gets the block's bytes and a source name. On refusal, its error and the document
        // are printed.
        EXPECT_TRUE(CBulletDocument::Parse(document.data(), document.size(), "guide", &error))
            << error << "\n"
            << document;
    }
    // At least two examples must be found, so the test cannot pass with none read.
    EXPECT_GE(examples, 2);
}

}  // namespace
