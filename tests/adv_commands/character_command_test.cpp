// The animated-character commands against a recording character carried by the script's layers:
// the operation each command asks for with its converted values, and the guards for slots
// without a layer, layers without a character and track numbers outside 0 .. 15.
#include <cstdio>
#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

// Every call the recording character gets, one formatted line each, in call order; the fixture
// constructor empties it so each test sees only its own script's calls.
std::vector<std::string> g_calls;

// All values reach snprintf as doubles, so an int or bool argument is printed through %g (2 gives
// "2", true gives "1") and the frame counts through %.4f; a line longer than 127 characters is cut
// by snprintf.
void Log(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    g_calls.push_back(line);
}

// Turns each character operation into one line of g_calls naming the operation and its values as
// the character receives them, after the command converted them; HitTest always answers 0, so the
// character is never hit.
struct RecordingCharacter : IAdvLayerCharacter {
    void PastePart(int x, int y, const std::string& file) override {
        Log(("paste %g %g " + file).c_str(), x, y);
    }
    void LoadPart(int slot, const std::string& file) override { Log(("part %g " + file).c_str(), slot); }
    void ReleasePart(int slot) override { Log("release %g", slot); }
    void SetPosition(float x, float y) override { Log("position %g %g", x, y); }
    void SetReferenceLayer(int layer) override { Log("reference %g", layer); }
    void SetLockMouse(bool lock) override { Log("lock %g", lock); }
    void SetTrackSpeed(float speed) override { Log("speed %g", speed); }
    void SetTrackState(TrackKind kind, int k, int state) override {
        Log("state %g %g %g", int(kind), k, state);
    }
    void SetTrackCurve(TrackKind kind, int k, int curve) override {
        Log("curve %g %g %g", int(kind), k, curve);
    }
    void ClearTrack(TrackKind kind, int k) override { Log("clear %g %g", int(kind), k); }
    void InitMovePass(int k) override { Log("init %g", k); }
    void PushMovePass(int k, int v) override { Log("pushmove %g %g", k, v); }
    void AddMovePass(float frames, float x, float y, int k) override {
        Log("addmove %.4f %g %g %g", frames, x, y, k);
    }
    void PushScalePass(int k, int v) override { Log("pushscale %g %g", k, v); }
    void AddScalePass(float frames, float sx, float sy, int k) override {
        Log("addscale %.4f %g %g %g", frames, sx, sy, k);
    }
    void PushAnime(int k, int v) override { Log("pushanime %g %g", k, v); }
    void AddAnimation(float frames, int k, int part) override { Log("addanime %.4f %g %g", frames, k, part); }
    void SetLipSync(int k, bool on) override { Log("lipsync %g %g", k, on); }
    int HitTest(int, int) override { return 0; }
};

// A script layer that can carry the recording character.
struct CharacterLayer : CAdvLayer {
    // Every load is logged; the file name "none" leaves the layer without a character, so the
    // guard test can reach a layer that exists but carries nothing.
    bool LoadAnimatedCharacter(const std::string& file) override {
        Log(("load " + file).c_str());
        carried = file != "none";
        return carried;
    }
    // Null until a load other than "none" succeeded, which is what the commands must check before
    // calling the character.
    IAdvLayerCharacter* Character() override { return carried ? &recording : nullptr; }
    bool carried = false;
    RecordingCharacter recording;
};

class CharacterCommands : public CommandsTest {
protected:
    // Each layer the script creates is a CharacterLayer whose priority is 3000 plus its slot, so
    // slot 4 gets 3004; the factories in force before are kept in saved_ for the destructor.
    CharacterCommands() {
        g_calls.clear();
        saved_ = g_AdvScreenFactories;
        g_AdvScreenFactories.createLayer = [](int slot) -> Task* {
            auto* layer = new CharacterLayer;
            layer->SetPriority(3000.0f + float(slot));
            return layer;
        };
    }
    // Puts the factories back so later tests build ordinary layers again.
    ~CharacterCommands() override { g_AdvScreenFactories = saved_; }
    // Runs the lines after LAYER_LOAD 1 and gives the calls they made.
    std::vector<std::string> CallsOf(const std::string& lines) {
        // LAYER_LOAD 1 gives slot 1 a character first, and DONE = 1 at the end shows the whole
        // script ran within the single frame.
        Start("LAYER_LOAD 1, \"chara.ssf\"\n" + lines + "DONE = 1\n");
        Run(1);
        EXPECT_EQ(Var("DONE"), 1.0) << lines;
        // The first call is always "load chara.ssf" from the prepended LAYER_LOAD, so it is
        // dropped and only the calls of the given lines remain.
        return std::vector<std::string>(g_calls.begin() + 1, g_calls.end());
    }
    AdvScreenFactories saved_;
};

// LAYERALPHA 4, 30 comes between the two loads, so alpha being 1.0 afterwards shows that the
// second load resets it; the single task of kind 53 shows the second load reuses the layer instead
// of making another.
TEST_F(CharacterCommands, LoadOnAnEmptySlotMakesAFullyShownLayer) {
    Start("LAYER_LOAD 4, \"chara.ssf\"\nLAYERALPHA 4, 30\nLAYER_LOAD 4, \"other.ssf\"\n");
    Run(1);
    CAdvLayer* layer = Real(4);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPriority(), 3004.0f);
    EXPECT_EQ(layer->alpha, 1.0f);  // set again by the second load
    EXPECT_EQ(g_calls, (std::vector<std::string>{"load chara.ssf", "load other.ssf"}));
    EXPECT_EQ(TasksOfKind(53), 1);  // loaded into the same layer
    EXPECT_FALSE(g_GameData->GetLayerRecord(4)[0]);
}

TEST_F(CharacterCommands, EachCommandAsksItsOperationWithConvertedValues) {
    const std::vector<std::string> calls = CallsOf(
        "LAYER_MOVEPASS_ADD 1, 0, 1500, 100, 50\n"
        "LAYER_POSITION_SET 1, 10, -5\nLAYER_REFERENCE_SET 1, 7\nLAYER_LOCKMOUSE_SET 1, 2\n"
        "LAYER_ALLPASS_SPEED 1, 150\nLAYER_LOAD_PASTE 1, \"eye.png\", 3, 4\nLAYER_LOAD_PARTS 1, 2, "
        "\"arm.png\"\n"
        "LAYER_MOVEPASS_PLAY 1, 15, 2\nLAYER_MOVEPASS_PUSH 1, 1, 9\nLAYER_MOVEPASS_TYPE 1, 1, 3\n"
        "LAYER_MOVEPASS_INIT 1, 1\nLAYER_MOVEPASS_CLEAR 1, 1\nLAYER_SCALEPASS_ADD 1, 2, 300, 50, 60\n"
        "LAYER_SCALEPASS_INIT 1, 2\nLAYER_SCALEPASS_CLEAR 1, 2\nLAYER_ANIME_ADD 1, 3, 30, 6\n"
        "LAYER_ANIME_INIT 1, 3\nLAYER_ANIME_CLEAR 1, 3\nLAYER_ANIME_LIPSYNC 1, 3, 1\nLAYER_FADEOUT 1\n");
    // The worked conversions: time 1500 becomes 100 frames, 300 gives 20 and 30 gives 2 (divided
    // by 15); move places are multiplied by 1.6 (100, 50 to 160, 80 and 10, -5 to 16, -8); speed
    // 150 becomes 1.5; lock 2 becomes 1. Track kinds print as 0 move, 1 scale, 2 anime; the INIT
    // of a scale or anime track clears it just as CLEAR does, while MOVEPASS_INIT asks
    // InitMovePass; FADEOUT releases part 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"addmove 100.0000 160 80 0",
                                               "position 16 -8",
                                               "reference 7",
                                               "lock 1",
                                               "speed 1.5",
                                               "paste 3 4 eye.png",
                                               "part 2 arm.png",
                                               "state 0 15 2",
                                               "pushmove 1 9",
                                               "curve 0 1 3",
                                               "init 1",
                                               "clear 0 1",
                                               "addscale 20.0000 50 60 2",
                                               "clear 1 2",
                                               "clear 1 2",
                                               "addanime 2.0000 3 6",
                                               "clear 2 3",
                                               "clear 2 3",
                                               "lipsync 3 1",
                                               "release 0"}));
}

// Tracks 16, -1 and 99 fall outside 0 .. 15; slot 9 was never loaded; slot 2 holds a layer loaded
// with "none", so it has no character. The only call left is that load, and no message box is
// raised for any of these lines.
TEST_F(CharacterCommands, BadTracksSlotsWithoutALayerAndLayersWithoutACharacterDoNothing) {
    const std::vector<std::string> calls = CallsOf(
        "LAYER_MOVEPASS_PLAY 1, 16, 1\nLAYER_ANIME_PUSH 1, -1, 1\nLAYER_SCALEPASS_TYPE 1, 99, 1\n"
        "LAYER_POSITION_SET 9, 1, 1\nLAYER_FADEOUT 9\nLAYER_LOAD_PASTE_MUL 9, \"a.png\", 1, 1\n"
        "LAYER_LOAD 2, \"none\"\nLAYER_MOVEPASS_ADD 2, 0, 15, 1, 1\nLAYER_FADEOUT 2\n");
    EXPECT_EQ(calls, (std::vector<std::string>{"load none"}));
    EXPECT_TRUE(EngineBoxes().empty());
}

// Runs on a bare harness without the fixture: a missing comma after the first value and a number
// where a file name belongs must each raise exactly one engine box containing the expected text.
TEST(CharacterReports, MissingSeparatorsAndFileNamesAreReported) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {{"LAYER_POSITION_SET 1 2, 3", "','がありません"},
                 {"LAYER_LOAD_PARTS 1, 2, 3", "ファイル名の指定がありません"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.line) + "\n")));
        run.RunFrames(1);
        const auto boxes = EngineBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.message), std::string::npos);
    }
}

}  // namespace
}  // namespace advcmd
