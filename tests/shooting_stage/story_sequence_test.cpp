// Story sequences inside a stage: a Lua sequence holds the stage, the player and the replay
// stream, and leaves no trace in play whether it is read or skipped; a plain thread runs beside
// the stage; a scenario sequence runs a label of the scenario and the interpreter then reads on
// where the stage's statement waits.
#include <gtest/gtest.h>

#include <cstring>

#include <lua.hpp>
#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/input/input.h"

#include "platform/plat.h"
#include "platform/plat_test.h"
#include "shooting/adventure.h"
#include "shooting/hud/fever.h"
#include "shooting/hud/message_window.h"
#include "shooting/scene_change.h"
#include "shooting/stage.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using tolvimar::CAdv;
using tolvimar::CAdvSystem;
using tolvimar::CAdvThread;

class StorySequence : public stagetest::StageTest {
public:
    bool Run(const std::string& code) { return world->Lua()->DoBuffer(code.data(), code.size(), "test"); }
    double Global(const char* name) {
        lua_State* L = world->Lua()->State();
        lua_getglobal(L, name);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    CAdv* Sequence() { return static_cast<CAdv*>(FirstTaskOfKind(CAdv::kTaskKind)); }
    void Press(uint32_t bit) {
        Main().input.prevInputWord = 0;
        Main().input.inputWord = bit;
    }
    void Release() { Main().input.prevInputWord = Main().input.inputWord = 0; }
};

// The stage draws the same numbers after the sequence whether the player read it to its end or
// skipped it early, however many numbers the story drew.
TEST_F(StorySequence, ReadOrSkippedTheSequenceLeavesPlayAsItFoundIt) {
    ASSERT_TRUE(Run(
        "steps = 0 function Talk() for i = 1, 40 do steps = i Random_Get(0, 9) coroutine.yield() end end"));
    world->SetSeed("stage7");
    CMt19937 expected = world->random;
    const uint32_t firstAfter = expected.Next();

    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "read");
        world->Reseed();
        new tolvimar::CFever();
        ASSERT_TRUE(world->fever);
        ASSERT_TRUE(Run("Adventure_Create('Talk')"));
        CAdv* adv = Sequence();
        ASSERT_NE(adv, nullptr);
        EXPECT_FALSE(world->fever) << "a running fever ends";
        EXPECT_EQ(world->adventureRunning, 1);
        EXPECT_TRUE(Main().input.CurrentStream().disabled) << "the stream records nothing meanwhile";
        EXPECT_EQ(Main().fadeTarget, 0.0f);

        Updates(5);
        EXPECT_EQ(Global("steps"), 5);
        // Held P freezes the sequence: no step, no skip test.
        Main().input.inputWord = inputbit::kP | inputbit::kCancel;
        Updates(3);
        EXPECT_EQ(Global("steps"), 5);
        Release();

        if (skip) {
            Press(inputbit::kCancel);
            UpdateAllTasks();
            EXPECT_EQ(Sequence(), nullptr);
            EXPECT_EQ(Global("steps"), 6) << "the frame's step ran before the skip";
            EXPECT_EQ(Main().input.lockCounter, CAdv::kSkipLock);
            EXPECT_EQ(Main().input.inputWord, 0u) << "the stage never sees the press";
            EXPECT_EQ(Main().input.prevInputWord, 0u);
            EXPECT_TRUE(FindTaskOfKind(CSceneChange::kTaskKind));
            Main().input.lockCounter = 0;
        } else {
            while (Sequence()) UpdateAllTasks();
            EXPECT_EQ(Global("steps"), 40);
        }
        EXPECT_EQ(world->adventureRunning, 0);
        EXPECT_FALSE(Main().input.CurrentStream().disabled);
        EXPECT_EQ(world->NextRandom(), firstAfter);
        KillTasksOfKind(CSceneChange::kTaskKind);
        KillTasksOfKind(tolvimar::CFever::kTaskKind);
    }
}

// Playback and the story-skip setting create no Lua sequence; a missing function ends it at its
// first update; a plain thread runs beside the stage, deaf to P and cancel, and ends with its
// function.
TEST_F(StorySequence, WhenSequencesRunAndWhenTheyEnd) {
    ASSERT_TRUE(Run("function Short() coroutine.yield() coroutine.yield() end"));
    Main().input.CurrentStream().StartPlayback();
    ASSERT_TRUE(Run("Adventure_Create('Short') Adventure_CreateSystem('TALK')"));
    EXPECT_EQ(Count<CAdv>() + Count<CAdvSystem>(), 0);
    Main().input.CurrentStream().Clear();
    g_GlobalConfig->storySkip = 1;
    ASSERT_TRUE(Run("Adventure_Create('Short')"));
    EXPECT_EQ(Count<CAdv>(), 0);
    g_GlobalConfig->storySkip = 0;

    ASSERT_TRUE(Run("Adventure_Create('NoSuchFunction')"));
    ASSERT_NE(Sequence(), nullptr);
    UpdateAllTasks();
    EXPECT_EQ(Sequence(), nullptr);
    EXPECT_EQ(world->adventureRunning, 0);

    ASSERT_TRUE(Run("Adventure_CreateThread('Short')"));
    auto* thread = static_cast<CAdvThread*>(FirstTaskOfKind(CAdvThread::kTaskKind));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(world->adventureRunning, 0);
    Main().input.inputWord = inputbit::kP | inputbit::kCancel;
    Updates(2);
    ASSERT_EQ(Count<CAdvThread>(), 1);
    EXPECT_EQ(thread->frameCounter, 2);
    UpdateAllTasks();
    EXPECT_EQ(Count<CAdvThread>(), 0);
    Release();
}

// A sequence ends with the text it left in the stage's message box closed, whether it ran to its
// end or was skipped: the tutorial, gohan and gallery scenes end on the title, where nothing else
// would close the box.
TEST_F(StorySequence, EndingASequenceClosesTheStageMessageBox) {
    ASSERT_TRUE(
        Run("function Lesson() Text('Move with the arrow keys.') for i = 1, 3 do coroutine.yield() end end"));
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "ended");
        ASSERT_TRUE(Run("Adventure_Create('Lesson')"));
        Updates(2);
        auto* window = world->messageWindow.As<tolvimar::CMessageWindow>();
        ASSERT_NE(window, nullptr);
        ASSERT_LT(window->state, tolvimar::kClosing);
        ASSERT_TRUE(world->messageText);
        if (skip) {
            Press(inputbit::kCancel);
            UpdateAllTasks();
            Release();
        } else {
            while (Sequence()) UpdateAllTasks();
        }
        EXPECT_EQ(Sequence(), nullptr);
        EXPECT_FALSE(world->messageText);
        EXPECT_GE(window->state, tolvimar::kClosing);
        KillTasksOfKind(tolvimar::CMessageWindow::kTaskKind);
        KillTasksOfKind(CSceneChange::kTaskKind);
        Main().input.lockCounter = 0;
    }
}

// The sample game's second stage stops for a conversation in its message box with the speaker's
// portrait; the player reads it with two presses (or skips it) and the stage goes on.
TEST_F(StorySequence, SampleStageStopsForAConversationWithAPortrait) {
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "read");
        auto* stage = new tolvimar::CStage(2, false);
        const TaskHandle stageHandle = stage->Handle();
        int frames = 0;
        while (!Sequence() && frames < 60) frames += h.RunFrames(1);
        ASSERT_NE(Sequence(), nullptr);
        h.RunFrames(40);  // the first line is typed and the screen has faded in
        auto* text = world->messageText.As<tolvimar::CMessageText>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->IsFullyShown());
        EXPECT_EQ(Global("talk_over"), 0.0) << "the stage waits";
        const int plateX = int(text->x + tolvimar::CMessageText::kPlateOffsetX);
        const int plateY = int(text->y + tolvimar::CMessageText::kPlateOffsetY);
        EXPECT_NE(Pixel(plateX + 16, plateY + 16), 0u) << "the portrait is on screen";

        if (skip) {
            plat::test::SetKey(plat::key::X, true);
            h.RunFrames(1);
            plat::test::SetKey(plat::key::X, false);
        } else {
            for (int line = 0; line < 2; ++line) {
                plat::test::SetKey(plat::key::Z, true);
                h.RunFrames(1);
                plat::test::SetKey(plat::key::Z, false);
                h.RunFrames(40);
            }
        }
        h.RunFrames(2);
        EXPECT_EQ(Sequence(), nullptr);
        EXPECT_EQ(Global("talk_over"), 1.0) << "the stage goes on";
        EXPECT_FALSE(world->messageText);
        ASSERT_NE(world->messageWindow.As<tolvimar::CMessageWindow>(), nullptr);
        EXPECT_GE(world->messageWindow.As<tolvimar::CMessageWindow>()->state, tolvimar::kClosing);

        delete stageHandle.Get();
        tolvimar::CStage::ClearStageTasks();
        KillTasksOfKind(tolvimar::CMessageWindow::kTaskKind);
        KillTasksOfKind(CSceneChange::kTaskKind);
        world->ReleaseStageSprites();
        ASSERT_TRUE(Run("talk_over = nil"));
        Main().input.lockCounter = 0;
        h.RunFrames(1);
    }
}

constexpr const char* kScenario =
    "A = 1\n"
    "TOLVIMAREX 1\n"
    "RESULT = _STGCLEAR\n"
    "AFTER = 1\n"
    "END\n"
    "LABEL TALK\n"
    "B = 1\n"
    "WAIT 3\n"
    "B = 2\n"
    "PLAYEND\n";

// The label runs (a Lua sequence waits meanwhile); PLAYEND or a skip ends it, and when the
// episode ends the scenario reads on after the statement that started the stage.
void RunScenarioSequence(StorySequence& t, vgtest::AdvHarness& h, CShootingWorld& world, bool skip) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf(kScenario)));
    CAdvScript& engine = *h.engine();
    CMain& m = h.main();
    m.interpreterEnabled = 1;
    h.RunFrames(2);
    ASSERT_EQ(engine.GetVariable("A"), 1.0);
    m.interpreterEnabled = 0;  // the stage plays
    const char* start =
        "later = 0 function Later() later = 1 coroutine.yield() later = 2 end "
        "Adventure_CreateSystem('talk') Adventure_Create('Later')";
    ASSERT_TRUE(world.Lua()->DoBuffer(start, std::strlen(start), "test"));
    ASSERT_TRUE(FindTaskOfKind(CAdvSystem::kTaskKind));
    EXPECT_EQ(world.adventureRunning, 1);
    h.RunFrames(1);
    EXPECT_EQ(engine.GetVariable("B"), 1.0);
    ASSERT_NE(t.Sequence(), nullptr);
    EXPECT_EQ(t.Sequence()->frameCounter, 0u) << "the Lua sequence waits for the scenario";

    if (skip) {
        plat::test::SetKey(plat::key::Escape, true);
        h.RunFrames(1);
        plat::test::SetKey(plat::key::Escape, false);
        EXPECT_EQ(m.fadeTarget, -1.0f);
        EXPECT_EQ(m.input.lockCounter, CAdv::kSkipLock);
        EXPECT_EQ(engine.GetVariable("B"), 1.0) << "the label stopped where the skip found it";
    } else {
        h.RunFrames(5);
        EXPECT_EQ(engine.GetVariable("B"), 2.0);
    }
    EXPECT_FALSE(FindTaskOfKind(CAdvSystem::kTaskKind));
    EXPECT_EQ(m.interpreterEnabled, 0);
    EXPECT_EQ(engine.scriptRunning, 1) << "PLAYEND stopped the label only";
    h.RunFrames(3);
    EXPECT_EQ(t.Sequence(), nullptr);
    EXPECT_EQ(t.Global("later"), 2.0);
    EXPECT_EQ(world.adventureRunning, 0);

    world.EndEpisodeCleared(1);
    h.RunFrames(3);
    EXPECT_EQ(engine.GetVariable("RESULT"), 1.0);
    EXPECT_EQ(engine.GetVariable("AFTER"), 1.0);
}

TEST_F(StorySequence, ScenarioSequenceRunsItsLabelToPlayEndAndTheScenarioGoesOnAfterTheStage) {
    RunScenarioSequence(*this, h, *world, false);
}

TEST_F(StorySequence, SkippedScenarioSequenceFadesOutAndTheScenarioGoesOnAfterTheStage) {
    RunScenarioSequence(*this, h, *world, true);
}

}  // namespace
