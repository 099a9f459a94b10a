// The stage's message box and the script functions that drive it: the typing speeds, the prompt
// that follows a finished text, P hiding everything, the confirm tests, the count checks, and a
// recorded stage that waits on a confirm played back word for word.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "media/sound/sound_objects.h"
#include "platform/plat_test.h"
#include "shooting/hud/message_window.h"
#include "shooting/stage.h"
#include "tests/script_api/script_world.h"
#include "tests/support/audio_encode.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using tolvimar::CMessageText;
using tolvimar::CMessageWindow;
using tolvimar::CPrompt;

constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";

class StageMessage : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        g_GlobalConfig->messageSpeed = 60;
        g_GlobalConfig->autoMode = 0;
    }
    void TearDown() override {
        g_GlobalConfig->messageSpeed = 60;
        g_GlobalConfig->autoMode = 0;
        StageTest::TearDown();
    }
    bool Run(const std::string& code) { return world->Lua()->DoBuffer(code.data(), code.size(), "test"); }
    double Value(const std::string& expression) {
        EXPECT_TRUE(Run("probe = " + expression)) << expression;
        lua_State* L = world->Lua()->State();
        lua_getglobal(L, "probe");
        const double v = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? 1.0 : 0.0) : lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    CMessageText* Text() const { return world->messageText.As<CMessageText>(); }
    CMessageWindow* Window() const { return world->messageWindow.As<CMessageWindow>(); }
    void Words(uint32_t word, uint32_t previous) {
        Main().input.inputWord = word;
        Main().input.prevInputWord = previous;
    }
    // A finished text with its prompt.
    void ShowFinished(const char* text) {
        g_GlobalConfig->messageSpeed = 98;
        world->SetPromptText(text);
        world->OpenMessageWindow();
        UpdateAllTasks();
        ASSERT_TRUE(Text() && Text()->IsFullyShown() && Text()->Prompt());
    }
    bool AnyPixel(int left, int top, int right, int bottom) const {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Pixel(x, y) != 0) return true;
        return false;
    }
};

// Characters typed after each of the first four frames; the fraction of a slow speed carries over.
TEST_F(StageMessage, TypewriterSpeedsAndThePromptOfAFinishedText) {
    struct Case {
        int speed;
        int shown[4];
    } const cases[] = {
        {60, {3, 6, 9, 12}},    // three a frame
        {50, {2, 5, 7, 10}},    // two and a half
        {19, {0, 1, 2, 3}},     // below one a frame still types
        {97, {4, 9, 14, 19}},   // the fastest typed speed
        {98, {52, 52, 52, 52}}  // the whole text at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        g_GlobalConfig->messageSpeed = c.speed;
        world->SetPromptText(kAlphabet);
        for (int frame = 0; frame < 4; ++frame) {
            UpdateAllTasks();
            EXPECT_EQ(Text()->text.readPosition, c.shown[frame]) << "frame " << frame + 1;
            EXPECT_EQ(Text()->Prompt() != nullptr, c.shown[frame] == 52);
        }
        world->CloseMessageWindow();
    }
    // The prompt stands behind the last character, half the font size right and down.
    g_GlobalConfig->messageSpeed = 98;
    world->SetPromptText("ab");
    UpdateAllTasks();
    const CMessageText& t = *Text();
    const float half = float(t.text.fontSize) / 2.0f;
    EXPECT_FLOAT_EQ(t.Prompt()->x, t.x + float(t.text.RevealedLineWidth()) + half);
    EXPECT_FLOAT_EQ(t.Prompt()->y, t.y + half);
}

// The settings allow a speed of 0: the text still types, at the slowest speed, and a decide press
// shows the rest at once. That press only finishes the text; the next press confirms it.
TEST_F(StageMessage, ASpeedOfZeroStillTypesAndADecidePressShowsTheRest) {
    g_GlobalConfig->messageSpeed = 0;
    world->SetPromptText(kAlphabet);
    Words(0, 0);
    for (int frame = 0; frame < 8; ++frame) UpdateAllTasks();
    EXPECT_EQ(Text()->text.readPosition, 2) << "a character every four frames";
    Words(inputbit::kDecide, 0);
    UpdateAllTasks();
    EXPECT_TRUE(Text()->IsFullyShown());
    EXPECT_NE(Text()->Prompt(), nullptr);
    EXPECT_EQ(Value("GetPrompt()"), 0.0) << "the press that showed the text";
    EXPECT_EQ(Value("GetNextButton()"), 0.0);
    Words(0, inputbit::kDecide);
    UpdateAllTasks();
    Words(inputbit::kDecide, 0);
    EXPECT_EQ(Value("GetPrompt()"), 1.0);
    world->CloseMessageWindow();
}

// A new text closes the blinking prompt and types from its start; a prompt closed over the same
// text comes back the next frame; closing the box deletes the text with its prompt, and opening
// it again replays the opening.
TEST_F(StageMessage, PromptAndBoxFollowTheWorldsOperations) {
    ShowFinished("first");
    CPrompt* first = Text()->Prompt();
    world->SetPromptText("second");
    EXPECT_EQ(first->state, tolvimar::kClosing);
    EXPECT_EQ(first->frameCounter, 0);
    EXPECT_EQ(Text()->Prompt(), nullptr);
    EXPECT_EQ(Text()->text.readPosition, 0);
    const TaskHandle closing = first->Handle();
    Updates(20);  // past the closing motion
    EXPECT_FALSE(closing);
    ASSERT_NE(Text()->Prompt(), nullptr);

    world->ClosePrompt();
    EXPECT_EQ(Text()->Prompt(), nullptr);
    UpdateAllTasks();
    EXPECT_NE(Text()->Prompt(), nullptr) << "the same finished text shows a new prompt";

    world->AddPromptText("text\\face\\navigator.png");
    ASSERT_TRUE(Text()->namePlate);
    EXPECT_GT(Text()->namePlate->width, 0);
    world->AddPromptText("");
    EXPECT_FALSE(Text()->namePlate);

    CMessageWindow* box = Window();
    ASSERT_NE(box, nullptr);
    Updates(20);
    EXPECT_EQ(box->state, tolvimar::kOpen);
    const TaskHandle prompt = Text()->prompt;
    world->CloseMessageWindow();
    EXPECT_EQ(box->state, tolvimar::kClosing);
    EXPECT_FALSE(world->messageText);
    EXPECT_FALSE(prompt);
    Updates(20);
    EXPECT_EQ(box->state, tolvimar::kClosed);
    world->OpenMessageWindow();
    EXPECT_EQ(Window(), box);
    EXPECT_EQ(box->state, tolvimar::kOpening);
    EXPECT_EQ(box->frameCounter, 0);

    // A name plate with no text makes the text task.
    world->CloseMessageWindow();
    world->AddPromptText("text\\face\\navigator.png");
    ASSERT_NE(Text(), nullptr);
    EXPECT_TRUE(Text()->namePlate);
}

// The box, the portrait and the prompt are drawn; holding P hides all three. The typing is play
// and goes on under a held P as without it: P is the pause key, held around every pause, and a run
// with a pause must type as the same run without it.
TEST_F(StageMessage, HoldingPHidesTheBoxButTheTypingGoesOn) {
    world->AddPromptText("text\\face\\navigator.png");
    ShowFinished("done");
    Updates(20);
    const CMessageText& t = *Text();
    const int plateX = int(t.x + CMessageText::kPlateOffsetX),
              plateY = int(t.y + CMessageText::kPlateOffsetY);
    ClearScreen();
    DrawAllTasks();
    EXPECT_TRUE(AnyPixel(plateX, plateY, plateX + 32, plateY + 32)) << "the portrait";
    EXPECT_TRUE(AnyPixel(0, world->messageY - 20, 20, world->messageY + 20)) << "the box";
    const CPrompt& p = *t.Prompt();
    EXPECT_TRUE(AnyPixel(int(p.x) - 20, int(p.y) - 20, int(p.x) + 20, int(p.y) + 20)) << "the prompt";

    g_GlobalConfig->messageSpeed = 60;
    Words(inputbit::kP, inputbit::kP);
    world->SetPromptText(kAlphabet);
    Updates(3);
    const int typedUnderP = Text()->text.readPosition;
    ClearScreen();
    DrawAllTasks();
    EXPECT_FALSE(AnyPixel(0, 0, 1024, 576));
    Words(0, 0);
    world->SetPromptText(kAlphabet);
    Updates(3);
    EXPECT_GT(typedUnderP, 0);
    EXPECT_EQ(Text()->text.readPosition, typedUnderP) << "P held types as no P";
}

// GetPrompt: (text finished, decide pressed this frame, auto mode, voice playing) -> result, the
// advance sound, the input read again.
TEST_F(StageMessage, GetPromptTable) {
    struct Case {
        bool finished, decide, autoMode, voice;
        bool result, sound, reread;
    } const cases[] = {
        {false, true, false, false, false, false, false}, {true, true, false, false, true, true, true},
        {true, false, false, false, false, false, false}, {true, false, true, false, true, false, true},
        {true, false, true, true, false, false, false},   {true, true, true, true, true, false, true},
    };
    CSound& next = world->Sound(WorldSound::kNext);
    ASSERT_TRUE(next.loaded);
    const auto tone = audiotest::EncodeVorbisTone(1, 44100, 44100, 440.0, 0.5);
    h.WriteDataFile("voice\\talk.ogg", std::string(tone.begin(), tone.end()));
    CSoundObjects& sounds = *MainSounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finished << c.decide << c.autoMode << c.voice);
        g_GlobalConfig->autoMode = 0;
        if (c.finished) {
            ShowFinished("line");
        } else {
            g_GlobalConfig->messageSpeed = 1;
            world->SetPromptText(kAlphabet);
            UpdateAllTasks();
        }
        g_GlobalConfig->autoMode = c.autoMode ? 1 : 0;
        if (c.voice) {
            sounds.voice.voice.restartGuard = 0;
            sounds.voice.Play("voice\\talk.ogg", true, 0, 1.0f);
            ASSERT_TRUE(sounds.voice.IsPlaying());
        }
        next.restartGuard = 0;
        // A marker bit shows whether the input was read again (it becomes the previous word).
        Words(c.decide ? inputbit::kDecide : inputbit::kRight, 0);
        EXPECT_EQ(Value("GetPrompt()"), c.result ? 1.0 : 0.0);
        EXPECT_EQ(next.restartGuard > 0, c.sound);
        EXPECT_EQ(Main().input.prevInputWord != 0, c.reread);
        if (c.result) {
            EXPECT_EQ(Text()->Prompt(), nullptr) << "the prompt closes";
        }
        sounds.voice.Stop();
        world->CloseMessageWindow();
    }
    Words(inputbit::kDecide, 0);
    EXPECT_EQ(Value("GetPrompt()"), 0.0) << "no text";
}

// A shown line never holds the stage for ever: with the fire button (decide) held through every
// frame since the text was whole it goes on by itself after 180 frames, with nothing pressed (or
// the button let go on the way) after 600; frames under the pause menu do not count, and no press
// is taken nor the advance sound played.
TEST_F(StageMessage, AShownLineGoesOnByItselfForAHeldOrIdleFireButton) {
    struct Case {
        const char* what;
        const char* call;
        bool held, releasedOnce;
        int frames;
    } const cases[] = {
        {"held", "GetPrompt()", true, false, CMessageText::kHeldAdvanceFrames},
        {"idle", "GetPrompt()", false, false, CMessageText::kIdleAdvanceFrames},
        {"let go once", "GetPrompt()", true, true, CMessageText::kIdleAdvanceFrames},
        {"held, next button", "GetNextButton()", true, false, CMessageText::kHeldAdvanceFrames},
        {"idle, next button", "GetNextButton()", false, false, CMessageText::kIdleAdvanceFrames},
    };
    static_assert(CMessageText::kHeldAdvanceFrames < CMessageText::kIdleAdvanceFrames);
    CSound& next = world->Sound(WorldSound::kNext);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t word = c.held ? inputbit::kDecide : 0;
        Words(word, word);
        ShowFinished("line");  // the first frame of the whole text
        // The pause menu's frames in between change nothing.
        Main().modal = 1;
        for (int f = 0; f < 1000; ++f) UpdateAllTasks();
        Main().modal = 0;
        for (int f = 2; f < c.frames; ++f) {
            Words(c.releasedOnce && f == 5 ? 0 : word, word);
            UpdateAllTasks();
        }
        Words(word, word);
        EXPECT_EQ(Value(c.call), 0.0) << "one frame short";
        UpdateAllTasks();
        next.restartGuard = 0;
        EXPECT_EQ(Value(c.call), 1.0);
        EXPECT_EQ(Text()->Prompt(), nullptr) << "the prompt closes";
        EXPECT_EQ(next.restartGuard, 0) << "no advance sound";
        EXPECT_EQ(Main().input.prevInputWord, word) << "no press taken";
        // A new line waits again.
        world->SetPromptText("again");
        UpdateAllTasks();
        EXPECT_EQ(Value(c.call), 0.0);
        world->CloseMessageWindow();
    }
}

// The other confirm tests: GetOkButton on the press only, GetBombButton a number, GetNextButton
// on a finished text only.
TEST_F(StageMessage, ConfirmTestsReadTheirPress) {
    struct Case {
        const char* call;
        uint32_t word, previous;
        int lock;
        double result;
    } const cases[] = {
        {"GetOkButton()", inputbit::kDecide, 0, 0, 1},
        {"GetOkButton()", inputbit::kP, 0, 0, 1},
        {"GetOkButton()", inputbit::kDecide, inputbit::kDecide, 0, 0},  // held
        {"GetOkButton()", inputbit::kCancel, 0, 0, 0},
        {"GetBombButton()", inputbit::kCancel, inputbit::kCancel, 0, 1},
        {"GetBombButton()", inputbit::kCancel, 0, 3, 0},  // locked
        {"GetBombButton()", 0, 0, 0, 0},
        {"type(GetBombButton())", 0, 0, 0, 0},  // checked below as a type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Words(c.word, c.previous);
        Main().input.lockCounter = c.lock;
        if (std::strncmp(c.call, "type", 4) == 0) {
            EXPECT_TRUE(Run(std::string("kind = ") + c.call));
            EXPECT_EQ(Value("kind == 'number' and 1 or 0"), 1.0)
                << "0 is true in Lua: scripts compare with 1";
        } else {
            EXPECT_EQ(Value(c.call), c.result);
        }
    }
    Main().input.lockCounter = 0;

    Words(inputbit::kDecide, 0);
    EXPECT_EQ(Value("GetNextButton()"), 0.0) << "no text";
    g_GlobalConfig->messageSpeed = 1;
    world->SetPromptText(kAlphabet);
    UpdateAllTasks();
    Words(inputbit::kDecide, 0);
    EXPECT_EQ(Value("GetNextButton()"), 0.0) << "still typing";
    world->CloseMessageWindow();
    ShowFinished("line");
    Words(inputbit::kDecide | inputbit::kP, 0);
    EXPECT_EQ(Value("GetNextButton()"), 0.0) << "P held";
    Words(inputbit::kDecide, 0);
    EXPECT_EQ(Value("GetNextButton()"), 1.0);
    EXPECT_EQ(Text()->Prompt(), nullptr);
    EXPECT_EQ(Main().input.prevInputWord, inputbit::kDecide) << "the press is consumed";
}

// The five counted functions show their message and give the neutral result; the rest of the
// family does what its row says.
TEST_F(StageMessage, CountChecksAndTheSimpleFunctions) {
    struct Case {
        const char* call;
        const char* message;
        double result;
    } const cases[] = {
        {"AddQuake()", "AddQuake::引数は1つでなければなりません", 0},
        {"Text('a', 'b')", "Text::引数は1つでなければなりません", 0},
        {"GetOkButton(1)", "GetOkButton::引数は0でなければなりません", 0},
        {"GetBombButton(1)", "GetBombButton::引数は0でなければなりません", 0},
        {"GetPrompt(1)", "GetPrompt::引数は0でなければなりません", 0},
    };
    Words(inputbit::kDecide | inputbit::kCancel, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        plat::test::ClearMessageBoxes();
        EXPECT_EQ(Value(std::string("(") + c.call + ") or 0"), c.result);
        const auto& boxes = plat::test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.message), std::string::npos) << h.Boxes()[0];
    }
    EXPECT_FALSE(world->messageText) << "Text with two arguments leaves the box as it was";
    EXPECT_FALSE(world->messageWindow);

    Main().shakeFrames = 4;
    ASSERT_TRUE(Run("AddQuake(10.7) StageBG(1, 2) OpenPrompt()"));
    EXPECT_EQ(Main().shakeFrames, 14);
    ASSERT_TRUE(Run("Text('hello') NamePlate('text\\\\face\\\\navigator.png')"));
    ASSERT_NE(Text(), nullptr);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Text()->text.sourceText, "hello");
    EXPECT_TRUE(Text()->namePlate);
    ASSERT_TRUE(Run("CloseTextWindow()"));
    EXPECT_EQ(Window()->state, tolvimar::kClosing);
    EXPECT_FALSE(world->messageText);
    ASSERT_TRUE(Run("OpenTextWindow() ClosePrompt()"));
    EXPECT_EQ(Window()->state, tolvimar::kOpening);
    // Without the adventure engine the hand-offs do nothing.
    EXPECT_TRUE(Run("AdvText('a', 'b', '') ok = GetAdvNextButton()"));
    EXPECT_EQ(Value("ok"), 0.0);
}

// A stage that waits on GetOkButton, recorded and played back: the consuming read passes through
// the stream on both sides, so every frame's input words and the frames of the presses agree.
class StageMessageReplay : public scriptworld::ScriptWorld {
protected:
    std::vector<uint64_t> Play(bool replay) {
        EXPECT_TRUE(
            Run("oks = '' f = 0 function Stage4() while true do f = f + 1 "
                "if GetOkButton() then oks = oks .. f .. ',' end coroutine.yield() end end"));
        new tolvimar::CStage(4, replay);
        std::vector<uint64_t> words;
        for (int frame = 0; frame < 120; ++frame) {
            if (!replay)
                plat::test::SetKey(
                    plat::key::Z, frame > 5 && frame < 110 && (frame % 17 < 3 || (frame > 60 && frame < 70)));
            h.RunFrames(1);
            words.push_back(uint64_t(M().input.inputWord) << 32 | M().input.prevInputWord);
        }
        plat::test::SetKey(plat::key::Z, false);
        if (Task* s = FirstTaskOfKind(tolvimar::CStage::kTaskKind)) delete s;
        return words;
    }
    std::string Oks() {
        lua_State* L = world_->Lua()->State();
        lua_getglobal(L, "oks");
        std::string s = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }
};

TEST_F(StageMessageReplay, ConfirmWaitsPlayBackFrameForFrame) {
    const std::vector<uint64_t> recorded = Play(false);
    const std::string recordedOks = Oks();
    M().input.replays[4].Finish();
    const std::vector<uint64_t> played = Play(true);
    EXPECT_FALSE(recordedOks.empty());
    EXPECT_EQ(Oks(), recordedOks);
    EXPECT_EQ(played, recorded);
}

}  // namespace
