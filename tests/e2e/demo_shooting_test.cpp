// The demo's shooting episode, started at its own scene: the scouts of the first stage fly into
// the field and are drawn there, as the sample's drawn scout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/support/test_support.h"
#include "tools/shootingdata/shooting_data_writer.h"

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
    // The scout's own colour (a patch of it amid its picture), counted inside the 1024 x 576 view.
    const vgshooting::PicturePoint scout = vgshooting::OpaquePointOf("enemy\\zako\\zako.ssf");
    ASSERT_TRUE(scout.found);
    int lit = 0;
    for (int y = 72; y < 72 + 576; ++y)
        for (int x = 128; x < 128 + 1024; ++x)
            lit += (frame.value.pixels[size_t(y) * frame.value.width + x] & 0xFFFFFFu) == scout.rgb;
    EXPECT_GT(lit, 3 * 9) << "at least three scouts in the field";
}

}  // namespace
