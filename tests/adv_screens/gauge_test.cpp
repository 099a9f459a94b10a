// The gauge of two heroines: its states and motions by command, the level codes of a save and
// their restore, the slides of opening and closing, the label picker, the click that jumps
// through the engine (or does nothing without a label), and the bars cut to their pictures for
// every value, negative and over full included.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adv/screens/effects/small_effects.h"
#include "adv/screens/screen_hooks.h"
#include "adv/screens/widgets/adv_vibe_button.h"
#include "core/save/game_data.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "platform/plat_test.h"
#include "tests/adv_screens/picture_fixture.h"
#include "tests/support/effect_sprites.h"

namespace {

// The gauge sits at (300, 60); 14 matches the motion list written in SetUp; the two bar colours
// are compared without their alpha, because the pictures are made with 0xFF000000 OR-ed in and
// Pixel reads back only the colour.
constexpr int kGaugeX = 300, kGaugeY = 60;
constexpr int kMotions = 14;
constexpr uint32_t kEmptyColour = 0x202020, kFullColour = 0xE0A020;

// The message window plus a dvs section that names six sounds and two buttons; SetUp writes every
// file it names, so creating the gauge finds all its parts.
std::string GaugeLayout() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<system>\n"
           "  <messagewindow file=\"win.png\" x=\"40\" y=\"300\" alpha=\"100\"/>\n"
           "  <dvs>\n"
           "    <sound on=\"dvs\\on.wav\" off=\"dvs\\off.wav\" enable=\"dvs\\enable.wav\" disable=\"dvs\\disable.wav\" "
           "over=\"dvs\\over.wav\" click=\"dvs\\click.wav\"/>\n"
           "    <button01 on=\"dvs\\b1on.png\" off=\"dvs\\b1off.png\" x=\"10\" y=\"230\"/>\n"
           "    <button02 on=\"dvs\\b2on.png\" off=\"dvs\\b2off.png\" x=\"70\" y=\"230\"/>\n"
           "  </dvs>\n"
           "</system>\n";
}

// A scenario that waits; the label THERE sets N and waits again (M is set once that wait is
// left), the subroutine SUB sets N and returns behind the wait it was called from.
const char* kScenario =
    "N = 1\n"
    "WAIT 100000\n"
    "LABEL THERE\n"
    "N = 2\n"
    "WAIT 100000\n"
    "M = 5\n"
    "WAIT 100000\n"
    "LABEL SUB\n"
    "N = 3\n"
    "RETURN\n";

// Starts the headless game on the layout and the scenario, writes the gauge's sprite files, sounds
// and pictures, and empties the two label texts, the selection and the jump kind before each test.
class GaugeTest : public vgtest::PictureScreensTest {
protected:
    void SetUp() override {
        PictureScreensTest::SetUp();
        if (HasFatalFailure()) return;
        // The scenario is turned to CRLF line ends before the engine reads it.
        Start(GaugeLayout(), vgtest::AdvHarness::Crlf(kScenario));
        if (HasFatalFailure()) return;
        // The gauge picture: a profile of 14 one-shot motions.
        h.WriteDataFile("dvs\\gauge.png", vgtest::SoftDiscPng(32, 0x8080FF));
        h.WriteDataFile("dvs\\gauge.ssad", vgtest::GrowingDiscMotion(32, 30));
        // One source and 14 motions that all point at the same one-shot .ssad, so every motion
        // number from 0 to 13 exists; the effect file gets the same list.
        std::string ssf = "[Source]\r\nlist_max=1\r\n1=.\\gauge.png\r\n[Motion]\r\nlist_max=" +
                          std::to_string(kMotions) + "\r\n";
        for (int i = 1; i <= kMotions; ++i) ssf += std::to_string(i) + "=.\\gauge.ssad\r\n";
        h.WriteDataFile("dvs\\gauge.ssf", ssf);
        h.WriteDataFile("dvs\\effect.ssf", ssf);
        for (const char* s : {"on", "off", "enable", "disable", "over", "click"}) Wav(std::string("dvs\\") + s + ".wav");
        for (const char* b : {"b1on", "b1off", "b2on", "b2off"}) Solid(std::string("dvs\\") + b + ".png", 40, 20, 0xFF808080u);
        // Bars are 100 x 10, so each column stands for 0.01 of the value; every other picture is a
        // 24 x 24 square in the empty colour.
        for (int i = 0; i < CAdvVibeButton::kPictureCount; ++i) {
            const bool full = i == CAdvVibeButton::kLeftFull || i == CAdvVibeButton::kRightFull;
            const bool bar = full || i == CAdvVibeButton::kLeftEmpty || i == CAdvVibeButton::kRightEmpty;
            Solid(CAdvVibeButton::kPictureFiles[i], bar ? 100 : 24, bar ? 10 : 24,
                  0xFF000000u | (full ? kFullColour : kEmptyColour));
        }
        // The two label texts live in game strings 0 and 1; the selected label is the int at
        // kGaugeInts and the jump kind the int four bytes on (0 GOTO, 1 GOSUB), as the label test
        // reads them.
        g_GameData->SetGameDataString(0, "");
        g_GameData->SetGameDataString(1, "");
        g_GameData->SetInt(gameblock::kGaugeInts, 0);
        g_GameData->SetInt(gameblock::kGaugeInts + 4, 0);
    }
    // Built through the factory hook; the cast yields null if the factory gives something other
    // than a gauge, which the tests assert on.
    CAdvVibeButton* Make() {
        return dynamic_cast<CAdvVibeButton*>(
            g_AdvScreenFactories.createGauge(kGaugeX, kGaugeY, "dvs\\gauge.ssf", "dvs\\effect.ssf"));
    }
    // Calls Update directly, so no other task runs and n counts frames of the gauge alone.
    static void Run(CAdvVibeButton* g, int n) {
        for (int i = 0; i < n; ++i) g->Update();
    }
    static int Motion(const CAdvVibeButton* g) { return g->sprite.currentMotion; }
};

// Each case starts from a given state, motion and a counter of 7, then sends one command; an
// unchanged state and motion (Open from idle, Disable from idle) shows the command is ignored
// there, and the counter tells whether the command restarted the state's timing.
TEST_F(GaugeTest, CommandsSetStatesAndMotions) {
    using G = CAdvVibeButton;
    struct Case {
        int fromState, fromMotion;
        void (G::*op)();
        const char* name;
        int state, motion;
        bool counterReset;
    } cases[] = {
        {G::kIdle, 0, &G::Open, "Open", G::kIdle, 0, false},
        {G::kClosing, 0, &G::Open, "Open", G::kOpening, 1, true},
        {G::kIdle, 0, &G::SwitchOn, "SwitchOn", G::kIdle, 3, false},
        {G::kIdle, 0, &G::SwitchOff, "SwitchOff", G::kActive, 4, false},
        {G::kActive, 2, &G::SwitchOff, "SwitchOff", G::kActive, 2, false},
        {G::kIdle, 0, &G::Enable, "Enable", G::kActive, 4, true},
        {G::kActive, 2, &G::Enable, "Enable", G::kActive, 2, false},
        {G::kActive, 2, &G::Disable, "Disable", G::kDisabled, 1, true},
        {G::kIdle, 0, &G::Disable, "Disable", G::kIdle, 0, false},
        {G::kDisabled, 1, &G::Disable, "Disable", G::kDisabled, 1, false},
        {G::kLow, 9, &G::SetHigh, "SetHigh", G::kHigh, 13, true},
        {G::kMid, 7, &G::SetHigh, "SetHigh", G::kHigh, 12, true},
        {G::kIdle, 0, &G::SetHigh, "SetHigh", G::kHigh, 6, true},
        {G::kHigh, 5, &G::SetHigh, "SetHigh again", G::kHigh, 5, false},
        {G::kLow, 9, &G::SetMid, "SetMid", G::kMid, 11, true},
        {G::kHigh, 5, &G::SetMid, "SetMid", G::kMid, 8, true},
        {G::kIdle, 0, &G::SetLow, "SetLow", G::kLow, 10, true},
        {G::kLow, 9, &G::SetLow, "SetLow again", G::kLow, 9, false},
    };
    // A fresh gauge per case, so no case sees the state left by the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" from ") + std::to_string(c.fromState));
        CAdvVibeButton* g = Make();
        ASSERT_NE(g, nullptr);
        g->state = c.fromState;
        g->sprite.SetMotion(c.fromMotion);
        g->stateCounter = 7;
        (g->*c.op)();
        EXPECT_EQ(g->state, c.state);
        EXPECT_EQ(Motion(g), c.motion);
        EXPECT_EQ(g->stateCounter, c.counterReset ? 0 : 7);
        delete g;
    }
    CAdvVibeButton* g = Make();
    g->sprite.SetMotion(2);
    // 101 is refused, so motion 2 stays; 200 - 187 = 13, the last of the 14 motions, is taken.
    g->SetMotion(101);
    EXPECT_EQ(Motion(g), 2) << "motions above 100 are not asked for";
    EXPECT_EQ(g->stateCounter, 0);
    g->SetMotion(200 - 187);
    EXPECT_EQ(Motion(g), 13);
    delete g;
}

// Each state is stored as its level code, then a gauge rebuilt from the record applies it: idle,
// opening and closing all come back as opening, and hovered comes back as active, because both
// store code 2.
TEST_F(GaugeTest, LevelCodesSurviveASaveAndComeBackAtTheLoad) {
    using G = CAdvVibeButton;
    const struct {
        int state, code, restored;
    } rows[] = {
        {G::kIdle, 1, G::kOpening},   {G::kOpening, 1, G::kOpening}, {G::kClosing, 0, G::kOpening},
        {G::kActive, 2, G::kActive},  {G::kHovered, 2, G::kActive},  {G::kDisabled, 3, G::kDisabled},
        {G::kHigh, 6, G::kHigh},      {G::kMid, 5, G::kMid},         {G::kLow, 4, G::kLow},
    };
    for (const auto& r : rows) {
        CAdvVibeButton* g = Make();
        g->state = r.state;
        g->StoreState();
        EXPECT_EQ(g_GameData->block()[gameblock::kGaugeFlag], r.code) << r.state;
        delete g;
        // The load: a new gauge (opening) that applies the stored code.
        auto* back = dynamic_cast<CAdvVibeButton*>(
            g_AdvScreenFactories.createGaugeFromRecord(kGaugeX, kGaugeY, "dvs\\gauge.ssf", ""));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->state, r.restored) << r.state;
        delete back;
    }
}

// Kind 57 at priority 4120; the label picker sits one above at 4121.
TEST_F(GaugeTest, OpensAndClosesBySliding) {
    CAdvVibeButton* g = Make();
    EXPECT_EQ(g->kind, 57);
    EXPECT_EQ(g->GetPriority(), 4120.0f);
    EXPECT_EQ(g->state, CAdvVibeButton::kOpening);
    EXPECT_EQ(Motion(g), 1);
    // 256 - (121 - t) t / 2 x 256 / 1830, held at t = 60.
    const struct {
        int t;
        float x;
    } opening[] = {{1, 256 - 60 * 256 / 1830.0f}, {30, 256 - 1365 * 256 / 1830.0f}, {60, 0}, {100, 0}};
    int ran = 0;
    for (const auto& o : opening) {
        Run(g, o.t - ran);
        ran = o.t;
        EXPECT_NEAR(g->slideX, o.x, 1e-3f) << o.t;
    }
    // 239 updates keep it opening; the 240th ends the open motion and turns it idle with motion 0.
    Run(g, 239 - ran);
    EXPECT_EQ(g->state, CAdvVibeButton::kOpening);
    g->Update();
    EXPECT_EQ(g->state, CAdvVibeButton::kIdle) << "idle after the 240-frame open motion";
    EXPECT_EQ(Motion(g), 0);

    g_GameData->SetGameDataString(0, "THERE");
    g->Close();
    EXPECT_EQ(g_GameData->GetGameDataString(0), "") << "closing empties the labels";
    Run(g, 30);
    // 465 is 30 x 31 / 2, on the same 1830 scale as the opening slide.
    EXPECT_NEAR(g->slideX, 465 * 256 / 1830.0f, 1e-3f);
    // The handle tests whether the task is still alive without touching the object, which may
    // already be freed.
    TaskHandle alive = g->Handle();
    Run(g, 29);
    ASSERT_TRUE(alive);
    g->Update();
    EXPECT_FALSE(alive) << "gone when the 60-frame slide ends";
}

// Only indices 0 and 1 are accepted, and a refused index writes nothing; the picker exists only
// once both labels are set, and setting a label also records its jump kind.
TEST_F(GaugeTest, LabelNumbersOutsideTheTwoTextsAreRefused) {
    CAdvVibeButton* g = Make();
    for (int i : {-1, 2, 1000}) {
        EXPECT_FALSE(g->SetGotoLabel(i, "THERE")) << i;
        EXPECT_FALSE(g->SetGosubLabel(i, "THERE")) << i;
    }
    EXPECT_EQ(g_GameData->GetGameDataString(0), "");
    EXPECT_EQ(g_GameData->GetGameDataString(1), "");
    EXPECT_FALSE(g->LabelButtons()) << "no picker for one label";
    EXPECT_TRUE(g->SetGosubLabel(1, "SUB"));
    EXPECT_EQ(g_GameData->GetInt(gameblock::kGaugeInts + 4), 1) << "jump kind GOSUB";
    EXPECT_FALSE(g->LabelButtons());
    EXPECT_TRUE(g->SetGotoLabel(0, "THERE"));
    EXPECT_EQ(g_GameData->GetInt(gameblock::kGaugeInts + 4), 0) << "jump kind GOTO";
    CSpriteButtonCtrl* picker = g->LabelButtons();
    ASSERT_NE(picker, nullptr) << "both labels: the picker";
    EXPECT_EQ(picker->GetPriority(), 4121.0f);
    ASSERT_NE(picker->Button(0), nullptr);
    EXPECT_EQ(picker->Button(0)->thirdImageFlag, 1) << "label 0 is selected";
    EXPECT_EQ(picker->Button(1)->thirdImageFlag, 0);

    // The player picks label 1.
    picker->decided = 1;
    g->Update();
    EXPECT_EQ(g_GameData->GetInt(gameblock::kGaugeInts), 1);
    EXPECT_EQ(picker->Button(0)->thirdImageFlag, 0);
    EXPECT_EQ(picker->Button(1)->thirdImageFlag, 1);
    EXPECT_EQ(picker->decided, -1) << "the decision is taken";
    EXPECT_EQ(h.main().input.lockCounter, 30);

    g->Disable();  // from opening: disabled; labels and selection cleared, picker closed
    EXPECT_EQ(g_GameData->GetGameDataString(0), "");
    EXPECT_EQ(g_GameData->GetInt(gameblock::kGaugeInts), 0);
    EXPECT_FALSE(g->LabelButtons());
    delete g;
}

// The engine's jump and layer release as the gauge calls them.
struct EngineCalls {
    std::vector<std::string> jumps;  // "GOTO label" / "GOSUB label"
    int releases = 0;
};
// The hook lambdas capture nothing, so they reach the fixture's record through this pointer, which
// SetUp sets and TearDown clears.
EngineCalls* g_Calls = nullptr;

class GaugeClickTest : public GaugeTest {
protected:
    void SetUp() override {
        GaugeTest::SetUp();
        // The hooks are saved whole and put back in TearDown, so later tests see the engine's own
        // routines.
        saved_ = g_AdvScreenHooks;
        g_Calls = &calls;
        g_AdvScreenHooks.jumpToLabel = [](const std::string& label, bool gosub) {
            g_Calls->jumps.push_back((gosub ? "GOSUB " : "GOTO ") + label);
        };
        g_AdvScreenHooks.releaseAllLayers = [] { ++g_Calls->releases; };
    }
    void TearDown() override {
        g_AdvScreenHooks = saved_;
        g_Calls = nullptr;
        GaugeTest::TearDown();
    }
    // The mouse over the gauge and the decide key newly pressed, as the next update reads them.
    void Press() {
        CInput& in = h.main().input;
        in.mouseX = kGaugeX + 50;
        in.mouseY = kGaugeY + 100;
        // A previous word of 0 makes the 0x10 bit a new press rather than a held key.
        in.prevInputWord = 0;
        in.inputWord = 0x10;
    }

    EngineCalls calls;
    AdvScreenHooks saved_;
};

// Run once for each jump kind: Enable and one update make the gauge clickable, and tasks of kind
// 45 are killed first, so the one found afterwards proves the click started a cross-fade.
TEST_F(GaugeClickTest, ClickClosesTheWindowJumpsByTheStoredKindAndReleasesTheLayers) {
    for (bool gosub : {false, true}) {
        SCOPED_TRACE(gosub ? "GOSUB" : "GOTO");
        calls = EngineCalls();
        CAdvVibeButton* g = Make();
        g->Enable();
        g->Update();
        ASSERT_EQ(g->clickable, 1);
        gosub ? g->SetGosubLabel(0, "SUB") : g->SetGotoLabel(0, "THERE");
        Window().Open();
        Heard(g->sounds[CAdvVibeButton::kSoundClick]);
        KillTasksOfKind(45);
        Press();
        g->Update();
        ASSERT_EQ(calls.jumps.size(), 1u);
        EXPECT_EQ(calls.jumps[0], gosub ? "GOSUB SUB" : "GOTO THERE");
        EXPECT_EQ(calls.releases, 1) << "the script's layers are released";
        EXPECT_EQ(Window().state, CAdvText::kClosed) << "the message window closes at once from opening";
        EXPECT_TRUE(Heard(g->sounds[CAdvVibeButton::kSoundClick]));
        EXPECT_EQ(g_GameData->GetGameDataString(0), "") << "the labels are emptied";
        EXPECT_TRUE(FindTaskOfKind(45)) << "a cross-fade starts";
        // The click emptied the labels, so a second update with the same input cannot jump again.
        g->Update();
        EXPECT_EQ(calls.jumps.size(), 1u) << "one click, one jump";
        delete g;
    }
}

// Three ways a press is ignored: no label (the gauge is not even hovered), disabled, and a gauge
// never enabled.
TEST_F(GaugeClickTest, ClickWithoutALabelOrBeforeTheGaugeWasActiveDoesNothing) {
    CAdvVibeButton* g = Make();
    g->Enable();
    g->Update();
    Press();
    g->Update();  // no label
    EXPECT_FALSE(g->IsHovered()) << "without a label the gauge is not even pointed";
    g->SetGotoLabel(0, "THERE");
    g->Disable();
    // Disable clears the labels, as the picker test shows, so the label is set again afterwards to
    // check that the disabled gauge does not consume it.
    g->SetGotoLabel(0, "THERE");
    Press();
    g->Update();  // disabled: not clickable
    EXPECT_EQ(g->clickable, 0);
    EXPECT_EQ(g_GameData->GetGameDataString(0), "THERE") << "no click was taken";

    CAdvVibeButton* fresh = Make();  // never active
    Press();
    fresh->Update();
    EXPECT_EQ(g_GameData->GetGameDataString(0), "THERE");
    EXPECT_TRUE(calls.jumps.empty());
    EXPECT_EQ(calls.releases, 0);
    delete fresh;
    delete g;
}

// For each value, the number of columns drawn from the full picture: 0.5 gives 50, values above 1
// or below 0 are held to 100 and 0, and 0.015 of 100 is 1.5 columns, which draws 1.
TEST_F(GaugeTest, BarsDrawThePartOfTheFullPictureForTheValueHeldToThePicture) {
    CAdvVibeButton* g = Make();
    ASSERT_NE(g, nullptr);
    CSurface& empty = g->pictures[CAdvVibeButton::kLeftEmpty];
    const struct {
        float v;
        int n;  // full columns
    } rows[] = {{0.5f, 50}, {0.0f, 0}, {1.0f, 100}, {1.7f, 100}, {-0.4f, 0}, {0.015f, 1}};
    for (const auto& r : rows) {
        for (bool left : {true, false}) {
            ClearScreen(0);
            CAdvVibeButton::DrawBar(empty, g->pictures[left ? CAdvVibeButton::kLeftFull : CAdvVibeButton::kRightFull],
                                    200, 100, r.v, left);
            int full = 0;
            // Row 105 is the middle of the 10-high bar drawn at y 100; columns 199 and 300 must
            // stay black, so nothing is drawn outside the bar's 100 columns.
            for (int x = 200; x < 300; ++x) {
                const uint32_t px = Pixel(x, 105);
                if (px == kFullColour) {
                    ++full;
                    // The left bar fills from its right end, the right bar from its left end.
                    EXPECT_TRUE(left ? x >= 300 - r.n : x < 200 + r.n) << r.v << " at " << x;
                } else {
                    EXPECT_EQ(px, kEmptyColour) << r.v << " at " << x;
                }
            }
            EXPECT_EQ(full, r.n) << r.v << (left ? " left" : " right");
            EXPECT_EQ(Pixel(199, 105), 0u);
            EXPECT_EQ(Pixel(300, 105), 0u);
        }
    }
    delete g;
}


// With the engine's own routines behind the hooks: the script goes on at the label (and a call
// comes back behind the wait it was made from), and the layers leave their slots.
TEST_F(GaugeTest, ClickJumpsThroughTheEngine) {
    // The order matters: the GOTO pass leaves the script waiting at THERE, and the GOSUB pass then
    // returns behind that wait, which is why M becomes 5 only on the second pass.
    for (bool gosub : {false, true}) {
        SCOPED_TRACE(gosub ? "GOSUB" : "GOTO");
        // N is set back to 1 each pass, so the value read afterwards comes from the label the
        // click reached.
        h.engine()->SetVariable("N", 1);
        CAdvVibeButton* g = Make();
        g->Enable();
        g->Update();
        gosub ? g->SetGosubLabel(0, "SUB") : g->SetGotoLabel(0, "THERE");
        // A layer in slot 5 gives the release something to clear; the slot reading null after the
        // click shows the engine released it.
        ASSERT_TRUE(h.engine()->CreateLayer(5, "dvs\\b1on.png"));
        CInput& in = h.main().input;
        in.mouseX = kGaugeX + 50;
        in.mouseY = kGaugeY + 100;
        in.prevInputWord = 0;
        in.inputWord = 0x10;
        g->Update();
        EXPECT_EQ(h.engine()->LayerAt(5), nullptr) << "the script's layers are released";
        // Three frames let the script run from the label to its next wait.
        h.RunFrames(3);
        EXPECT_EQ(h.engine()->GetVariable("N"), gosub ? 3.0 : 2.0) << "the script went on at the label";
        // The call returns behind the wait the script stood on (the one at THERE, reached by the
        // GOTO before); the GOTO never comes back.
        EXPECT_EQ(h.engine()->GetVariable("M"), gosub ? 5.0 : 0.0);
        EXPECT_TRUE(h.engine()->IsRunFlagSet()) << "no error in the scenario";
        delete g;
    }
}

}  // namespace
