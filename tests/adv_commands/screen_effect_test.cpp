// Whole-screen commands: fades by speed and by time (with the landing on the end value), shakes,
// the screen colour's tint, screen filters and the transition's capture.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "adv/screens/layers/adv_layer_sub.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "tests/adv_commands/commands_fixture.h"

namespace advcmd {
namespace {

class ScreenEffects : public CommandsTest {};

// Each case runs in its own harness, so no fade state carries over. The speed forms take about 100
// divided by the speed in frames: "BLACKOUT 5" lands after 20 frames, a missing speed or 0 takes
// the 50-frame default, and "BLACKIN 50" goes from -1 to 0 in 2 steps of 0.5. The millisecond
// forms match 15 ms per frame, truncated, with at least one frame: 1000 ms gives 66 frames, 100 ms
// gives 6 and 10 ms gives 1.
TEST(ScreenFades, FadesReachTheirEndValueOnTheFrameTheirSpeedOrTimeGives) {
    struct Case {
        const char* script;
        float start;  // the fade value before the command
        // The value the fade must settle on: -1 is full black, 1 full white and 0 a clear screen.
        float end;
        int frames;  // frames run, the command's own first, until the value is exactly the end
    } cases[] = {
        {"BLACK", 0.0f, -1.0f, 1},
        {"BLACKOUT 5", 0.0f, -1.0f, 20},
        {"BLACKOUT", 0.0f, -1.0f, 50},
        {"BLACKOUT 0", 0.0f, -1.0f, 50},
        {"WHITEOUT 10", 0.0f, 1.0f, 10},
        {"BLACKIN 50", 0.0f, 0.0f, 2},
        {"WHITEIN 25", 0.0f, 0.0f, 4},
        {"FLASH", 0.0f, 0.0f, 20},
        {"SCREENBLACKOUT 4", 0.0f, -1.0f, 4},
        {"SCREENBLACKOUT 3", 0.0f, -1.0f, 3},
        {"SCREENWHITEOUT 0", 0.0f, 1.0f, 1},
        {"SCREENBLACKOUTMS 100", 0.5f, -1.0f, 6},
        {"SCREENWHITEOUTMS 60", 0.0f, 1.0f, 4},
        {"SCREENBLACKINMS 1000", 0.0f, 0.0f, 66},
        {"SCREENBLACKINMS 10", 0.0f, 0.0f, 1},
        {"SCREENFLASH 3", 0.0f, 0.0f, 3},
        {"SCREENFLASHMS 150", 0.0f, 0.0f, 10},
        {"SCREENWHITEIN 30", -1.0f, 0.0f, 30},
        {"SCREENBLACKIN 0", 0.5f, 0.0f, 1},
        {"SCREENWHITEINMS 45", 0.0f, 0.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.script) + "\n")));
        // Value and target are set together, so the command starts from c.start with nothing
        // already under way.
        run.main().fadeValue = run.main().fadeTarget = c.start;
        std::vector<float> values;
        // The three frames past the landing let the last check show that the value stays at the
        // end.
        for (int i = 0; i < c.frames + 3; ++i) {
            run.RunFrames(1);
            values.push_back(run.main().fadeValue);
        }
        // A timed fade lands exactly; a speed fade's sum of steps may stop a hair short and
        // reaches the end on the next frame.
        const bool timed = std::string(c.script).rfind("SCREEN", 0) == 0;
        // Only the names that begin with SCREEN count as timed. The rest get a 1e-5 tolerance on
        // the landing frame.
        if (timed) {
            // values[0] holds the value after the first frame, so frames - 1 picks the landing
            // frame; for "BLACKOUT 5" that is values[19].
            EXPECT_EQ(values[size_t(c.frames - 1)], c.end);
        } else {
            EXPECT_NEAR(values[size_t(c.frames - 1)], c.end, 1e-5);
        }
        EXPECT_EQ(values.back(), c.end);  // and it stays there
        // The frame before the landing must still be more than 1e-3 away from the end, so the
        // landing frame is the first to reach it. A one-frame case has no earlier value to check.
        if (c.frames > 1) {
            EXPECT_GT(std::abs(values[size_t(c.frames - 2)] - c.end), 1e-3);
        }
        // The BLACKIN, WHITEIN and timed IN forms start from full black or white.
        if (c.frames > 1 && c.end == 0.0f && c.start == 0.0f) {
            // A fade from 0 to 0 can only move on its first frame by jumping to full black or
            // white first. FLASH is checked by the same rule.
            EXPECT_NE(values[0], 0.0f);
        }
    }
}

// SCREENBLACKOUT 30 lands on -1 at the 30th frame (index 29). The wait then holds it, and
// SCREENWHITEIN climbs back to 0 by the 61st frame (index 60).
TEST_F(ScreenEffects, TimedFadeInStartsFromWhereverTheScreenStands) {
    Start("SCREENBLACKOUT 30\nWAIT 31\nSCREENWHITEIN 30\nDONE = 1\n");
    std::vector<float> values;
    for (int i = 0; i < 61; ++i) {
        Run(1);
        values.push_back(Fade());
    }
    EXPECT_EQ(values[29], -1.0f);
    EXPECT_EQ(values[60], 0.0f);
    // From index 30 on, the fade starts at -1, so it stays at or below 0 and never falls.
    for (size_t i = 30; i < values.size(); ++i) {
        EXPECT_LE(values[i], 0.0f) << i;  // never white: the name does not fix the start colour
        EXPECT_GE(values[i], values[i - 1]) << i;
    }
}

// "A" is no number literal, so BLACKOUT takes the default speed and its first frame moves the
// value by -0.02, the 50-frame default above. The "A" then runs as a statement of its own, and the
// one box it raises mentions '='.
TEST_F(ScreenEffects, ASpeedThatIsNoNumberLiteralIsTheDefaultAndTheNameRunsAsAStatement) {
    Start("BLACKOUT A\n");
    Run(1);
    EXPECT_FLOAT_EQ(Fade(), -0.02f);
    const auto boxes = h.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("'='"), std::string::npos) << boxes[0];
}

// A bare SHAKE gives 60 frames at amplitude 8. The millisecond form uses the same 15 ms per frame:
// 300 ms gives 20 frames.
TEST(ScreenShakes, ShakesTakeFramesOrMillisecondsAndTheirAmplitude) {
    struct Case {
        const char* script;
        int frames, amplitude;
    } cases[] = {{"SHAKE", 60, 8},
                 {"SHAKE 20", 20, 8},
                 {"SCREENVIBRATION 30, 5", 30, 5},
                 {"SCREENVIBRATIONMS 300, 3", 20, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        vgtest::AdvHarness run;
        ASSERT_TRUE(run.Start(vgtest::AdvHarness::Crlf(std::string(c.script) + "\n")));
        run.RunFrames(1);  // the frame's own shake step used one frame
        // After one frame the counter stands one below the case's count.
        EXPECT_EQ(run.main().shakeFrames, c.frames - 1);
        EXPECT_EQ(run.main().shakeAmplitude, c.amplitude);
    }
}

// Layer 1 is loaded at x 20, so Pixel(22, 2) falls on it and Pixel(2, 2) falls on layer 0.
// SCREENCOLOR 50, 50, 100 scales each channel of white by value / 100: 255 * 0.5 truncates to 0x7F
// and blue stays 0xFF. The record keeps the shares as floats, with the third one, 1.0, at
// kScreenColour + 8.
TEST_F(ScreenEffects, ScreenColourTintsEveryLayerAndLivesInTheGameRecord) {
    WritePicture("white.png", 8, 8, kWhite);
    Start("LAYERLOAD 0, \"white.png\"\nLAYERLOAD 1, \"white.png\", 20, 0\nSCREENCOLOR 50, 50, 100\n");
    Run(1);
    EXPECT_EQ(Pixel(2, 2), 0x7F7FFFu);
    EXPECT_EQ(Pixel(22, 2), 0x7F7FFFu);
    EXPECT_FLOAT_EQ(g_GameData->GetFloat(gameblock::kScreenColour), 0.5f);
    EXPECT_FLOAT_EQ(g_GameData->GetFloat(gameblock::kScreenColour + 8), 1.0f);
}

// ---------------------------------------------------------------- filters and the transition

std::vector<std::string> g_made;  // what the recording factories were asked for

// Kind 58 is what FilterPriorities and TasksOfKind(58) look for. The priority set here is only a
// start value: the filter test expects each command to set its own priority.
struct RecordingFilter : Task, IAdvScreenFilter {
    RecordingFilter() {
        kind = 58;
        SetPriority(3170.0f);
    }
    void Update() override {}
    void Draw() override {}
};

// Records its description together with the pixel at (2, 2), read as the factory runs. IsRunning
// always answers true, so the task ends only when something else removes it. Kind 45 is what
// TasksOfKind(45) counts.
struct RecordingTransition : Task, IAdvTransition {
    RecordingTransition(const char* what, uint32_t capturedPixel) {
        kind = 45;
        SetPriority(3170.0f);
        char line[160];
        // %06X writes the pixel as six hex digits, so red reads FF0000.
        std::snprintf(line, sizeof line, "%s captured %06X", what, capturedPixel);
        g_made.push_back(line);
    }
    bool IsRunning() const override { return true; }
    void Update() override {}
    void Draw() override {}
};

// Every argument is passed as a double, so one printf format serves int, float and bool values.
// Callers print whole numbers with %.0f, and arguments the format does not use default to 0 and
// are ignored.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0, double e = 0,
                   double f = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c, d, e, f);
    return line;
}

// Swaps the screen factories for recording ones and restores the saved set in the destructor. The
// lambdas reach the fixture only through the static g_pixel and g_fixture.
class ScreenScreens : public CommandsTest {
protected:
    ScreenScreens() {
        // g_made is global and outlives each test, so it starts empty for every test.
        g_made.clear();
        saved_ = g_AdvScreenFactories;
        g_AdvScreenFactories.createFilterMono = [](float cb, float cr, float alpha) -> Task* {
            g_made.push_back(Format("mono %.2f %.2f %.2f", cb, cr, alpha));
            return new RecordingFilter;
        };
        g_AdvScreenFactories.createFilterHsb = [](float r, float g, float b, float s, float v,
                                                  float a) -> Task* {
            g_made.push_back(Format("hsb %.2f %.2f %.2f %.2f %.2f %.2f", r, g, b, s, v, a));
            return new RecordingFilter;
        };
        g_AdvScreenFactories.createFilterGauss = [](float alpha, int strength) -> Task* {
            g_made.push_back(Format("gauss %.2f %.0f", alpha, strength));
            return new RecordingFilter;
        };
        g_AdvScreenFactories.createFilterGaussFast = [](float alpha, int strength) -> Task* {
            g_made.push_back(Format("gaussfast %.2f %.0f", alpha, strength));
            return new RecordingFilter;
        };
        g_AdvScreenFactories.createTransition = [](int length, int border, bool keep,
                                                   const std::string& rule) -> Task* {
            const std::string what = Format("transition %.0f %.0f %.0f ", length, border, keep) + rule;
            // The pixel is read as the transition is made, which shows what the screen held at
            // that moment and not after later commands.
            return new RecordingTransition(what.c_str(), g_pixel ? g_pixel(2, 2) : 0);
        };
        g_pixel = [](int x, int y) { return g_fixture->Pixel(x, y); };
        g_fixture = this;
    }
    ~ScreenScreens() override {
        g_AdvScreenFactories = saved_;
        // With g_pixel null, a transition made after this fixture is gone records 0 instead of
        // reading through a destroyed fixture.
        g_pixel = nullptr;
    }
    // Collects the priority of every kind-58 task, in the order ForEachTaskOfKind visits them.
    static std::vector<float> FilterPriorities() {
        std::vector<float> out;
        ForEachTaskOfKind(58, [&](Task* t) { out.push_back(t->GetPriority()); });
        return out;
    }

    static inline uint32_t (*g_pixel)(int, int) = nullptr;
    static inline ScreenScreens* g_fixture = nullptr;
    AdvScreenFactories saved_;
};

// Every value is divided by 100, and a missing alpha becomes 1.00. SCREENFILTERRGB goes to the hsb
// factory (1 to 5 become 0.01 to 0.05), and GAUSS 7, 3, 25 gives alpha 0.25 with strength 3. Each
// priority is 3000 plus the command's first number, so MONO 5 draws at 3005.
TEST_F(ScreenScreens, FiltersTakeTheirValuesOverAHundredAndDrawAboveTheLayersBelowN) {
    Start(
        "SCREENFILTERMONO 5, 30, 40\n"
        "SCREENFILTERMONO 6, 30, 40, 50\n"
        "SCREENFILTERHSB 2, 10, 20, 30, 40, 50\n"
        "SCREENFILTERRGB 3, 1, 2, 3, 4, 5, 60\n"
        "SCREENFILTERGAUSS 7, 3, 25\n"
        "SCREENFILTERGAUSSFAST 8, 4\n");
    Run(1);
    EXPECT_EQ(g_made, (std::vector<std::string>{
                          "mono 0.30 0.40 1.00", "mono 0.30 0.40 0.50", "hsb 0.10 0.20 0.30 0.40 0.50 1.00",
                          "hsb 0.01 0.02 0.03 0.04 0.05 0.60", "gauss 0.25 3", "gaussfast 1.00 4"}));
    EXPECT_EQ(FilterPriorities(), (std::vector<float>{3002.0f, 3003.0f, 3005.0f, 3006.0f, 3007.0f, 3008.0f}));
    // No box, so all six commands were accepted.
    EXPECT_TRUE(h.Boxes().empty());
}

// The WAIT keeps the removal off the first frame, so both filters are seen alive before Run(3)
// reaches SCREENFILTERREMOVE.
TEST_F(ScreenScreens, FilterRemoveDeletesEveryFilter) {
    Start("SCREENFILTERMONO 5, 0, 0\nSCREENFILTERGAUSS 1, 2\nWAIT 2\nSCREENFILTERREMOVE\n");
    Run(1);
    EXPECT_EQ(TasksOfKind(58), 2);
    Run(3);
    EXPECT_EQ(TasksOfKind(58), 0);
}

// With the mono factory null, the first command raises the box and the second raises none. The
// script still reaches DONE, and no filter task exists.
TEST_F(ScreenScreens, AMissingFilterIsToldOnceAndNothingMoves) {
    g_AdvScreenFactories.createFilterMono = nullptr;
    Start("SCREENFILTERMONO 5, 0, 0\nSCREENFILTERMONO 6, 0, 0\nDONE = 1\n");
    Run(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    ASSERT_EQ(h.Boxes().size(), 1u);
    EXPECT_EQ(TasksOfKind(58), 0);
}

// The description reads as length 120, border 255 and keep 1 for a bare TRANSITION, then the empty
// rule name. The capture is taken after the red load in the same frame, while the screen ends up
// showing the blue load.
TEST_F(ScreenScreens, TransitionCapturesTheLayersAsTheyStandBeforeTheChange) {
    WritePicture("red.png", 8, 8, kRed);
    WritePicture("blue.png", 8, 8, kBlue);
    Start("LAYERLOAD 0, \"red.png\"\nTRANSITION \"\"\nLAYERLOAD 0, \"blue.png\"\n");
    Run(1);
    // Drawn in the same frame as the red picture's load: the capture holds red, the screen blue.
    EXPECT_EQ(g_made, (std::vector<std::string>{"transition 120 255 1  captured FF0000"}));
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu);
}

// The substr lengths cut each description before its captured pixel. LAYER_LOAD_OVERLAP makes a
// third transition with length 60, border 255 and keep 0. Only one kind-45 task remains after all
// three.
TEST_F(ScreenScreens, ASecondTransitionReplacesTheFirst) {
    Start("TRANSITION \"\", 30\nTRANSITION \"rule.png\", 40, 128\nLAYER_LOAD_OVERLAP 3, \"a\"\n");
    Run(1);
    ASSERT_EQ(g_made.size(), 3u);
    EXPECT_EQ(g_made[0].substr(0, 21), "transition 30 255 1  ");
    EXPECT_EQ(g_made[1].substr(0, 29), "transition 40 128 1 rule.png ");
    EXPECT_EQ(g_made[2].substr(0, 21), "transition 60 255 0  ");  // the character's overlap load
    EXPECT_EQ(TasksOfKind(45), 1);
}

// Slot 4 is empty at the first LAYER_FADEOUT, and slot 5 holds a plain picture with no character,
// so neither makes a transition. After the wait, the fadeout on the character in slot 4 makes a
// 60-frame transition with keep 0 and unloads part 0.
TEST_F(ScreenScreens, CharacterFadeOutCrossFadesTheScreenAndReleasesThePartItShowed) {
    WritePicture("part.png", 8, 8, kRed);
    // On an empty slot and on a layer without a character nothing starts.
    Start("LAYER_FADEOUT 4\nLAYERLOAD 5, \"part.png\"\nLAYER_FADEOUT 5\nLAYER_LOAD 4, \"part.png\"\n"
          "WAIT 5\nLAYER_FADEOUT 4\nDONE = 1\n");
    Run(1);
    EXPECT_TRUE(g_made.empty());
    ASSERT_NE(Real(4), nullptr);
    ASSERT_NE(Real(4)->character, nullptr);
    EXPECT_TRUE(Real(4)->character->parts[0].loaded);
    Run(6);
    EXPECT_EQ(Var("DONE"), 1.0);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0].substr(0, 21), "transition 60 255 0  ");
    ASSERT_NE(Real(4), nullptr);  // the layer itself stays
    EXPECT_FALSE(Real(4)->character->parts[0].loaded);
}

// The first TRANSITION leaves one running task. Under fast skip, the second one makes no new
// transition (g_made keeps one entry) and ends the running one.
TEST_F(ScreenScreens, TransitionUnderFastSkipShowsNothingAndEndsTheRunningOne) {
    Start("TRANSITION \"\"\nWAIT 5\nTRANSITION \"\"\nDONE = 1\n");
    Run(1);
    EXPECT_EQ(TasksOfKind(45), 1);
    h.engine()->skipMode = 1;
    g_GlobalConfig->skipSpeed = 100;
    g_GlobalConfig->skipMode = 1;  // the text is unread: skipping it must be allowed
    Run(2);
    EXPECT_EQ(Var("DONE"), 1.0);
    EXPECT_EQ(TasksOfKind(45), 0);
    EXPECT_EQ(g_made.size(), 1u);
}

}  // namespace
}  // namespace advcmd
