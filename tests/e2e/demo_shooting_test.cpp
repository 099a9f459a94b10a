// The demo's shooting episode, started at its own scene: the scouts of the first stage fly into
// the field and are drawn there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
