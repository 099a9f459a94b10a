// The game folder checker: clean over the demo and the guide's example, and each fault of a table
// of broken games found at its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/plat.h"
#include "shooting/bulletml_document.h"
#include "tests/support/headless.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_support.h"
#include "tools/vgcheck/game_check.h"

namespace {

namespace fs = std::filesystem;

std::string Source(const std::string& relative) {
    return std::string(VG_SOURCE_DIR) + "/" + relative;
}

std::string Listed(const std::vector<vgcheck::Finding>& findings) {
    std::string s;
    for (const auto& f : findings) s += vgcheck::FormatFinding(f) + "\n";
    return s;
}

class GameCheck : public testing::Test {
protected:
    void SetUp() override { vgtest::InitHeadlessPlatform(); }
    void TearDown() override { plat::Shutdown(); }

    // A copy of the guide's example game to break.
    std::string CopyExample() {
        const std::string game = dir_ / "game";
        fs::copy(Source("docs/example"), game, fs::copy_options::recursive);
        return game;
    }
    // The scenario of a game, written as Shift-JIS with CR LF line ends from UTF-8 lines.
    static void WriteScenario(const std::string& game, const std::string& utf8) {
        std::string crlf;
        for (char c : plat::Utf8ToSjis(utf8)) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        vgtest::WriteBytes(game + "/data/scenario/main.txt", crlf);
    }

    // The shooting game's sample data. Its "system" folder goes into the example's "System": two
    // folders whose names differ only in case would leave the engine (and the checker) looking
    // in the first that matches.
    static void WriteShootingData(const std::string& game) {
        for (const auto& [name, bytes] : vgtest::SampleDataFiles()) {
            std::string path = name;
            for (char& c : path)
                if (c == '\\') c = '/';
            if (path.rfind("system/", 0) == 0) path.replace(0, 6, "System");
            vgtest::WriteBytes(game + "/data/" + path, bytes);
        }
    }

    vgtest::TempDir dir_;
};

TEST_F(GameCheck, TheDemoAndTheExampleAreClean) {
    for (const char* game :
         {"demo", "docs/example", "docs/example/steps/1-page", "docs/example/steps/2-picture",
          "docs/example/steps/3-choice", "docs/example/steps/4-title", "docs/example/steps/5-save",
          "docs/example/steps/6-extras"}) {
        const auto findings = vgcheck::CheckGameFolder(Source(game));
        EXPECT_TRUE(findings.empty()) << game << ":\n" << Listed(findings);
    }
}

struct BrokenGame {
    const char* fault;
    bool shooting;  // the sample shooting data written into the game first
    std::function<void(const std::string& game)> breakIt;
    const char* file;
    int line;          // -1: the line of the file that holds `says`'s file name, found below
    const char* says;  // a part of the message
};

// The line of the file that first holds the text (0 when none).
int LineHolding(const std::string& path, const std::string& text) {
    const std::string bytes = vgtest::ReadBytes(path);
    const size_t at = bytes.find(text);
    return at == std::string::npos
               ? 0
               : 1 + int(std::count(bytes.begin(), bytes.begin() + std::ptrdiff_t(at), '\n'));
}

TEST_F(GameCheck, EachFaultOfABrokenGameIsFound) {
    const std::vector<BrokenGame> games = {
        {"scenario saved as UTF-8", false,
         [](const std::string& g) {
             vgtest::WriteBytes(
                 g + "/data/scenario/main.txt",
                 vgtest::Utf8(u8"LABEL TITLE\r\nX = 1\r\n【ガイド】\r\nこんにちは。\r\n\r\nQUIT\r\n"));
         },
         "data/scenario/main.txt", 3, "iconv -f UTF-8 -t CP932"},
        {"unknown statement", false,
         [](const std::string& g) { WriteScenario(g, "LABEL TITLE\nX = 1\nFADEOUTBGM 30\nQUIT\n"); },
         "data/scenario/main.txt", 3, "unknown statement FADEOUTBGM"},
        {"jump to a missing label", false,
         [](const std::string& g) { WriteScenario(g, "LABEL TITLE\nGOTO ENDING\nQUIT\n"); },
         "data/scenario/main.txt", 2, "GOTO ENDING: there is no LABEL ENDING"},
        {"call to a missing label inside IF", false,
         [](const std::string& g) {
             WriteScenario(g, "LABEL TITLE\nX = 1\nIF X = 1 THEN GOSUB SETUP\nQUIT\n");
         },
         "data/scenario/main.txt", 3, "GOSUB SETUP"},
        {"missing macro", false,
         [](const std::string& g) { WriteScenario(g, "LABEL TITLE\n@GREET\nQUIT\n"); },
         "data/scenario/main.txt", 2, "@ GREET"},
        {"label defined twice", false,
         [](const std::string& g) { WriteScenario(g, "LABEL TITLE\nX = 1\nLABEL TITLE\nQUIT\n"); },
         "data/scenario/main.txt", 3, "the engine reports"},
        {"picture named by the scenario is missing", false,
         [](const std::string& g) { WriteScenario(g, "LABEL TITLE\nBG \"bg\\\\room.png\"\nQUIT\n"); },
         "data/scenario/main.txt", 2, "data/bg/room.png is missing"},
        {"music named by the scenario is missing", false,
         [](const std::string& g) {
             WriteScenario(g, "LABEL TITLE\nX = 1\nBGM \"bgm\\\\no_such_theme.ogg\"\nQUIT\n");
         },
         "data/scenario/main.txt", 3, "data/bgm/no_such_theme.ogg is missing"},
        {"voice of a page is missing", false,
         [](const std::string& g) {
             WriteScenario(g, vgtest::Utf8(u8"LABEL TITLE\nX = 1\n【ガイド,g001】\nこんにちは。\n\nQUIT\n"));
         },
         "data/scenario/main.txt", 3, "data/voice/g001.ogg is missing"},
        {"voice named by VOICE is missing", false,
         [](const std::string& g) { WriteScenario(g, "LABEL TITLE\nVOICE \"g002\"\nQUIT\n"); },
         "data/scenario/main.txt", 2, "VOICE g002: the file data/voice/g002.ogg is missing"},
        {"picture named by the layout is missing", false,
         [](const std::string& g) { fs::remove(g + "/data/parts/bar_on.png"); }, "data/system.xml", -1,
         "data/parts/bar_on.png is missing"},
        {"scenario file listed by the layout is missing", false,
         [](const std::string& g) {
             fs::rename(g + "/data/scenario/main.txt", g + "/data/scenario/start.txt");
         },
         "data/system.xml", -1, "data/scenario/main.txt is missing"},
        {"shooting stage without the shooting world's files", false,
         [](const std::string& g) { WriteScenario(g, "LABEL TITLE\nX = 1\nTOLVIMAREX 1\nQUIT\n"); },
         "data/scenario/main.txt", 3, "data/scripts/script.x, which is missing"},
        {"Lua syntax error in the stage script", true,
         [](const std::string& g) {
             WriteScenario(g, "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n");
             vgtest::WriteBytes(g + "/data/scripts/script.x", "function Stage1()\n  local x = \nend\n");
         },
         "data/scripts/script.x", 3, "Lua syntax error"},
        {"BulletML document the engine refuses", true,
         [](const std::string& g) {
             WriteScenario(g, "LABEL TITLE\nTOLVIMAREX 1\nQUIT\n");
             vgtest::WriteBytes(
                 g + "/data/bullet/ml/002.xml",
                 "<?xml version=\"1.0\" ?>\n<bulletml><action label=\"top\"><fireRef label=\"none\"/>"
                 "</action></bulletml>\n");
         },
         "data/bullet/ml/002.xml", 0, "refuses this BulletML document"},
    };
    for (const BrokenGame& b : games) {
        SCOPED_TRACE(b.fault);
        fs::remove_all(dir_ / "game");
        const std::string game = CopyExample();
        int line = b.line;
        if (line < 0) {
            // The layout's line that names the file, e.g. "parts\bar_on.png".
            std::string name = b.says;
            name = name.substr(5, name.find(" is missing") - 5);  // after "data/"
            for (char& c : name)
                if (c == '/') c = '\\';
            line = LineHolding(game + "/" + b.file, name);
        }
        if (b.shooting) WriteShootingData(game);
        b.breakIt(game);
        const auto findings = vgcheck::CheckGameFolder(game);
        bool found = false;
        for (const auto& f : findings)
            found =
                found || (f.file == b.file && f.line == line && f.message.find(b.says) != std::string::npos);
        EXPECT_TRUE(found) << "expected " << b.file << ":" << line << ": ..." << b.says << "...\ngot:\n"
                           << Listed(findings);
    }
}

// The last step of the guide's first game, with the shooting world's files written as the guide
// says.
TEST_F(GameCheck, AShootingEpisodeWithEveryFileIsClean) {
    const std::string game = dir_ / "game";
    fs::copy(Source("docs/example/steps/7-shooting"), game, fs::copy_options::recursive);
    WriteShootingData(game);
    const auto findings = vgcheck::CheckGameFolder(game);
    EXPECT_TRUE(findings.empty()) << Listed(findings);
}

// The BulletML examples of the guide (its "xml" blocks holding a bulletml document) are documents
// the engine accepts.
TEST(GuideBulletMl, TheWorkedExamplesAreAccepted) {
    const std::string guide = vgtest::ReadBytes(Source("docs/guide.md"));
    int examples = 0;
    for (size_t open = guide.find("```xml\n"); open != std::string::npos;
         open = guide.find("```xml\n", open + 1)) {
        const size_t start = open + 7, end = guide.find("```", start);
        ASSERT_NE(end, std::string::npos);
        const std::string document = guide.substr(start, end - start);
        if (document.find("<bulletml") == std::string::npos) continue;
        ++examples;
        std::string error;
        EXPECT_TRUE(CBulletDocument::Parse(document.data(), document.size(), "guide", &error))
            << error << "\n"
            << document;
    }
    EXPECT_GE(examples, 2);
}

}  // namespace
