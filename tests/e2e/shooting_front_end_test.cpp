// The game executable started with --shooting in a game folder holding the shooting game's
// sample data: the notice, then (the opening movie being missing) the title with its prompt, at
// the frames the screens give; without the switch the scenario starts as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class ShootingGame {
public:
    ShootingGame() {
        fs::create_directories(root_ / "xdg");
        fs::create_directories(root_ / "home");
        vgtest::WriteBytes(
            work() + "/vestrigal.xml",
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
            "<title>Stg</title>\n<windowtitle>Stg</windowtitle>\n<description>Stg</description>\n"
            "<datafolder>data</datafolder>\n"
            "<save folder=\"\\Vestrigal\\Stg\\\" extension=\"vss\"/>\n"
            "<setting file=\"system.xml\"/>\n"
            "<screen width=\"1024\" height=\"576\" bpp=\"32\" fps=\"60\"/>\n"
            "<network><information></information><update></update>"
            "<updateinformation></updateinformation><updatefile></updatefile></network>\n"
            "<version>100</version>\n");
        vgtest::WriteBytes(work() + "/data/system.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<script><scenario>scenario\\main.txt</scenario></script>\n"
                           "<name><plate/></name>\n"
                           "<messagewindow><font x=\"20\" y=\"20\" width=\"600\" height=\"100\" "
                           "size=\"20\"/></messagewindow>\n");
        vgtest::WriteBytes(work() + "/data/scenario/main.txt", "WAIT 100000\r\n");
        fs::copy_file("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", work() + "/vestrigal.ttf");
        vgtest::WriteSampleDataUnder(work() + "/data/");
    }
    std::string work() const { return root_ / "work"; }
    std::string path(const std::string& name) const { return root_ / name; }
    e2e::RunResult Run(std::vector<std::string> env, std::vector<std::string> args) const {
        return e2e::RunGame(work(), std::move(env), root_ / "xdg", root_ / "home", root_ / "stderr.txt", -1,
                            std::move(args));
    }

private:
    vgtest::TempDir dir_;
    fs::path root_ = dir_.path();
};

struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu; }
};

Frame Dump(const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", n);
    const std::string png = vgtest::ReadBytes(folder + name);
    auto image = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    EXPECT_TRUE(image.ok()) << image.error << " " << name;
    Frame f;
    if (image.ok()) {
        f.pixels.assign(image.value.pixels.begin(), image.value.pixels.end());
        f.width = image.value.width;
    }
    return f;
}

TEST(ShootingFrontEnd, ShootingSwitchShowsTheNoticeThenTheTitleAndItsMenusLeadToTheMedalGallery) {
    ShootingGame game;
    const std::string dumps = game.path("dumps");
    // The notice shows from the start and fades out from frame 240; the missing opening hands over
    // to the title at once (about frame 300), which fades in over 50 frames. Then: decide at the
    // prompt, down twice to "extra", decide, down twice to the medal holder, decide; the title
    // fades out over 100 frames and the gallery fades in over 50.
    const std::string input = game.path("input.txt");
    vgtest::WriteBytes(input,
                       "@pump 430 key Z down\n@pump 432 key Z up\n"
                       "@pump 470 key DOWN down\n@pump 472 key DOWN up\n@pump 474 key DOWN down\n"
                       "@pump 476 key DOWN up\n@pump 480 key Z down\n@pump 482 key Z up\n"
                       "@pump 520 key DOWN down\n@pump 522 key DOWN up\n@pump 524 key DOWN down\n"
                       "@pump 526 key DOWN up\n@pump 530 key Z down\n@pump 532 key Z up\n");
    e2e::RunResult r = game.Run(
        {"VG_MAX_FRAMES=720", "VG_DUMP_FRAMES=120,420,720", "VG_DUMP_DIR=" + dumps, "VG_INPUT=" + input},
        {"--shooting"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("unknown argument"), std::string::npos);
    const Frame notice = Dump(dumps, 120), title = Dump(dumps, 420), gallery = Dump(dumps, 720);
    ASSERT_FALSE(notice.pixels.empty());
    ASSERT_FALSE(title.pixels.empty());
    ASSERT_FALSE(gallery.pixels.empty());
    // Both pictures are 32 x 32 placeholders at the origin, each in its own colour; the start
    // prompt stands at (512, 450) on the title only.
    EXPECT_NE(notice.at(10, 10), 0u) << "the notice picture";
    EXPECT_NE(title.at(10, 10), 0u) << "the title picture";
    EXPECT_NE(notice.at(10, 10), title.at(10, 10));
    EXPECT_EQ(notice.at(512, 450), 0u);
    EXPECT_NE(title.at(512, 450), 0u) << "the start prompt";
    // The gallery: its window at its origin (15, 81) and no medal won, so every cell (at the
    // origin plus (64 + 75 column, 24 + 79 row)) shows the same empty picture.
    EXPECT_NE(gallery.at(15 + 8, 81 + 8), 0u) << "the window";
    const uint32_t empty = gallery.at(15 + 64 + 8, 81 + 24 + 8);
    EXPECT_NE(empty, 0u);
    for (int cell : {1, 11, 12, 45})
        EXPECT_EQ(gallery.at(15 + 64 + 75 * (cell % 12) + 8, 81 + 24 + 79 * (cell / 12) + 8), empty) << cell;
    EXPECT_NE(gallery.at(10, 10), title.at(10, 10)) << "the title is gone";

    // Without the switch the scenario starts and nothing of the shooting game is shown.
    const std::string plain = game.path("plain");
    r = game.Run({"VG_MAX_FRAMES=30", "VG_DUMP_FRAMES=30", "VG_DUMP_DIR=" + plain}, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const Frame scenario = Dump(plain, 30);
    ASSERT_FALSE(scenario.pixels.empty());
    EXPECT_EQ(scenario.at(10, 10), 0u);
}

// The bonus menu opens the picture gallery; cancel leads back to the title, whose bonus menu then
// opens the scene gallery. A fresh system save has seen nothing: the sample's two picture entries
// and its one scene are locked cells, 195 pixels apart from (32, 100).
TEST(ShootingFrontEnd, BonusMenuOpensBothGalleries) {
    ShootingGame game;
    const std::string dumps = game.path("dumps");
    const std::string input = game.path("input.txt");
    vgtest::WriteBytes(
        input,
        "@pump 430 key Z down\n@pump 432 key Z up\n"
        "@pump 470 key DOWN down\n@pump 472 key DOWN up\n@pump 474 key DOWN down\n"
        "@pump 476 key DOWN up\n@pump 478 key DOWN down\n@pump 480 key DOWN up\n"
        "@pump 484 key Z down\n@pump 486 key Z up\n"
        "@pump 520 key DOWN down\n@pump 522 key DOWN up\n@pump 530 key Z down\n@pump 532 key Z up\n"
        "@pump 720 key X down\n@pump 722 key X up\n"
        "@pump 880 key Z down\n@pump 882 key Z up\n"
        "@pump 920 key DOWN down\n@pump 922 key DOWN up\n@pump 924 key DOWN down\n"
        "@pump 926 key DOWN up\n@pump 928 key DOWN down\n@pump 930 key DOWN up\n"
        "@pump 934 key Z down\n@pump 936 key Z up\n"
        "@pump 970 key DOWN down\n@pump 972 key DOWN up\n@pump 974 key DOWN down\n"
        "@pump 976 key DOWN up\n@pump 980 key Z down\n@pump 982 key Z up\n");
    e2e::RunResult r = game.Run(
        {"VG_MAX_FRAMES=1160", "VG_DUMP_FRAMES=700,1160", "VG_DUMP_DIR=" + dumps, "VG_INPUT=" + input},
        {"--shooting"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Frame pictures = Dump(dumps, 700), scenes = Dump(dumps, 1160);
    ASSERT_FALSE(pictures.pixels.empty());
    ASSERT_FALSE(scenes.pixels.empty());
    const uint32_t locked = pictures.at(48, 116);
    EXPECT_NE(locked, pictures.at(600, 400)) << "the first cell";
    EXPECT_EQ(pictures.at(32 + 195 + 16, 116), locked) << "the second entry is locked too";
    EXPECT_NE(pictures.at(32 + 2 * 195 + 16, 116), locked) << "two entries only";
    // The scene gallery's own shadow shows under its locked cell.
    const uint32_t background = scenes.at(600, 400);
    EXPECT_NE(scenes.at(48, 116), background) << "the scene's cell";
    EXPECT_EQ(scenes.at(32 + 195 + 16, 116), background) << "one scene only";
    EXPECT_EQ(r.err.find("gallery"), std::string::npos) << r.err;
}

}  // namespace
