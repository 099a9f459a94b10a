// The game executable started with --shooting in a game folder holding the shooting game's
// sample data: the notice, then (the opening movie being missing) the title with its prompt, at
// the frames the screens give, and the screens its menus lead to, as far as stage 1; without the
// switch the scenario starts as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_support.h"
#include "tests/support/theora_encode.h"
#include "tools/shootingdata/shooting_data_writer.h"

namespace fs = std::filesystem;

namespace {

class ShootingGame {
public:
    // screen: the game's own screen size in its definition (the front-end plays in a 1024 x 576
    // view on a larger one).
    explicit ShootingGame(const char* screen = "width=\"1024\" height=\"576\"") {
        fs::create_directories(root_ / "xdg");
        fs::create_directories(root_ / "home");
        vgtest::WriteBytes(
            work() + "/vestrigal.xml",
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
            "<title>Stg</title>\n<windowtitle>Stg</windowtitle>\n<description>Stg</description>\n"
            "<datafolder>data</datafolder>\n"
            "<save folder=\"\\Vestrigal\\Stg\\\" extension=\"vss\"/>\n"
            "<setting file=\"system.xml\"/>\n"
            "<screen " +
                std::string(screen) +
                " bpp=\"32\" fps=\"60\"/>\n"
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
        vgtest::WriteSampleDataUnder(work() + "/data/", vgshooting::Look::kDrawn);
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
    static constexpr uint32_t kNone = 0xFF000000u;  // outside the frame (or no frame): no colour
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || size_t(y) * size_t(width) + size_t(x) >= pixels.size())
            return kNone;
        return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu;
    }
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

// A scripted input: keys tapped (down, then up two pumps later), clicks and text typed at the
// event pumps given.
class InputScript {
public:
    InputScript& Tap(int pump, const std::string& key) {
        text_ += "@pump " + std::to_string(pump) + " key " + key + " down\n@pump " +
                 std::to_string(pump + 2) + " key " + key + " up\n";
        return *this;
    }
    // The left button pressed and released over (x, y) of the screen, the pointer there before.
    InputScript& Click(int pump, int x, int y) {
        const std::string at = " mouse " + std::to_string(x) + " " + std::to_string(y);
        text_ += "@pump " + std::to_string(pump - 2) + at + "\n@pump " + std::to_string(pump) + at +
                 " left\n@pump " + std::to_string(pump + 3) + at + "\n";
        return *this;
    }
    InputScript& Type(int pump, const std::string& utf8) {
        text_ += "@pump " + std::to_string(pump) + " text \"" + utf8 + "\"\n";
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A sample picture that stands in a frame, drawn 1:1, with its top-left corner at (x, y) (a
// sprite with its origin there).
struct Shown {
    const Frame* frame;
    const char* picture;
    int x, y;
    int px = -1, py = -1;  // a point of the picture to check instead (a panel's body, clear of its buttons)
};

// The title reached by the keys (Z on its prompt): the keys' focus lights its first entry (the
// normal one, drawn over with its pulsing over picture), the second is drawn plain.
void ExpectTitleLitByTheKeys(const Frame& title) {
    const vgshooting::PicturePoint normal =
        vgshooting::OpaquePointOf("system\\Title\\button\\menu_15_OLMODE.png");
    ASSERT_TRUE(normal.found);
    EXPECT_NE(title.at(50 + normal.x, 290 + normal.y), normal.rgb) << "the first entry lit";
    const vgshooting::PicturePoint ex =
        vgshooting::OpaquePointOf("system\\Title\\button\\menu_16_EXMODE.png");
    ASSERT_TRUE(ex.found);
    EXPECT_EQ(title.at(50 + ex.x, 330 + ex.y), ex.rgb) << "the second plain";
}

void ExpectPictures(std::initializer_list<Shown> pictures) {
    for (const Shown& p : pictures) {
        const vgshooting::PicturePoint point = p.px >= 0 ? vgshooting::PicturePixel(p.picture, p.px, p.py)
                                                         : vgshooting::OpaquePointOf(p.picture);
        ASSERT_TRUE(point.found) << p.picture;
        EXPECT_EQ(p.frame->at(p.x + point.x, p.y + point.y), point.rgb)
            << p.picture << " at " << p.x << ", " << p.y;
    }
}

// Plays the game with --shooting and the scripted input for `frames` frames; the frames dumped at
// `at`, in that order, each one checked to be there.
std::vector<Frame> PlayFrontEnd(const ShootingGame& game, const InputScript& in, int frames,
                                const std::vector<int>& at, e2e::RunResult& run) {
    const std::string input = game.path("input.txt"), dumps = game.path("dumps");
    vgtest::WriteBytes(input, in.text());
    std::string list;
    for (int n : at) list += (list.empty() ? "" : ",") + std::to_string(n);
    run = game.Run({"VG_MAX_FRAMES=" + std::to_string(frames), "VG_DUMP_FRAMES=" + list,
                    "VG_DUMP_DIR=" + dumps, "VG_INPUT=" + input},
                   {"--shooting"});
    std::vector<Frame> dumped;
    for (int n : at) {
        dumped.push_back(Dump(dumps, n));
        EXPECT_FALSE(dumped.back().pixels.empty()) << "frame " << n;
    }
    return dumped;
}

// No box came up once the title was there (the missing opening movie is the last one before it).
void ExpectNoBoxAfterTheTitle(const std::string& err) {
    const size_t opening = err.find("opening.ogv");
    ASSERT_NE(opening, std::string::npos) << err;
    EXPECT_EQ(err.find("[msgbox]", opening), std::string::npos) << err.substr(opening);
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
    // Both pictures cover the screen from the origin, each its own; the start prompt stands at
    // (512, 450) on the title only.
    EXPECT_NE(notice.at(10, 10), 0u) << "the notice picture";
    EXPECT_NE(title.at(10, 10), 0u) << "the title picture";
    EXPECT_NE(notice.at(10, 10), title.at(10, 10));
    EXPECT_EQ(notice.at(512, 450), notice.at(10, 10)) << "no prompt on the notice";
    EXPECT_NE(title.at(512, 450), 0u) << "the start prompt";
    // The gallery: its window at its origin (15, 81) and no medal won, so every cell (at the
    // origin plus (64 + 75 column, 24 + 79 row)) shows the same empty picture.
    EXPECT_NE(gallery.at(15 + 20, 81 + 20), 0u) << "the window";
    const vgshooting::PicturePoint empty = vgshooting::OpaquePointOf("system\\medalholder\\medal_empty.png");
    ASSERT_TRUE(empty.found);
    for (int cell : {0, 1, 11, 12, 45})
        EXPECT_EQ(gallery.at(15 + 64 + 75 * (cell % 12) + empty.x, 81 + 24 + 79 * (cell / 12) + empty.y),
                  empty.rgb)
            << cell;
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
    const uint32_t background = scenes.at(600, 116);  // the backdrop's colour changes down the screen
    EXPECT_NE(scenes.at(48, 116), background) << "the scene's cell";
    EXPECT_EQ(scenes.at(32 + 195 + 16, 116), background) << "one scene only";
    EXPECT_EQ(r.err.find("gallery"), std::string::npos) << r.err;
}

// The picture gallery answers the keys: opened by the keys, it shows their focus on the first
// cell at once as a light frame round it (the cells' pictures have no lit look), right moves it to
// the second cell and left back (a lit cell is drawn pressed up and left, which once made it read
// as a row above its neighbour).
TEST(ShootingFrontEnd, TheKeysShowAndMoveAFocusFrameOverTheGallerysCells) {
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
        "@pump 700 key RIGHT down\n@pump 702 key RIGHT up\n"
        "@pump 760 key LEFT down\n@pump 762 key LEFT up\n");
    e2e::RunResult r = game.Run(
        {"VG_MAX_FRAMES=820", "VG_DUMP_FRAMES=660,740,820", "VG_DUMP_DIR=" + dumps, "VG_INPUT=" + input},
        {"--shooting"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Frame opened = Dump(dumps, 660), right = Dump(dumps, 740), left = Dump(dumps, 820);
    ASSERT_FALSE(opened.pixels.empty());
    ASSERT_FALSE(right.pixels.empty());
    ASSERT_FALSE(left.pixels.empty());
    // Just left of each cell (cells 195 apart from (32, 100)), where the frame stands a few pixels
    // out (a lit cell's picture is pressed a few pixels up and left); the backdrop's colour
    // changes only down the screen.
    constexpr int y = 130;
    auto framed = [](const Frame& f, int cellX) {
        const uint32_t backdrop = f.at(600, y);
        for (int x = cellX - 12; x < cellX - 5; ++x)
            if (f.at(x, y) != backdrop) return true;
        return false;
    };
    const int firstX = 32, secondX = 32 + 195;
    EXPECT_TRUE(framed(opened, firstX)) << "the focus on the first cell";
    EXPECT_FALSE(framed(opened, secondX));
    EXPECT_FALSE(framed(right, firstX));
    EXPECT_TRUE(framed(right, secondX)) << "right: the focus on the second cell";
    EXPECT_TRUE(framed(left, firstX)) << "left: back on the first";
    EXPECT_FALSE(framed(left, secondX));
}

// A new run from the title: the normal game, an empty slot of the ring and the normal
// difficulty, a typed name, the first character, its prologue movie skipped, the world map and
// stage 1, each screen checked in its own frame. The slot keeps the name and no box is shown once
// the title is up.
TEST(ShootingFrontEnd, ANewRunGoesFromTheTitleThroughTheSlotScreensIntoStage1) {
    ShootingGame game;
    const std::vector<uint8_t> movie = videotest::EncodeTheora(32, 32, 240, 30, 1, 30, [](int, int, int) {
        return videotest::Yuv{128, 128, 128};
    });
    vgtest::WriteBytes(game.work() + "/data/movie/prologue_tolv.ogv",
                       std::string(movie.begin(), movie.end()));
    InputScript in;
    in.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "UP").Tap(480, "Z");     // the prompt, then "normal"
    in.Tap(640, "Z").Tap(650, "RIGHT").Tap(654, "LEFT").Tap(720, "Z");  // slot 0: a new game
    in.Tap(760, "DOWN").Tap(770, "Z");                                  // normal difficulty
    for (int i = 0; i < 6; ++i) in.Tap(876 + 4 * i, "BACKSPACE");       // the default name erased
    in.Type(906, "PILOT").Tap(910, "RETURN");
    in.Tap(926, "RIGHT").Tap(930, "LEFT").Tap(976, "Z");  // yes
    in.Tap(1116, "Z");                                    // the first character
    in.Tap(1356, "Z");                                    // skips the prologue
    in.Tap(1476, "Z");                                    // the map starts the stage
    e2e::RunResult r;
    const std::vector<Frame> f =
        PlayFrontEnd(game, in, 1520, {450, 680, 745, 950, 1080, 1320, 1440, 1520}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    const Frame &title = f[0], &ring = f[1], &difficulty = f[2], &name = f[3], &character = f[4],
                &prologue = f[5], &map = f[6], &stage = f[7];
    ExpectTitleLitByTheKeys(title);  // the normal and EX entries
    ExpectPictures({
        // The ring with the new-game question of the empty slot in front, then the difficulties.
        {&ring, "System\\Slot\\fukidasi.png", 32, 320},
        {&ring, "System\\Dialog\\YesNo\\slot2_main_mini.png", 250, 120},
        {&difficulty, "System\\Dialog\\Difficulty\\difficulty_main.png", 250, 80, 20, 60},
        {&difficulty, "System\\Dialog\\Difficulty\\difficulty_hard.png", 364, 379},
        // The name field asks to confirm the typed name (an empty one would be refused).
        {&name, "System\\NameEntry\\NameEntry.png", 37, 188},
        {&name, "System\\Dialog\\YesNo\\yes_or_no_main.png", 600, 100},
        {&character, "system\\CharacterSelect\\tolvimar\\back.png", 32, 64},
        // The first character's figure on its walk from the map's start toward stage 1's point,
        // then flying into the stage under its two spare lives.
        {&map, "player\\tolvimar\\tolvmar.ssf", 180, 459},
        {&stage, "player\\tolvimar\\tolvmar.ssf", 242, 288},
        {&stage, "player\\tolvimar\\life_icon.png", 32, 48},
        {&stage, "player\\tolvimar\\life_icon.png", 80, 48},
    });
    // The prologue movie: 32 x 32 of grey at the origin, nothing beside it.
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(double((prologue.at(16, 16) >> shift) & 255), 130.0, 8.0) << shift;
    EXPECT_EQ(prologue.at(100, 100), 0u);
    ExpectNoBoxAfterTheTitle(r.err);

    // The new run stands in slot 0 with its name, character and difficulty.
    const std::string saved = g_SaveFolder;
    g_SaveFolder = game.path("xdg") + "/Vestrigal/Stg/SaveData/";
    CGameData stored;
    const bool loaded = stored.LoadSlotHead(CGameData::SlotFileName(0));
    g_SaveFolder = saved;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(stored.GetPlayerName(), "PILOT");
    EXPECT_EQ(stored.GetPlayerTypeName(), "TOLVIMAR-MAN");
    EXPECT_EQ(stored.GetDifficulty(), 3);
}

// Slots no game writes, on the ring: slot 0 forged to stage 14, slot 1 cut before its checksum.
// Each is told once in the log and its card says it is damaged; choosing slot 0 asks whether to
// delete it (never the new game's question, whose save would overwrite it unasked); the run goes
// on to its last frame, no box comes up, and both files are still there.
TEST(ShootingFrontEnd, DamagedSlotsAreToldAndChoosingOneAsksBeforeAnythingOverwritesIt) {
    ShootingGame game;
    const std::string folder = game.path("xdg") + "/Vestrigal/Stg/SaveData/";
    {
        const std::string saved = g_SaveFolder;
        g_SaveFolder = folder;
        fs::create_directories(folder);
        CGameData forged;
        forged.SetPlayerTypeName("TOLVIMAR-MAN");
        forged.SetDifficulty(3);
        forged.SetInt(gameblock::kStage, 14);
        EXPECT_TRUE(forged.SaveSlotWithoutReplay(0));
        forged.SetInt(gameblock::kStage, 3);
        EXPECT_TRUE(forged.SaveSlotWithoutReplay(1));
        g_SaveFolder = saved;
    }
    const std::string slot0 = vgtest::ReadBytes(folder + CGameData::SlotFileName(0));
    const std::string slot1 = vgtest::ReadBytes(folder + CGameData::SlotFileName(1));
    vgtest::WriteBytes(folder + CGameData::SlotFileName(1), slot1.substr(0, slot1.size() - 16));
    InputScript in;
    in.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "UP").Tap(480, "Z");  // the prompt, then "normal"
    in.Tap(640, "Z");                                                // slot 0
    e2e::RunResult r;
    const std::vector<Frame> f = PlayFrontEnd(game, in, 700, {690}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectPictures({{&f[0], "System\\Dialog\\YesNo\\slot3_main.png", 250, 120}});
    ExpectNoBoxAfterTheTitle(r.err);
    for (const char* told :
         {"damaged (a run no game reaches: stage 14", "damaged (the checksum at the end is missing"}) {
        const size_t first = r.err.find(told);
        EXPECT_NE(first, std::string::npos) << told << "\n" << r.err;
        EXPECT_EQ(r.err.find(told, first + 1), std::string::npos) << "told twice: " << told;
    }
    EXPECT_EQ(vgtest::ReadBytes(folder + CGameData::SlotFileName(0)), slot0);
    EXPECT_EQ(vgtest::ReadBytes(folder + CGameData::SlotFileName(1)), slot1.substr(0, slot1.size() - 16));
}

// The title's extra menu opens the stage select, which on a fresh save offers stage 1 alone; its
// mode, character and difficulty questions lead over the world map into stage 1.
TEST(ShootingFrontEnd, TheStageSelectLeadsFromTheTitleIntoStage1) {
    ShootingGame game;
    InputScript in;
    in.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "DOWN").Tap(480, "Z");  // the prompt, then "extra"
    in.Tap(520, "DOWN").Tap(524, "UP").Tap(530, "Z");                  // the stage select
    in.Tap(660, "RIGHT").Tap(680, "Z");                                // no stage 2: stage 1
    in.Tap(690, "DOWN").Tap(694, "UP").Tap(720, "Z");                  // normal mode
    in.Tap(756, "DOWN").Tap(760, "UP").Tap(770, "Z");                  // the first character
    in.Tap(806, "DOWN").Tap(816, "Z");                                 // normal difficulty
    in.Tap(960, "Z");                                                  // the map starts the stage
    e2e::RunResult r;
    const std::vector<Frame> f = PlayFrontEnd(game, in, 1010, {690, 700, 745, 795, 920, 1010}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    const Frame &select = f[0], &mode = f[1], &character = f[2], &difficulty = f[3], &map = f[4],
                &stage = f[5];
    ExpectPictures({
        {&select, "stage\\fullmap\\01.png", 460,
         1509 - 1189 - 40},  // stage 1's label (48 high) at its route point
        {&mode, "System\\Dialog\\modeSelect\\modeSELECT_MAIN.PNG", 600, 50, 20, 60},
        {&character, "System\\Dialog\\CharacterSelect\\CHARASELECT_MAIN.PNG", 600, 50, 20, 60},
        {&difficulty, "System\\Dialog\\Difficulty\\difficulty_main.png", 600, 50, 20, 60},
        {&map, "player\\tolvimar\\tolvmar.ssf", 215, 406},
        {&stage, "player\\tolvimar\\tolvmar.ssf", 242, 288},
        {&stage, "player\\tolvimar\\life_icon.png", 32, 48},
    });
    // Where stage 2's label (160 x 48) would stand right of the mode question.
    const vgshooting::PicturePoint label2 = vgshooting::PicturePixel("stage\\fullmap\\02.png", 132, 8);
    ASSERT_TRUE(label2.found);
    EXPECT_NE(select.at(838 + 132, 1521 - 1189 - 40 + 8), label2.rgb) << "stage 2 was never reached";
    ExpectNoBoxAfterTheTitle(r.err);
}

// Stage functions of the test's own that clear at once: the player, a wait of 150 frames a stage
// number (so that a frame tells the stages apart), the tally, black.
std::string ClearingStages(std::initializer_list<int> stages, int missing) {
    std::string script;
    for (int n : stages)
        script += "\nfunction Stage" + std::to_string(n) + "()\n  StgPlayer_Create()\n  wait(" +
                  std::to_string(150 * n) +
                  ")\n  Shooting_StageClear()\n"
                  "  Screen_BlackOut()\n  while true do coroutine.yield() end\nend\n";
    return script + "Stage" + std::to_string(missing) + " = nil\n";
}

// No box came up once the title was there but the missing prologue movie's (the sample data has
// none).
void ExpectNoBoxButThePrologues(const std::string& err) {
    const size_t opening = err.find("opening.ogv");
    ASSERT_NE(opening, std::string::npos) << err;
    for (size_t at = err.find("[msgbox]", opening); at != std::string::npos;
         at = err.find("[msgbox]", at + 1)) {
        const std::string box = err.substr(at, err.find('\n', at) - at);
        EXPECT_NE(box.find("prologue_tolv.ogv"), std::string::npos) << box;
    }
}

struct SlotFacts {
    int32_t stage = -1, furthest = -1;
};

SlotFacts SlotRecord(const ShootingGame& game, int slot) {
    const std::string saved = g_SaveFolder;
    g_SaveFolder = game.path("xdg") + "/Vestrigal/Stg/SaveData/";
    CGameData stored;
    const bool loaded = stored.LoadSlotData(CGameData::SlotFileName(slot));
    g_SaveFolder = saved;
    EXPECT_TRUE(loaded);
    return loaded ? SlotFacts{stored.GetStage(), stored.GetInt(gameblock::kFurthestStage)} : SlotFacts{};
}

// The slot as an older game with more stages would have left it.
void ForgeSlotStage(const ShootingGame& game, int slot, int32_t stage) {
    const std::string saved = g_SaveFolder;
    g_SaveFolder = game.path("xdg") + "/Vestrigal/Stg/SaveData/";
    CGameData stored;
    EXPECT_TRUE(stored.LoadSlotData(CGameData::SlotFileName(slot)));
    stored.SetStage(stage);
    EXPECT_TRUE(stored.SaveSlotWithoutReplay(slot));
    g_SaveFolder = saved;
}
// A normal run whose scripts end with stage 1: stage 1 (which clears at once here) is the run's
// last, so its tally ends a completed run as the full game's last stage does: the thank-you
// screen, then the title, whose menu takes input; no box, and the slot is marked as finished (a
// continue shows the thank-you screen again). The pause menu opens on stage 1 and closes again.
TEST(ShootingFrontEnd, ANormalRunThatClearsTheLastScriptedStageIsACompletedRun) {
    ShootingGame game;
    std::string script = vgtest::ReadBytes(game.work() + "/data/scripts/script.x");
    ASSERT_FALSE(script.empty());
    vgtest::WriteBytes(game.work() + "/data/scripts/script.x", script + ClearingStages({1}, 2));
    InputScript in;
    in.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "UP").Tap(480, "Z");     // the prompt, then "normal"
    in.Tap(640, "Z").Tap(650, "RIGHT").Tap(654, "LEFT").Tap(720, "Z");  // slot 0: a new game
    in.Tap(760, "DOWN").Tap(770, "Z");                                  // normal difficulty
    in.Tap(910, "RETURN");                                              // the default name
    in.Tap(926, "RIGHT").Tap(930, "LEFT").Tap(976, "Z");                // yes
    in.Tap(1116, "Z");                                                  // the first character
    in.Tap(1680, "P").Tap(1730, "P");                                   // a pause in stage 1
    in.Tap(2900, "Z");                                                  // the title's prompt
    e2e::RunResult r;
    const std::vector<Frame> f = PlayFrontEnd(game, in, 2960, {1650, 1716, 1750, 2100, 2960}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    const Frame &stage = f[0], &paused = f[1], &resumed = f[2], &thanks = f[3], &title = f[4];
    ExpectPictures({
        {&stage, "player\\tolvimar\\life_icon.png", 32, 48},
        {&resumed, "player\\tolvimar\\life_icon.png", 32, 48},
        {&thanks, "system\\staffroll\\thanks.PNG", 0, 0},
    });
    ExpectTitleLitByTheKeys(title);
    // The pause panel at its place, under the stage's half-black cover; gone once resumed.
    const uint32_t panel = vgshooting::PicturePixel("system\\pause\\pause01.png", 16, 16).rgb;
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(double((paused.at(600 + 16, 50 + 16) >> shift) & 255), double((panel >> shift) & 255) / 2,
                    8.0)
            << shift;
    EXPECT_EQ(resumed.at(600 + 16, 50 + 16), stage.at(600 + 16, 50 + 16));
    ExpectNoBoxButThePrologues(r.err);
    EXPECT_EQ(SlotRecord(game, 0).stage, 13) << "the slot is marked as finished";
}

// A slot an older game wrote at stage 3 when the scripts now end with stage 2: its continue starts
// stage 2 (over the world map), whose clear completes the run; no box, and the slot is finished.
// With no stage scripted up to the slot's, the continue says why in one box and keeps the slot.
TEST(ShootingFrontEnd, ASlotPastTheLastScriptedStageGoesOnAtTheLastOne) {
    ShootingGame game;
    const std::string script = vgtest::ReadBytes(game.work() + "/data/scripts/script.x");
    ASSERT_FALSE(script.empty());
    vgtest::WriteBytes(game.work() + "/data/scripts/script.x", script + ClearingStages({1, 2}, 3));
    // The first run makes slot 0 (a new game on normal) and leaves in stage 1.
    InputScript in;
    in.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "UP").Tap(480, "Z");
    in.Tap(640, "Z").Tap(650, "RIGHT").Tap(654, "LEFT").Tap(720, "Z");
    in.Tap(760, "DOWN").Tap(770, "Z");
    in.Tap(910, "RETURN");
    in.Tap(926, "RIGHT").Tap(930, "LEFT").Tap(976, "Z");
    in.Tap(1116, "Z");
    e2e::RunResult r;
    PlayFrontEnd(game, in, 1300, {1300}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    ForgeSlotStage(game, 0, 3);
    // The second run continues slot 0: the world map leads into stage 2, which clears.
    InputScript again;
    again.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "UP").Tap(480, "Z");     // "normal"
    again.Tap(640, "Z").Tap(650, "RIGHT").Tap(654, "LEFT").Tap(720, "Z");  // slot 0: continue
    again.Tap(900, "Z");                                                   // the map starts the stage
    again.Tap(2000, "Z");                                                  // the title's prompt
    const std::vector<Frame> f = PlayFrontEnd(game, again, 2100, {1150, 1450, 2100}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    // Stage 2 (300 frames) is still in play when stage 1 (150) would have ended.
    ExpectPictures(
        {{&f[0], "player\\tolvimar\\life_icon.png", 32, 48}, {&f[1], "system\\staffroll\\thanks.PNG", 0, 0}});
    ExpectTitleLitByTheKeys(f[2]);
    ExpectNoBoxButThePrologues(r.err);
    EXPECT_EQ(SlotRecord(game, 0).stage, 13);

    // Scripts without any stage: the continue says why and the ring stays, the slot as it was.
    vgtest::WriteBytes(game.work() + "/data/scripts/script.x", script + "\nStage1 = nil\nStage2 = nil\n");
    ForgeSlotStage(game, 0, 3);
    InputScript none;
    none.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "UP").Tap(480, "Z");
    none.Tap(640, "Z").Tap(650, "RIGHT").Tap(654, "LEFT").Tap(720, "Z");
    const std::vector<Frame> ring = PlayFrontEnd(game, none, 900, {900}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectPictures({{&ring[0], "System\\Slot\\fukidasi.png", 32, 320}});
    const size_t box = r.err.find("[msgbox]", r.err.find("opening.ogv"));
    ASSERT_NE(box, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" 3 ", box), std::string::npos) << r.err.substr(box);
    EXPECT_EQ(r.err.find("[msgbox]", box + 1), std::string::npos) << r.err.substr(box);
    EXPECT_EQ(SlotRecord(game, 0).stage, 3);
}

// A stage that waits on a line of its message box is not held for ever: a player who keeps the
// fire button down from the character select on, and one who presses nothing, both see the line
// go on by itself, the stage clear and the completed run reach the thank-you screen and the
// title; the held button gets there sooner.
TEST(ShootingFrontEnd, AStageMessageGoesOnForAHeldOrAnIdleFireButton) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "idle");
        ShootingGame game;
        const std::string script = vgtest::ReadBytes(game.work() + "/data/scripts/script.x");
        ASSERT_FALSE(script.empty());
        vgtest::WriteBytes(game.work() + "/data/scripts/script.x",
                           script +
                               "\nfunction Stage1()\n  StgPlayer_Create()\n  Text(\"line\")\n"
                               "  while not GetPrompt() do coroutine.yield() end\n  CloseTextWindow()\n"
                               "  Shooting_StageClear()\n  Screen_BlackOut()\n"
                               "  while true do coroutine.yield() end\nend\nStage2 = nil\n");
        InputScript in;
        in.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "UP").Tap(480, "Z");
        in.Tap(640, "Z").Tap(650, "RIGHT").Tap(654, "LEFT").Tap(720, "Z");
        in.Tap(760, "DOWN").Tap(770, "Z");
        in.Tap(910, "RETURN");
        in.Tap(926, "RIGHT").Tap(930, "LEFT").Tap(976, "Z");
        std::string text = in.text();
        text += held ? "@pump 1116 key Z down\n" : "@pump 1116 key Z down\n@pump 1118 key Z up\n";
        const std::string input = game.path("input.txt"), dumps = game.path("dumps");
        vgtest::WriteBytes(input, text);
        const e2e::RunResult r = game.Run(
            {"VG_MAX_FRAMES=3000", "VG_DUMP_FRAMES=1850,2550", "VG_DUMP_DIR=" + dumps, "VG_INPUT=" + input},
            {"--shooting"});
        ASSERT_EQ(r.status, 0) << r.err;
        const vgshooting::PicturePoint thanks = vgshooting::OpaquePointOf("system\\staffroll\\thanks.PNG");
        ASSERT_TRUE(thanks.found);
        const Frame early = Dump(dumps, 1850), late = Dump(dumps, 2550);
        EXPECT_EQ(early.at(thanks.x, thanks.y) == thanks.rgb, held) << "the held button goes on sooner";
        EXPECT_EQ(late.at(thanks.x, thanks.y) == thanks.rgb, !held)
            << "the idle player gets there too, later";
        ExpectNoBoxButThePrologues(r.err);
        EXPECT_EQ(SlotRecord(game, 0).stage, 13);
    }
}

// A game whose screen is 1280 x 720: the front-end plays in a 1024 x 576 view centred on it. The
// option screen's settings page, laid out in the game's 1280 x 720 pixels, is scaled into the
// view: the page fills the view and its back button, at (1050, 610) of the page, shows at 0.8 of
// that inside the view and takes the mouse there, which closes the page.
TEST(ShootingFrontEnd, TheSettingsPageIsScaledIntoTheFrontEndsView) {
    ShootingGame game("width=\"1280\" height=\"720\"");
    std::string system = vgtest::ReadBytes(game.work() + "/data/system.xml");
    system +=
        "<mainconfig base=\"cfg\\\\base.png\" x=\"0\" y=\"0\">\n"
        "<back x=\"1050\" y=\"610\" file=\"cfg\\\\back.png\" over=\"cfg\\\\back.png\"/>\n"
        "</mainconfig>\n";
    vgtest::WriteBytes(game.work() + "/data/system.xml", system);
    const uint32_t base = 0x203050u, back = 0xE08020u;
    fs::create_directories(game.work() + "/data/cfg");
    ASSERT_TRUE(vgtest::WritePngFile(game.work() + "/data/cfg/base.png",
                                     std::vector<uint32_t>(1280 * 720, 0xFF000000u | base), 1280, 720));
    ASSERT_TRUE(vgtest::WritePngFile(game.work() + "/data/cfg/back.png",
                                     std::vector<uint32_t>(120 * 40, 0xFF000000u | back), 120, 40));
    // The title's menus stand at (50, 290 + 40 i) of the view, which starts at (128, 72).
    InputScript in;
    in.Tap(430, "Z").Click(520, 128 + 66, 72 + 386).Click(620, 128 + 66, 72 + 426);  // "extra", "option"
    in.Click(840, 128 + 888, 72 + 504);                                              // the back button
    e2e::RunResult r;
    const std::vector<Frame> f = PlayFrontEnd(game, in, 900, {820, 900}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    const Frame &page = f[0], &closed = f[1];
    ASSERT_EQ(page.width, 1280);
    EXPECT_EQ(page.at(128 + 300, 72 + 100), base) << "the page fills the view";
    EXPECT_EQ(page.at(100, 40), 0u) << "the margin stays black";
    EXPECT_EQ(page.at(128 + 888, 72 + 504), back) << "the back button inside the view";
    EXPECT_EQ(page.at(128 + 840 - 4, 72 + 504), base) << "at 0.8 of its place and size";
    EXPECT_EQ(page.at(128 + 840 + 96 + 4, 72 + 504), base);
    EXPECT_EQ(page.at(128 + 888, 72 + 488 + 32 + 4), base);
    EXPECT_NE(closed.at(128 + 300, 72 + 100), base) << "the click on the back button closed the page";
}

// A stage script of the test's own passes NaN and infinities into bodies, forces, places and
// effects, pushes a body with a force beyond the physics' reach and draws an enemy a billion times
// its size: each such call is reported once by name and skipped, the huge enemy draws, and the
// stage plays on.
TEST(ShootingFrontEnd, AHostileStageScriptsNumbersAreRefusedAndTheStagePlaysOn) {
    ShootingGame game;
    vgtest::WriteBytes(game.work() + "/data/scripts/script.x", vgshooting::SampleScript() + R"(
function Stage1()
  g_zako = Sprite_Load("enemy\\zako\\zako.ssf")
  StgPlayer_Create()
  local nan, inf = 0/0, 1/0
  StgEnemy_CreateDynamicBody("Huge", 0, nan, 0, 0)
  StgEnemy_CreateDynamicCircleBody("Huge", 0, 0, inf, 0)
  StgEnemy_CreateStaticBigBody("Huge", 0, -1e300, 0, 0)
  StgEnemy_CreateDynamicBigBody("Huge", 0, 0, 0, -1/0)
  Effect_Create2D(g_zako, 0, 1100, nan, 0)
  StgEnemy_Create("Huge", 0, 200, 0, 0)
  while true do coroutine.yield() end
end
function Huge()
  StgEnemy_SetSprite(g_zako)
  StgEnemy_SetHitPoint(999999999)
  StgEnemy_SetScale(1e9, -1e9)
  StgEnemy_AddForce(0/0, 0)
  StgEnemy_AddImpact(0, 3e38)
  while true do
    StgEnemy_SetPosition(200, 1/0)
    coroutine.yield()
  end
end
)");
    InputScript in;
    in.Tap(430, "Z").Tap(470, "DOWN").Tap(474, "DOWN").Tap(480, "Z");  // the prompt, then "extra"
    in.Tap(520, "DOWN").Tap(524, "UP").Tap(530, "Z");                  // the stage select
    in.Tap(660, "RIGHT").Tap(680, "Z");                                // stage 1
    in.Tap(690, "DOWN").Tap(694, "UP").Tap(720, "Z");                  // normal mode
    in.Tap(756, "DOWN").Tap(760, "UP").Tap(770, "Z");                  // the first character
    in.Tap(806, "DOWN").Tap(816, "Z");                                 // normal difficulty
    in.Tap(960, "Z");                                                  // the map starts the stage
    e2e::RunResult r;
    const std::vector<Frame> f = PlayFrontEnd(game, in, 1010, {1010}, r);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectPictures({
        {&f[0], "player\\tolvimar\\tolvmar.ssf", 242, 288},
        {&f[0], "player\\tolvimar\\life_icon.png", 32, 48},
    });
    for (const char* refused : {"StgEnemy_CreateDynamicBody: argument 3 is not a usable number (nan)",
                                "StgEnemy_CreateDynamicCircleBody: argument 4 is not a usable number (inf)",
                                "StgEnemy_CreateDynamicBigBody: argument 5 is not a usable number (-inf)",
                                "StgEnemy_AddImpact: argument 2 is not a usable number (too large)",
                                "Effect_Create2D: argument 4 is not a usable number (nan)",
                                "StgEnemy_AddForce: argument 1 is not a usable number (nan)",
                                "StgEnemy_SetPosition: argument 2 is not a usable number (inf)"})
        EXPECT_NE(r.err.find(refused), std::string::npos) << refused << "\n" << r.err.substr(0, 4000);
}

}  // namespace
