// The guided first game of the game maker's guide (docs/example/steps): each step is a game that
// starts and plays with no box. A click every hundred frames where the first choice stands
// (the layout's first text choice) starts the game from its title, reads its pages and takes the
// first choice each time; the shooting step gets the sample shooting data first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/game_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct StepCase {
    const char* folder;
    bool shooting;
};

class ExampleSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ExampleSteps, PlaysWithNoBox) {
    const StepCase& c = GetParam();
    vgtest::TempDir dir;
    const std::string game = dir / "game";
    // The steps reach the example's pictures through links; the copy holds the files themselves.
    fs::copy(fs::path(VG_SOURCE_DIR) / "docs/example/steps" / c.folder, game, fs::copy_options::recursive);
    if (c.shooting) vgtest::WriteSampleDataUnder(game + "/data/");  // one "System" folder, as the guide says
    std::string input;
    for (int n = 60; n <= 1100; n += 100)
        input += "@pump " + std::to_string(n) + " mouse 640 228 left\n@pump " + std::to_string(n + 2) +
                 " mouse 640 228\n";
    vgtest::WriteBytes(dir / "input.txt", input);
    fs::create_directories(dir / "xdg");
    fs::create_directories(dir / "home");
    const e2e::RunResult r = e2e::RunGame(game, {"VG_MAX_FRAMES=1200", "VG_INPUT=" + dir / "input.txt"},
                                          dir / "xdg", dir / "home", dir / "stderr.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(GuidedGame, ExampleSteps,
                         ::testing::Values(StepCase{"1-page", false}, StepCase{"2-picture", false},
                                           StepCase{"3-choice", false}, StepCase{"4-title", false},
                                           StepCase{"5-save", false}, StepCase{"6-extras", false},
                                           StepCase{"7-shooting", true}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             std::string name = info.param.folder;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return "Step" + name;
                         });

}  // namespace
