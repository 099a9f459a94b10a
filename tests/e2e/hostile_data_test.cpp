// The real game over each hostile fixture of tests/data/hostile/: a stage script or a bullet
// document written to crash, hang or exhaust the engine, put into a copy of the sample data. The
// game must report it (a box naming the fault) and go on to the end of its frames, with its
// memory below the scripts' cap plus what the engine itself takes (plus the decoded pictures' cap
// for a fixture that fills it).
//
// Adding a fixture is dropping a file into a folder of kFixtureKinds: scripts\ fixtures are appended
// to the sample's scripts\script.x (so they may run at load or redefine a stage or enemy function);
// bulletml\ fixtures replace bullet\ml\001.xml, which the sample's first stage's enemies fire;
// scenario\ fixtures replace the scenario, which starts the first stage; layout\ fixtures replace
// the system layout.
// Each file names the text its report must hold on a line "expect: <text>" (in a comment); a
// file that shows several faults has a line for each, and every one must be reported. A line
// "boxes: at most N" bounds how many boxes holding those texts the run may raise. A line
// "huge pictures: N" puts N pictures of 4096 x 4096 (the largest the engine decodes: 64 MB each
// once decoded, a few kilobytes on disk) into the data folder as hostile\huge01.png, huge02.png ...;
// a line "memory: pictures" lets the run's memory hold the decoded pictures' cap besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/lua/lua_host.h"
#include "platform/gfx/image.h"
#include "platform/text/encoding.h"
#include "tests/e2e/game_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct FixtureKind {
    const char* folder;    // under tests/data/hostile/
    const char* dataName;  // the data file it stands in for
    bool appended;         // appended to the sample's file rather than replacing it
    bool sjis = false;     // its text (and so its expect lines) is Shift-JIS
};

// bulletml\ fixtures (in place of bullet\ml\001.xml) join with a row {"bulletml", "bullet/ml/001.xml",
// false} once each of them names its report.
const FixtureKind kFixtureKinds[] = {
    {"scripts", "scripts/script.x", true},
    {"bulletml", "bullet/ml/001.xml", false},
    // Documents a lone runner runs quietly, whose fault shows only in the world (bullets they make).
    {"bulletml_world", "bullet/ml/001.xml", false},
    // Scenarios (Shift-JIS, "# expect:" lines) in place of the one that starts the first stage.
    {"scenario", "scenario/main.txt", false, true},
    // System layouts (UTF-8, "<!-- expect: -->" lines) in place of the one the run is given.
    {"layout", "system.xml", false},
};

// Frames of a run: the stage's preload, its script and the first enemies' bullets.
constexpr int kFrames = 420;
// A run still going after this long is a hang: a sound run takes a few seconds, and well under this
// under the sanitizers on a busy 2-core machine (a share of a core, several times slower).
constexpr int kHangSeconds = 600;

// Memory the engine takes besides the scripts' state, generously.
#if defined(VG_SANITIZE)
constexpr long kEngineMegabytes = 1536;  // the sanitizer's shadow, red zones and quarantine
#else
constexpr long kEngineMegabytes = 384;
#endif

// n copies of one 4096 x 4096 picture, transparent black, as folder/huge01.png ...
void WriteHugePictures(const std::string& folder, int n) {
    if (n <= 0) return;
    const int side = 4096;
    static_assert(int64_t(4096) * 4096 == plat::gfx::kMaxImagePixels);
    const std::string first = folder + "/huge01.png";
    fs::create_directories(folder);
    ASSERT_TRUE(vgtest::WritePngFile(first, std::vector<uint32_t>(size_t(side) * side, 0u), side, side));
    const std::string bytes = vgtest::ReadBytes(first);
    for (int i = 2; i <= n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/huge%02d.png", i);
        vgtest::WriteBytes(folder + name, bytes);
    }
}

std::string HostileRoot() {
    return std::string(VG_TEST_DATA_DIR) + "/hostile/";
}

// "folder/file" of every fixture, sorted.
std::vector<std::string> Fixtures() {
    std::vector<std::string> found;
    for (const FixtureKind& kind : kFixtureKinds) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(HostileRoot() + kind.folder, ec))
            if (entry.is_regular_file())
                found.push_back(std::string(kind.folder) + "/" + entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The texts after "expect: " on their lines, without a comment's closing "-->".
std::vector<std::string> ExpectedReports(const std::string& fixture) {
    std::vector<std::string> texts;
    for (size_t at = fixture.find("expect: "); at != std::string::npos;
         at = fixture.find("expect: ", at + 8)) {
        std::string text = fixture.substr(at + 8, fixture.find('\n', at) - at - 8);
        if (const size_t close = text.find("-->"); close != std::string::npos) text.resize(close);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        texts.push_back(text);
    }
    return texts;
}

class HostileData : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileData, TheGameReportsItAndGoesOn) {
    const std::string name = GetParam();
    const FixtureKind* kind = nullptr;
    for (const FixtureKind& k : kFixtureKinds)
        if (name.rfind(std::string(k.folder) + "/", 0) == 0) kind = &k;
    ASSERT_NE(kind, nullptr);
    const std::string fixture = vgtest::ReadBytes(HostileRoot() + name);
    std::vector<std::string> expected = ExpectedReports(fixture);
    if (kind->sjis)
        for (std::string& text : expected) text = plat::SjisToUtf8(text);
    ASSERT_FALSE(expected.empty()) << name << " has no line \"expect: <text>\"";
    for (const std::string& text : expected)
        ASSERT_FALSE(text.empty()) << name << " has an empty expect line";

    vgtest::TempDir dir;
    const fs::path root = dir.path();
    const std::string work = root / "work";
    fs::create_directories(root / "xdg");
    fs::create_directories(root / "home");
    vgtest::WriteBytes(
        work + "/vestrigal.xml",
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
        "<title>Hostile</title>\n<windowtitle>Hostile</windowtitle>\n<description>Hostile</description>\n"
        "<datafolder>data</datafolder>\n"
        "<save folder=\"\\Vestrigal\\Hostile\\\" extension=\"vss\"/>\n"
        "<setting file=\"system.xml\"/>\n"
        "<screen width=\"1024\" height=\"576\" bpp=\"32\" fps=\"60\"/>\n"
        "<network><information></information><update></update>"
        "<updateinformation></updateinformation><updatefile></updatefile></network>\n"
        "<version>100</version>\n");
    vgtest::WriteBytes(work + "/data/system.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<script><scenario>scenario\\main.txt</scenario></script>\n"
                       "<name><plate/></name>\n"
                       "<messagewindow><font x=\"20\" y=\"20\" width=\"600\" height=\"100\" "
                       "size=\"20\"/></messagewindow>\n");
    vgtest::WriteBytes(work + "/data/scenario/main.txt", "TOLVIMAREX 1\r\nWAIT 100000\r\n");
    fs::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", work + "/vestrigal.ttf");
    vgtest::WriteSampleDataUnder(work + "/data/");
    const std::string target = work + "/data/" + kind->dataName;
    vgtest::WriteBytes(target, (kind->appended ? vgtest::ReadBytes(target) + "\n" : std::string()) + fixture);
    if (const size_t at = fixture.find("huge pictures: "); at != std::string::npos)
        WriteHugePictures(work + "/data/hostile", std::stoi(fixture.substr(at + 15)));

    const e2e::RunResult r = e2e::RunGame(work, {"VG_MAX_FRAMES=" + std::to_string(kFrames)}, root / "xdg",
                                          root / "home", root / "stderr.txt", -1, {}, kHangSeconds);
    ASSERT_FALSE(r.timedOut) << name << ": still running after " << kHangSeconds << " s\n" << r.err;
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    EXPECT_NE(r.err.find("[msgbox]"), std::string::npos) << name << ": nothing was reported\n" << r.err;
    // "boxes: at most N": a fault repeated by many objects must not raise a box for each (the boxes
    // that hold an expected report are counted; the sample data's own missing pictures are not).
    if (const size_t at = fixture.find("boxes: at most "); at != std::string::npos) {
        const long most = std::stol(fixture.substr(at + 15));
        long boxes = 0;
        for (size_t p = r.err.find("[msgbox]"); p != std::string::npos; p = r.err.find("[msgbox]", p + 1)) {
            const std::string line = r.err.substr(p, r.err.find('\n', p) - p);
            boxes += std::any_of(expected.begin(), expected.end(),
                                 [&](const std::string& text) { return line.find(text) != std::string::npos; });
        }
        EXPECT_LE(boxes, most) << name << ": " << boxes << " boxes\n" << r.err;
    }
    for (const std::string& text : expected)
        EXPECT_NE(r.err.find(text), std::string::npos) << name << ": no report holds \"" << text << "\"\n"
                                                       << r.err;
    const long pictures =
        fixture.find("memory: pictures") != std::string::npos ? long(plat::kMaxDecodedPictureBytes >> 20) : 0;
    EXPECT_LT(r.maxResidentKb / 1024, long(kLuaMemoryCap >> 20) + pictures + kEngineMegabytes) << name;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    return e2e::FixtureTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileData, ::testing::ValuesIn(Fixtures()), TestName);

}  // namespace
