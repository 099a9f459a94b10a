// The guided first game of the game maker's guide (docs/example/steps): each step is a game that
// starts and plays with no box. A click every hundred frames where the first choice stands
// (the layout's first text choice) starts the game from its title, reads its pages and takes the
// first choice each time; the shooting step gets the sample shooting data first. The steps with
// save and load save a page in a slot and load it again by the mouse alone, as the guide tells;
// the shooting step shows the stage inside its frame picture and the page after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"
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

// A game folder made of a step, as a maker copies it, with its own data and player folders.
struct StepGame {
    explicit StepGame(const char* folder, bool shooting, vgshooting::Look look = vgshooting::Look::kPlain) {
        fs::copy(fs::path(VG_SOURCE_DIR) / "docs/example/steps" / folder, game, fs::copy_options::recursive);
        if (shooting) vgtest::WriteSampleDataUnder(game + "/data/", look);
        fs::create_directories(dir / "xdg");
        fs::create_directories(dir / "home");
    }
    // Runs the game with scripted clicks (frame, x, y) and returns the frame dumped at `dump`.
    plat::gfx::DecodedImage Run(const std::vector<std::array<int, 3>>& clicks, int dump, int frames) {
        std::string input;
        for (const auto& [frame, x, y] : clicks)
            input += "@pump " + std::to_string(frame) + " mouse " + std::to_string(x) + " " +
                     std::to_string(y) + " left\n@pump " + std::to_string(frame + 2) + " mouse " +
                     std::to_string(x) + " " + std::to_string(y) + "\n";
        vgtest::WriteBytes(dir / "input.txt", input);
        const std::string dumps = dir / ("dumps" + std::to_string(runs++));
        const e2e::RunResult r =
            e2e::RunGame(game,
                         {"VG_MAX_FRAMES=" + std::to_string(frames), "VG_INPUT=" + dir / "input.txt",
                          "VG_DUMP_FRAMES=" + std::to_string(dump), "VG_DUMP_DIR=" + dumps},
                         dir / "xdg", dir / "home", dir / "stderr.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", dump);
        const std::string png = vgtest::ReadBytes(dumps + name);
        auto frame = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        EXPECT_TRUE(frame.ok()) << frame.error;
        lastPng = png;
        return frame.value;
    }
    vgtest::TempDir dir;
    const std::string game = dir / "game";
    int runs = 0;
    std::string lastPng;  // the bytes of the frame the last run dumped
};

uint32_t StepRgb(const plat::gfx::DecodedImage& image, int x, int y) {
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFFu;
}

// Where the guide's layout puts things on the 1280 x 720 screen: the title's choices (550, 200)
// a step of 90 apart, the window's メニュー button, the system menu's save button, the first
// slot, the engine's question (360 x 140, centred) with はい on its left, the slot screen's back.
constexpr int kStepContinue[2] = {640, 318};
constexpr int kStepStart[2] = {640, 228};
constexpr int kStepMenuButton[2] = {950, 645};
constexpr int kStepSaveItem[2] = {600, 215};
constexpr int kStepFirstSlot[2] = {200, 140};
constexpr int kStepYes[2] = {530, 388};
constexpr int kStepBack[2] = {1100, 630};
// The example's room: its wall, its window's glass and the message window's inside.
constexpr uint32_t kStepWall = 0xC8BEAA, kStepGlass = 0xAAD2FA, kStepWindowInside = 0x182038;

class ExampleSaveAndLoad : public ::testing::TestWithParam<StepCase> {};

// The page read when the game was saved is the page on the screen after the title's つづきから
// loads the slot: the same pixels, background, character, window and text.
TEST_P(ExampleSaveAndLoad, SavesAPageInASlotAndLoadsItFromTheTitle) {
    StepGame g(GetParam().folder, GetParam().shooting);
    const plat::gfx::DecodedImage saved = g.Run({{160, kStepStart[0], kStepStart[1]},
                                                 {400, kStepMenuButton[0], kStepMenuButton[1]},
                                                 {480, kStepSaveItem[0], kStepSaveItem[1]},
                                                 {600, kStepFirstSlot[0], kStepFirstSlot[1]},
                                                 {700, kStepYes[0], kStepYes[1]},
                                                 {800, kStepBack[0], kStepBack[1]}},
                                                890, 900);
    ASSERT_FALSE(saved.pixels.empty());
    std::vector<std::string> slots;
    for (const auto& e : fs::recursive_directory_iterator(g.dir / "xdg"))
        if (e.path().extension() == ".vstrgl") slots.push_back(e.path().filename());
    ASSERT_EQ(slots, std::vector<std::string>{"slot001.vstrgl"}) << "saved in the first slot";
    EXPECT_EQ(StepRgb(saved, 300, 300), kStepGlass) << "the story's page is up again after saving";

    const plat::gfx::DecodedImage loaded = g.Run({{160, kStepContinue[0], kStepContinue[1]},
                                                  {300, kStepFirstSlot[0], kStepFirstSlot[1]},
                                                  {400, kStepYes[0], kStepYes[1]}},
                                                 690, 700);
    ASSERT_EQ(loaded.pixels.size(), saved.pixels.size());
    EXPECT_TRUE(loaded.pixels == saved.pixels) << "the saved page, as it was";
}

INSTANTIATE_TEST_SUITE_P(GuidedGame, ExampleSaveAndLoad,
                         ::testing::Values(StepCase{"5-save", false}, StepCase{"7-shooting", true}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             return std::string("Step") + info.param.folder[0];
                         });

// The shooting step: during the stage its field shows through the frame picture with nothing of
// the story over it (no wall, no character, no window); after the stage the room, the guide and
// the page are back (BLACKIN after TOLVIMAREX).
TEST(ExampleShootingStep, TheStageShowsInItsFrameAndThePageFollows) {
    StepGame g("7-shooting", true);
    const std::vector<std::array<int, 3>> clicks = {
        {160, kStepStart[0], kStepStart[1]}, {400, 640, 300}, {500, 640, 300}};
    const plat::gfx::DecodedImage stage = g.Run(clicks, 800, 800);
    ASSERT_FALSE(stage.pixels.empty());
    EXPECT_EQ(StepRgb(stage, 10, 10), 0x1E2846u) << "the frame picture around the field";
    int story = 0, drawn = 0;
    for (int y = 72; y < 648; ++y)
        for (int x = 128; x < 1152; ++x) {
            const uint32_t p = StepRgb(stage, x, y);
            story +=
                p == kStepWall || p == kStepGlass || p == kStepWindowInside || p == 0x3C5A96u /* the coat */;
            drawn += p != 0;
        }
    EXPECT_EQ(story, 0) << "nothing of the story over the field";
    EXPECT_GT(drawn, 2000) << "the ship, the enemies and the score are drawn";

    const plat::gfx::DecodedImage after = g.Run(clicks, 2500, 2500);
    ASSERT_FALSE(after.pixels.empty());
    EXPECT_EQ(StepRgb(after, 300, 300), kStepGlass) << "the room is back, not black";
    EXPECT_EQ(StepRgb(after, 640, 120), 0xFADCC8u) << "the guide's face";
    EXPECT_EQ(StepRgb(after, 1000, 560), kStepWindowInside) << "the message window";
    int text = 0;
    for (int y = 490; y < 530; ++y)
        for (int x = 260; x < 800; ++x) text += StepRgb(after, x, y) == 0xFFFFFFu;
    EXPECT_GT(text, 200) << "the page after the stage is written";
}

// The stage script of the guide's section 11, as a maker copies it into the shooting step: the
// player's ship and the enemies it places fly inside the field, drawn (the sample's scouts are
// green), and nothing is said in a box.
TEST(ExampleShootingStep, TheGuidesStageScriptShowsItsEnemies) {
    const std::string guide = vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md");
    const size_t start = guide.find("```lua\nlocal function wait(n)");
    ASSERT_NE(start, std::string::npos) << "the guide's example stage";
    const size_t body = start + 7, end = guide.find("```", body);
    ASSERT_NE(end, std::string::npos);
    StepGame g("7-shooting", true);
    vgtest::WriteBytes(g.game + "/data/scripts/script.x", guide.substr(body, end - body));
    const plat::gfx::DecodedImage stage =
        g.Run({{160, kStepStart[0], kStepStart[1]}, {400, 640, 300}, {500, 640, 300}}, 800, 800);
    ASSERT_FALSE(stage.pixels.empty());
    int green = 0;
    for (int y = 72; y < 648; ++y)
        for (int x = 128; x < 1152; ++x) {
            const uint32_t p = StepRgb(stage, x, y);
            const int r = int(p >> 16) & 255, gr = int(p >> 8) & 255, b = int(p) & 255;
            green += gr > 150 && gr > r + 30 && gr > b + 60;
        }
    EXPECT_GT(green, 100) << "the enemies are drawn in the field";
}

// Each step of the guide shows a picture of what the maker sees when the step plays: a frame of
// the real game, run headless from the step's own data with the clicks below (and the sample
// shooting data for the shooting step). The guide shows it inside the step, and the frame the
// game draws today is the committed picture, pixel for pixel, so neither goes stale unseen. After
// a change that is meant to change a step, tools/demo/make_step_pictures.sh draws them again.
struct StepPicture {
    const char* folder;
    bool shooting;
    // The runs played one after another with one user folder (so the second sees what the first
    // won); the picture is the last frame of the last run.
    std::vector<std::pair<int, std::vector<std::array<int, 3>>>> runs;
};

class ExampleStepPictures : public ::testing::TestWithParam<StepPicture> {};

TEST_P(ExampleStepPictures, TheGuideShowsWhatTheStepDraws) {
    const StepPicture& c = GetParam();
    const std::string picture = std::string("steps/") + c.folder + ".png";
    const std::string guide = vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/docs/guide.md");
    // The step's item runs from its bold name to the next step's (or the next section).
    const size_t item = guide.find(std::string("**`") + c.folder + "`:");
    ASSERT_NE(item, std::string::npos) << "the guide has no step " << c.folder;
    size_t next = guide.find("**`", item + 3);
    next = std::min(next, guide.find("\n## ", item));
    const size_t shown = guide.find("](" + picture + ")", item);
    EXPECT_TRUE(shown != std::string::npos && shown < next) << "step " << c.folder << " shows no " << picture;

    // The shooting data as build/tools/vgshootingdata writes it for the maker.
    StepGame g(c.folder, c.shooting, vgshooting::Look::kDrawn);
    plat::gfx::DecodedImage drawn;
    for (const auto& [frames, clicks] : c.runs) drawn = g.Run(clicks, frames, frames);
    ASSERT_FALSE(drawn.pixels.empty());
    const std::string committed = std::string(VG_SOURCE_DIR) + "/docs/" + picture;
    if (std::getenv("VG_WRITE_STEP_PICTURES")) {
        vgtest::WriteBytes(committed, g.lastPng);
        std::printf("wrote docs/%s\n", picture.c_str());
        return;
    }
    const std::string png = vgtest::ReadBytes(committed);
    auto shownImage = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(shownImage.ok()) << committed << ": " << shownImage.error;
    ASSERT_EQ(shownImage.value.width, drawn.width);
    ASSERT_EQ(shownImage.value.height, drawn.height);
    size_t differ = 0;
    for (size_t i = 0; i < drawn.pixels.size(); ++i) differ += shownImage.value.pixels[i] != drawn.pixels[i];
    EXPECT_EQ(differ, 0u) << "docs/" << picture << " is not what step " << c.folder
                          << " draws: run tools/demo/make_step_pictures.sh";
}

// The title's choices stand 90 pixels apart from (640, 228): はじめる, つづきから, 設定, おまけ.
INSTANTIATE_TEST_SUITE_P(
    GuidedGame, ExampleStepPictures,
    ::testing::Values(
        // The first page, typed out.
        StepPicture{"1-page", false, {{150, {}}}},
        // The room, the guide and the page.
        StepPicture{"2-picture", false, {{200, {}}}},
        // The choice after the first page.
        StepPicture{"3-choice", false, {{400, {{300, 640, 600}}}}},
        // The title and its menu.
        StepPicture{"4-title", false, {{150, {}}}},
        // The save screen with the page just saved in the first slot.
        StepPicture{"5-save",
                    false,
                    {{790,
                      {{160, kStepStart[0], kStepStart[1]},
                       {400, kStepMenuButton[0], kStepMenuButton[1]},
                       {480, kStepSaveItem[0], kStepSaveItem[1]},
                       {600, kStepFirstSlot[0], kStepFirstSlot[1]},
                       {700, kStepYes[0], kStepYes[1]}}}}},
        // The medal screen with the medal of the right-hand ending, won in the first run.
        StepPicture{"6-extras",
                    false,
                    {{650, {{160, 640, 228}, {400, 640, 228}, {500, 640, 318}, {600, 640, 228}}},
                     {390, {{160, 640, 498}, {260, 640, 318}}}}},
        // The stage inside its frame picture.
        StepPicture{"7-shooting", true, {{800, {{160, 640, 228}, {400, 640, 300}, {500, 640, 300}}}}}),
    [](const ::testing::TestParamInfo<StepPicture>& info) {
        return std::string("Step") + info.param.folder[0];
    });

}  // namespace
