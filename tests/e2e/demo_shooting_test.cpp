// The demo's shooting episode, started at its own scene: the scouts of the first stage fly into
// the field and are drawn there, and the paused field shows the pause menu and nothing blinking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/support/test_support.h"

namespace {

namespace efs = std::filesystem;

TEST(DemoShootingEpisode, ScoutsFlyIntoTheFirstStage) {
    vgtest::TempDir dir;
    const efs::path root = dir.path();
    efs::copy(efs::path(VG_SOURCE_DIR) / "demo", root / "work", efs::copy_options::recursive);
    efs::create_directories(root / "xdg");
    efs::create_directories(root / "home");
    // The hangar's two lines read, then the stage; no shots, so every scout lives.
    vgtest::WriteBytes(root / "input.txt",
                       "@pump 60 key Z down\n@pump 62 key Z up\n@pump 120 key Z down\n@pump 122 key Z up\n"
                       "@pump 180 key Z down\n@pump 182 key Z up\n");
    const e2e::RunResult r = e2e::RunGame(
        root / "work",
        {"VG_START_LABEL=SHOOTING", "VG_MAX_FRAMES=400", "VG_DUMP_FRAMES=400",
         "VG_DUMP_DIR=" + (root / "dumps").string(), "VG_INPUT=" + (root / "input.txt").string()},
        root / "xdg", root / "home", root / "stderr.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    const std::string png = vgtest::ReadBytes((root / "dumps/frame-000400.png").string());
    auto frame = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(frame.ok()) << frame.error;
    // The scouts' green bodies in the middle band of the view, below the score and lives and above
    // the hills (the sky is blue, the clouds white, the player's ship and the shots red or white).
    // Drawn at fractional places they are filtered, so their colour is matched as a kind.
    int green = 0;
    for (int y = 132; y < 472; ++y)
        for (int x = 128; x < 128 + 1024; ++x) {
            const uint32_t p = frame.value.pixels[size_t(y) * frame.value.width + x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            green += g > 150 && g > r + 30 && g > b + 60;
        }
    EXPECT_GT(green, 100) << "scouts in the field";
}

// The loudest sample of each stretch of frames of a headless mix dump (44100 Hz stereo int16).
std::vector<int> LoudestByStretch(const std::string& wav, const std::vector<std::pair<int, int>>& frames) {
    std::vector<int> loudest;
    const size_t data = wav.find("data");
    if (data == std::string::npos) return loudest;
    const size_t start = data + 8;
    const size_t count = (wav.size() - start) / 2;
    auto sample = [&](size_t i) {
        return int(
            int16_t(uint16_t(uint8_t(wav[start + 2 * i])) | uint16_t(uint8_t(wav[start + 2 * i + 1])) << 8));
    };
    for (const auto& [from, to] : frames) {
        int peak = 0;
        for (size_t i = size_t(from) * 735 * 2; i < size_t(to) * 735 * 2 && i < count; ++i)
            peak = std::max(peak, std::abs(sample(i)));
        loudest.push_back(peak);
    }
    return loudest;
}

// The shooting game's front-end on the demo's data is never silent from its first screen: the
// notice and the opening play the logo music, the title (which has no movie of its own here) the
// menu music.
TEST(DemoShootingFrontEnd, TheNoticeTheOpeningAndTheTitleAreNotSilent) {
    vgtest::TempDir dir;
    const efs::path root = dir.path();
    efs::copy(efs::path(VG_SOURCE_DIR) / "demo", root / "work", efs::copy_options::recursive);
    efs::create_directories(root / "xdg");
    efs::create_directories(root / "home");
    const std::string mix = (root / "mix.wav").string();
    const e2e::RunResult r =
        e2e::RunGame(root / "work",
                     {"VG_MAX_FRAMES=700", "VG_AUDIO_DUMP=" + mix, "VG_DUMP_FRAMES=150,340,600",
                      "VG_DUMP_DIR=" + (root / "dumps").string()},
                     root / "xdg", root / "home", root / "stderr.txt", -1, {"--shooting"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    // The notice, the opening and the title stand in the frames the stretches are measured in.
    for (int n : {150, 340, 600})
        EXPECT_TRUE(efs::exists(root / "dumps" / ("frame-000" + std::to_string(n) + ".png")));
    const std::vector<int> loudest =
        LoudestByStretch(vgtest::ReadBytes(mix), {{60, 230}, {310, 350}, {450, 690}});
    ASSERT_EQ(loudest.size(), 3u);
    EXPECT_GT(loudest[0], 1000) << "the notice";
    EXPECT_GT(loudest[1], 1000) << "the opening";
    EXPECT_GT(loudest[2], 1000) << "the title";
}

// A dumped frame's pixels (empty when the dump is missing).
plat::gfx::DecodedImage DumpedFrame(const efs::path& dumps, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", n);
    const std::string png = vgtest::ReadBytes((dumps / name).string());
    auto frame = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    return frame.ok() ? std::move(frame.value) : plat::gfx::DecodedImage{};
}

// How many pixels of the view's rectangle differ between two frames (the view stands at
// (128, 72) of the 1280 x 720 window).
int Differing(const plat::gfx::DecodedImage& a, const plat::gfx::DecodedImage& b, int left, int top,
              int right, int bottom) {
    int n = 0;
    for (int y = 72 + top; y < 72 + bottom; ++y)
        for (int x = 128 + left; x < 128 + right; ++x)
            n += a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * b.width + x];
    return n;
}

// P pauses the first stage: the field is dimmed under the pause menu and stays as it is for
// two seconds; no skip label blinks over it (nothing skips while paused).
TEST(DemoShootingEpisode, ThePausedFieldShowsTheMenuAndNothingBlinks) {
    vgtest::TempDir dir;
    const efs::path root = dir.path();
    efs::copy(efs::path(VG_SOURCE_DIR) / "demo", root / "work", efs::copy_options::recursive);
    efs::create_directories(root / "xdg");
    efs::create_directories(root / "home");
    vgtest::WriteBytes(
        root / "input.txt",
        "@pump 60 key Z down\n@pump 62 key Z up\n@pump 120 key Z down\n@pump 122 key Z up\n"
        "@pump 180 key Z down\n@pump 182 key Z up\n@pump 400 key P down\n@pump 403 key P up\n");
    std::string dumps = "VG_DUMP_FRAMES=380";
    for (int n = 440; n <= 560; n += 8) dumps += "," + std::to_string(n);
    const e2e::RunResult r = e2e::RunGame(
        root / "work",
        {"VG_START_LABEL=SHOOTING", "VG_MAX_FRAMES=560", dumps, "VG_DUMP_DIR=" + (root / "dumps").string(),
         "VG_INPUT=" + (root / "input.txt").string()},
        root / "xdg", root / "home", root / "stderr.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const plat::gfx::DecodedImage playing = DumpedFrame(root / "dumps", 380),
                                  paused = DumpedFrame(root / "dumps", 440);
    ASSERT_FALSE(playing.pixels.empty());
    ASSERT_FALSE(paused.pixels.empty());
    // The menu's panel stands right of the view's middle, 50 down.
    EXPECT_GT(Differing(playing, paused, 620, 60, 780, 120), 160 * 60 / 2) << "the pause menu";
    // The field left of the menu and above the ship (whose glow goes on pulsing) stays as it was
    // for two seconds of the pause: the skip label used to blink at (300, 100) every other second.
    for (int n = 448; n <= 560; n += 8) {
        const plat::gfx::DecodedImage later = DumpedFrame(root / "dumps", n);
        ASSERT_FALSE(later.pixels.empty()) << n;
        EXPECT_EQ(Differing(paused, later, 0, 40, 580, 200), 0) << n;
    }
}

}  // namespace
