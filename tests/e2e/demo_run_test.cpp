// The demo's shooting front-end played to its end on the demo's own data, as a player plays it: a
// new game on normal through both of its stages, the guardian of the second shot down, then the
// thank-you screen and the title with no box; the finished slot continued shows the thank-you
// screen again; and a slot an older game left at stage 3 goes on at stage 2, the last one the
// demo's scripts hold, and ends the same way. The ship is kept alive by the pause menu's hidden
// key sequence (entered once in each stage, as the stage clear ends it), so that the run does not
// hang on how well blind scripted input dodges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/base/folders.h"
#include "core/save/game_data.h"
#include "platform/gfx/image.h"
#include "tests/e2e/game_run.h"
#include "tests/support/test_support.h"

namespace {

namespace rfs = std::filesystem;

// The front-end's 1024 x 576 view stands at (128, 72) of the demo's 1280 x 720 screen.
constexpr int kRunViewX = 128, kRunViewY = 72;

// A scripted input keyed by event pumps: keys tapped (down, then up two pumps later; several keys
// six pumps apart), keys held from one pump to another and text typed.
class DemoRunInput {
public:
    DemoRunInput& Tap(int pump, std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            Hold(pump, pump + 2, key);
            pump += 6;
        }
        return *this;
    }
    DemoRunInput& Hold(int from, int to, const char* key) {
        text_ += "@pump " + std::to_string(from) + " key " + key + " down\n@pump " + std::to_string(to) +
                 " key " + key + " up\n";
        return *this;
    }
    DemoRunInput& Type(int pump, const std::string& text) {
        text_ += "@pump " + std::to_string(pump) + " text \"" + text + "\"\n";
        return *this;
    }
    // The notice, the opening and the title's prompt passed; "normal mode", then slot 0 and yes to
    // its question (a new game on an empty slot, a continue on a used one).
    DemoRunInput& ToSlotZero() {
        Tap(5, {"Z"}).Tap(70, {"Z"}).Tap(190, {"Z"});
        Tap(300, {"DOWN", "UP"}).Tap(322, {"Z"});  // a menu takes decide once the cursor has moved
        return Tap(520, {"Z"}).Tap(560, {"RIGHT", "LEFT"}).Tap(640, {"Z"});
    }
    // After ToSlotZero on an empty slot: normal difficulty, the name "ACE", the first character;
    // the prologue skipped and the map left at once, which starts stage 1.
    DemoRunInput& NewGame() {
        ToSlotZero();
        Tap(700, {"DOWN"}).Tap(720, {"Z"});
        Tap(880, {"BACKSPACE", "BACKSPACE", "BACKSPACE", "BACKSPACE", "BACKSPACE", "BACKSPACE"});
        Type(930, "ACE").Tap(940, {"RETURN"}).Tap(960, {"RIGHT", "LEFT"}).Tap(1000, {"Z"});
        return Tap(1200, {"Z"}).Tap(1320, {"Z"}).Tap(1540, {"Z"});
    }
    // P pauses the stage, the hidden sequence is keyed into the pause menu (the ship cannot be hit
    // until the stage ends), P goes on.
    DemoRunInput& Unhittable(int pump) {
        Tap(pump, {"P"});
        Tap(pump + 20, {"UP", "UP", "DOWN", "DOWN", "LEFT", "RIGHT", "LEFT", "RIGHT", "DOWN", "UP"});
        return Tap(pump + 100, {"P"});
    }
    // The shot held (let go for two pumps every 120, so a message box or the map takes a press),
    // the ship weaving up and down.
    DemoRunInput& Fly(int from, int to) {
        for (int p = from; p < to; p += 120)
            Hold(p, p + 118, "Z").Hold(p + 10, p + 50, "UP").Hold(p + 70, p + 110, "DOWN");
        return *this;
    }
    // The ship put in the middle of the field's height (held up to its top edge, then down by half
    // the field at its full speed), where the guardian sways, and the shot held from there to `to`.
    DemoRunInput& AtTheGuardian(int from, int to) {
        return Hold(from, from + 180, "UP").Hold(from + 190, from + 278, "DOWN").Hold(from + 290, to, "Z");
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A dumped frame, or an empty one when the dump is missing.
plat::gfx::DecodedImage RunFrame(const rfs::path& dumps, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", n);
    const std::string png = vgtest::ReadBytes((dumps / name).string());
    auto frame = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    return frame.ok() ? std::move(frame.value) : plat::gfx::DecodedImage{};
}

// A picture of the demo's data.
plat::gfx::DecodedImage DemoPicture(const std::string& relative) {
    const std::string png = vgtest::ReadBytes((rfs::path(VG_SOURCE_DIR) / "demo/data" / relative).string());
    auto picture = plat::gfx::DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    EXPECT_TRUE(picture.ok()) << relative;
    return picture.ok() ? std::move(picture.value) : plat::gfx::DecodedImage{};
}

uint32_t PixelRgb(const plat::gfx::DecodedImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xFF000000u;
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFFu;
}

// Whether the frame shows the picture drawn 1:1 with its corner at (x, y) of the view, at points
// of the picture spread over it.
bool Shows(const plat::gfx::DecodedImage& frame, const plat::gfx::DecodedImage& picture, int x, int y,
           std::initializer_list<std::pair<int, int>> points) {
    if (frame.pixels.empty() || picture.pixels.empty()) return false;
    for (const auto& [px, py] : points)
        if (PixelRgb(frame, kRunViewX + x + px, kRunViewY + y + py) != PixelRgb(picture, px, py))
            return false;
    return true;
}

// The thank-you screen: its picture fills the view (points clear of the mark that spins on it
// while the title loads).
bool ShowsTheThankYou(const plat::gfx::DecodedImage& frame) {
    static const plat::gfx::DecodedImage thanks = DemoPicture("System/staffroll/thanks.png");
    return Shows(frame, thanks, 0, 0, {{40, 40}, {980, 40}, {260, 280}, {512, 280}, {40, 540}, {980, 540}});
}

// The title's menu, opened by a press on its prompt: its entries stand at (50, 290) of the view, 40
// pixels apart; all but the first (which the keys' focus may light) are drawn plain.
void ExpectTheTitlesMenu(const plat::gfx::DecodedImage& frame) {
    ASSERT_FALSE(frame.pixels.empty());
    const char* const entries[] = {"menu_16_exmode.png", "menu_03_extra.png", "menu_13_omake.png",
                                   "menu_05_exit.png"};
    for (int i = 0; i < 4; ++i) {
        const plat::gfx::DecodedImage entry = DemoPicture(std::string("System/title/button/") + entries[i]);
        EXPECT_TRUE(
            Shows(frame, entry, 50, 330 + 40 * i,
                  {{12, entry.height / 2}, {entry.width / 2, 4}, {entry.width - 12, entry.height / 2}}))
            << entries[i];
    }
}

// A fresh player's folders and a copy of the demo's game folder.
class DemoPlayer {
public:
    DemoPlayer() {
        rfs::copy(rfs::path(VG_SOURCE_DIR) / "demo", root_ / "work", rfs::copy_options::recursive);
        rfs::create_directories(root_ / "xdg");
        rfs::create_directories(root_ / "home");
    }
    // Plays the front-end (--shooting) with the scripted input for `frames` frames, dumping those
    // of `dumps` into a folder of the run's name.
    e2e::RunResult Play(const std::string& name, const DemoRunInput& in, int frames,
                        const std::vector<int>& dumps) {
        const rfs::path input = root_ / (name + ".txt");
        vgtest::WriteBytes(input, in.text());
        std::string list;
        for (int n : dumps) list += (list.empty() ? "" : ",") + std::to_string(n);
        return e2e::RunGame(root_ / "work",
                            {"VG_MAX_FRAMES=" + std::to_string(frames), "VG_DUMP_FRAMES=" + list,
                             "VG_DUMP_DIR=" + (root_ / name).string(), "VG_INPUT=" + input.string()},
                            root_ / "xdg", root_ / "home", root_ / (name + "-stderr.txt"), -1,
                            {"--shooting"});
    }
    rfs::path dumps(const std::string& name) const { return root_ / name; }

    // The stage slot 0 holds (13: a finished run).
    int32_t SlotZeroStage() const { return SlotZero([](const CGameData& d) { return d.GetStage(); }); }
    // The lives slot 0 holds.
    int32_t SlotZeroLives() const { return SlotZero([](const CGameData& d) { return d.GetLives(); }); }
    template <typename Read>
    int32_t SlotZero(Read read) const {
        const std::string saved = g_SaveFolder;
        g_SaveFolder = (root_ / "xdg/Vestrigal/Demo/SaveData/").string();
        CGameData stored;
        const bool loaded = stored.LoadSlotData(CGameData::SlotFileName(0));
        g_SaveFolder = saved;
        EXPECT_TRUE(loaded);
        return loaded ? read(stored) : -1;
    }
    // Slot 0 as an older game with more stages would have left it.
    void ForgeSlotZeroAt(int32_t stage) const {
        const std::string saved = g_SaveFolder;
        g_SaveFolder = (root_ / "xdg/Vestrigal/Demo/SaveData/").string();
        CGameData stored;
        EXPECT_TRUE(stored.LoadSlotData(CGameData::SlotFileName(0)));
        stored.SetStage(stage);
        EXPECT_TRUE(stored.SaveSlotWithoutReplay(0));
        g_SaveFolder = saved;
    }

private:
    vgtest::TempDir dir_;
    rfs::path root_ = dir_.path();
};

// The frames from `from` to `to` every `step`.
std::vector<int> FramesEvery(int from, int to, int step) {
    std::vector<int> frames;
    for (int n = from; n <= to; n += step) frames.push_back(n);
    return frames;
}

// Which of the frames dumped show the thank-you screen.
std::vector<int> ThankYouFrames(const rfs::path& dumps, const std::vector<int>& frames) {
    std::vector<int> shown;
    for (int n : frames)
        if (ShowsTheThankYou(RunFrame(dumps, n))) shown.push_back(n);
    return shown;
}

// A new game on normal, stage 1 flown weaving with the shot held and stage 2 from the middle of the
// field at the guardian: the guardian's fall ends the last stage the demo's scripts hold, and the
// run ends as a finished one (the thank-you screen, the title) with no box at all; the slot is
// marked as finished, and continuing it shows the thank-you screen and the title again.
TEST(DemoShootingRun, ANewNormalGameClearedThroughBothStagesEndsAtTheTitleWithTheSlotFinished) {
    VG_SKIP_LONG_PLAY_UNDER_SANITIZERS();
    DemoPlayer player;
    DemoRunInput in;
    in.NewGame().Unhittable(1620).Fly(1740, 5100);  // stage 1
    in.Unhittable(5150).AtTheGuardian(5270, 8020);  // stage 2 and its guardian
    in.Tap(9000, {"Z"});                            // the title's prompt
    const std::vector<int> ends = FramesEvery(6500, 9000, 100);
    std::vector<int> dumps = ends;
    dumps.push_back(9150);
    e2e::RunResult r = player.Play("run", in, 9150, dumps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_FALSE(ThankYouFrames(player.dumps("run"), ends).empty()) << "the thank-you screen";
    ExpectTheTitlesMenu(RunFrame(player.dumps("run"), 9150));
    EXPECT_EQ(player.SlotZeroStage(), 13) << "the slot is marked as finished";

    // The finished slot continued: the thank-you screen again, then the title; no box.
    DemoRunInput again;
    again.ToSlotZero().Tap(1500, {"Z"});
    const std::vector<int> thanks = FramesEvery(700, 1300, 100);
    dumps = thanks;
    dumps.push_back(1600);
    r = player.Play("again", again, 1600, dumps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_FALSE(ThankYouFrames(player.dumps("again"), thanks).empty()) << "the thank-you screen";
    ExpectTheTitlesMenu(RunFrame(player.dumps("again"), 1600));
    EXPECT_EQ(player.SlotZeroStage(), 13);
}

// A slot an older game with more stages left at stage 3: the continue goes over the map into stage
// 2, the last stage the demo's scripts hold, whose guardian shot down ends the run as a finished
// one: the thank-you screen and the title, no box, and the slot marked as finished. As the tally
// begins the hidden sequence is keyed again, which makes the ship hittable: it stands where the
// guardian's last bullet walls stand and loses nothing through the tally (a cleared stage takes no
// life; a life lost there once ended the run in GAME OVER over the beaten guardian).
TEST(DemoShootingRun, ASlotLeftAtStage3GoesOnAtStage2AndEndsAtTheTitle) {
    VG_SKIP_LONG_PLAY_UNDER_SANITIZERS();
    DemoPlayer player;
    DemoRunInput in;
    in.NewGame();
    e2e::RunResult r = player.Play("new", in, 1600, {});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(player.SlotZeroStage(), 1) << "the new game's slot";
    player.ForgeSlotZeroAt(3);

    DemoRunInput again;
    again.ToSlotZero().Tap(900, {"Z"});  // the continue; the map starts the stage
    again.Unhittable(1050).AtTheGuardian(1170, 3920).Tap(5300, {"Z"});  // stage 2, then the title's prompt
    again.Unhittable(3325);  // the guardian has just fallen (its STAGE CLEAR is up): hittable again
    const std::vector<int> ends = FramesEvery(2400, 5300, 100);
    std::vector<int> dumps = ends;
    dumps.push_back(5450);
    r = player.Play("again", again, 5450, dumps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[msgbox]"), std::string::npos) << r.err;
    EXPECT_FALSE(ThankYouFrames(player.dumps("again"), ends).empty()) << "the thank-you screen";
    ExpectTheTitlesMenu(RunFrame(player.dumps("again"), 5450));
    EXPECT_EQ(player.SlotZeroStage(), 13) << "the slot is marked as finished";
    EXPECT_EQ(player.SlotZeroLives(), 20) << "the hidden sequence's twenty lives, none lost in the tally";
}

}  // namespace
