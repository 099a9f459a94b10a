// The real game over each replay fixture of tests/data/hostile/replays/, as a board's replay from
// the network: the demo's ranking screen against a loopback server, a row of an online board
// chosen, the forged replay downloaded. The game must refuse it (the log names why, once), go on
// to the last of its frames and exit normally.
//
// A fixture is text: "stream N: lives L, bombs B, option O, score S" lines give start values
// (any subset) of stream N of a sound replay image whose streams 0 and 1 hold runs; an
// "expect: <text>" line names what the refusal must say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/ranking_demo.h"

namespace {

using namespace rankingdemo;

std::string ReplayFixtures() {
    return std::string(VG_TEST_DATA_DIR) + "/hostile/replays/";
}

std::vector<std::string> ReplayFixtureNames() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ReplayFixtures(), ec))
        if (entry.is_regular_file()) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

void Put(std::vector<uint8_t>& image, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) image[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// The image the fixture describes: the entries' start values at +12 (option level), +16 (the
// 64-bit score), +24 (bombs) and +28 (lives) of entry N at 72 + 32 N.
std::vector<uint8_t> ForgedImage(const std::string& fixture) {
    std::vector<uint8_t> image = rankingtest::ReplayImage({0, 1});
    std::istringstream lines(fixture);
    for (std::string line; std::getline(lines, line);) {
        int stream = -1;
        if (std::sscanf(line.c_str(), "stream %d:", &stream) != 1 || stream < 0 || stream >= kReplayStreams)
            continue;
        const size_t entry = 72 + 32 * size_t(stream);
        const struct {
            const char* name;
            size_t at;
            int bytes;
        } fields[] = {{"lives ", 28, 4}, {"bombs ", 24, 4}, {"option ", 12, 4}, {"score ", 16, 8}};
        for (const auto& f : fields) {
            const size_t where = line.find(f.name);
            if (where != std::string::npos)
                Put(image, entry + f.at, uint64_t(std::stoll(line.substr(where + std::strlen(f.name)))),
                    f.bytes);
        }
    }
    return image;
}

std::string ExpectedText(const std::string& fixture) {
    const size_t at = fixture.find("expect: ");
    if (at == std::string::npos) return {};
    std::string text = fixture.substr(at + 8, fixture.find('\n', at) - at - 8);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

size_t Occurrences(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

class HostileReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileReplay, TheBoardRefusesItAndTheGameGoesOn) {
    const std::string fixture = vgtest::ReadBytes(ReplayFixtures() + GetParam());
    const std::string expected = ExpectedText(fixture);
    ASSERT_FALSE(expected.empty()) << GetParam() << " has no line \"expect: <text>\"";
    RankingDemo demo;
    demo.server.Queue({rankingtest::Ok(DemoBoard())});
    demo.server.Queue({rankingtest::Ok(rankingtest::AsText(ForgedImage(fixture)))});
    const int leftPump = kRankingReadyPump + 10, downPump = leftPump + 20, choosePump = leftPump + 30;
    const int chosen = RankingDemo::Present(choosePump), later = chosen + 120;
    const e2e::RunResult r =
        demo.Run({{"LEFT", leftPump}, {"DOWN", downPump}, {"Z", choosePump}}, later + 10, {}, 600);
    // The game went on to the last of its frames (a frozen game never gets there: the 600 s are a
    // hang guard, not a time bound) and left normally.
    ASSERT_FALSE(r.timedOut) << "still running after 600 s\n" << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(demo.server.Requests().size(), 2u) << "the board, then the replay";
    const std::string line = "[ranking] replay refused: " + expected;
    EXPECT_EQ(Occurrences(r.err, "[ranking] replay refused"), 1u) << r.err;
    EXPECT_EQ(Occurrences(r.err, line), 1u) << r.err;
}

std::string ReplayTestName(const ::testing::TestParamInfo<std::string>& info) {
    return e2e::FixtureTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileReplay, ::testing::ValuesIn(ReplayFixtureNames()), ReplayTestName);

}  // namespace
