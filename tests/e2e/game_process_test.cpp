// The game executable run as a player's machine runs it: a working folder holding the game
// definition, a private user-data folder, headless presents, scripted input and frame dumps.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/codec/container.h"
#include "core/config/global_config.h"
#include "core/config/ini.h"
#include "core/save/global_flag.h"
#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 text whatever the execution character set of this file.
using vgtest::Utf8;

using e2e::RunResult;

// One game process: a copy of a game of the source tree (the demo unless named) as its working
// folder, fresh user-data and home folders, and only the environment the test gives it (plus the
// sanitizer options, if any).
class GameRun {
public:
    explicit GameRun(const char* game = "demo") {
        fs::copy(fs::path(VG_SOURCE_DIR) / game, work(), fs::copy_options::recursive);
        fs::create_directories(dataHome());
        fs::create_directories(home());
    }

    std::string work() const { return root_ / "work"; }
    std::string dataHome() const { return root_ / "xdg"; }
    std::string home() const { return root_ / "home"; }
    std::string userFolder() const { return root_ / "xdg/Vestrigal/Demo"; }
    std::string path(const std::string& name) const { return root_ / name; }

    // fileSizeLimit: the RLIMIT_FSIZE of the game's process in bytes (-1: none); args: the
    // command-line arguments.
    RunResult Run(std::vector<std::string> env, long fileSizeLimit = -1,
                  std::vector<std::string> args = {}) const {
        return e2e::RunGame(work(), std::move(env), dataHome(), home(), root_ / "stderr.txt", fileSizeLimit,
                            std::move(args));
    }

private:
    vgtest::TempDir dir_;
    fs::path root_ = dir_.path();
};

// The frame dumps "<dir>/frame-NNNNNN.png" of the given presents, decoded; one that cannot be
// read is a test failure and is left out.
std::vector<plat::gfx::DecodedImage> ReadDumps(const std::string& dir, std::initializer_list<int> presents) {
    std::vector<plat::gfx::DecodedImage> frames;
    for (int n : presents) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        const std::string png = vgtest::ReadBytes(dir + name);
        auto decoded = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        if (!decoded.ok()) {
            ADD_FAILURE() << dir << name << ": " << decoded.error;
            continue;
        }
        frames.push_back(std::move(decoded.value));
    }
    return frames;
}

uint32_t Rgb(const plat::gfx::DecodedImage& img, int x, int y) {
    return img.pixels[static_cast<size_t>(y) * img.width + x] & 0xFFFFFFu;
}

// The pixels of [x1, x2) x [y1, y2), row by row.
std::vector<uint32_t> AreaPixels(const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2) {
    std::vector<uint32_t> px;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) px.push_back(img.pixels[static_cast<size_t>(y) * img.width + x]);
    return px;
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// "SECTION/KEY" of every key in an INI file.
std::set<std::string> IniKeys(const std::string& file) {
    CIniFile ini;
    EXPECT_TRUE(ini.Load(file)) << file;
    std::set<std::string> keys;
    for (const CIniFile::Section& s : ini.sections())
        for (const auto& kv : s.keys) keys.insert(s.name + "/" + kv.first);
    return keys;
}

// The demo's full-screen day and night pictures (tools/demo) off their lighter lines: the day's
// every 160 pixels across and down, the night's at y 90, 270, 450 and 630.
uint32_t DayPicture(int x, int y) {
    return uint32_t(40 + 160 * y / 719) << 16 | uint32_t(60 + 100 * x / 1279) << 8 |
           uint32_t(160 - 100 * y / 719);
}
uint32_t NightPicture(int x, int y) {
    return uint32_t(20 + 20 * y / 719) << 16 | uint32_t(30 + 50 * y / 719) << 8 |
           uint32_t(80 + 100 * x / 1279);
}

// A picture of the demo's data folder ("demo/bg/town.png"), decoded once.
const plat::gfx::DecodedImage& DemoDataPicture(const std::string& name) {
    static std::map<std::string, plat::gfx::DecodedImage> pictures;
    auto it = pictures.find(name);
    if (it == pictures.end()) {
        const std::string png = vgtest::ReadBytes((fs::path(VG_SOURCE_DIR) / "demo/data" / name).string());
        auto decoded = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        EXPECT_TRUE(decoded.ok()) << name;
        it =
            pictures.emplace(name, decoded.ok() ? std::move(decoded.value) : plat::gfx::DecodedImage{}).first;
    }
    return it->second;
}

// The pixel (x, y) of a picture of the demo's data folder, 0xRRGGBB.
uint32_t DemoDataPixel(const std::string& name, int x, int y) {
    const plat::gfx::DecodedImage& picture = DemoDataPicture(name);
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 0;
    return Rgb(picture, x, y);
}

// The opaque pixels of one colour (0xRRGGBB) in a picture of the demo's data folder: drawn unscaled
// on the screen they keep that colour, whatever lies under them.
int DemoDataInk(const std::string& name, uint32_t colour) {
    const plat::gfx::DecodedImage& picture = DemoDataPicture(name);
    return int(std::count(picture.pixels.begin(), picture.pixels.end(), 0xFF000000u | colour));
}
uint32_t TownPicture(int x, int y) {
    return DemoDataPixel("demo/bg/town.png", x, y);
}

// The largest sample magnitude of the headless mix (44100 Hz stereo 16-bit WAV bytes) between
// two times in seconds; 0 without a data chunk.
int MixPeak(const std::string& wav, double from, double to) {
    const size_t data = wav.find("data");
    if (data == std::string::npos) return 0;
    int p = 0;
    for (size_t i = data + 8 + size_t(from * 44100) * 4;
         i + 1 < wav.size() && i < data + 8 + size_t(to * 44100) * 4; i += 2)
        p = std::max(p, std::abs(int(int16_t(uint8_t(wav[i]) | (uint8_t(wav[i + 1]) << 8)))));
    return p;
}

size_t CountEntries(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(folder)) ++n;
    return n;
}

// The frames a run dumped, in the order asked; a frame that cannot be read fails the test.
std::vector<plat::gfx::DecodedImage> DumpsInOrder(const std::string& dir, const std::vector<int>& at) {
    std::vector<plat::gfx::DecodedImage> f;
    for (int n : at) {
        auto one = ReadDumps(dir, {n});
        if (one.size() == 1) f.push_back(std::move(one[0]));
    }
    return f;
}

std::string FrameList(const std::vector<int>& at) {
    std::string list;
    for (int f : at) list += (list.empty() ? "" : ",") + std::to_string(f);
    return list;
}

TEST(GameProcess, BinaryIsBuilt) {
    ASSERT_TRUE(fs::exists(e2e::GameBinary())) << e2e::GameBinary();
}

// A normal headless run: it presents exactly the frames asked for, exits 0, and leaves the user
// folder with a complete settings file and a system save, without touching the working folder's log.
TEST(GameProcess, HeadlessRunCreatesUserFilesAndKeepsLog) {
    GameRun game;
    const std::string oldLog = "an earlier session's log\r\n";
    vgtest::WriteBytes(game.work() + "/log.txt", oldLog);

    RunResult r =
        game.Run({"VG_MAX_FRAMES=120", "VG_DUMP_FRAMES=120,121", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Present 120 was dumped and no present 121 happened.
    EXPECT_TRUE(fs::exists(game.path("dumps/frame-000120.png"))) << r.err;
    EXPECT_FALSE(fs::exists(game.path("dumps/frame-000121.png")));

    EXPECT_TRUE(fs::is_directory(game.userFolder()));
    EXPECT_TRUE(fs::is_directory(game.userFolder() + "/SaveData"));
    EXPECT_EQ(vgtest::ReadBytes(game.work() + "/log.txt"), oldLog);

    // The settings file: its header line, and every key a fresh settings object writes.
    const std::string iniPath = game.userFolder() + "/vestrigal.ini";
    const std::string ini = vgtest::ReadBytes(iniPath);
    const std::string header = "//- vestrigal2.0 config\r\n";
    ASSERT_GE(ini.size(), header.size());
    EXPECT_EQ(ini.substr(0, header.size()), header);
    vgtest::TempDir fresh;
    { CGlobalConfig reference(fresh.path() + "/", 1280, 720, 32); }
    std::set<std::string> expected = IniKeys(fresh / "vestrigal.ini");
    EXPECT_GT(expected.size(), 40u);  // the volumes, 20 voices, screen, pad, network and play keys
    EXPECT_EQ(IniKeys(iniPath), expected);

    // The system save: a container whose record is the whole system block, marked for the
    // 16-byte trailer (with its checksum) that follows it.
    const std::string save = vgtest::ReadBytes(game.userFolder() + "/SaveData/global.vgz");
    ASSERT_GE(save.size(), kContainerHeaderSize);
    EXPECT_EQ(save.substr(0, 4), std::string("vlz\0", 4));
    EXPECT_EQ(Le32(save, 4), 16u);
    EXPECT_EQ(Le32(save, 16), globalflag::kBlockSize);
    ASSERT_EQ(save.size(), kContainerHeaderSize + Le32(save, 20) + 16);
    EXPECT_EQ(save.substr(kContainerHeaderSize + Le32(save, 20), 4), "VSUM");
}

// Without the game definition the game says so in a message box, fails, and creates nothing
// in the user's data folder.
TEST(GameProcess, MissingDefinitionFailsWithMessageAndWritesNothing) {
    GameRun game;
    fs::remove(game.work() + "/vestrigal.xml");
    RunResult r = game.Run({"VG_MAX_FRAMES=30"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(Utf8(u8"[msgbox] 致命的エラー: vestrigal.xml 読み込みに失敗しました\n")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(CountEntries(game.dataHome()), 0u);
}

// The same scripted input gives the same frames, byte for byte, in two separate processes. The
// script turns on the coordinate overlay (F12) and moves the mouse, so the frames show the input.
TEST(GameProcess, ScriptedRunsDumpIdenticalFrames) {
    GameRun game;
    fs::remove_all(game.work() + "/data/demo");  // the demo's opening moves on its own: keep the scene still
    vgtest::WriteBytes(game.path("input.txt"),
                       "# overlay on, then the mouse moves, clicks and scrolls\n"
                       "@pump 5 mouse 640 360\n"
                       "@pump 20 key Z down\n"
                       "@pump 22 key Z up\n"
                       "@pump 30 key F12 down\n"
                       "@pump 31 key F12 up\n"
                       "@pump 40 mouse 100 50 left\n"
                       "@pump 42 mouse 120 60\n"
                       "@pump 44 wheel -1\n");
    const std::vector<int> frames = {1, 32, 50, 60};
    const std::string list = FrameList(frames);

    std::vector<std::string> dumps[2];
    for (int run = 0; run < 2; ++run) {
        const std::string dir = game.path("dumps" + std::to_string(run));
        RunResult r = game.Run({"VG_MAX_FRAMES=60", "VG_INPUT=" + game.path("input.txt"),
                                "VG_DUMP_FRAMES=" + list, "VG_DUMP_DIR=" + dir});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;  // the script was accepted
        for (int f : frames) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06d.png", f);
            dumps[run].push_back(vgtest::ReadBytes(dir + name));
            EXPECT_GT(dumps[run].back().size(), 8u) << "run " << run << " frame " << f;
        }
    }
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(dumps[0][i] == dumps[1][i]) << "frame " << frames[i];
    EXPECT_NE(dumps[0][0], dumps[0][1]);  // the overlay appeared
    EXPECT_NE(dumps[0][1], dumps[0][2]);  // and followed the mouse
    EXPECT_EQ(dumps[0][2], dumps[0][3]);  // nothing changed after the last event
}

// The demo's own front-end (--shooting): the notice and the opening skipped by Z, the title, then
// two clicks on the title's menus (main menu at (50, 290 + 40i), 240 x 32, of the 1024 x 576 view)
// to one of its screens. The view is centred on the demo's 1280 x 720 screen, 128 x 72 of black
// margin round it, and clicks are read in the view's pixels. Pictures by their generators'
// rules (tools/demofrontend; the galleries' locked cells are the sample data's placeholders on
// the demo's grid at (100, 100), 260 apart).
TEST(GameProcess, DemoFrontEndIsCentredAndItsMenusOpenTheMedalsAndBothGalleries) {
    constexpr int kLeft = 128, kTop = 72;  // the view on the screen
    const int extra = kTop + 290 + 2 * 40 + 16, bonus = kTop + 290 + 3 * 40 + 16;
    const struct {
        const char* screen;
        int firstRow, secondRow;  // screen y of the two buttons clicked at x 278
    } cases[] = {{"medals", extra, kTop + 290 + 2 * 40 + 18},
                 {"pictures", bonus, kTop + 290 + 1 * 40 + 16},
                 {"scenes", bonus, kTop + 290 + 2 * 40 + 16}};
    // The title picture as the writer drew it, and a point of the name's gold on it.
    const std::string titleBytes =
        vgtest::ReadBytes(std::string(VG_SOURCE_DIR) + "/demo/data/System/title/titleex.png");
    auto titlePicture =
        plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(titleBytes.data()), titleBytes.size());
    ASSERT_TRUE(titlePicture.ok()) << titlePicture.error;
    ASSERT_EQ(titlePicture.value.width, 1024);
    int goldX = -1;
    constexpr int kNameRow = 170;
    for (int x = 0; x < 1024 && goldX < 0; ++x) {
        const uint32_t p = Rgb(titlePicture.value, x, kNameRow);
        if ((p >> 16) > 0xD0 && (p & 0xFF) < 0x90) goldX = x;
    }
    ASSERT_GE(goldX, 0) << "the name's gold on the title picture's row " << kNameRow;
    const uint32_t gold = Rgb(titlePicture.value, goldX, kNameRow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        GameRun game;
        std::string input =
            "@pump 5 key Z down\n@pump 7 key Z up\n@pump 70 key Z down\n@pump 72 key Z up\n"
            "@pump 190 key Z down\n@pump 192 key Z up\n";
        for (const auto& [pump, y] : {std::pair{230, c.firstRow}, std::pair{270, c.secondRow}})
            for (int i = 0; i < 3; ++i)
                input += "@pump " + std::to_string(pump + 2 * i) + " mouse 278 " + std::to_string(y) +
                         (i == 1 ? " left\n" : "\n");
        vgtest::WriteBytes(game.path("input.txt"), input);
        const std::string dir = game.path("dumps");
        RunResult r = game.Run({"VG_MAX_FRAMES=460", "VG_INPUT=" + game.path("input.txt"),
                                "VG_DUMP_FRAMES=180,460", "VG_DUMP_DIR=" + dir},
                               -1, {"--shooting"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
        const auto frames = ReadDumps(dir, {180, 460});
        ASSERT_EQ(frames.size(), 2u);
        const auto& title = frames[0];
        const auto& screen = frames[1];
        ASSERT_EQ(title.width, 1280);
        for (const auto& f : frames)
            for (auto [x, y] : {std::pair{10, 10},
                                {1270, 710},
                                {kLeft - 1, 360},
                                {kLeft + 1024, 360},
                                {640, kTop - 1},
                                {640, kTop + 576}})
                EXPECT_EQ(Rgb(f, x, y), 0u) << "the margin at " << x << "," << y;
        // The title: its picture at the view's corner, and the start prompt's white letters
        // centred on (512, 450).
        EXPECT_EQ(Rgb(title, kLeft + goldX, kTop + kNameRow), gold);
        EXPECT_NE(Rgb(title, goldX, kNameRow), gold);
        int white = 0;
        for (int y = kTop + 440; y < kTop + 460; ++y)
            for (int x = kLeft + 400; x < kLeft + 624; ++x) white += Rgb(title, x, y) == 0xFFFFFFu;
        EXPECT_GT(white, 100) << "the start prompt";
        EXPECT_EQ(Rgb(title, kLeft + 512, kTop + 520), Rgb(titlePicture.value, 512, 520))
            << "below the prompt";
        const std::string screenName = c.screen;
        if (screenName == "medals") {
            // The window's rim at (15, 81) and the grey rings of the 46 empty cells, 12 a row, the
            // cell n at (79 + 75 (n % 12), 105 + 79 (n / 12)), its ring's top 27 pixels in.
            EXPECT_EQ(Rgb(screen, kLeft + 15, kTop + 81), 0x8090C0u);
            for (int n : {0, 11, 12, 45})
                EXPECT_EQ(Rgb(screen, kLeft + 79 + 75 * (n % 12) + 27, kTop + 105 + 79 * (n / 12) + 1),
                          0x707070u)
                    << n;
            EXPECT_NE(Rgb(screen, kLeft + 79 + 75 * 10 + 27, kTop + 105 + 79 * 3 + 1), 0x707070u)
                << "46 cells";
        } else {
            // Locked cells from (100, 100), 260 apart: two picture entries, one scene.
            const uint32_t first = Rgb(screen, kLeft + 116, kTop + 116);
            EXPECT_NE(first, 0u);
            const uint32_t backdrop = Rgb(screen, kLeft + 1000, kTop + 116);  // the sky, on the cells' row
            EXPECT_EQ(Rgb(screen, kLeft + 116 + 260, kTop + 116),
                      screenName == "pictures" ? first : backdrop);
            EXPECT_EQ(Rgb(screen, kLeft + 116 + 520, kTop + 116), backdrop);
            EXPECT_EQ(Rgb(screen, 116, 116), 0u) << "nothing at the screen's own corner";
        }
    }
}

// The fixture: the file-size limit is hit while the settings are written at exit. The game ends
// normally, the old settings file stays whole, and the player is told.
TEST(GameProcess, FileSizeLimitFailsTheWriteInsteadOfKillingTheGame) {
    GameRun game;
    ASSERT_EQ(game.Run({"VG_MAX_FRAMES=5"}).status, 0);
    const std::string settings = game.userFolder() + "/vestrigal.ini";
    std::string before = vgtest::ReadBytes(settings);
    ASSERT_GT(before.size(), 600u);
    // One more key makes the next write longer than the limit.
    before += "[ZZ]\r\nPAD=" + std::string(200, '1') + "\r\n\r\n";
    vgtest::WriteBytes(settings, before);
    RunResult r = game.Run({"VG_MAX_FRAMES=5"}, long(before.size()) - 100);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vgtest::ReadBytes(settings), before);
    EXPECT_NE(r.err.find(Utf8(u8"設定ファイルを書き込めませんでした")), std::string::npos) << r.err;
}

// The demo's figure scene (scenario\figures.txt, started at its label): the walker (a part
// animation, its blue body at (640, 420)), the mascot (a skeleton, its feet at (1100, 300)) and the
// movie layer at the top right (a 192 x 192 orb centred on (830, 180) whose round mask leaves its
// corners transparent, fading in over its first frames) all move from frame to frame, two runs
// dump the same frames, and the scene releases them all before it returns.
TEST(GameProcess, DemoFigureSceneAnimatesWalkerMascotAndMovie) {
    GameRun game;
    const std::vector<int> at = {5, 35, 50, 320};
    std::vector<plat::gfx::DecodedImage> frames[2];
    for (int run = 0; run < 2; ++run) {
        const std::string dir = game.path("figures" + std::to_string(run));
        RunResult r = game.Run({"VG_START_LABEL=FIGURES", "VG_MAX_FRAMES=320", "VG_DUMP_FRAMES=5,35,50,320",
                                "VG_DUMP_DIR=" + dir});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
        frames[run] = ReadDumps(dir, {5, 35, 50, 320});
        ASSERT_EQ(frames[run].size(), at.size());
    }
    const auto& f = frames[0];
    const auto lit = [](const std::vector<uint32_t>& px) {
        return std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFFu) != 0; });
    };
    const auto grey = [](const plat::gfx::DecodedImage& img, int x, int y) {
        const uint32_t c = Rgb(img, x, y);
        return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
    };
    const struct {
        const char* what;
        int x1, x2, y1, y2;
    } areas[] = {
        {"walker", 560, 720, 340, 460}, {"mascot", 1030, 1170, 160, 305}, {"movie", 734, 926, 84, 276}};
    for (const auto& a : areas) {
        SCOPED_TRACE(a.what);
        EXPECT_GT(lit(AreaPixels(f[1], a.x1, a.x2, a.y1, a.y2)), 1000);
        EXPECT_NE(AreaPixels(f[1], a.x1, a.x2, a.y1, a.y2), AreaPixels(f[2], a.x1, a.x2, a.y1, a.y2))
            << "moves";
        EXPECT_EQ(lit(AreaPixels(f[3], a.x1, a.x2, a.y1, a.y2)), 0) << "released";
    }
    EXPECT_EQ(Rgb(f[1], 640, 420), 0x3060D0u);  // the walker's body
    EXPECT_LT(grey(f[0], 830, 180), 3 * 200);   // the movie still fading in
    for (int i : {1, 2}) {
        EXPECT_GT(grey(f[size_t(i)], 830, 180), 3 * 230) << i;
        EXPECT_EQ(Rgb(f[size_t(i)], 738, 88), 0u) << i;
        EXPECT_EQ(Rgb(f[size_t(i)], 922, 272), 0u) << i;
    }
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_EQ(frames[0][i].pixels, frames[1][i].pixels) << "frame " << at[i] << " run to run";
}

// The demo scenario's picture scene (scenario\pictures.txt, started at its label; scenario frame n
// is present n + 1): the full-screen day background, a character fading in and walking
// left, the cross-fade to the night picture, a shake, a transition back to the day picture
// without the character, and a blackout with its fade-in.
TEST(GameProcess, DemoPictureSceneShowsItsPicturesEffectsAndBlackout) {
    GameRun game;
    const std::vector<int> at = {31, 96, 211, 239, 286, 311, 336, 367, 401, 433, 471};
    const std::string list = FrameList(at);
    RunResult r = game.Run({"VG_START_LABEL=PICTURES", "VG_MAX_FRAMES=471", "VG_DUMP_FRAMES=" + list,
                            "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(f.size(), at.size());
    // The pictures' own rules (tools/demo): day (40 + 160y/359, 60 + 100x/639, 160 - 100y/359),
    // night (20 + 20y/359, 30 + 50y/359, 80 + 100x/639), the character's dress.
    const auto day = DayPicture;
    const auto night = NightPicture;
    const uint32_t dress = 0xC83C78u;
    const auto between = [](uint32_t mix, uint32_t a, uint32_t b) {
        for (int shift : {16, 8, 0}) {
            const int m = int(mix >> shift & 255),
                      lo = std::min(int(a >> shift & 255), int(b >> shift & 255)),
                      hi = std::max(int(a >> shift & 255), int(b >> shift & 255));
            if (m < lo || m > hi || (lo != hi && (m == lo || m == hi))) return false;
        }
        return true;
    };
    EXPECT_EQ(Rgb(f[0], 100, 100), day(100, 100));  // 30: the background
    EXPECT_EQ(Rgb(f[0], 250, 250), day(250, 250));
    EXPECT_EQ(Rgb(f[0], 1250, 700), day(1250, 700));  // the whole screen
    EXPECT_EQ(Rgb(f[1], 250, 250), dress);            // 95: the character faded in, centred at 240
    EXPECT_EQ(Rgb(f[2], 100, 250), dress);            // 210: walked 140 pixels to the left
    EXPECT_NE(Rgb(f[2], 250, 250), dress);
    EXPECT_TRUE(between(Rgb(f[3], 410, 50), day(410, 50), night(410, 50)));  // 238: cross-fading
    EXPECT_EQ(Rgb(f[4], 410, 50), night(410, 50));                           // 285: night
    EXPECT_EQ(Rgb(f[4], 1250, 700), night(1250, 700));
    EXPECT_NE(AreaPixels(f[5], 0, 250, 100, 340), AreaPixels(f[6], 0, 250, 100, 340));  // 310: shaking
    EXPECT_EQ(Rgb(f[6], 100, 250), dress);
    EXPECT_TRUE(between(Rgb(f[7], 100, 250), dress, day(100, 250)));  // 366: the transition's mix
    EXPECT_EQ(Rgb(f[8], 100, 250), day(100, 250));                    // 400: day, no character
    for (auto [x, y] : {std::pair{100, 100}, {640, 420}, {830, 180}, {1210, 42}})
        EXPECT_EQ(Rgb(f[9], x, y), 0u) << x << "," << y;  // 432: the whole screen black
    EXPECT_EQ(Rgb(f[10], 100, 100), day(100, 100));       // 470: faded in again

    // A second run dumps the same frames byte for byte (the shake draws from the seeded generator).
    RunResult again = game.Run({"VG_START_LABEL=PICTURES", "VG_MAX_FRAMES=471", "VG_DUMP_FRAMES=" + list,
                                "VG_DUMP_DIR=" + game.path("dumps2")});
    ASSERT_EQ(again.status, 0) << again.err;
    for (int n : at) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        const std::string first = vgtest::ReadBytes(game.path("dumps") + name);
        EXPECT_GT(first.size(), 8u) << n;
        EXPECT_TRUE(first == vgtest::ReadBytes(game.path("dumps2") + name)) << "frame " << n << " run to run";
    }
}

// The demo scenario's screen-effect scene (scenario\screen_effects.txt, started at its label) over
// the day background of layer 0: a tone filter that greys it, the fast blur that
// pixelates it into blocks of 8 x 8, a hue filter that turns it by 120 degrees, a wipe through
// the rule picture (tools/demo: dark at the left) to the night picture, and a cross-fade back.
TEST(GameProcess, DemoScreenEffectSceneFiltersAndWipesTheBackground) {
    GameRun game;
    const std::vector<int> at = {18, 61, 94, 124, 153, 193, 228};
    const std::string list = FrameList(at);
    RunResult r = game.Run({"VG_START_LABEL=ScreenEffects", "VG_MAX_FRAMES=228", "VG_DUMP_FRAMES=" + list,
                            "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(f.size(), at.size());
    const auto day = DayPicture;
    const auto night = NightPicture;
    const auto ch = [](uint32_t p, int shift) { return int(p >> shift & 255); };
    const auto strictlyBetween = [&](uint32_t mix, uint32_t a, uint32_t b) {
        bool moved = false;
        for (int shift : {16, 8, 0}) {
            const int m = ch(mix, shift), lo = std::min(ch(a, shift), ch(b, shift)),
                      hi = std::max(ch(a, shift), ch(b, shift));
            if (m < lo || m > hi) return false;
            moved = moved || (lo != hi && m != lo && m != hi);
        }
        return moved;
    };
    const std::pair<int, int> probes[] = {{100, 100}, {20, 20}, {200, 150}, {600, 100}};
    for (auto [x, y] : probes) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // 18: grey at the picture's luma (the tone filter's Cb = Cr = 0).
        const uint32_t d = day(x, y);
        const uint32_t luma = uint32_t(77 * ch(d, 16) + 150 * ch(d, 8) + 29 * ch(d, 0) + 128) >> 8;
        EXPECT_EQ(Rgb(f[0], x, y), luma * 0x010101u);
        // 94: a hue turned by 120 degrees moves red to green, green to blue, blue to red (the
        // turn through 8-bit hue, saturation and brightness rounds by up to 2).
        const uint32_t turned = Rgb(f[2], x, y);
        EXPECT_NEAR(ch(turned, 16), ch(d, 0), 2);
        EXPECT_NEAR(ch(turned, 8), ch(d, 16), 2);
        EXPECT_NEAR(ch(turned, 0), ch(d, 8), 2);
        // 153: the wipe is over, the night picture everywhere; 228: the day picture again.
        EXPECT_EQ(Rgb(f[4], x, y), night(x, y));
        EXPECT_TRUE(strictlyBetween(Rgb(f[5], x, y), night(x, y), d)) << std::hex << Rgb(f[5], x, y);
        EXPECT_EQ(Rgb(f[6], x, y), d);
    }
    // 61: blocks of 8 x 8 of one colour each, though the picture changes within them.
    const std::vector<uint32_t> block = AreaPixels(f[1], 128, 136, 96, 104);
    EXPECT_EQ(std::count(block.begin(), block.end(), block.front()), 64);
    EXPECT_NE(day(128, 96), day(135, 103));
    EXPECT_NE(Rgb(f[1], 130, 95), Rgb(f[1], 130, 96));
    EXPECT_NE(Rgb(f[1], 127, 100), Rgb(f[1], 128, 100));
    // 124: the wipe is under way: the dark left of the rule already shows night, its middle mixes
    // and its bright right still holds the captured day picture.
    EXPECT_EQ(Rgb(f[3], 20, 20), night(20, 20));
    EXPECT_TRUE(strictlyBetween(Rgb(f[3], 200, 150), night(200, 150), day(200, 150)))
        << std::hex << Rgb(f[3], 200, 150);
    EXPECT_EQ(Rgb(f[3], 600, 100), day(600, 100));
}

// The story's page of markup (scenario\story.txt from its label STORYMARKUP) typed into the message
// window at (660, 470): at frame 16 the window is still opening and nothing is typed; at 22 the
// first line is being typed, nothing of the second; at 40 the page stands whole, the ruby over
// 文章, the large gold 大 and the blue 色 of the second line; at 80 it is unchanged. The sound cue
// after the first line's closing bracket plays the chime, and nothing sounds before it.
TEST(GameProcess, DemoTypesItsMarkupPage) {
    GameRun game;
    RunResult r = game.Run({"VG_START_LABEL=STORYMARKUP", "VG_MAX_FRAMES=80", "VG_DUMP_FRAMES=16,22,40,80",
                            "VG_DUMP_DIR=" + game.path("dumps"), "VG_AUDIO_DUMP=" + game.path("mix.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), {16, 22, 40, 80});
    ASSERT_EQ(f.size(), 4u);
    const auto count = [](const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2, auto is) {
        int n = 0;
        for (uint32_t p : AreaPixels(img, x1, x2, y1, y2))
            n += is(int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255));
        return n;
    };
    const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    const auto gold = [](int r, int g, int b) { return r >= 0xF0 && g >= 0xB0 && g <= 0xD0 && b <= 0x60; };
    const auto blue = [](int r, int g, int b) { return b >= 0xC0 && b > r + 0x40 && g > r + 0x20; };
    const auto firstLine = [&](const plat::gfx::DecodedImage& img) {
        return count(img, 690, 1110, 496, 522, white);
    };
    const auto ruby = [&](const plat::gfx::DecodedImage& img) {
        return count(img, 890, 960, 480, 495, white);
    };
    const auto large = [&](const plat::gfx::DecodedImage& img) {
        return count(img, 700, 760, 545, 605, gold);
    };
    const auto coloured = [&](const plat::gfx::DecodedImage& img) {
        return count(img, 700, 1100, 530, 610, blue);
    };
    EXPECT_EQ(firstLine(f[0]) + large(f[0]), 0);
    EXPECT_GT(firstLine(f[1]), 0);
    EXPECT_LT(firstLine(f[1]), firstLine(f[2]));
    EXPECT_EQ(large(f[1]) + coloured(f[1]) + ruby(f[1]), 0);
    EXPECT_GT(firstLine(f[2]), 1000);
    EXPECT_GT(ruby(f[2]), 20);
    EXPECT_GT(large(f[2]), 60);
    EXPECT_GT(coloured(f[2]), 60);
    EXPECT_EQ(AreaPixels(f[2], 680, 1240, 480, 610), AreaPixels(f[3], 680, 1240, 480, 610));

    const std::string wav = vgtest::ReadBytes(game.path("mix.wav"));
    ASSERT_NE(wav.find("data"), std::string::npos);
    const auto peak = [&](double from, double to) { return MixPeak(wav, from, to); };
    EXPECT_EQ(peak(0.0, 0.3), 0);
    EXPECT_GT(peak(0.35, 0.5), 4000);
}

}  // namespace

namespace {

// A play-through of the story's end (scenario\festival.txt, ending.txt) by one device alone:
// mouse, keyboard or pad, and the ribbon chosen (0 blue, 1 red).
enum class Device { kMouse, kKeyboard, kPad };
struct PlayThroughCase {
    const char* name;
    Device device;
    int ribbon;
};
void PrintTo(const PlayThroughCase& c, std::ostream* os) {
    *os << c.name;
}

// Input by one device: a page turn every 20 frames from frame 100 to `turnsEnd` (a click away from
// every button, Z, the pad's first button), which changes nothing where no page waits, and the
// choices (frame, index) of `choices`, near which no page turn falls. The mouse points at the
// choice (the text choices' bars and the picture choices' buttons, at y 278 and 368 from x 550)
// and clicks; keyboard and pad press up first (it shows the focus on the first choice, or keeps it
// there when a page turn's press made on the choice showed it already), step down to the choice
// and decide. A choice's index may be past
// the second bar (the title's five): the mouse then points at the bar 90 pixels on.
std::string PlayThroughInput(Device device, const std::vector<std::pair<int, int>>& choices, int turnsEnd) {
    std::vector<std::pair<int, std::string>> events;
    const auto tap = [&](int at, const std::string& down, const std::string& up) {
        events.emplace_back(at, down);
        events.emplace_back(at + 2, up);
    };
    const auto decide = [&](int at) {
        if (device == Device::kKeyboard) tap(at, "key Z down", "key Z up");
        if (device == Device::kPad) tap(at, "pad button 1 down", "pad button 1 up");
    };
    if (device == Device::kPad) events.emplace_back(1, "pad connect");
    for (int at = 100; at < turnsEnd; at += 20) {
        bool nearChoice = false;
        for (auto [c, index] : choices) nearChoice |= at > c - 12 && at < c + 40;
        if (nearChoice) continue;
        if (device == Device::kMouse)
            tap(at, "mouse 200 600 left", "mouse 200 600");
        else
            decide(at);
    }
    for (auto [at, index] : choices) {
        if (device == Device::kMouse) {
            const std::string point = "mouse 640 " + std::to_string(278 + 90 * index);
            events.emplace_back(at, point);
            tap(at + 4, point + " left", point);
            continue;
        }
        for (int m = 0; m <= index; ++m) {
            const std::string dir = m == 0 ? "up" : "down";
            if (device == Device::kKeyboard)
                tap(at, "key " + std::string(m == 0 ? "Up" : "Down") + " down",
                    "key " + std::string(m == 0 ? "Up" : "Down") + " up");
            else
                tap(at, "pad dpad " + dir, "pad dpad none");
            at += 4;
        }
        decide(at);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::string script;
    for (const auto& [at, what] : events) script += "@pump " + std::to_string(at) + " " + what + "\n";
    return script;
}

class DemoPlayThrough : public ::testing::TestWithParam<PlayThroughCase> {};

// The story's end played from the eve of the festival (its label FINALE) to the title, with the
// mouse only, the keyboard only or the pad only: the night with both characters standing and the
// choice of the evening (the museum), the festival's square and the ribbon choice, the museum's
// ending under its lanterns with the ribbon chosen, the staff roll, and the title again. There the
// first press shows the focus on the first choice, not on the last one decided: the keyboard's
// one step down from there opens the load screen; mouse and pad choose to quit, are asked first,
// and confirm, which ends the game. No box appears on the way, and the read-text file is kept.
TEST_P(DemoPlayThrough, ReachesTheEndingAndTheTitleAgain) {
    VG_SKIP_LONG_PLAY_UNDER_SANITIZERS();
    const PlayThroughCase& c = GetParam();
    const int night = 395, ribbons = 739, ending = 1255, roll = 1900, titleAgain = 2758, after = 2890,
              gone = 2940;
    GameRun game;
    std::vector<std::pair<int, int>> choices = {{400, 1}, {740, c.ribbon}};
    if (c.device == Device::kKeyboard)
        choices.push_back({2760, 1});  // "つづきから"
    else
        choices.insert(choices.end(), {{2760, 4}, {2830, 0}});  // "おわる", then "ゲームを終わる"
    vgtest::WriteBytes(game.path("input.txt"), PlayThroughInput(c.device, choices, 2710));
    const std::vector<int> at = {night, ribbons, ending, roll, titleAgain, after};
    RunResult r = game.Run({"VG_START_LABEL=FINALE", "VG_MAX_FRAMES=" + std::to_string(gone + 100),
                            "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=" + FrameList(at) + "," + std::to_string(gone),
                            "VG_DUMP_DIR=" + game.path("dumps"), "VG_AUDIO_DUMP=" + game.path("mix.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(game.path("dumps/frame-00" + std::to_string(gone) + ".png")),
              c.device == Device::kKeyboard)
        << "the confirmed quit ended the game";
    EXPECT_TRUE(fs::exists(game.userFolder() + "/vestrigal.mfl"));
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(f.size(), at.size());
    const uint32_t blue = 0x2E6FD0u, red = 0xC05030u, panelRim = 0x505868u;
    const auto count = [](const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2,
                          uint32_t colour) {
        const std::vector<uint32_t> px = AreaPixels(img, x1, x2, y1, y2);
        return std::count_if(px.begin(), px.end(),
                             [colour](uint32_t p) { return (p & 0xFFFFFFu) == colour; });
    };
    const auto data = [](const std::string& name, int x, int y) { return DemoDataPixel(name, x, y); };
    // The night: the stars over the town, Aoi's white blouse and Minato's coverall, the two choices.
    EXPECT_EQ(Rgb(f[0], 30, 30), data("demo/bg/night.png", 30, 30));
    EXPECT_GT(count(f[0], 150, 350, 250, 400, 0xF8F8FCu), 3000) << "Aoi";
    EXPECT_GT(count(f[0], 380, 650, 400, 550, 0x7A8C6Au), 1000) << "Minato";
    EXPECT_GT(count(f[0], 560, 940, 340, 396, 0xFFFFFFu), 100) << "the second choice's words";
    // The festival: the ribbons on their panel; on the keys, the page turn's press made on the
    // choice has shown the focus on the first ribbon (lit) and chosen nothing.
    const uint32_t litBlue = 0x90B8F0u;
    EXPECT_EQ(Rgb(f[1], 600, 270), c.device == Device::kMouse ? blue : litBlue);
    EXPECT_EQ(Rgb(f[1], 600, 368), red);
    // The museum's ending: its lit windows, the ribbon chosen in the middle.
    EXPECT_EQ(Rgb(f[2], 400, 380), data("demo/cg/lanterns.png", 400, 380));
    EXPECT_EQ(Rgb(f[2], 640, 328), c.ribbon == 0 ? blue : red);
    // The staff roll over the last picture, and the title again.
    EXPECT_NE(AreaPixels(f[3], 0, 1280, 600, 720), AreaPixels(f[2], 0, 1280, 600, 720));
    EXPECT_EQ(Rgb(f[4], 100, 40), data("demo/title/title.png", 100, 40));
    EXPECT_GT(count(f[4], 450, 840, 250, 306, 0xFFFFFFu), 100);
    if (c.device == Device::kKeyboard) {
        // The second panel's rim: the keys' focus lights the first.
        EXPECT_EQ(Rgb(f[5], 660, 145), panelRim) << "the load screen, one step below the first choice";
    } else {
        EXPECT_GT(count(f[5], 560, 940, 250, 306, 0xFFFFFFu), 100) << "the question before quitting";
        EXPECT_NE(Rgb(f[5], 100, 40), 0u);
    }

    // The music sounds under the night's first page.
    EXPECT_GT(MixPeak(vgtest::ReadBytes(game.path("mix.wav")), 1.0, 2.0), 1000);
}

INSTANTIATE_TEST_SUITE_P(GameProcess, DemoPlayThrough,
                         ::testing::Values(PlayThroughCase{"MouseBlue", Device::kMouse, 0},
                                           PlayThroughCase{"KeyboardRed", Device::kKeyboard, 1},
                                           PlayThroughCase{"PadRed", Device::kPad, 1}),
                         [](const ::testing::TestParamInfo<PlayThroughCase>& info) {
                             return std::string(info.param.name);
                         });

// The two plans the week's tests make on the schedule: five days in the library, or five in the
// hangar. With the mouse the shop sells flowers for the exhibit to the first and a charm for the
// plane to the second.
enum class Plan { kStudy, kHangar };

// The week played by one device, from its plan (the label SEVENDAYS). Keyboard and pad decide every
// 8 frames (a page typed out, then turned; on the schedule, the shop and the map the first decide
// only shows the focus, then the first group's first level five times and 決定; the shop's first
// card; the map's first place); for the hangar they wait on the schedule from frame 100 to 148 and
// step right four times, to the last group, first (the first step only shows the focus). The mouse
// clicks every 8 frames where no button lies (a page turn, nothing elsewhere), and clicks the
// schedule's group, its first level five times and 決定, and a card of the shop. At the two choices
// (frame, index 1: stay at the museum, the red ribbon) keyboard and pad step down three times, 15
// frames apart, and decide: a step shows the focus on the first bar, the next moves it to the
// second, the last bar, where a third stays (whether the first came before the choice took
// presses or not); no decide falls from a little before a choice until it is decided (the last
// page before it turned, no press on it). The mouse points at the second bar and clicks.
std::string WeekInput(Device device, Plan plan, const std::vector<int>& choices, int end) {
    std::vector<std::pair<int, std::string>> events;
    const auto tap = [&](int at, const std::string& down, const std::string& up) {
        events.emplace_back(at, down);
        events.emplace_back(at + 2, up);
    };
    const auto click = [&](int at, int x, int y) {
        const std::string point = "mouse " + std::to_string(x) + " " + std::to_string(y);
        events.emplace_back(at - 4, point);
        tap(at, point + " left", point);
    };
    if (device == Device::kMouse) {
        // The schedule's group buttons at y 477 (library x 275, hangar x 726), the open group's first
        // level and 決定; the shop's cards of flowers and of the charm.
        std::vector<std::array<int, 3>> clicks = {{130, plan == Plan::kHangar ? 726 : 275, 477}};
        for (int i = 0; i < 5; ++i) clicks.push_back({160 + 10 * i, 288, 558});
        clicks.push_back({220, 510, 420});
        clicks.push_back({860, plan == Plan::kHangar ? 880 : 370, 380});
        for (int at = 20; at < end; at += 8) {
            bool near = false;
            for (int c : choices) near |= at > c - 12 && at < c + 40;
            for (const auto& c : clicks) near |= std::abs(at - c[0]) < 8;
            if (!near) click(at, 1270, 360);
        }
        for (const auto& c : clicks) click(c[0], c[1], c[2]);
        for (int c : choices) click(c, 640, 368);
    } else {
        const bool pad = device == Device::kPad;
        if (pad) events.emplace_back(1, "pad connect");
        const auto decide = [&](int at) {
            if (pad)
                tap(at, "pad button 1 down", "pad button 1 up");
            else
                tap(at, "key Z down", "key Z up");
        };
        const auto step = [&](int at, const char* key, const char* dpad) {
            if (pad)
                tap(at, std::string("pad dpad ") + dpad, "pad dpad none");
            else
                tap(at, std::string("key ") + key + " down", std::string("key ") + key + " up");
        };
        const bool hangar = plan == Plan::kHangar;
        for (int at = 20; at < end; at += 8) {
            bool nearChoice = hangar && at >= 100 && at < 156;
            for (int c : choices) nearChoice |= at > c - 52 && at < c + 60;
            if (!nearChoice) decide(at);
        }
        if (hangar)
            for (int at : {112, 120, 128, 136, 144}) step(at, "Right", "right");
        for (int c : choices) {
            step(c, "Down", "down");
            step(c + 15, "Down", "down");
            step(c + 30, "Down", "down");
            decide(c + 40);
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::string script;
    for (const auto& [at, what] : events) script += "@pump " + std::to_string(at) + " " + what + "\n";
    return script;
}

// Whether the run showed the page that holds `line` (a whole line of the demo's scenario, in its
// Shift-JIS) or ran the statement `line`: the read-text file "vestrigal.mfl" has a bit for each byte
// of the scenario files joined in the layout's order, and the engine sets one inside each statement
// it runs, and for a page one between its first line and the first byte after the blank line that
// ends it.
bool RanLine(const std::string& work, const std::string& userFolder, const std::string& line) {
    std::string text;
    const std::string layout = vgtest::ReadBytes(work + "/data/system.xml");
    for (size_t at = layout.find("<scenario>scenario\\"); at != std::string::npos;
         at = layout.find("<scenario>scenario\\", at + 1)) {
        const size_t from = at + std::strlen("<scenario>scenario\\");
        text +=
            vgtest::ReadBytes(work + "/data/scenario/" + layout.substr(from, layout.find('<', from) - from));
    }
    const std::string bits = vgtest::ReadBytes(userFolder + "/vestrigal.mfl");
    const size_t found = text.find("\n" + line + "\r");
    EXPECT_NE(found, std::string::npos) << line;
    EXPECT_EQ(text.find("\n" + line + "\r", found + 1), std::string::npos) << line << ": more than once";
    if (found == std::string::npos) return false;
    const auto isText = [&](size_t lineStart) { return static_cast<uint8_t>(text[lineStart]) >= 0x80; };
    size_t start = found + 1, end = found + 1 + line.size();
    if (isText(start)) {
        // Up over the page's lines above it (they start with a double-byte character) ...
        while (start >= 2) {
            const size_t above = text.rfind('\n', start - 2);
            const size_t aboveStart = above == std::string::npos ? 0 : above + 1;
            if (aboveStart + 2 >= start || !isText(aboveStart)) break;
            start = aboveStart;
        }
        // ... and down to the first byte after the blank line under it.
        const size_t blank = text.find("\r\n\r\n", found);
        end = blank == std::string::npos ? text.size() : blank + 5;
    }
    for (size_t i = start; i < end; ++i)
        if (i / 8 < bits.size() && (static_cast<uint8_t>(bits[i / 8]) >> (i % 8) & 1)) return true;
    return false;
}

// A week's run: its device and plan, the frames of its two choices, and the frames of the planning,
// the eve's choice, the museum's ending and the staff roll.
struct WeekCase {
    const char* name;
    Device device;
    Plan plan;
    int eveChoice, ribbonChoice;
    int planning, eve, ending, roll;
};
void PrintTo(const WeekCase& c, std::ostream* os) {
    *os << c.name;
}

class DemoWeek : public ::testing::TestWithParam<WeekCase> {};

// The whole week from the plan (the label SEVENDAYS) to the staff roll, by one device and with one
// of two plans: each scene of the week, the shop, the town map, the festival's eve and its two
// choices, the museum's ending and the staff roll over it. No box on the way, and the music sounds
// under every scene. The plan decides what is said: five days in the library leave the hangar's
// engine dead on the sixth day, and on the eve Minato still has to mend it while Aoi has written the
// exhibit's text; the exhibit is done at the end and its medal is won. Five days in the hangar make
// the engine run and the plane ready on the eve, while not a line of the text is written; the exhibit
// misses a photograph at the end, and no medal.
TEST_P(DemoWeek, IsPlayedFromThePlanToTheStaffRollAndThePlanDecidesWhatIsSaid) {
    VG_SKIP_LONG_PLAY_UNDER_SANITIZERS();
    const WeekCase& c = GetParam();
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"),
                       WeekInput(c.device, c.plan, {c.eveChoice, c.ribbonChoice}, c.roll - 130));
    const std::vector<int> at = {c.planning, c.eve, c.ending, c.roll};
    RunResult r = game.Run({"VG_START_LABEL=SEVENDAYS", "VG_MAX_FRAMES=" + std::to_string(c.roll + 10),
                            "VG_INPUT=" + game.path("input.txt"), "VG_DUMP_FRAMES=" + FrameList(at),
                            "VG_DUMP_DIR=" + game.path("dumps"), "VG_AUDIO_DUMP=" + game.path("mix.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(f.size(), at.size());
    const auto data = [](const std::string& name, int x, int y) { return DemoDataPixel(name, x, y); };
    const auto count = [](const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2, auto is) {
        const std::vector<uint32_t> px = AreaPixels(img, x1, x2, y1, y2);
        return std::count_if(px.begin(), px.end(), [is](uint32_t p) { return is(p & 0xFFFFFFu); });
    };
    if (c.device != Device::kMouse && c.plan == Plan::kStudy) {
        // Planning: the focused level's yellow rim (tools/demolifesim) among the level buttons, and
        // its tip in black under them (the night there has no such dark).
        EXPECT_GT(
            count(f[0], 300, 1100, 480, 640,
                  [](uint32_t p) { return (p >> 16) > 0xE0 && (p >> 8 & 255) > 0xC8 && (p & 255) < 0x90; }),
            500);
        EXPECT_GT(
            count(f[0], 200, 900, 600, 700,
                  [](uint32_t p) { return p >> 16 < 0x30 && (p >> 8 & 255) < 0x30 && (p & 255) < 0x30; }),
            1000);
    }
    // The eve: the two choices' words on their bars (neither lit: no press was made on them yet).
    EXPECT_GT(count(f[1], 550, 1100, 250, 396, [](uint32_t p) { return p == 0xFFFFFFu; }), 200);
    // The museum's ending under its lanterns, then the staff roll's lines over them.
    EXPECT_EQ(Rgb(f[2], 400, 380), data("demo/cg/lanterns.png", 400, 380));
    EXPECT_EQ(Rgb(f[3], 400, 380), data("demo/cg/lanterns.png", 400, 380));
    EXPECT_GT(count(f[3], 600, 1200, 0, 200, [](uint32_t p) { return p == 0xFFFFFFu; }), 300);
    // Music under every scene: a second before each frame dumped.
    const std::string wav = vgtest::ReadBytes(game.path("mix.wav"));
    ASSERT_NE(wav.find("data"), std::string::npos);
    for (int frame : at) EXPECT_GT(MixPeak(wav, frame / 60.0 - 1.0, frame / 60.0), 4000) << "frame " << frame;

    // What was said, for the library's plan (true) or the hangar's (false); the half-written text
    // and the engine that runs with the wings still to mend belong to neither.
    const struct {
        const char* line;
        bool study, hangar;
    } said[] = {
        {"だめだ……エンジンが、", true, false},  // the sixth day in the hangar
        {"ちゃんと回ったよ！", false, true},
        {"エンジンは、朝までに何とか直す。", true, false},  // the eve: the plane
        {"エンジンは回った。でも翼の布が", false, false},
        {"ツバメ号は、もういつでも飛べる。", false, true},
        {"まだ一行も書けてないの。", false, true},  // the eve: the exhibit
        {"まだ半分しかできてないの。", false, false},
        {"説明文は、もう書き上げたの。", true, false},
        {"展示は、ちゃんと間に合ったよ。", true, false},  // the museum's ending
        {"写真を一枚、貼りきれなかった。", false, true},
        {"MEDAL 1", true, false},
    };
    for (const auto& s : said)
        EXPECT_EQ(RanLine(game.work(), game.userFolder(), s.line),
                  c.plan == Plan::kStudy ? s.study : s.hangar)
            << s.line;
}

INSTANTIATE_TEST_SUITE_P(
    GameProcess, DemoWeek,
    ::testing::Values(
        WeekCase{"KeyboardLibrary", Device::kKeyboard, Plan::kStudy, 1354, 1642, 120, 1364, 2146, 3046},
        WeekCase{"KeyboardHangar", Device::kKeyboard, Plan::kHangar, 1402, 1690, 120, 1412, 2196, 3096},
        WeekCase{"PadLibrary", Device::kPad, Plan::kStudy, 1354, 1642, 120, 1364, 2146, 3046},
        WeekCase{"PadHangar", Device::kPad, Plan::kHangar, 1402, 1690, 120, 1412, 2196, 3096},
        WeekCase{"MouseLibrary", Device::kMouse, Plan::kStudy, 1516, 1896, 120, 1496, 2396, 3396},
        WeekCase{"MouseHangar", Device::kMouse, Plan::kHangar, 1516, 1896, 120, 1496, 2396, 3396}),
    [](const ::testing::TestParamInfo<WeekCase>& info) { return std::string(info.param.name); });

// A loss in the sky, played from the eve of the festival (FINALE) in auto mode (F4): the mouse
// chooses to fly with Minato and the blue ribbon, and nothing is pressed in the shooting stages,
// so the first is passed by and the guardian of the second shoots the plane down. The game over
// stands inside the stage's frame; the story comes back under the evening sky with Minato's line
// of the plane pushed back, the plane lands early in its own ending and Minato promises the next
// summer, the staff roll runs and the title comes back. No box on the way.
TEST(GameProcess, DemoLossInTheSkyLandsThePlaneAndEndsOnTheGround) {
    const int gameOver = 8930, back = 9250, title = 11250;
    std::string input = "@pump 60 key F4 down\n@pump 62 key F4 up\n";
    const auto click = [&](int at, int x, int y) {
        const std::string where = " mouse " + std::to_string(x) + " " + std::to_string(y);
        input += "@pump " + std::to_string(at - 5) + where + "\n@pump " + std::to_string(at) + where +
                 " left\n@pump " + std::to_string(at + 2) + where + "\n";
    };
    click(1850, 640, 270);  // ミナトと空を飛ぶ
    click(3000, 640, 271);  // the blue ribbon
    // Auto mode ends with the shooting episode: the pages after it are clicked on.
    for (int at = 9400; at < 11000; at += 30) click(at, 200, 300);
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"), input);
    const std::vector<int> at = {gameOver, back, title};
    RunResult r = game.Run({"VG_START_LABEL=FINALE", "VG_MAX_FRAMES=" + std::to_string(title + 1),
                            "VG_INPUT=" + game.path("input.txt"), "VG_DUMP_FRAMES=" + FrameList(at),
                            "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(f.size(), at.size());
    const auto data = [](const std::string& name, int x, int y) { return DemoDataPixel(name, x, y); };
    EXPECT_EQ(Rgb(f[0], 20, 20), data("demo/shooting/frame.png", 20, 20)) << "the stage's frame";
    EXPECT_EQ(Rgb(f[1], 60, 60), data("demo/bg/sky.png", 60, 60)) << "the evening sky";
    EXPECT_EQ(Rgb(f[2], 100, 40), data("demo/title/title.png", 100, 40)) << "the title";
    const struct {
        const char* line;
        bool said;
    } said[] = {
        {"だめ、風に押し戻される……！", true},  // back from the stage
        {"やった、雲を抜けた！", false},
        {"ツバメ号は町の上を半分だけ回って、", true},  // the ending
        {"眼下に、祭りの灯りが広がっていた。", false},
        {"来年の夏こそ、雲の上まで。", true},
        {"来年の夏も、後ろの席は", false},
        {"ADDSTAFFROLLSPACER 40", true},
    };
    for (const auto& s : said) EXPECT_EQ(RanLine(game.work(), game.userFolder(), s.line), s.said) << s.line;
}

}  // namespace

// The guide's example game (docs/example, tools/demo/make_example_game.py) starts with no box:
// its page stands in the message window with its speaker's plate; a click turns it and the two
// text choices come up on their bars at (550, 200) and (550, 290). The first goes back to the
// title label, where the page stands again; the second quits.
struct ExampleChoiceCase {
    const char* name;
    int y;  // the middle of the chosen bar
    bool again;
};
void PrintTo(const ExampleChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class ExampleGame : public ::testing::TestWithParam<ExampleChoiceCase> {};

TEST_P(ExampleGame, StartsWithNoBoxAndItsChoiceWorks) {
    const ExampleChoiceCase& c = GetParam();
    GameRun game("docs/example");
    const std::string at = " mouse 640 " + std::to_string(c.y);
    vgtest::WriteBytes(game.path("input.txt"),
                       "@pump 100 mouse 900 120 left\n@pump 102 mouse 900 120\n"
                       "@pump 150" +
                           at + " left\n@pump 152" + at + "\n");
    RunResult r = game.Run({"VG_MAX_FRAMES=300", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=90,140,300", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps"), {90, 140});
    ASSERT_EQ(f.size(), 2u);
    const uint32_t rim = 0xA0B8E0u;  // the window's, the plate's and the bars' (make_example_game.py)
    const auto white = [](const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2) {
        const std::vector<uint32_t> px = AreaPixels(img, x1, x2, y1, y2);
        return std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; });
    };
    // 90: the page and its plate; 140: the choices with their texts, the window closed.
    EXPECT_EQ(Rgb(f[0], 241, 600), rim);
    EXPECT_EQ(Rgb(f[0], 253, 440), rim);
    EXPECT_GT(white(f[0], 260, 1000, 490, 570), 500);
    EXPECT_EQ(Rgb(f[1], 551, 210), rim);
    EXPECT_EQ(Rgb(f[1], 551, 300), rim);
    EXPECT_GT(white(f[1], 550, 730, 200, 256), 100);
    EXPECT_GT(white(f[1], 550, 730, 290, 346), 100);
    EXPECT_NE(Rgb(f[1], 241, 600), rim);
    if (c.again) {
        const std::vector<plat::gfx::DecodedImage> last = DumpsInOrder(game.path("dumps"), {300});
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(AreaPixels(last[0], 240, 1040, 430, 670), AreaPixels(f[0], 240, 1040, 430, 670));
        EXPECT_NE(Rgb(last[0], 551, 210), rim);
    } else {
        EXPECT_FALSE(fs::exists(game.path("dumps/frame-000300.png"))) << "the game quit";
    }
}

INSTANTIATE_TEST_SUITE_P(GameProcess, ExampleGame,
                         ::testing::Values(ExampleChoiceCase{"AgainShowsThePageAgain", 228, true},
                                           ExampleChoiceCase{"QuitEndsTheGame", 318, false}),
                         [](const ::testing::TestParamInfo<ExampleChoiceCase>& info) {
                             return std::string(info.param.name);
                         });

// A start label the scenario lacks is named in a fatal box (not blamed on the scenario's first
// line) and the game ends with status 1 instead of resting on a black screen.
TEST(GameProcess, StartLabelTheScenarioLacksIsNamedAndEndsTheGame) {
    GameRun game;
    RunResult r = game.Run({"VG_START_LABEL=NoSuchScene", "VG_MAX_FRAMES=30"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(
        r.err.find(
            Utf8(u8"[msgbox] 致命的エラー: VG_START_LABEL: シナリオに NOSUCHSCENE というラベルがありません")),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(Utf8(u8"見つかりません")), std::string::npos) << r.err;
}

// A scenario the engine cannot start with (a label defined twice) is shown in a box naming its file
// and line, and the game ends with status 1; the same game with the label once plays and quits
// through its own choice with status 0.
TEST(GameProcess, ARefusedScenarioEndsWithStatusOneAndAQuitWithZero) {
    GameRun refused("docs/example");
    const std::string scenario = refused.work() + "/data/scenario/main.txt";
    vgtest::WriteBytes(scenario, vgtest::ReadBytes(scenario) + "LABEL TITLE\nQUIT\n");
    RunResult r = refused.Run({"VG_MAX_FRAMES=300"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The log writes the box's line breaks as "\n".
    EXPECT_NE(r.err.find(Utf8(u8"[msgbox] 致命的エラー: ERROR : ") + scenario +
                         Utf8(u8"(10行目)\\n[そのラベルは既に定義されています]")),
              std::string::npos)
        << r.err;

    GameRun played("docs/example");
    vgtest::WriteBytes(played.path("input.txt"),
                       "@pump 100 mouse 900 120 left\n@pump 102 mouse 900 120\n"
                       "@pump 150 mouse 640 318 left\n@pump 152 mouse 640 318\n");
    r = played.Run({"VG_MAX_FRAMES=300", "VG_INPUT=" + played.path("input.txt"), "VG_DUMP_FRAMES=299",
                    "VG_DUMP_DIR=" + played.path("dumps")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(played.path("dumps/frame-000299.png"))) << "the game quit before its last frame";
}

// The demo's choice of where to go (scenario\choices.txt, started at its label): two text choices
// on the layout's bars (400 x 56 at (550, 250) and (550, 340), tools/demoscenes; their rims
// sampled on their top edges)
// wait for the player; a click on one goes on to its place: the park shows the walker of the
// figure scene, the museum greys the day picture with the first filter of the screen-effect scene.
// The clicks come every hundred frames from the start on, so the first one after the choices
// take decisions (frame 130) decides; without a click the choices keep waiting.
enum class DemoPlace { kNone, kPark, kMuseum };
struct DemoChoiceCase {
    int y;  // the middle of the first (278) or the second (368) bar; -1: no click
    DemoPlace place;
};
void PrintTo(const DemoChoiceCase& c, std::ostream* os) {
    *os << "click at y " << c.y;
}

class DemoChoice : public ::testing::TestWithParam<DemoChoiceCase> {};

// Each answer in its own run of the game, so that the runs go side by side.
TEST_P(DemoChoice, GoesToThePlaceChosen) {
    const DemoChoiceCase& c = GetParam();
    GameRun game;
    std::string input;
    for (int n = 30; c.y >= 0 && n <= 530; n += 100) {
        input += "@pump " + std::to_string(n) + " mouse 640 " + std::to_string(c.y) + " left\n";
        input += "@pump " + std::to_string(n + 2) + " mouse 640 " + std::to_string(c.y) + "\n";
    }
    vgtest::WriteBytes(game.path("input.txt"), input);
    RunResult r =
        game.Run({"VG_START_LABEL=CHOICES", "VG_MAX_FRAMES=600", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=100,160,600", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), {100, 160, 600});
    ASSERT_EQ(f.size(), 3u);
    const uint32_t rim = 0xA0B8E0u, pointedRim = 0xFFF0B0u, walker = 0x3060D0u;
    const auto white = [](const plat::gfx::DecodedImage& img, int y1) {
        return std::count_if(img.pixels.begin() + y1 * 1280, img.pixels.begin() + (y1 + 56) * 1280,
                             [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; });
    };
    // 100: both choices with their texts, the pointed one lit.
    EXPECT_EQ(Rgb(f[0], 740, 252), c.y == 278 ? pointedRim : rim);
    EXPECT_EQ(Rgb(f[0], 740, 342), c.y == 368 ? pointedRim : rim);
    EXPECT_GT(white(f[0], 250), 100);
    EXPECT_GT(white(f[0], 340), 100);
    const uint32_t p = Rgb(f[1], 100, 100);
    const bool grey = (p >> 16) == (p & 255) && (p >> 8 & 255) == (p & 255) && p != 0;
    switch (c.place) {
        case DemoPlace::kPark:  // 160: the choices gone, the walker out
            EXPECT_EQ(Rgb(f[1], 640, 420), walker);
            EXPECT_NE(Rgb(f[1], 740, 252), rim);
            EXPECT_FALSE(grey);
            break;
        case DemoPlace::kMuseum:  // 160: the greyed day picture
            EXPECT_TRUE(grey) << std::hex << p;
            EXPECT_NE(Rgb(f[1], 640, 420), walker);
            break;
        case DemoPlace::kNone:  // 600: still waiting
            EXPECT_EQ(Rgb(f[2], 740, 252), rim);
            EXPECT_EQ(Rgb(f[2], 740, 342), rim);
            EXPECT_EQ(AreaPixels(f[0], 550, 730, 250, 396), AreaPixels(f[2], 550, 730, 250, 396));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    GameProcess, DemoChoice,
    ::testing::Values(DemoChoiceCase{278, DemoPlace::kPark}, DemoChoiceCase{368, DemoPlace::kMuseum},
                      DemoChoiceCase{-1, DemoPlace::kNone}),
    [](const ::testing::TestParamInfo<DemoChoiceCase>& info) {
        return std::string(info.param.y < 0 ? "NoClickKeepsWaiting" : info.param.y < 300 ? "Park" : "Museum");
    });

// The demo's story (scenario\story.txt, started at its label) in the message window at (660, 470): the first
// page with its speaker's name plate, its text typed out and the prompt, its voice heard; a click brings the
// second page; another click the third, which has no speaker and no plate; the wheel turned away opens the
// backlog, whose first line (the voiced one) carries the voice button.
TEST(GameProcess, DemoStoryPagesShowSpeakerVoiceAndBacklog) {
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"),
                       "@pump 73 mouse 900 380 left\n"
                       "@pump 75 mouse 900 380\n"
                       "@pump 133 mouse 900 380 left\n"
                       "@pump 135 mouse 900 380\n"
                       "@pump 173 wheel 1\n");
    RunResult r = game.Run({"VG_START_LABEL=STORY", "VG_MAX_FRAMES=233", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=63,93,153,233", "VG_DUMP_DIR=" + game.path("dumps"),
                            "VG_AUDIO_DUMP=" + game.path("mix.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), {63, 93, 153, 233});
    ASSERT_EQ(f.size(), 4u);
    // The pictures' own colours (tools/demostory): the frames' rims, the prompt, the voice button.
    const uint32_t rim = 0xA0B8E0u, prompt = 0xF0F0FFu, voiceButton = 0x40A060u;
    // White-ish (text) pixels in a rectangle.
    const auto lit = [](const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2) {
        int n = 0;
        for (uint32_t p : AreaPixels(img, x1, x2, y1, y2))
            n += ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200;
        return n;
    };
    const auto page = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 680, 1240, 490, 640); };
    EXPECT_EQ(Rgb(f[0], 661, 600), rim);           // the window's frame
    EXPECT_EQ(Rgb(f[0], 673, 437), rim);           // the name plate above it
    EXPECT_GT(lit(f[0], 684, 760, 440, 466), 40);  // the name on the plate
    EXPECT_GT(lit(f[0], 684, 1200, 490, 560), 400);
    EXPECT_EQ(Rgb(f[0], 1232, 646), prompt);  // the page is typed out
    EXPECT_NE(page(f[0]), page(f[1]));        // the second page
    EXPECT_EQ(Rgb(f[1], 673, 437), rim);      // its speaker's plate
    EXPECT_NE(Rgb(f[2], 673, 437), rim);      // the third page has no speaker
    EXPECT_GT(lit(f[2], 684, 1200, 490, 530), 200);
    // The backlog over the screen: its lines in white, the voice button before the first only.
    EXPECT_EQ(Rgb(f[3], 96, 81), voiceButton);  // the button's ground left of its speaker
    EXPECT_NE(Rgb(f[3], 96, 173), voiceButton);
    EXPECT_GT(lit(f[3], 120, 600, 80, 340), 1000);
    EXPECT_NE(Rgb(f[3], 661, 600), rim);  // the message window is hidden meanwhile

    // The first page's voice with its page, silence after it until the backlog's opening sound.
    const std::string wav = vgtest::ReadBytes(game.path("mix.wav"));
    ASSERT_NE(wav.find("data"), std::string::npos);
    const auto peak = [&](double from, double to) { return MixPeak(wav, from, to); };
    EXPECT_GT(peak(0.22, 1.02), 4000);
    EXPECT_EQ(peak(1.42, 2.62), 0);
}

// The demo's backlog scene (scenario\backlog.txt, started at its label): seven pages clicked
// through, every other one voiced, fill the backlog past one screen (23 rows of 4-row pages). The
// window's third button opens it at its newest lines; dragging the bar's knob to the top and the
// wheel scroll it (the voice buttons before every voiced name move with their rows); a click on the
// first row's button plays that voice again; a right click closes the backlog and the window is
// back; a right click on the page hides the window and a click brings it back.
TEST(GameProcess, DemoBacklogScrollsReplaysAVoiceAndCloses) {
    GameRun game;
    std::string input;
    const auto at = [&](int pump, const std::string& event) {
        input += "@pump " + std::to_string(pump) + " " + event + "\n";
    };
    for (int page = 0; page < 7; ++page) {
        at(70 + 40 * page, "mouse 900 380 left");
        at(72 + 40 * page, "mouse 900 380");
    }
    at(360, "mouse 880 684");  // the window's backlog button
    at(365, "mouse 880 684 left");
    at(367, "mouse 880 684");
    at(440, "mouse 1206 600");  // the knob at the bottom of the bar, dragged to its top
    at(442, "mouse 1206 600 left");
    at(446, "mouse 1206 300 left");
    at(450, "mouse 1206 80 left");
    at(452, "mouse 1206 80");
    at(480, "wheel -1");
    at(500, "wheel 1");
    at(520, "mouse 103 81");  // the first row's voice button
    at(522, "mouse 103 81 left");
    at(524, "mouse 103 81");
    at(620, "mouse 640 360 right");
    at(622, "mouse 640 360");
    at(700, "mouse 640 360 right");
    at(702, "mouse 640 360");
    at(760, "mouse 640 360 left");
    at(762, "mouse 640 360");
    vgtest::WriteBytes(game.path("input.txt"), input);
    RunResult r =
        game.Run({"VG_START_LABEL=BACKLOG", "VG_MAX_FRAMES=811", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=364,420,470,490,510,680,740,810", "VG_DUMP_DIR=" + game.path("dumps"),
                  "VG_AUDIO_DUMP=" + game.path("mix.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f =
        ReadDumps(game.path("dumps"), {364, 420, 470, 490, 510, 680, 740, 810});
    ASSERT_EQ(f.size(), 8u);
    const auto& lastPage = f[0];
    const auto& newest = f[1];
    const auto& dragged = f[2];
    const auto& wheeledDown = f[3];
    const auto& wheeledUp = f[4];
    const auto& closed = f[5];
    const auto& hidden = f[6];
    const auto& back = f[7];
    const uint32_t rim = 0xA0B8E0u, voiceButton = 0x40A060u;  // tools/demostory
    // The rows (23 pixels apart from y 81) whose voice button is drawn.
    const auto voiceRows = [&](const plat::gfx::DecodedImage& img) {
        std::vector<int> rows;
        for (int k = 0; k < 23; ++k)
            if (Rgb(img, 96, 81 + 23 * k) == voiceButton) rows.push_back(k);  // left of the speaker
        return rows;
    };
    const auto lines = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 120, 700, 80, 640); };
    // The page's two lines of text (the prompt below them moves).
    const auto page = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 680, 1240, 490, 570); };
    const std::vector<int> everyEighth{0, 8, 16}, shifted{5, 13, 21};
    EXPECT_EQ(Rgb(lastPage, 661, 600), rim);
    // Opened at the newest lines (the first row is line 8), the window hidden meanwhile.
    EXPECT_EQ(voiceRows(newest), everyEighth);
    EXPECT_NE(Rgb(newest, 661, 600), rim);
    // The knob dragged to the top shows the first lines; the rows' voice buttons fall on the same
    // rows (the pages are 4 rows, every other one voiced) but the lines are others.
    EXPECT_EQ(voiceRows(dragged), everyEighth);
    EXPECT_NE(lines(dragged), lines(newest));
    // A notch of the wheel towards the player scrolls three lines down, one away from him back up.
    EXPECT_EQ(voiceRows(wheeledDown), shifted);
    EXPECT_EQ(lines(wheeledUp), lines(dragged));
    // Closed by the right click: the backlog is gone and the window shows its page again.
    EXPECT_EQ(voiceRows(closed), std::vector<int>{});
    EXPECT_EQ(Rgb(closed, 661, 600), rim);
    EXPECT_EQ(page(closed), page(lastPage));
    // A right click on the page hides the window; a click brings the same page back.
    EXPECT_NE(Rgb(hidden, 661, 600), rim);
    EXPECT_EQ(AreaPixels(hidden, 680, 1240, 490, 640), AreaPixels(hidden, 0, 560, 490, 640))
        << "nothing but the background";
    EXPECT_EQ(page(back), page(lastPage));

    // Silence while the backlog scrolls; the first row's voice after the click on its button,
    // lasting well past the click's own short sound.
    const std::string wav = vgtest::ReadBytes(game.path("mix.wav"));
    ASSERT_NE(wav.find("data"), std::string::npos);
    const auto peak = [&](double from, double to) { return MixPeak(wav, from, to); };
    EXPECT_EQ(peak(6.8, 8.4), 0);
    EXPECT_GT(peak(8.9, 9.5), 4000);
}

// The demo's top menu bar (tools/demo/make_menubar_pictures.py; the bar 960 x 40 at (160, 0), the
// auto button at (340, 6), the auto indicator at (1160, 680)): the pointer at the top edge brings
// it in, resting on a button keeps it in, a click on the auto button lights the indicator, and the
// bar slides out once the pointer has left it while the indicator stays.
TEST(GameProcess, DemoMenuBarSlidesInAndItsAutoButtonLightsTheIndicator) {
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"),
                       "@pump 100 mouse 640 5\n"
                       "@pump 150 mouse 370 20\n"
                       "@pump 160 mouse 370 20 left\n"
                       "@pump 162 mouse 370 20\n"
                       "@pump 200 mouse 640 400\n");
    RunResult r =
        game.Run({"VG_START_LABEL=PICTURES", "VG_MAX_FRAMES=281", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=99,140,190,280", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), {99, 140, 190, 280});
    ASSERT_EQ(f.size(), 4u);
    const uint32_t bar = 0x283848u, indicator = 0xE0A030u;
    EXPECT_NE(Rgb(f[0], 170, 30), bar) << "out before the pointer comes";
    EXPECT_EQ(Rgb(f[1], 170, 30), bar) << "in";
    EXPECT_NE(Rgb(f[1], 1165, 685), indicator);
    EXPECT_EQ(Rgb(f[2], 170, 30), bar) << "kept in by the pointer on the button";
    EXPECT_EQ(Rgb(f[2], 1165, 685), indicator) << "auto mode on";
    EXPECT_NE(Rgb(f[3], 170, 30), bar) << "out again";
    EXPECT_EQ(Rgb(f[3], 1165, 685), indicator) << "the indicator stays at its screen place";
}

namespace {

// What a frame of the widget scene shows, counted in pixels of the pictures' own colours
// (tools/demowidgets).
struct WidgetFrame {
    const plat::gfx::DecodedImage& img;

    template <typename Is>
    int Count(int x1, int x2, int y1, int y2, Is is) const {
        int n = 0;
        for (uint32_t p : AreaPixels(img, x1, x2, y1, y2)) n += is(p & 0xFFFFFFu);
        return n;
    }
    int Count(int x1, int x2, int y1, int y2, uint32_t colour) const {
        return Count(x1, x2, y1, y2, [colour](uint32_t p) { return p == colour; });
    }
    // The calendar's window (the day picture under it, not tilted) and the paper below the window
    // (tilted at most 4 degrees about the card's middle).
    int Day() const {
        return Count(1090, 1190, 360, 410, [](uint32_t p) { return p == 0x2850C8u || p == 0x96BEFFu; });
    }
    int Card() const { return Count(1050, 1230, 425, 440, 0xFAF5E6u); }
    // The meter's badge, the tube's upper rows (above 60 % at any bob or wobble) and its lower
    // rows, whose bar runs from orange to red (its glow only adds light), the panel where the fire
    // shows.
    int Badge() const { return Count(1160, 1200, 540, 580, 0xF0B43Cu); }
    static bool Bar(uint32_t p) { return (p >> 16) >= 0xF0 && (p >> 8 & 255) >= 0x30 && (p & 255) <= 0x60; }
    int TubeTop() const { return Count(1045, 1075, 508, 570, Bar); }
    int TubeBottom() const { return Count(1045, 1075, 610, 712, Bar); }
    int FirePlace() const { return Count(1160, 1220, 640, 700, 0x283070u); }
    // The gauge's panel (inside its rim at any bob or jitter), and in the value box at (36, 350):
    // the first value's bar (full: filled from its right end), the second's (a quarter: filled
    // from its left end, the rest empty), the heroine's mark above them. Stars fall over the box
    // while it is new, so a few of its pixels may differ.
    int Gauge() const { return Count(110, 234, 100, 300, 0x6A3A8Cu); }
    int FirstBar() const { return Count(40, 128, 354, 366, 0xE85090u); }
    int SecondBar() const { return Count(138, 158, 354, 366, 0x40C0B0u); }
    int SecondRest() const { return Count(164, 228, 354, 366, 0x404048u); }
    int Mark() const { return Count(110, 158, 340, 346, 0xF070A0u); }

    static constexpr int kDayAll = 100 * 50, kCardAll = 180 * 15, kTubeTopAll = 30 * 62,
                         kTubeBottomAll = 30 * 102, kFirePlaceAll = 60 * 60, kGaugeAll = 124 * 200;
};

// Every box a run showed is one of the scenario's own reports (no picture or layout went missing).
void ExpectOnlyReports(const std::string& err) {
    for (size_t box = err.find("[msgbox]"); box != std::string::npos; box = err.find("[msgbox]", box + 1))
        EXPECT_EQ(err.compare(box, 9 + Utf8(u8"情報").size(), "[msgbox] " + Utf8(u8"情報")), 0)
            << err.substr(box, 80);
}

}  // namespace

// The demo's widget scene (scenario\widgets.txt, started at its label). The calendar card drops in at (1040,
// 300) with its day picture in its window and the gauge of two heroines slides in at (100, 90); the level
// meter (a tube on the left, a panel with a badge) slides in at (1040, 500), its bar fills the
// tube to 60 % from the bottom, then wholly with the fire beside it at 150 %; the first heroine's
// values change, so her value box shows left of the gauge for a while; the meter hides and comes
// back, the calendar hides and comes back, and all of them leave.
TEST(GameProcess, DemoWidgetSceneShowsCalendarMeterAndGauge) {
    GameRun game;
    const std::vector<int> at = {141, 221, 471, 741, 856, 921, 1016, 1101, 1251};
    RunResult r = game.Run({"VG_START_LABEL=WIDGETS", "VG_MAX_FRAMES=1251", "VG_DUMP_FRAMES=" + FrameList(at),
                            "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    ExpectOnlyReports(r.err);
    const std::vector<plat::gfx::DecodedImage> dumps = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(dumps.size(), at.size());
    std::vector<WidgetFrame> f;
    for (const auto& d : dumps) f.push_back(WidgetFrame{d});
    using W = WidgetFrame;
    const auto black = [](uint32_t p) { return p == 0u; };

    // 141: the calendar has dropped in, its day in the window.
    EXPECT_EQ(f[0].Day(), W::kDayAll);
    EXPECT_EQ(f[0].Card(), W::kCardAll);
    // 221: the meter is in, its level 0: the tube is empty, no fire.
    EXPECT_GT(f[1].Badge(), 1500);
    EXPECT_EQ(f[1].TubeTop() + f[1].TubeBottom(), 0);
    EXPECT_EQ(f[1].FirePlace(), W::kFirePlaceAll);
    EXPECT_EQ(f[1].Gauge(), W::kGaugeAll);  // the gauge is in; no value has changed, so no box
    EXPECT_EQ(f[1].FirstBar() + f[1].SecondBar() + f[1].SecondRest() + f[1].Mark(), 0);
    // 471: at 60 % the bar fills the lower part of the tube only.
    EXPECT_EQ(f[2].TubeBottom(), W::kTubeBottomAll);
    EXPECT_EQ(f[2].TubeTop(), 0);
    EXPECT_EQ(f[2].FirePlace(), W::kFirePlaceAll);
    // The first heroine's values went to 40 and 10 with the 60 %: her box shows them.
    EXPECT_GT(f[2].FirstBar(), 88 * 12 * 9 / 10);
    EXPECT_GT(f[2].SecondBar(), 20 * 12 * 9 / 10);
    EXPECT_GT(f[2].SecondRest(), 64 * 12 * 9 / 10);
    EXPECT_GT(f[2].Mark(), 48 * 6 * 9 / 10);
    EXPECT_EQ(f[2].Gauge(), W::kGaugeAll);
    // 741: at 150 % the tube is full and the fire burns over the panel.
    EXPECT_EQ(f[3].TubeTop(), W::kTubeTopAll);
    EXPECT_EQ(f[3].TubeBottom(), W::kTubeBottomAll);
    EXPECT_LT(f[3].FirePlace(), W::kFirePlaceAll / 2);
    EXPECT_EQ(f[3].Gauge(), W::kGaugeAll);  // at its high level it trembles within its rim
    EXPECT_EQ(f[3].FirstBar() + f[3].SecondBar() + f[3].Mark(), 0);  // the box has slid away
    // 856: the meter has slid out of the screen; the calendar stays.
    EXPECT_EQ(f[4].Badge() + f[4].TubeTop() + f[4].TubeBottom(), 0);
    EXPECT_EQ(f[4].Count(1040, 1280, 460, 720, black), 240 * 260);
    EXPECT_EQ(f[4].Day(), W::kDayAll);
    // 921: the meter is back, still full; 1016: the calendar is hidden, the meter stays.
    EXPECT_GT(f[5].Badge(), 1400);
    EXPECT_EQ(f[5].TubeTop(), W::kTubeTopAll);
    EXPECT_EQ(f[6].Day() + f[6].Card(), 0);
    EXPECT_GT(f[6].Badge(), 1400);
    // 1101: the calendar is back; 1251: all have left.
    EXPECT_EQ(f[7].Day(), W::kDayAll);
    EXPECT_EQ(f[7].Card(), W::kCardAll);
    EXPECT_EQ(f[8].Count(1040, 1280, 300, 720, black), 240 * 420);
    EXPECT_EQ(f[8].Count(0, 290, 80, 480, black), 290 * 400);
}

// A quick save in the widget scene while the calendar, the meter (at 150 %) and the gauge (at its
// high level) are up, through the top menu bar and the plain question (as in the quick-save test
// of the story), and a quick load after the scene has sent them all away: the load brings every
// one of them back, the meter full with its fire, and the gauge, made anew, shows its heroine's
// box once more (its values are read at x 0.02 when made and at x 0.025 after).
TEST(GameProcess, DemoQuickLoadBringsTheWidgetsBack) {
    GameRun game;
    // The bar comes in with the pointer at the top edge; its quick save at (172, 6), its quick load
    // at (256, 6); the question's はい at (560, 396).
    vgtest::WriteBytes(game.path("input.txt"),
                       "@pump 541 mouse 640 5\n"
                       "@pump 581 mouse 202 20\n"
                       "@pump 586 mouse 202 20 left\n"
                       "@pump 588 mouse 202 20\n"
                       "@pump 641 mouse 560 396\n"
                       "@pump 644 mouse 560 396 left\n"
                       "@pump 646 mouse 560 396\n"
                       "@pump 681 mouse 640 400\n"
                       "@pump 1131 mouse 640 5\n"
                       "@pump 1171 mouse 286 20\n"
                       "@pump 1176 mouse 286 20 left\n"
                       "@pump 1178 mouse 286 20\n"
                       "@pump 1231 mouse 560 396\n"
                       "@pump 1234 mouse 560 396 left\n"
                       "@pump 1236 mouse 560 396\n"
                       "@pump 1271 mouse 640 400\n");
    const std::vector<int> at = {580, 1226, 1481};
    RunResult r =
        game.Run({"VG_START_LABEL=WIDGETS", "VG_MAX_FRAMES=1481", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=" + FrameList(at), "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    ExpectOnlyReports(r.err);
    EXPECT_TRUE(fs::exists(game.userFolder() + "/SaveData/slot000.vstrgl")) << "slot 0 written";
    const std::vector<plat::gfx::DecodedImage> dumps = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(dumps.size(), at.size());
    const WidgetFrame saved{dumps[0]}, gone{dumps[1]}, loaded{dumps[2]};
    using W = WidgetFrame;
    // 580: what the save holds, the box long gone.
    EXPECT_EQ(saved.Gauge(), W::kGaugeAll);
    EXPECT_EQ(saved.Day(), W::kDayAll);
    EXPECT_EQ(saved.TubeTop() + saved.TubeBottom(), W::kTubeTopAll + W::kTubeBottomAll);
    EXPECT_EQ(saved.FirstBar(), 0);
    // 1226: the scene has sent them away (its last wait runs on under the question).
    EXPECT_EQ(gone.Gauge() + gone.Day() + gone.Card() + gone.Badge() + gone.TubeTop() + gone.TubeBottom(), 0);
    // 1481: loaded.
    EXPECT_EQ(loaded.Gauge(), W::kGaugeAll);
    EXPECT_EQ(loaded.Day(), W::kDayAll);
    EXPECT_EQ(loaded.Card(), W::kCardAll);
    EXPECT_GT(loaded.Badge(), 1400);
    EXPECT_EQ(loaded.TubeTop() + loaded.TubeBottom(), W::kTubeTopAll + W::kTubeBottomAll);
    EXPECT_LT(loaded.FirePlace(), W::kFirePlaceAll / 2);
    EXPECT_GT(loaded.FirstBar(), 88 * 12 * 9 / 10);
}

// Quick save and quick load from the demo's top menu bar during the story (started at its label;
// the page and the plate as in the story test): on the first page the pointer brings the bar in,
// its quick save (at (172, 6), 72 x 28) asks the engine's plain question (360 x 140 in the middle
// of the screen, はい at +40, +88, 120 x 36) and はい saves slot 0 without turning the page; a click
// brings the second page; the bar's quick load (at (256, 6)), confirmed the same way, fades out
// and in and shows the saved first page again, its speaker's name on the plate.
TEST(GameProcess, DemoQuickSaveTurnAPageQuickLoadShowsTheSavedPageAgain) {
    GameRun game;
    const std::string yes = " mouse 560 396";
    vgtest::WriteBytes(game.path("input.txt"),
                       "@pump 68 mouse 640 5\n"
                       "@pump 113 mouse 202 20\n"
                       "@pump 118 mouse 202 20 left\n"
                       "@pump 120 mouse 202 20\n"
                       "@pump 158" +
                           yes +
                           "\n"
                           "@pump 161" +
                           yes +
                           " left\n"
                           "@pump 163" +
                           yes +
                           "\n"
                           "@pump 203 mouse 900 380 left\n"
                           "@pump 205 mouse 900 380\n"
                           "@pump 233 mouse 640 5\n"
                           "@pump 273 mouse 286 20\n"
                           "@pump 278 mouse 286 20 left\n"
                           "@pump 280 mouse 286 20\n"
                           "@pump 318" +
                           yes +
                           "\n"
                           "@pump 321" +
                           yes +
                           " left\n"
                           "@pump 323" +
                           yes + "\n");
    RunResult r = game.Run({"VG_START_LABEL=STORY", "VG_MAX_FRAMES=524", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=63,153,193,263,523", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), {63, 153, 193, 263, 523});
    ASSERT_EQ(f.size(), 5u);
    const auto& saved = f[0];
    const auto& asking = f[1];
    const auto& afterSave = f[2];
    const auto& nextPage = f[3];
    const auto& loaded = f[4];
    const auto page = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 680, 1240, 490, 640); };
    // The name on the plate, right of the demo's moving blocks that show through its corner.
    const auto plate = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 706, 890, 440, 466); };
    const auto question = [](const plat::gfx::DecodedImage& img) {
        return AreaPixels(img, 470, 810, 300, 420);
    };
    EXPECT_NE(question(asking), question(saved)) << "the question is up";
    EXPECT_TRUE(fs::exists(game.userFolder() + "/SaveData/slot000.vstrgl")) << "slot 0 written";
    EXPECT_EQ(page(afterSave), page(saved)) << "answering the question does not turn the page";
    EXPECT_NE(page(nextPage), page(saved)) << "the second page";
    EXPECT_NE(plate(nextPage), plate(saved)) << "its speaker";
    EXPECT_EQ(page(loaded), page(saved)) << "the saved page again";
    EXPECT_EQ(plate(loaded), plate(saved)) << "with its speaker";
}

// The demo's life-simulation scene (scenario\lifesim.txt), started at its label: the item shop
// slides down over its room with six cards (a book among them at 1,200); a click on the book
// buys it, so the money goes from 3,000 to 1,800, and the shop slides away; the weekly schedule
// slides in, one pick from each group fills its five slots from the left, and OK confirms once
// their sparkles have faded; 61 frames later the scenario has the five codes (its report box
// lists them, with the purchase) and the planner has gone.
TEST(GameProcess, DemoLifeSimSceneBuysAnItemAndPlansAWeek) {
    GameRun game;
    std::string input;
    const auto click = [&input](int pump, int x, int y) {
        const std::string at = " mouse " + std::to_string(x) + " " + std::to_string(y);
        input +=
            "@pump " + std::to_string(pump) + at + " left\n@pump " + std::to_string(pump + 2) + at + "\n";
    };
    click(60, 880, 230);  // the second card
    // Group g's button at (224 + 113 g, 450), level n's at (240 + 112 n, 514), each clicked in its
    // middle once the level buttons' appear delays (3 frames a place) have passed.
    const int picks[5][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 3}};
    for (int k = 0; k < 5; ++k) {
        click(170 + 28 * k, 274 + 113 * picks[k][0], 478);
        click(184 + 28 * k, 285 + 112 * picks[k][1], 559);
    }
    click(410, 510, 421);  // OK
    vgtest::WriteBytes(game.path("input.txt"), input);
    const std::vector<int> at = {50, 400, 500};
    RunResult r =
        game.Run({"VG_START_LABEL=LIFESIM", "VG_MAX_FRAMES=500", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=" + FrameList(at), "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectOnlyReports(r.err);
    for (const char* reported :
         {"_ITEM=2", "_PRICE=1200", "_MONEY=1800", "_SCHEDULE_COMMAND(0)=10", "_SCHEDULE_COMMAND(1)=21",
          "_SCHEDULE_COMMAND(2)=32", "_SCHEDULE_COMMAND(3)=41", "_SCHEDULE_COMMAND(4)=53"})
        EXPECT_NE(r.err.find(reported), std::string::npos) << reported << "\n" << r.err;
    const std::vector<plat::gfx::DecodedImage> dumps = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(dumps.size(), at.size());
    std::vector<WidgetFrame> f;
    for (const auto& d : dumps) f.push_back(WidgetFrame{d});

    // 50: the shop is in place: its room right of the cards, and cards in the colours of their
    // kinds (flowers for guests, a charm) in the second row of the grid.
    EXPECT_EQ(f[0].Count(1090, 1270, 320, 700, 0x1E5A5Au), 180 * 380);
    EXPECT_GT(f[0].Count(170, 570, 320, 480, 0xF0C8DCu), 400 * 160 * 3 / 4);
    EXPECT_GT(f[0].Count(680, 1080, 320, 480, 0xF0F0B4u), 400 * 160 * 3 / 4);
    // 400: the schedule on its panel with its five slots filled, from x 220, 126 apart (each icon
    // in its activity's colour around its word), and OK.
    const uint32_t icons[] = {0x3C78DCu, 0xC87832u, 0xA02864u, 0x32A050u, 0x503C8Cu};
    for (int k = 0; k < 5; ++k) {
        EXPECT_GT(f[1].Count(235 + 126 * k, 305 + 126 * k, 310, 340, icons[k]), 70 * 30 * 4 / 5)
            << "slot " << k;
        EXPECT_GT(f[1].Count(225 + 126 * k, 305 + 126 * k, 262, 348, 0xF0F0F0u), 20)
            << "slot " << k << "'s word";
    }
    EXPECT_GT(f[1].Count(414, 606, 400, 442, 0x1E7846u), 150 * 30);
    EXPECT_EQ(f[1].Count(930, 1040, 300, 370, 0x283C64u), 110 * 70);
    // 500: the planner has gone.
    EXPECT_EQ(f[2].Count(930, 1040, 300, 370, 0x283C64u), 0);
}

// The demo's picture choice and medal (scenario\medal_choice.txt, started at its label): over the day picture
// a black veil darkens the whole screen to half while the two picture buttons slide in from the left on their
// panel at (420, 200); the pointed button lights, a click decides it and the menu slides out to the right
// with the veil (the play-through test sees the decided ribbon in the ending); the medal popup's jingle
// sounds as its picture (gold on the left, amber on the right) drops in at x 1100, spinning so that it shows
// mirrored for a while, and goes after its fade. The medal is kept in the system save: a second run of the
// same game decides the same way but shows and sounds no medal, and its sound, the silence alone, tells the
// first run's jingle apart.
TEST(GameProcess, DemoPictureChoiceAwardsAMedal) {
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"),
                       "@pump 210 mouse 640 368\n@pump 240 mouse 640 368 left\n@pump 242 mouse 640 368\n");
    const std::vector<int> at = {80, 150, 236, 292, 306, 600};
    const std::string list = FrameList(at);
    std::vector<plat::gfx::DecodedImage> f;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string n = std::to_string(run);
        RunResult r =
            game.Run({"VG_START_LABEL=MEDALCHOICE", "VG_MAX_FRAMES=600", "VG_INPUT=" + game.path("input.txt"),
                      "VG_DUMP_FRAMES=" + list, "VG_DUMP_DIR=" + game.path("dumps" + n),
                      "VG_AUDIO_DUMP=" + game.path("mix" + n + ".wav")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
        std::vector<plat::gfx::DecodedImage> runFrames = DumpsInOrder(game.path("dumps" + n), at);
        ASSERT_EQ(runFrames.size(), at.size());
        for (auto& frame : runFrames) f.push_back(std::move(frame));
    }
    const auto& opening = f[0];
    const auto& open = f[1];
    const auto& pointed = f[2];
    const auto& medal = f[3];
    const auto& mirrored = f[4];
    const auto& gone = f[5];
    const auto& ownedMenu = f[at.size() + 1];
    const auto& ownedNoMedal = f[at.size() + 3];
    // The day picture (tools/demo) where no panel lies, and the pictures' colours (tools/demochoice).
    const uint32_t day = TownPicture(400, 150);
    const uint32_t left = 0x2E6FD0u, right = 0xC05030u, rightPointed = 0xF0A890u;
    const uint32_t gold = 0xF0D040u, amber = 0xE08020u;
    const auto channels = [](uint32_t c) {
        return std::array<int, 3>{int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)};
    };
    const auto veiled = [&](uint32_t c, uint32_t under, double alpha) {
        const auto a = channels(c), b = channels(under);
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[size_t(i)] - int(b[size_t(i)] * (1.0 - alpha))) > 1) return false;
        return true;
    };
    // Opening: the veil partly down, the buttons still on their way in.
    const uint32_t dimming = Rgb(opening, 400, 150);
    EXPECT_LT(channels(dimming)[0], channels(day)[0]);
    EXPECT_GT(channels(dimming)[0], channels(day)[0] / 2 + 1);
    EXPECT_NE(Rgb(opening, 600, 270), left);
    // Open: the veil at half, both buttons at rest on the panel.
    EXPECT_TRUE(veiled(Rgb(open, 400, 150), day, 0.5)) << std::hex << Rgb(open, 400, 150);
    EXPECT_EQ(Rgb(open, 600, 270), left);
    EXPECT_EQ(Rgb(open, 600, 368), right);
    // The mouse over the right button lights it.
    EXPECT_EQ(Rgb(pointed, 600, 368), rightPointed);
    EXPECT_EQ(Rgb(pointed, 600, 270), left);
    // The menu and its veil are gone; the medal hangs at x 1100, its gold half on the left...
    EXPECT_EQ(Rgb(medal, 400, 150), day);
    EXPECT_EQ(Rgb(medal, 600, 368), TownPicture(600, 368));
    EXPECT_EQ(Rgb(medal, 1085, 110), gold);
    EXPECT_EQ(Rgb(medal, 1115, 110), amber);
    // ...and a moment later turned past its edge, drawn mirrored.
    EXPECT_EQ(Rgb(mirrored, 1085, 110), amber);
    EXPECT_EQ(Rgb(mirrored, 1115, 110), gold);
    // After its 260 frames the popup has gone.
    EXPECT_EQ(Rgb(gone, 1085, 110), TownPicture(1085, 110));
    EXPECT_EQ(Rgb(gone, 1115, 110), TownPicture(1115, 110));
    // The second run: the same menu, and where the medal hung nothing but what is left after it.
    EXPECT_EQ(Rgb(ownedMenu, 600, 270), left);
    EXPECT_EQ(AreaPixels(ownedNoMedal, 1040, 1160, 40, 180), AreaPixels(gone, 1040, 1160, 40, 180));

    // The jingle (three notes, 0.45 s) with the popup: the two runs' sounds are the same but for it.
    const std::string wav[2] = {vgtest::ReadBytes(game.path("mix0.wav")),
                                vgtest::ReadBytes(game.path("mix1.wav"))};
    const size_t data = wav[0].find("data");
    ASSERT_NE(data, std::string::npos);
    ASSERT_EQ(wav[0].size(), wav[1].size());
    ASSERT_EQ(wav[1].find("data"), data);
    const auto sample = [&](const std::string& w, size_t i) {
        return int(int16_t(uint8_t(w[i]) | (uint8_t(w[i + 1]) << 8)));
    };
    auto apart = [&](double from, double to) {  // 44100 Hz stereo 16-bit
        int p = 0;
        for (size_t i = data + 8 + size_t(from * 44100) * 4;
             i + 1 < wav[0].size() && i < data + 8 + size_t(to * 44100) * 4; i += 2)
            p = std::max(p, std::abs(sample(wav[0], i) - sample(wav[1], i)));
        return p;
    };
    EXPECT_EQ(apart(0.0, 3.9), 0);
    EXPECT_GT(apart(3.97, 4.37), 4000);
    EXPECT_EQ(apart(4.5, 9.96), 0);
}

// The demo's town scene (scenario\town.txt, started at its label, which the
// scenario reaches about 70 presents after the start; pictures from tools/demotown). The date
// card glides into the top-left corner on 28 April, the money panel in from the right counting up
// to 12000, the life bar in at (40, 640) a fifth full. 120 frames on the date goes to the 29th,
// the bar rises by 45 with a red "+45" above it and the money counts up by 3500; the month
// calendar rises with the mark on the 29th and sinks again; the date goes past the month's end to
// 1 May and the card leaves; then the map's three places and their icons wait for a click. A click
// on the cafe takes 800 from the money, one on the bank's icon pays off some of the repayment.
namespace {

// Counted as the widget scene's frames are.
struct TownFrame : WidgetFrame {
    // The card's paper right of the month (inside the card at any bob), and the ink of the month
    // and day numbers (the areas take the bob in).
    int Paper() const {
        return Count(160, 200, 80, 110, [](uint32_t p) { return p == 0xFAF5E6u; });
    }
    int MonthInk() const {
        return Count(46, 118, 54, 102, [](uint32_t p) { return p == 0x283070u; });
    }
    int DayInk() const {
        return Count(90, 162, 122, 170, [](uint32_t p) { return p == 0x283070u; });
    }
    // The gauge's pixels along the bar's slot (their blue is 0x50, their green above 0x80).
    int Gauge() const {
        return Count(62, 240, 670, 684,
                     [](uint32_t p) { return (p & 255) == 0x50 && (p >> 8 & 255) > 0x80; });
    }
    // Red digits of a popup over the bar (the map under it has none).
    int RedAbove() const {
        return Count(150, 280, 580, 640, [](uint32_t p) {
            const int r = int(p >> 16), g = int(p >> 8 & 255), b = int(p & 255);
            return r > 150 && r > g + 80 && r > b + 80;
        });
    }
    // The money figure's last three digits and their gold.
    std::vector<uint32_t> Money() const { return AreaPixels(img, 1150, 1230, 228, 270); }
    int Gold() const {
        return Count(1150, 1230, 228, 270, [](uint32_t p) {
            return (p >> 16) >= 0xF0 && (p >> 8 & 255) >= 0xC0 && (p >> 8 & 255) <= 0xE0 && (p & 255) <= 0x50;
        });
    }
    // The month calendar's today mark (its red rim) on the 29th's square and the calendar's paper.
    int Mark() const {
        return Count(688, 787, 536, 601, [](uint32_t p) { return p == 0xE63232u; });
    }
};

// Ink of the card's number pictures (tools/demotown): their opaque pixels of the ink's colour.
int Ink(int n) {
    char name[40];
    std::snprintf(name, sizeof name, "Parts/calendar/day_%02d.png", n);
    return DemoDataInk(name, 0x283070u);
}

}  // namespace

TEST(GameProcess, DemoTownSceneShowsTheDateBarMoneyAndAMapChoice) {
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"), "@pump 630 mouse 640 300 left\n@pump 632 mouse 640 300\n");
    const std::vector<int> at = {180, 200, 300, 400, 590, 880};
    RunResult r = game.Run({"VG_START_LABEL=TOWN", "VG_MAX_FRAMES=880", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=" + FrameList(at), "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    ExpectOnlyReports(r.err);
    EXPECT_NE(r.err.find("PLACE=2"), std::string::npos) << r.err;  // the cafe
    const std::vector<plat::gfx::DecodedImage> dumps = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(dumps.size(), at.size());
    std::vector<TownFrame> f;
    for (const auto& d : dumps) f.push_back(TownFrame{{d}});

    // 180: the card shows 28 April; the bar is in, a fifth of its 200-pixel gauge lit.
    EXPECT_EQ(f[0].Paper(), 40 * 30);
    EXPECT_GT(Ink(4), 50);
    EXPECT_EQ(f[0].MonthInk(), Ink(4));
    EXPECT_EQ(f[0].DayInk(), Ink(28));
    EXPECT_EQ(f[0].Gauge(), 40 * 14);
    EXPECT_EQ(f[0].RedAbove(), 0);
    EXPECT_GT(f[0].Gold(), 0);
    // 200: the 29th; the bar rising with its "+45" above it; the money counting.
    EXPECT_EQ(f[1].DayInk(), Ink(29));
    EXPECT_GT(f[1].Gauge(), 40 * 14);
    EXPECT_LT(f[1].Gauge(), 130 * 14);
    EXPECT_GT(f[1].RedAbove(), 20);
    EXPECT_NE(f[1].Money(), f[0].Money());
    // 300: the bar at 65 of 100; the money has counted up to its new sum and stands still.
    EXPECT_EQ(f[2].Gauge(), 130 * 14);
    EXPECT_EQ(f[2].RedAbove(), 0);
    EXPECT_NE(f[2].Money(), f[1].Money());
    // 400: the month calendar is up with the mark on the 29th (Wednesday the 1st: row 4, column 3).
    EXPECT_GT(f[3].Mark(), 99 * 65 - 89 * 55 - 20);
    // 590: past the month's end: 1 May, the card leaving.
    EXPECT_EQ(f[4].MonthInk(), Ink(5));
    EXPECT_EQ(f[4].DayInk(), Ink(1));
    EXPECT_EQ(f[4].Mark(), 0);
    // 880: after the choice the widgets have left.
    EXPECT_EQ(f[5].Paper() + f[5].Gauge() + f[5].Gold(), 0);
}

// A click on an icon answers through the picker instead of the map: the bank's icon (the third,
// at 240 .. 360 along the top) takes a payment off the repayment.
TEST(GameProcess, DemoTownIconClickAnswersThroughThePicker) {
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"),
                       "@pump 620 mouse 300 30\n@pump 630 mouse 300 30 left\n"
                       "@pump 632 mouse 300 30\n");
    RunResult r =
        game.Run({"VG_START_LABEL=TOWN", "VG_MAX_FRAMES=640", "VG_INPUT=" + game.path("input.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("PLACE=3"), std::string::npos) << r.err;
}

// The demo's extras (scenario\extras.txt, pictures of tools/demo/make_extras_pictures.py and
// tools/demomenu), opened from the title's third choice. Runs of two of the story's scenes first
// leave in the system save what the story unlocks: the ending marks its scene and shows the night
// picture, the ribbon choice shows the square and gives the first medal. Runs from the extras menu
// then find the gallery's square and night cells open (its viewer zooms and follows the mouse), the
// ending in the scene menu (played and back to the menu) and the scenes not played locked, the
// ribbon's medal lit (its card shown, then a cross-fade back), and the staff roll rising a pixel a
// frame. A screen's 「おまけへもどる」 leads back to the extras menu, its 「タイトルへもどる」 to the title.
namespace {
constexpr uint32_t kExtrasBack = 0x181C38u, kBackButton = 0x3C5AA0u, kMedalOn = 0xF0C828u,
                   kHeading = 0xE6AA3Cu;

std::string Clicks(std::initializer_list<std::pair<int, std::pair<int, int>>> clicks) {
    std::string input;
    for (const auto& [pump, at] : clicks) {
        const std::string where = " mouse " + std::to_string(at.first) + " " + std::to_string(at.second);
        input += "@pump " + std::to_string(pump) + where + "\n@pump " + std::to_string(pump + 2) + where +
                 " left\n@pump " + std::to_string(pump + 4) + where + "\n";
    }
    return input;
}

// Channels each within 8 (a scaled picture is filtered).
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 8) return false;
    return true;
}

// What the extras' tests start from: the flight's ending seen (its scene and pictures) and the
// ribbon's medal won.
void SeeTheEndingAndWinTheRibbon(GameRun& game) {
    RunResult ending = game.Run({"VG_START_LABEL=ENDING", "VG_MAX_FRAMES=20"});
    ASSERT_EQ(ending.status, 0) << ending.err;
    vgtest::WriteBytes(game.path("ribbon.txt"), Clicks({{236, {640, 368}}}));
    RunResult ribbon =
        game.Run({"VG_START_LABEL=MEDALCHOICE", "VG_MAX_FRAMES=260", "VG_INPUT=" + game.path("ribbon.txt")});
    ASSERT_EQ(ribbon.status, 0) << ribbon.err;
    ExpectOnlyReports(ending.err + ribbon.err);
}

// A suite's one game, its ending seen and its ribbon won before the first test.
template <typename Base>
class WithExtrasUnlocked : public Base {
protected:
    static void SetUpTestSuite() {
        game_ = new GameRun();
        SeeTheEndingAndWinTheRibbon(*game_);
    }
    static void TearDownTestSuite() {
        delete game_;
        game_ = nullptr;
    }
    static inline GameRun* game_ = nullptr;
};

class DemoExtras : public WithExtrasUnlocked<::testing::Test> {
protected:
    // A run from the extras menu with the input; the frames dumped, in order.
    static std::vector<plat::gfx::DecodedImage> Extras(const std::string& input, const std::vector<int>& at) {
        vgtest::WriteBytes(game_->path("input.txt"), input);
        fs::remove_all(game_->path("dumps"));
        RunResult r = game_->Run({"VG_START_LABEL=EXTRAS", "VG_MAX_FRAMES=" + std::to_string(at.back()),
                                  "VG_INPUT=" + game_->path("input.txt"), "VG_DUMP_FRAMES=" + FrameList(at),
                                  "VG_DUMP_DIR=" + game_->path("dumps")});
        EXPECT_EQ(r.status, 0) << r.err;
        ExpectOnlyReports(r.err);
        return DumpsInOrder(game_->path("dumps"), at);
    }
    // A picture of the demo's data folder.
    static plat::gfx::DecodedImage DataPicture(const std::string& name) {
        const std::string png = vgtest::ReadBytes(game_->work() + "/data/" + name);
        auto decoded = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        EXPECT_TRUE(decoded.ok()) << name;
        return decoded.ok() ? std::move(decoded.value) : plat::gfx::DecodedImage{};
    }
};

TEST_F(DemoExtras, GalleryShowsTheSeenPicturesZoomsAndFollowsTheMouse) {
    // GALLERY; the square's cell; up held to zoom in; the mouse to the top-left and the
    // bottom-right corner; right (past its only picture: the viewer ends); the night's cell;
    // cancel (the viewer); おまけへもどる.
    const std::string input = Clicks({{48, {1100, 150}}, {98, {150, 150}}}) +
                              "@pump 150 key Up down\n@pump 210 key Up up\n"
                              "@pump 220 mouse 0 0\n@pump 240 mouse 1280 720\n"
                              "@pump 260 key Right down\n@pump 262 key Right up\n" +
                              Clicks({{296, {400, 150}}}) + "@pump 360 key X down\n@pump 362 key X up\n" +
                              Clicks({{396, {1100, 550}}});
    const auto f = Extras(input, {98, 140, 230, 250, 290, 350, 390, 450});
    ASSERT_EQ(f.size(), 8u);
    const auto square = DataPicture("demo/bg/town.png");
    const auto night = DataPicture("demo/bg/night.png");
    const auto squareThumb = DataPicture("thumbnail/town.png");
    const auto nightThumb = DataPicture("thumbnail/bg_night.png");
    // The grid (cells 260 apart from (100, 100)): the two pictures seen, and a locked cell that
    // does not give its picture away.
    EXPECT_EQ(Rgb(f[0], 150, 110), Rgb(squareThumb, 50, 10));
    EXPECT_EQ(Rgb(f[0], 410, 110), Rgb(nightThumb, 50, 10));
    EXPECT_NE(Rgb(f[0], 700, 150), kExtrasBack) << "the locked cell is drawn";
    // The viewer: the square at its size over everything.
    for (auto [x, y] : {std::pair{100, 100}, {640, 360}, {1100, 630}})
        EXPECT_EQ(Rgb(f[1], x, y), Rgb(square, x, y)) << x << "," << y;
    // Zoomed in three times, the picture follows the mouse: its top-left corner, then its
    // bottom-right one.
    EXPECT_TRUE(Near(Rgb(f[2], 4, 4), Rgb(square, 1, 1))) << std::hex << Rgb(f[2], 4, 4);
    EXPECT_TRUE(Near(Rgb(f[2], 300, 300), Rgb(square, 100, 100))) << std::hex << Rgb(f[2], 300, 300);
    EXPECT_TRUE(Near(Rgb(f[3], 1275, 715), Rgb(square, 1278, 718))) << std::hex << Rgb(f[3], 1275, 715);
    EXPECT_NE(AreaPixels(f[2], 0, 1280, 300, 301), AreaPixels(f[3], 0, 1280, 300, 301));
    // Past the last picture: the grid; the night's viewer; cancel: the grid; おまけへもどる: the menu.
    // (Right and X are keys: the grid then lights its first open cell, the square's.)
    EXPECT_EQ(Rgb(f[4], 410, 110), Rgb(nightThumb, 50, 10));
    EXPECT_EQ(Rgb(f[5], 640, 100), Rgb(night, 640, 100));
    EXPECT_EQ(Rgb(f[6], 410, 110), Rgb(nightThumb, 50, 10));
    EXPECT_EQ(Rgb(f[7], 150, 110), kExtrasBack);
    EXPECT_EQ(Rgb(f[7], 1030, 130), kBackButton) << "the GALLERY button";
}

TEST_F(DemoExtras, SceneMenuReplaysTheEndingAndComesBack) {
    // SCENES; the ending's cell; then a click every 30 frames turns the ending's pages.
    std::string input = Clicks({{48, {1100, 250}}, {98, {150, 150}}});
    for (int at = 200; at < 800; at += 30) input += Clicks({{at, {200, 650}}});
    const auto f = Extras(input, {98, 160, 400, 650, 800});
    ASSERT_EQ(f.size(), 5u);
    const auto flight = DataPicture("demo/cg/flight.png");
    // The night flight's thumbnail on the ending played; the museum's ending and the sky's scene,
    // not played, locked.
    EXPECT_EQ(Rgb(f[0], 150, 110), Rgb(DataPicture("thumbnail/flight.png"), 50, 10)) << "the seen ending";
    EXPECT_NE(Rgb(f[0], 410, 110), Rgb(DataPicture("thumbnail/lanterns.png"), 50, 10));
    EXPECT_NE(Rgb(f[0], 670, 110), Rgb(DataPicture("thumbnail/shooting.png"), 50, 10));
    EXPECT_EQ(Rgb(f[0], 410, 110), Rgb(f[0], 670, 110)) << "two locked cells";
    // Black, the ending plays over the night flight's picture, black again at its end ...
    EXPECT_EQ(Rgb(f[1], 150, 110), 0u);
    EXPECT_EQ(Rgb(f[1], 1100, 630), 0u);
    EXPECT_EQ(Rgb(f[2], 150, 110), Rgb(flight, 150, 110));
    EXPECT_EQ(Rgb(f[3], 300, 500), 0u);
    // ... and the scene menu again.
    EXPECT_EQ(Rgb(f[4], 300, 500), kExtrasBack);
    EXPECT_EQ(Rgb(f[4], 1100, 630), kBackButton);
    EXPECT_EQ(Rgb(f[4], 150, 110), Rgb(f[0], 150, 110));
}

TEST_F(DemoExtras, MedalScreenAndStaffRoll) {
    // MEDALS; the ribbon's medal; decide closes its card; おまけへもどる; CREDITS.
    std::string input = Clicks({{48, {1100, 350}}, {98, {200, 180}}}) +
                        "@pump 160 key Z down\n@pump 162 key Z up\n" +
                        Clicks({{218, {1100, 550}}, {278, {1100, 450}}});
    const auto f = Extras(input, {98, 140, 165, 200, 330, 350});
    ASSERT_EQ(f.size(), 6u);
    // Two defined medals; only the ribbon's is lit.
    EXPECT_EQ(Rgb(f[0], 200, 150), kMedalOn);
    EXPECT_NE(Rgb(f[0], 400, 150), kMedalOn);
    EXPECT_NE(Rgb(f[0], 400, 150), kExtrasBack) << "the medal not won is drawn";
    // Its card in the viewer (tools/demomenu, whole-screen), then a cross-fade back to the grid.
    const auto card = DataPicture("demo/extras/medal00_large.png");
    EXPECT_EQ(Rgb(f[1], 300, 240), Rgb(card, 300, 240));
    EXPECT_EQ(Rgb(f[1], 420, 300), Rgb(card, 420, 300)) << "the medal";
    EXPECT_NE(Rgb(f[2], 300, 240), Rgb(card, 300, 240));
    EXPECT_NE(Rgb(f[2], 300, 240), kExtrasBack);
    EXPECT_EQ(Rgb(f[3], 300, 240), kExtrasBack);
    EXPECT_EQ(Rgb(f[3], 200, 150), kMedalOn);
    // The staff roll's heading rises 20 pixels in 20 frames.
    const auto headingTop = [](const plat::gfx::DecodedImage& img) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 480; x < 800; ++x)
                if (Rgb(img, x, y) == kHeading) return y;
        return -1;
    };
    const int top = headingTop(f[4]);
    EXPECT_GT(top, 0);
    EXPECT_EQ(headingTop(f[5]), top - 20);
}

// The title's third choice opens the extras menu, whose 「タイトルへもどる」 leads to the title
// again; so does the one on a screen the menu opened (the scene list).
TEST_F(DemoExtras, TheTitleOpensTheExtrasAndBackLeadsToIt) {
    vgtest::WriteBytes(game_->path("title.txt"), Clicks({{126, {640, 458}},
                                                         {248, {1100, 630}},
                                                         {376, {640, 458}},
                                                         {498, {1100, 250}},
                                                         {560, {1100, 630}}}));
    fs::remove_all(game_->path("dumps"));
    const std::vector<int> at = {120, 220, 330, 470, 550, 650};
    RunResult r = game_->Run({"VG_MAX_FRAMES=650", "VG_INPUT=" + game_->path("title.txt"),
                              "VG_DUMP_FRAMES=" + FrameList(at), "VG_DUMP_DIR=" + game_->path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectOnlyReports(r.err);
    const auto f = DumpsInOrder(game_->path("dumps"), at);
    ASSERT_EQ(f.size(), at.size());
    const auto title = DataPicture("demo/title/title.png");
    EXPECT_EQ(Rgb(f[0], 100, 100), Rgb(title, 100, 100));
    EXPECT_EQ(Rgb(f[1], 100, 100), kExtrasBack);
    EXPECT_EQ(Rgb(f[1], 1030, 130), kBackButton) << "the GALLERY button";
    EXPECT_EQ(Rgb(f[2], 100, 100), Rgb(title, 100, 100));
    EXPECT_EQ(Rgb(f[3], 100, 100), kExtrasBack) << "the extras again";
    EXPECT_EQ(Rgb(f[4], 150, 110), Rgb(DataPicture("thumbnail/flight.png"), 50, 10)) << "the scene list";
    EXPECT_EQ(Rgb(f[5], 100, 100), Rgb(title, 100, 100)) << "the scene list's button";
}

// The scene list follows the scenes played: in a fresh game, a run of one scene of the story marks
// it, and the extras' scene list shows its thumbnail while the others stay locked (the flight's
// ending, the museum's ending, the sky, in that order).
TEST(GameProcess, DemoSceneListShowsTheScenesPlayed) {
    const struct {
        const char* label;
        int cell;
        const char* thumbnail;
    } played[] = {{"ENDINGSTAY", 1, "thumbnail/lanterns.png"}, {"SHOOTING", 2, "thumbnail/shooting.png"}};
    for (const auto& p : played) {
        SCOPED_TRACE(p.label);
        GameRun game;
        RunResult scene = game.Run({std::string("VG_START_LABEL=") + p.label, "VG_MAX_FRAMES=20"});
        ASSERT_EQ(scene.status, 0) << scene.err;
        vgtest::WriteBytes(game.path("input.txt"), Clicks({{48, {1100, 250}}}));
        RunResult r =
            game.Run({"VG_START_LABEL=EXTRAS", "VG_MAX_FRAMES=98", "VG_INPUT=" + game.path("input.txt"),
                      "VG_DUMP_FRAMES=98", "VG_DUMP_DIR=" + game.path("dumps")});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto f = DumpsInOrder(game.path("dumps"), {98});
        ASSERT_EQ(f.size(), 1u);
        // A played scene's thumbnail; the locked cells alike, none giving its picture away.
        const char* const thumbnails[] = {"thumbnail/flight.png", "thumbnail/lanterns.png",
                                          "thumbnail/shooting.png"};
        const uint32_t locked = Rgb(f[0], 150 + 260 * (p.cell == 0 ? 1 : 0), 110);
        for (int cell = 0; cell < 3; ++cell) {
            const uint32_t shown = Rgb(f[0], 150 + 260 * cell, 110);
            const uint32_t thumbnail = DemoDataPixel(thumbnails[cell], 50, 10);
            if (cell == p.cell) {
                EXPECT_EQ(shown, thumbnail) << "cell " << cell;
            } else {
                EXPECT_EQ(shown, locked) << "cell " << cell;
                EXPECT_NE(shown, thumbnail) << "cell " << cell;
            }
        }
    }
}

}  // namespace

// Scripted mouse input for the demo: clicks (pointer there five frames before, the left button
// down for two frames) and other events at their pumps.
class DemoInput {
public:
    DemoInput& At(int pump, const std::string& event) {
        text_ += "@pump " + std::to_string(pump) + " " + event + "\n";
        return *this;
    }
    DemoInput& Click(int pump, int x, int y) {
        const std::string at = "mouse " + std::to_string(x) + " " + std::to_string(y);
        return At(pump - 5, at).At(pump, at + " left").At(pump + 2, at);
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Where the demo's save, load and settings screens are clicked (demo/data/system.xml,
// tools/demoslots): the message window's menu button, the system menu's items, the slot panels
// (two columns of three, 540 x 150 from (80, 70), 580 and 170 apart), the page buttons, a
// panel's delete button and the confirmation's yes and no.
namespace demoslots {
constexpr int kMenuX = 960, kMenuY = 684;
constexpr int kItemX = 640, kSaveY = 220, kLoadY = 275, kConfigY = 330;
constexpr int kPanelX = 350, kPanelY = 145;  // the first panel of a page
constexpr int kDeleteX = 594, kDeleteY = 94;
constexpr int kNextX = 325, kBackX = 1125, kPageButtonY = 630;
constexpr int kYesX = 550, kNoX = 730, kAnswerY = 400;
}  // namespace demoslots

// The demo's slot screen, opened from the system menu of the backlog scene's first page: slot 1
// saved (its panel shows the thumbnail, date, scene title and message), asked again to overwrite
// and answered no (nothing changes), closed with the window back; the second page; the load screen
// loads slot 1 and the first page with its speaker comes back; the save screen deletes slot 1 by
// its panel's delete button (the thumbnail stays), turns to its second page and saves slot 7 there.
// Right of the page buttons the page's figure is lit and changes with the page.
TEST(GameProcess, DemoSlotScreenSavesOverwritesLoadsAndDeletes) {
    using namespace demoslots;
    GameRun game;
    DemoInput in;
    in.Click(75, kMenuX, kMenuY).Click(150, kItemX, kSaveY);
    in.Click(245, kPanelX, kPanelY).Click(295, kYesX, kAnswerY);  // save slot 1
    in.Click(400, kPanelX, kPanelY).Click(445, kNoX, kAnswerY);   // overwrite? no
    in.At(500, "mouse 640 360 right").At(502, "mouse 640 360");   // cancel: the screen goes
    in.Click(610, 900, 380);                                      // the second page
    in.Click(680, kMenuX, kMenuY).Click(760, kItemX, kLoadY);
    in.Click(850, kPanelX, kPanelY).Click(900, kYesX, kAnswerY);  // load slot 1
    in.Click(1150, kMenuX, kMenuY).Click(1230, kItemX, kSaveY);
    in.Click(1330, kDeleteX, kDeleteY).Click(1380, kYesX, kAnswerY);  // delete slot 1
    in.Click(1460, kNextX, kPageButtonY);
    in.Click(1520, kPanelX, kPanelY).Click(1570, kYesX, kAnswerY);  // save slot 7
    in.Click(1680, kBackX, kPageButtonY);
    vgtest::WriteBytes(game.path("input.txt"), in.text());
    // Dumps count presents: the load's fade presents frames of its own, so the dumps after it run
    // ahead of the input's pumps (a page rebuilt panel by panel presents none: the screen keeps
    // reading input while its panels come).
    const std::initializer_list<int> dumps = {65, 380, 478, 588, 636, 1086, 1515, 1690, 1800};
    const std::string list = FrameList(dumps);
    RunResult r =
        game.Run({"VG_START_LABEL=BACKLOG", "VG_MAX_FRAMES=1801", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=" + list, "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), dumps);
    ASSERT_EQ(f.size(), dumps.size());
    const auto& firstPage = f[0];
    const auto& saved = f[1];
    const auto& answeredNo = f[2];
    const auto& windowBack = f[3];
    const auto& secondPage = f[4];
    const auto& loaded = f[5];
    const auto& deleted = f[6];
    const auto& pageTwoSaved = f[7];
    const auto& closed = f[8];
    const uint32_t rim = 0xA0B8E0u;
    const auto lit = [](const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2) {
        int n = 0;
        for (uint32_t p : AreaPixels(img, x1, x2, y1, y2))
            n += ((p >> 16) & 255) > 180 && ((p >> 8) & 255) > 180 && (p & 255) > 180;
        return n;
    };
    const auto panel = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 80, 620, 70, 220); };
    const auto page = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 680, 1240, 490, 570); };
    const auto plate = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 680, 890, 440, 466); };
    // The saved slot's panel: another fill than an empty panel, the thumbnail (the window's rim
    // in its lower right), the date, the scene title and the message in light text.
    EXPECT_NE(Rgb(saved, 85, 200), Rgb(saved, 665, 200));
    EXPECT_EQ(Rgb(saved, 665, 200), Rgb(saved, 85, 380)) << "empty panels alike";
    int thumbnailRim = 0;
    for (uint32_t p : AreaPixels(saved, 150, 227, 120, 157)) thumbnailRim += (p & 0xFFFFFFu) != 0;
    EXPECT_GT(thumbnailRim, 100);
    EXPECT_GT(lit(saved, 240, 600, 80, 98), 30);    // date
    EXPECT_GT(lit(saved, 240, 600, 100, 125), 30);  // scene title
    EXPECT_GT(lit(saved, 240, 600, 130, 180), 80);  // message
    EXPECT_EQ(panel(answeredNo), panel(saved)) << "no changes nothing";
    // Cancel slid the screen out and brought the message window back on the same page.
    EXPECT_EQ(Rgb(windowBack, 661, 600), rim);
    EXPECT_EQ(page(windowBack), page(firstPage));
    EXPECT_NE(plate(secondPage), plate(firstPage));
    // The load brought the first page back with its speaker.
    EXPECT_EQ(page(loaded), page(firstPage));
    EXPECT_EQ(plate(loaded), plate(firstPage));
    // Deleted: slot 1's panel is an empty one again; on the second page slot 7 was saved.
    EXPECT_EQ(Rgb(deleted, 85, 200), Rgb(deleted, 665, 200));
    EXPECT_NE(Rgb(pageTwoSaved, 85, 200), Rgb(pageTwoSaved, 665, 200));
    EXPECT_EQ(Rgb(closed, 661, 600), rim);
    const auto figure = [](const plat::gfx::DecodedImage& img) {
        return AreaPixels(img, 420, 520, 612, 648);
    };
    EXPECT_GT(lit(saved, 420, 520, 612, 648), 20) << "the page figure";
    EXPECT_EQ(figure(deleted), figure(saved)) << "the same page, the same figure";
    EXPECT_NE(figure(pageTwoSaved), figure(saved)) << "another page, another figure";

    const std::string folder = game.userFolder() + "/SaveData/";
    EXPECT_FALSE(fs::exists(folder + "slot001.vstrgl"));
    EXPECT_EQ(vgtest::ReadBytes(folder + "slot001.bmp").substr(0, 2), "BM") << "the thumbnail stays";
    const std::string slot7 = vgtest::ReadBytes(folder + "slot007.vstrgl");
    ASSERT_GE(slot7.size(), kContainerHeaderSize);
    EXPECT_EQ(slot7.substr(0, 4), std::string("vlz\0", 4));
    EXPECT_EQ(Le32(slot7, 16), 1409972u);
    EXPECT_EQ(vgtest::ReadBytes(folder + "slot007.bmp").substr(0, 2), "BM");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(game.userFolder() + "/vestrigal.ini"));
    int32_t leftOn = -1;
    ini.GetInt("SYSTEM", "GAMEDATAPAGE", leftOn);
    EXPECT_EQ(leftOn, 1) << "the page the screen was left on";
}

// The first day's month calendar (tools/demotown), up on its own after the message window has
// closed: centred at (160, 30), 7 x 6 squares of 99 x 65 from (231, 246) of the picture. Each day
// of July 2026 has its number in its square's top-left corner (dark, Sundays red), as the days fall
// in that year (the 1st a Wednesday); the squares before the 1st and after the 31st have none.
TEST(GameProcess, DemoCalendarNumbersTheDaysOfTheStorysMonth) {
    GameRun game;
    std::string input;
    for (int at = 100; at < 740; at += 20)
        input +=
            "@pump " + std::to_string(at) + " key Z down\n@pump " + std::to_string(at + 2) + " key Z up\n";
    vgtest::WriteBytes(game.path("input.txt"), input);
    RunResult r = game.Run({"VG_START_LABEL=DAY1", "VG_MAX_FRAMES=851", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=850", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto f = DumpsInOrder(game.path("dumps"), {850});
    ASSERT_EQ(f.size(), 1u);
    // The weekday of 1 July 2026, counted in days from Thursday 1 January 1970.
    long days = 0;
    for (int year = 1970; year < 2026; ++year)
        days += (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
    for (int month : {31, 28, 31, 30, 31, 30}) days += month;
    const int first = int((4 + days) % 7);
    const auto ink = [&](int row, int col) {
        int n = 0;
        for (uint32_t p : AreaPixels(f[0], 160 + 231 + 99 * col + 4, 160 + 231 + 99 * col + 54,
                                     30 + 246 + 65 * row + 4, 30 + 246 + 65 * row + 38)) {
            const int red = int(p >> 16 & 255), green = int(p >> 8 & 255), blue = int(p & 255);
            n += (red < 0x70 && green < 0x70 && blue < 0x70) || (red > 0xA0 && green < 0x50 && blue < 0x50);
        }
        return n;
    };
    for (int cell = 0; cell < 42; ++cell) {
        const int day = cell - first + 1;
        if (day >= 1 && day <= 31)
            EXPECT_GT(ink(cell / 7, cell % 7), 15) << "day " << day;
        else
            EXPECT_EQ(ink(cell / 7, cell % 7), 0) << "square " << cell;
    }
}

// The message window is dark enough to read over the brightest of the story's scenes under it
// (the square in daylight, the first page of the first day): its empty part below the text lets at
// most a sixteenth of the scene through (the street lamp behind it no more than a shade), so
// every pixel there stays within 16 levels of the window's own navy (tools/demostory) and white
// text on it keeps a contrast of 7:1 or more.
TEST(GameProcess, DemoMessageWindowKeepsItsTextReadableOverTheBrightestScene) {
    GameRun game;
    RunResult r = game.Run({"VG_START_LABEL=DAY1", "VG_MAX_FRAMES=161", "VG_DUMP_FRAMES=160",
                            "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto f = DumpsInOrder(game.path("dumps"), {160});
    ASSERT_EQ(f.size(), 1u);
    const auto linear = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    int white = 0;
    for (uint32_t p : AreaPixels(f[0], 680, 1200, 490, 560)) white += (p & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_GT(white, 300) << "the page's text";
    double worst = 100;
    int far = 0;
    for (uint32_t p : AreaPixels(f[0], 680, 1200, 600, 662)) {
        const uint32_t c[3] = {p >> 16 & 255, p >> 8 & 255, p & 255}, navy[3] = {0x10, 0x20, 0x40};
        for (int i = 0; i < 3; ++i) far += std::abs(int(c[i]) - int(navy[i])) > 16;
        const double l = 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
        worst = std::min(worst, 1.05 / (l + 0.05));
    }
    EXPECT_EQ(far, 0) << "channels more than 16 levels from the window's navy";
    EXPECT_GE(worst, 7.0);
}

// A slot's title is the day of the story it was saved on: with the mouse alone, the week's first
// page (the evening of 7月20日) is saved into slot 1 from the system menu; the plan is made (five
// days in the library) and on the next day's first page at the museum slot 2 is saved the same
// way. On the save screen the two titles, white under each panel's date, read 「7月20日」 and
// 「7月21日」: the same 「7月2」, then another figure.
TEST(GameProcess, DemoSlotTitleIsTheDayOfTheSave) {
    using namespace demoslots;
    GameRun game;
    DemoInput in;
    const auto save = [&](int at, int slot) {
        in.Click(at, kMenuX, kMenuY).Click(at + 75, kItemX, kSaveY);
        in.Click(at + 170, kPanelX + 580 * (slot - 1), kPanelY).Click(at + 220, kYesX, kAnswerY);
    };
    save(100, 1);
    in.At(470, "mouse 640 360 right").At(472, "mouse 640 360");  // the save screen goes
    // The schedule: the library's group, its first level five times, 決定.
    std::vector<std::array<int, 3>> plan = {{670, 275, 477}};
    for (int i = 0; i < 5; ++i) plan.push_back({700 + 10 * i, 288, 558});
    plan.push_back({760, 510, 420});
    for (const auto& c : plan) in.Click(c[0], c[1], c[2]);
    // Pages turned by a click where no button lies, every 8 frames, but near the plan's clicks and
    // while the second save is made.
    for (int at = 560; at < 920; at += 8) {
        bool near = false;
        for (const auto& c : plan) near |= std::abs(at - c[0]) < 8;
        if (!near) in.Click(at, 1270, 360);
    }
    save(940, 2);
    vgtest::WriteBytes(game.path("input.txt"), in.text());
    RunResult r =
        game.Run({"VG_START_LABEL=SEVENDAYS", "VG_MAX_FRAMES=1301", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=1300", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    const auto f = DumpsInOrder(game.path("dumps"), {1300});
    ASSERT_EQ(f.size(), 1u);
    // The white of a title, column by column from the panel's title place (160, 34): 80 x 26.
    const auto title = [&](int slot) {
        std::vector<std::vector<bool>> columns;
        for (int x = 0; x < 80; ++x) {
            std::vector<bool> column;
            for (int y = 100; y < 126; ++y) {
                const uint32_t p = Rgb(f[0], 240 + 580 * (slot - 1) + x, y);
                column.push_back((p >> 16) > 180 && (p >> 8 & 255) > 180 && (p & 255) > 180);
            }
            columns.push_back(column);
        }
        return columns;
    };
    const auto one = title(1), two = title(2);
    int inked = 0;
    for (const auto& column : one) inked += std::count(column.begin(), column.end(), true);
    EXPECT_GT(inked, 100) << "a title";
    EXPECT_TRUE(std::equal(one.begin(), one.begin() + 36, two.begin())) << "7月2";
    EXPECT_FALSE(std::equal(one.begin() + 36, one.begin() + 46, two.begin() + 36)) << "0 and 1";
}

// The autosave the eve's choice writes (slot 48) is the last panel of the load screen's eighth
// and last page, green and marked 「オート No.48」 under its day, 7月25日, and loads: the eve's
// choice is back. The week is played by keys up to the choice; the next run opens the load screen
// from the title's つづきから.
TEST(GameProcess, DemoAutosaveIsOnTheLastPageOfTheLoadScreenAndLoads) {
    using namespace demoslots;
    GameRun game;
    vgtest::WriteBytes(game.path("week.txt"), WeekInput(Device::kKeyboard, Plan::kStudy, {1354, 1642}, 1331));
    RunResult week =
        game.Run({"VG_START_LABEL=SEVENDAYS", "VG_MAX_FRAMES=1332", "VG_INPUT=" + game.path("week.txt")});
    ASSERT_EQ(week.status, 0) << week.err;
    ASSERT_TRUE(fs::exists(game.userFolder() + "/SaveData/slot048.vstrgl"));
    DemoInput in;
    in.Click(130, 640, 368);                                                   // つづきから
    for (int i = 0; i < 7; ++i) in.Click(220 + 40 * i, kNextX, kPageButtonY);  // to the eighth page
    in.Click(620, 930, 485).Click(670, kYesX, kAnswerY);                       // load slot 48
    vgtest::WriteBytes(game.path("input.txt"), in.text());
    RunResult r = game.Run({"VG_MAX_FRAMES=901", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=600,900", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    const auto f = DumpsInOrder(game.path("dumps"), {600, 900});
    ASSERT_EQ(f.size(), 2u);
    const auto light = [](const plat::gfx::DecodedImage& img, int x1, int x2, int y1, int y2) {
        int n = 0;
        for (uint32_t p : AreaPixels(img, x1, x2, y1, y2))
            n += ((p >> 16) & 255) > 180 && ((p >> 8) & 255) > 180 && (p & 255) > 180;
        return n;
    };
    // The sixth panel (from (660, 410)): the autosave's green rim, its number, its day; the first
    // panel of the page is empty and has only its number.
    const uint32_t rim = Rgb(f[0], 660, 480);
    EXPECT_TRUE((rim >> 8 & 255) > 0xA0 && (rim >> 16) < 0x90 && (rim & 255) < 0xA0)
        << std::hex << rim << ": green";
    EXPECT_GT(light(f[0], 1040, 1150, 422, 444), 20) << "オート No.48";
    EXPECT_GT(light(f[0], 820, 900, 440, 466), 30) << "7月25日";
    EXPECT_EQ(light(f[0], 240, 600, 100, 220), 0) << "an empty panel";
    // Loaded: the eve's two choices on their bars.
    int words = 0;
    for (uint32_t p : AreaPixels(f[1], 550, 1100, 250, 396)) words += (p & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_GT(words, 300);
}

// The demo's settings screen from the system menu: the message speed's track clicked at 90 (its
// number shows it), the sound tab brings the sound page under a cross-fade, the back button slides
// it out and the window comes back. The settings file written at exit holds the speed, and the
// next run types its first page faster.
// The title's second choice opens the load screen (no slot saved: six empty panels) and its fourth
// the settings; right-clicking closes either and the title's choices come back.
TEST(GameProcess, DemoTitleOpensTheLoadAndSettingsScreensAndBothLeadBack) {
    GameRun game;
    DemoInput in;
    in.Click(126, 640, 368).At(230, "mouse 640 400 right").At(232, "mouse 640 400");
    in.Click(430, 640, 548).At(530, "mouse 640 400 right").At(532, "mouse 640 400");
    vgtest::WriteBytes(game.path("input.txt"), in.text());
    const std::vector<int> at = {110, 200, 400, 500, 700};
    RunResult r = game.Run({"VG_MAX_FRAMES=701", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=" + FrameList(at), "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps"), at);
    ASSERT_EQ(f.size(), at.size());
    const uint32_t panelRim = 0x505868u, knob = 0xF0D040u;
    // The white letters of a title bar (its choice's word) in the rows of the fourth and fifth bars.
    const auto letters = [](const plat::gfx::DecodedImage& img, int top) {
        const std::vector<uint32_t> px = AreaPixels(img, 450, 840, top, top + 56);
        return std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; });
    };
    for (size_t i : {size_t(0), size_t(2), size_t(4)}) {  // the title with its five choices
        SCOPED_TRACE(at[i]);
        EXPECT_GT(letters(f[i], 520), 100);
        EXPECT_GT(letters(f[i], 610), 100);
    }
    EXPECT_EQ(Rgb(f[1], 80, 145), panelRim) << "the load screen's first panel";
    EXPECT_EQ(Rgb(f[1], 660, 145), panelRim);
    EXPECT_LT(letters(f[1], 520), 100);
    EXPECT_EQ(Rgb(f[3], 540, 162), knob) << "the settings' first slider at its default";
    EXPECT_LT(letters(f[3], 610), 100);
}

TEST(GameProcess, DemoSettingsScreenChangesTheTextSpeedForTheNextRun) {
    using namespace demoslots;
    GameRun game;
    DemoInput in;
    in.Click(75, kMenuX, kMenuY).Click(150, kItemX, kConfigY);
    in.Click(220, 660, 162);  // the message speed's track at 90 of 0..100 (x 300..700)
    in.Click(260, 380, 58);   // the sound tab
    in.Click(330, kBackX, kPageButtonY);
    vgtest::WriteBytes(game.path("input.txt"), in.text());
    RunResult r =
        game.Run({"VG_START_LABEL=BACKLOG", "VG_MAX_FRAMES=421", "VG_INPUT=" + game.path("input.txt"),
                  "VG_DUMP_FRAMES=30,240,300,420", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR :"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), {30, 240, 300, 420});
    ASSERT_EQ(f.size(), 4u);
    const uint32_t knob = 0xF0D040u, rim = 0xA0B8E0u;
    EXPECT_EQ(Rgb(f[1], 660, 162), knob) << "the knob where the track was clicked";
    EXPECT_NE(Rgb(f[1], 540, 162), knob);
    EXPECT_EQ(Rgb(f[2], 699, 162), knob) << "the sound page: the music volume at 100";
    EXPECT_NE(Rgb(f[2], 660, 162), knob);
    EXPECT_EQ(Rgb(f[3], 661, 600), rim) << "the window is back";
    CIniFile ini;
    ASSERT_TRUE(ini.Load(game.userFolder() + "/vestrigal.ini"));
    int32_t speed = -1;
    ini.GetInt("TEXT", "MESSAGESPEED", speed);
    EXPECT_EQ(speed, 90);

    // The next run: more of the first page is typed by the same frame.
    RunResult next = game.Run({"VG_START_LABEL=BACKLOG", "VG_MAX_FRAMES=31", "VG_DUMP_FRAMES=30",
                               "VG_DUMP_DIR=" + game.path("next")});
    ASSERT_EQ(next.status, 0) << next.err;
    std::vector<plat::gfx::DecodedImage> again = ReadDumps(game.path("next"), {30});
    ASSERT_EQ(again.size(), 1u);
    const auto typed = [](const plat::gfx::DecodedImage& img) {
        int n = 0;
        for (uint32_t p : AreaPixels(img, 680, 1240, 490, 570)) n += ((p >> 16) & 255) > 180;
        return n;
    };
    EXPECT_GT(typed(again[0]), typed(f[0]) + 100);
}

namespace bykeys {

// One logical key of the demo by keyboard or by pad: Z decides (pad button 1), X cancels (button
// 2), M opens the system menu (button 8, start) and the arrows are the d-pad.
std::string KeysInput(Device device, const std::vector<std::pair<int, std::string>>& presses) {
    std::string text = device == Device::kPad ? "@pump 1 pad connect\n" : "";
    const std::map<std::string, std::string> padButtons = {{"Z", "1"}, {"X", "2"}, {"M", "8"}};
    for (const auto& [pump, key] : presses) {
        std::string down, up;
        if (device == Device::kKeyboard) {
            down = "key " + key + " down";
            up = "key " + key + " up";
        } else if (padButtons.count(key)) {
            down = "pad button " + padButtons.at(key) + " down";
            up = "pad button " + padButtons.at(key) + " up";
        } else {
            std::string dir = key;
            std::transform(dir.begin(), dir.end(), dir.begin(),
                           [](unsigned char c) { return char(c - 'A' + 'a'); });
            down = "pad dpad " + dir;
            up = "pad dpad";
        }
        text += "@pump " + std::to_string(pump) + " " + down + "\n@pump " + std::to_string(pump + 2) + " " +
                up + "\n";
    }
    return text;
}

}  // namespace bykeys

namespace {

class DemoByKeysAlone : public ::testing::TestWithParam<Device> {};

// Played without a mouse, by keyboard alone and by pad alone. First run, from the story's first
// page: right brings the focus to the window's buttons and up to the top bar, whose quick save
// asks and saves slot 0; a page on, the bar's quick load asks and brings the first page back; the
// menu key opens the system menu, whose save screen saves slot 1 (its first panel lit; the
// question, as every question, starts on no and left brings yes); the system menu's exit asks and
// the game ends. Second run: the title's つづきから opens the load screen, which loads slot 1 (left
// to yes again) and shows the page saved; the system menu's settings move the text
// speed and keep it in the settings file; its back to title asks and the title comes back.
TEST_P(DemoByKeysAlone, SavesQuitsLoadsChangesASettingAndGoesBackToTheTitle) {
    const Device device = GetParam();
    GameRun game;
    vgtest::WriteBytes(
        game.path("first.txt"),
        bykeys::KeysInput(
            device,
            {{60, "RIGHT"},  {70, "UP"},     {110, "Z"},     {150, "LEFT"},  {160, "Z"},     {230, "Z"},
             {300, "RIGHT"}, {310, "UP"},    {320, "RIGHT"}, {360, "Z"},     {400, "LEFT"},  {410, "Z"},
             {600, "M"},     {690, "Z"},     {820, "Z"},     {870, "LEFT"},  {920, "Z"},     {990, "X"},
             {1100, "M"},    {1170, "DOWN"}, {1180, "DOWN"}, {1190, "DOWN"}, {1200, "DOWN"}, {1220, "Z"},
             {1300, "LEFT"}, {1320, "Z"}}));
    const std::vector<int> first = {50, 290, 600, 1900};
    RunResult r =
        game.Run({"VG_START_LABEL=STORY", "VG_MAX_FRAMES=2000", "VG_INPUT=" + game.path("first.txt"),
                  "VG_DUMP_FRAMES=" + FrameList(first), "VG_DUMP_DIR=" + game.path("dumps1")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[input]"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(game.path("dumps1") + "/frame-001900.png")) << "the exit ended the run";
    const std::vector<plat::gfx::DecodedImage> f = DumpsInOrder(game.path("dumps1"), {50, 290, 600});
    ASSERT_EQ(f.size(), 3u);
    const auto page = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 680, 1240, 490, 570); };
    EXPECT_NE(page(f[1]), page(f[0])) << "the page after the quick save";
    EXPECT_EQ(page(f[2]), page(f[0])) << "the quick load brought the saved page back";
    const std::string saves = game.userFolder() + "/SaveData/";
    EXPECT_TRUE(fs::exists(saves + "slot000.vstrgl")) << "quick save";
    EXPECT_TRUE(fs::exists(saves + "slot001.vstrgl")) << "the save screen's slot 1";

    vgtest::WriteBytes(
        game.path("second.txt"),
        bykeys::KeysInput(
            device,
            {{130, "DOWN"},  {140, "DOWN"},  {170, "Z"},    {300, "Z"},     {350, "LEFT"},  {400, "Z"},
             {560, "M"},     {640, "DOWN"},  {650, "DOWN"}, {670, "Z"},     {800, "RIGHT"}, {810, "RIGHT"},
             {820, "RIGHT"}, {900, "X"},     {1050, "M"},   {1130, "DOWN"}, {1140, "DOWN"}, {1150, "DOWN"},
             {1170, "Z"},    {1250, "LEFT"}, {1270, "Z"}}));
    const std::vector<int> second = {540, 1499};
    r = game.Run({"VG_MAX_FRAMES=1500", "VG_INPUT=" + game.path("second.txt"),
                  "VG_DUMP_FRAMES=" + FrameList(second), "VG_DUMP_DIR=" + game.path("dumps2")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    const std::vector<plat::gfx::DecodedImage> g = DumpsInOrder(game.path("dumps2"), second);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(page(g[0]), page(f[0])) << "slot 1's page loaded";
    CIniFile ini;
    ASSERT_TRUE(ini.Load(game.userFolder() + "/vestrigal.ini"));
    int32_t speed = -1;
    ini.GetInt("TEXT", "MESSAGESPEED", speed);
    EXPECT_GT(speed, 60) << "the text speed moved up from its default and stayed";
    // Back at the title: its first choice's bar (white letters on its row).
    const std::vector<uint32_t> bar = AreaPixels(g[1], 450, 840, 250, 306);
    EXPECT_GT(std::count_if(bar.begin(), bar.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; }),
              50);
    EXPECT_EQ(page(g[1]) == page(f[0]), false) << "the story's page is gone";
}

// The backlog opened by up on the story's first page and closed by decide on its close button:
// the press that closes it is the backlog's, and the page beneath stays where it was.
TEST_P(DemoByKeysAlone, ClosingTheBacklogByDecideKeepsThePage) {
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"), bykeys::KeysInput(GetParam(), {{100, "UP"}, {170, "Z"}}));
    RunResult r = game.Run({"VG_START_LABEL=STORY", "VG_MAX_FRAMES=260", "VG_INPUT=" + game.path("input.txt"),
                            "VG_DUMP_FRAMES=95,160,259", "VG_DUMP_DIR=" + game.path("dumps")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    std::vector<plat::gfx::DecodedImage> f = ReadDumps(game.path("dumps"), {95, 160, 259});
    ASSERT_EQ(f.size(), 3u);
    const uint32_t rim = 0xA0B8E0u;  // the message window's frame (tools/demostory)
    const auto page = [](const plat::gfx::DecodedImage& img) { return AreaPixels(img, 680, 1240, 490, 640); };
    EXPECT_EQ(Rgb(f[0], 661, 600), rim);
    EXPECT_NE(Rgb(f[1], 661, 600), rim) << "the backlog is open, the window hidden";
    EXPECT_EQ(Rgb(f[2], 661, 600), rim) << "the backlog is closed, the window back";
    EXPECT_EQ(page(f[2]), page(f[0])) << "the closing press turned the page";
}

// The slot screen's delete button by keys or pad alone: the menu key, decide on セーブ (the save
// screen opens lit on its first panel), decide and left to はい save slot 1; right steps onto its
// delete button, decide asks (いいえ lit), left and decide delete it. The slot's file is gone, its
// thumbnail, written by the save, stays.
TEST_P(DemoByKeysAlone, DeletesASlotByItsDeleteButton) {
    GameRun game;
    vgtest::WriteBytes(game.path("input.txt"), bykeys::KeysInput(GetParam(), {{100, "M"},
                                                                              {190, "Z"},
                                                                              {320, "Z"},
                                                                              {370, "LEFT"},
                                                                              {420, "Z"},
                                                                              {520, "RIGHT"},
                                                                              {570, "Z"},
                                                                              {620, "LEFT"},
                                                                              {670, "Z"}}));
    RunResult r =
        game.Run({"VG_START_LABEL=STORY", "VG_MAX_FRAMES=500", "VG_INPUT=" + game.path("input.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string saves = game.userFolder() + "/SaveData/";
    EXPECT_TRUE(fs::exists(saves + "slot001.vstrgl")) << "saved by keys";
    r = game.Run({"VG_START_LABEL=STORY", "VG_MAX_FRAMES=800", "VG_INPUT=" + game.path("input.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(saves + "slot001.vstrgl")) << "deleted by keys";
    EXPECT_TRUE(fs::exists(saves + "slot001.bmp"));
}

INSTANTIATE_TEST_SUITE_P(GameProcess, DemoByKeysAlone, ::testing::Values(Device::kKeyboard, Device::kPad),
                         [](const ::testing::TestParamInfo<Device>& info) {
                             return std::string(info.param == Device::kKeyboard ? "Keyboard" : "Pad");
                         });

// The extras without a mouse. Each run starts at the extras menu, whose first press lights its
// first button; the grids light their first open cell as they open, decide opens it, and cancel
// closes what decide opened, then leaves the screen for the menu.
class DemoExtrasByKeysAlone : public WithExtrasUnlocked<::testing::TestWithParam<Device>> {
protected:
    std::vector<plat::gfx::DecodedImage> Extras(const std::vector<std::pair<int, std::string>>& presses,
                                                const std::vector<int>& at) {
        vgtest::WriteBytes(game_->path("input.txt"), bykeys::KeysInput(GetParam(), presses));
        fs::remove_all(game_->path("dumps"));
        RunResult r = game_->Run({"VG_START_LABEL=EXTRAS", "VG_MAX_FRAMES=" + std::to_string(at.back() + 1),
                                  "VG_INPUT=" + game_->path("input.txt"), "VG_DUMP_FRAMES=" + FrameList(at),
                                  "VG_DUMP_DIR=" + game_->path("dumps")});
        EXPECT_EQ(r.status, 0) << r.err;
        ExpectOnlyReports(r.err);
        return DumpsInOrder(game_->path("dumps"), at);
    }
    static uint32_t Data(const std::string& name, int x, int y) { return DemoDataPixel(name, x, y); }
};

// The menu: the extras' backdrop and its medal button, none of a grid screen's way back.
void ExpectTheExtrasMenu(const plat::gfx::DecodedImage& f) {
    EXPECT_EQ(Rgb(f, 150, 110), kExtrasBack);
    EXPECT_EQ(Rgb(f, 1030, 330), kBackButton) << "the MEDALS button";
    EXPECT_EQ(Rgb(f, 1030, 530), kExtrasBack) << "no おまけへもどる";
}

// GALLERY; the square's cell opens its picture; cancel closes it and leaves the gallery. Then the
// gallery again (the menu came back after the cancel: a first decide lights it, the next opens the
// gallery): right past the grid's last button (its page buttons) lights おまけへもどる, down
// タイトルへもどる, and decide leaves the extras.
TEST_P(DemoExtrasByKeysAlone, GalleryPictureOpensAndCancelComesBack) {
    std::vector<std::pair<int, std::string>> presses = {{40, "Z"},  {50, "Z"},  {110, "Z"}, {170, "X"},
                                                        {230, "X"}, {290, "Z"}, {298, "Z"}};
    for (int i = 0; i < 8; ++i) presses.emplace_back(350 + 6 * i, "RIGHT");
    presses.insert(presses.end(), {{400, "DOWN"}, {410, "Z"}});
    const auto f = Extras(presses, {150, 200, 270, 398, 406, 560});
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(Rgb(f[0], 640, 360), Data("demo/bg/town.png", 640, 360)) << "the square's picture";
    EXPECT_EQ(Rgb(f[1], 410, 110), Data("thumbnail/bg_night.png", 50, 10)) << "the gallery again";
    EXPECT_NE(Rgb(f[1], 92, 150), kExtrasBack) << "the frame round the lit square's cell";
    ExpectTheExtrasMenu(f[2]);
    EXPECT_NE(Rgb(f[3], 1030, 530), kBackButton) << "おまけへもどる lit";
    EXPECT_EQ(Rgb(f[3], 92, 150), kExtrasBack) << "no cell lit";
    EXPECT_EQ(Rgb(f[3], 1030, 630), kBackButton);
    EXPECT_EQ(Rgb(f[4], 1030, 530), kBackButton);
    EXPECT_NE(Rgb(f[4], 1030, 630), kBackButton) << "タイトルへもどる lit";
    // Started at the menu's label, the extras' way to the title leads past the scenario's end,
    // where the game rests: neither the menu nor the gallery is up.
    EXPECT_EQ(Rgb(f[5], 1030, 130), kExtrasBack) << "no GALLERY button";
    EXPECT_EQ(Rgb(f[5], 1030, 530), kExtrasBack) << "no おまけへもどる";
    EXPECT_NE(Rgb(f[5], 410, 110), Data("thumbnail/bg_night.png", 50, 10)) << "no gallery";
}

// SCENES; the flight's ending replays; cancel hides its window, cancel again leaves the replay for
// the scene list, and cancel there leads back to the menu.
TEST_P(DemoExtrasByKeysAlone, SceneReplaysAndCancelComesBack) {
    const auto f =
        Extras({{40, "DOWN"}, {46, "DOWN"}, {52, "Z"}, {110, "Z"}, {300, "X"}, {340, "X"}, {480, "X"}},
               {100, 360, 380, 560, 660});
    ASSERT_EQ(f.size(), 5u);
    const uint32_t rim = 0xA0B8E0u;  // the message window's frame
    EXPECT_EQ(Rgb(f[0], 1030, 530), kBackButton) << "the scene list";
    EXPECT_EQ(Rgb(f[1], 150, 110), Data("demo/cg/flight.png", 150, 110)) << "the ending replays";
    EXPECT_EQ(Rgb(f[1], 661, 600), rim);
    EXPECT_NE(Rgb(f[2], 661, 600), rim) << "cancel hid the window";
    EXPECT_EQ(Rgb(f[3], 1030, 530), kBackButton) << "the scene list again";
    EXPECT_EQ(Rgb(f[3], 410, 110), Rgb(f[3], 670, 110)) << "its locked cells";
    ExpectTheExtrasMenu(f[4]);
}

// MEDALS; the ribbon's medal opens its card; cancel closes it, and cancel again leaves the medals.
TEST_P(DemoExtrasByKeysAlone, MedalCardOpensAndCancelComesBack) {
    const auto f =
        Extras({{40, "DOWN"}, {46, "DOWN"}, {52, "DOWN"}, {58, "Z"}, {120, "Z"}, {180, "X"}, {240, "X"}},
               {110, 160, 230, 299});
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(Rgb(f[0], 1030, 530), kBackButton) << "the medals";
    EXPECT_EQ(Rgb(f[1], 300, 240), Data("demo/extras/medal00_large.png", 300, 240)) << "its card";
    EXPECT_EQ(Rgb(f[2], 300, 240), kExtrasBack) << "the card closed";
    EXPECT_EQ(Rgb(f[2], 1030, 530), kBackButton) << "the medals still";
    ExpectTheExtrasMenu(f[3]);
}

INSTANTIATE_TEST_SUITE_P(GameProcess, DemoExtrasByKeysAlone,
                         ::testing::Values(Device::kKeyboard, Device::kPad),
                         [](const ::testing::TestParamInfo<Device>& info) {
                             return std::string(info.param == Device::kKeyboard ? "Keyboard" : "Pad");
                         });

// A scene replays as it was seen: the flight's ending seen after a loss in the sky replays the
// landing, and seen after a win the flight, each the page the player read (its first line). The
// loss is reached through a label added to the game's copy of the scenario.
TEST(GameProcess, DemoEndingReplaysAsItWasSeen) {
    GameRun game;
    const std::string ending = game.work() + "/data/scenario/ending.txt";
    vgtest::WriteBytes(ending,
                       vgtest::ReadBytes(ending) + "\r\nLABEL LOSTFLIGHT\r\nSKYLOST = 1\r\nGOTO ENDING\r\n");
    vgtest::WriteBytes(
        game.path("input.txt"),
        bykeys::KeysInput(Device::kKeyboard, {{40, "DOWN"}, {46, "DOWN"}, {52, "Z"}, {110, "Z"}}));
    const auto firstLine = [](const plat::gfx::DecodedImage& img) {
        return AreaPixels(img, 680, 1240, 490, 530);
    };
    std::vector<std::vector<uint32_t>> lines;
    for (const char* label : {"LOSTFLIGHT", "ENDING"}) {
        SCOPED_TRACE(label);
        fs::remove_all(game.path("seen"));
        fs::remove_all(game.path("replay"));
        RunResult seen = game.Run({std::string("VG_START_LABEL=") + label, "VG_MAX_FRAMES=251",
                                   "VG_DUMP_FRAMES=250", "VG_DUMP_DIR=" + game.path("seen")});
        ASSERT_EQ(seen.status, 0) << seen.err;
        RunResult replay =
            game.Run({"VG_START_LABEL=EXTRAS", "VG_MAX_FRAMES=451", "VG_INPUT=" + game.path("input.txt"),
                      "VG_DUMP_FRAMES=450", "VG_DUMP_DIR=" + game.path("replay")});
        ASSERT_EQ(replay.status, 0) << replay.err;
        ExpectOnlyReports(seen.err + replay.err);
        const auto s = DumpsInOrder(game.path("seen"), {250});
        const auto r = DumpsInOrder(game.path("replay"), {450});
        ASSERT_EQ(s.size(), 1u);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(Rgb(r[0], 150, 110), DemoDataPixel("demo/cg/flight.png", 150, 110)) << "the replay";
        EXPECT_EQ(firstLine(r[0]), firstLine(s[0])) << "the page seen";
        lines.push_back(firstLine(s[0]));
    }
    EXPECT_NE(lines[0], lines[1]) << "the landing and the flight read differently";
}

}  // namespace

namespace {

// The staff roll opened from the extras menu and cancelled in the middle: the menu is back at once
// (drawn, where it stood blank for the rest of the roll's wait before), and answers the same device
// at once: the gallery opens from it. By the mouse (its right button), the keys (Escape or X) and
// the pad (its cancel button), each device alone from the start.
TEST_F(DemoExtras, CancellingTheStaffRollGivesTheMenuBackAtOnce) {
    const struct {
        const char* name;
        Device device;
        const char* cancelKey;  // keyboard: the key that cancels
    } cases[] = {{"mouse", Device::kMouse, ""},
                 {"Escape", Device::kKeyboard, "ESCAPE"},
                 {"X", Device::kKeyboard, "X"},
                 {"pad", Device::kPad, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input;
        if (c.device == Device::kMouse) {
            input = Clicks({{48, {1100, 450}}}) + "@pump 150 mouse 600 300 right\n@pump 152 mouse 600 300\n" +
                    Clicks({{210, {1100, 150}}});
        } else {
            // The first down shows the focus on the gallery's button, three more reach the staff
            // roll's; back on the menu the player is still on the keys: the first decide shows the
            // focus on the gallery's button (the menu came back after the cancel was pressed) and
            // the next opens it.
            const std::string cancel = c.device == Device::kPad ? "X" : c.cancelKey;
            input = bykeys::KeysInput(c.device, {{48, "DOWN"},
                                                 {56, "DOWN"},
                                                 {64, "DOWN"},
                                                 {72, "DOWN"},
                                                 {80, "Z"},
                                                 {150, cancel},
                                                 {212, "Z"},
                                                 {220, "Z"}});
        }
        const auto f = Extras(input, {140, 200, 300});
        ASSERT_EQ(f.size(), 3u);
        // The roll's heading is rising over the menu's background.
        const std::vector<uint32_t> roll = AreaPixels(f[0], 480, 800, 0, 720);
        EXPECT_GT(
            std::count_if(roll.begin(), roll.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == kHeading; }),
            20)
            << "the staff roll runs";
        // Fifty frames after the cancel: the menu and its buttons.
        EXPECT_EQ(Rgb(f[1], 300, 500), kExtrasBack);
        EXPECT_EQ(Rgb(f[1], 1030, 130), kBackButton) << "the GALLERY button";
        EXPECT_EQ(Rgb(f[1], 1030, 430), kBackButton) << "the CREDITS button";
        // The gallery opened from it (by the keys, its first cell, the square's, lit).
        EXPECT_EQ(Rgb(f[2], 410, 110), Rgb(DataPicture("thumbnail/bg_night.png"), 50, 10)) << "the gallery";
    }
}

}  // namespace
