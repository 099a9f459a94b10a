// The screens after the ring: the name entry with typed text, the character select's ignored
// first frames, countdown and launch, the prologue's ends, and the stage select's reachable
// stages, camera and dialog chain.
#include <gtest/gtest.h>

#include <string>

#include "frontend/slots/character_select.h"
#include "frontend/slots/name_entry.h"
#include "frontend/slots/prologue.h"
#include "frontend/slots/save_slot.h"
#include "frontend/slots/stage_select.h"
#include "platform/text/text_input.h"
#include "shooting/adventure.h"
#include "shooting/scenery/handovers.h"
#include "tests/frontend_slots/slot_fixture.h"
#include "tests/support/theora_encode.h"

namespace {

using namespace slottest;
using tolvimar::CAdvSystem;
using tolvimar::CCharacterSelect;
using tolvimar::CFullmap;
using tolvimar::CNameEntry;
using tolvimar::CPrologue;
using tolvimar::CSaveSlot;
using tolvimar::CStageSelect;

// C++20 u8 literals are char8_t arrays, which std::string cannot take directly, so the bytes are
// passed on unchanged as char.
std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// ---- name entry ----

class NameEntry : public SlotTest {
protected:
    // The pointer stays valid for reading fields only until the screen hands over; every test
    // below reads it before that, or checks it through First<CNameEntry>().
    CNameEntry* Open() {
        auto* screen = new CNameEntry();
        Frames(51);  // faded in from white
        return screen;
    }
    // Control codes and typed text as the text input receives them.
    static void Type(const std::string& cp932) { plat::detail::AppendText(cp932); }
    // Reads what the screen's text input holds now, so the tests see the field as the player
    // would.
    static std::string Field(CNameEntry* screen) { return plat::TextInputGetText(screen->input); }
    // Eight backspace codes, more than the six characters of the default name, so the field ends
    // up empty.
    static void Clear() { Type(std::string(8, '\x08')); }
};

// The nine-character case keeps eight: each character takes two bytes, so 18 bytes are cut to the
// 16-byte limit. The last accepted case stores "AB", which the check after the loop reads from the
// record.
TEST_F(NameEntry, TypedNamesAreRefusedOrConfirmed) {
    const std::string defaultName = "トルヴマニア";  // Shift-JIS
    const struct {
        const char* what;
        bool clear;
        std::string typed;  // UTF-8, typed before Enter
        bool accepted;
        std::string name;  // Shift-JIS
    } cases[] = {
        {"Enter at once", false, "", true, defaultName},
        {"comma", true, "A,B", false, ""},
        {"empty", true, "", false, ""},
        {"nine double-byte characters stop at 16 bytes", true, Utf8(u8"あいうえおかきくけ"), true,
         "あいうえおかきく"},
        {"a character Shift-JIS cannot hold is dropped", true, Utf8(u8"A\u00e9B"), true, "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty stored name makes the screen offer the default name and lets "stored only after
        // yes" be checked against "".
        g_GameData->SetPlayerName("");
        CNameEntry* screen = Open();
        EXPECT_EQ(Field(screen), defaultName);
        // Only the cases that clear edit the field; "Enter at once" submits the default name as it
        // stands.
        if (c.clear) Clear();
        Frames(1);
        // The text arrives as UTF-8 and Enter as a separate control code, with a frame after each
        // so that the screen handles them in order.
        plat::test::TypeText(c.typed);
        Frames(1);
        Type("\r");
        Frames(1);
        if (!c.accepted) {
            EXPECT_EQ(screen->confirming, 0);
            EXPECT_EQ(Main().dialogOpen, 0);
            EXPECT_EQ(Field(screen), defaultName) << "the input starts again with the default name";
            EXPECT_EQ(g_GameData->GetPlayerName(), "");
        } else {
            EXPECT_EQ(screen->confirming, 1);
            EXPECT_EQ(screen->name, c.name);
            EXPECT_LE(screen->name.size(), 16u);
            EXPECT_EQ(g_GameData->GetPlayerName(), "") << "stored only after yes";
            // With the frame above, this makes the 31 frames the other tests wait before a dialog
            // takes an answer.
            Frames(30);
            Answer(0);
            EXPECT_EQ(g_GameData->GetPlayerName(), c.name);
            SettleFade();
            EXPECT_EQ(Main().fadeValue, 1.0f);
            Frames(1);
            EXPECT_NE(First<CCharacterSelect>(), nullptr);
            EXPECT_EQ(First<CNameEntry>(), nullptr);
        }
        // Each case starts without the tasks of the one before.
        ShutdownTaskSystem();
        InitTaskSystem();
    }
    // The record's field holds the name's Shift-JIS bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_GameData->block() + gameblock::kPlayerName), 5),
              std::string("AB\0\0\0", 5));
}

// Answer 1 is "no". The second Enter reopens the dialog so that X can be shown to act as "no": the
// field is reset and nothing is stored.
TEST_F(NameEntry, NoPutsTheDefaultNameBackAndCancelInTheDialogAnswersNo) {
    CNameEntry* screen = Open();
    Clear();
    plat::test::TypeText("ZED");
    Frames(1);
    Type("\r");
    Frames(31);
    Answer(1);
    EXPECT_EQ(screen->confirming, 0);
    EXPECT_EQ(Field(screen), "トルヴマニア");
    EXPECT_EQ(g_GameData->GetPlayerName(), "");
    Type("\r");
    Frames(31);
    ASSERT_EQ(Main().dialogOpen, 1);
    Tap(plat::key::X);
    EXPECT_EQ(Main().dialogOpen, 0);
    EXPECT_EQ(screen->confirming, 0);
    EXPECT_EQ(Field(screen), "トルヴマニア");
}

// Escape in the input, or the mouse's right button, fades to black and goes back to the ring.
TEST_F(NameEntry, CancelReturnsToTheRingOnceBlack) {
    // Both ways of leaving run in one test, with the task system rebuilt between them.
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "right button" : "Escape");
        CNameEntry* screen = Open();
        if (mouse) {
            // Button value 2 is the right button; it is released a frame later so that it counts
            // as one press.
            plat::test::SetMouse(300, 300, 2);
            Frames(1);
            plat::test::SetMouse(300, 300, 0);
        } else {
            Type("\x1b");
            Frames(1);
        }
        // A fade target of -1 is black; the screen only leaves once the fade has reached it.
        EXPECT_EQ(screen->leaving, 1);
        EXPECT_EQ(Main().fadeTarget, -1.0f);
        // With the frame above, 49 frames have passed, still short of black, so the ring must not
        // be back yet.
        Frames(48);
        EXPECT_EQ(First<CSaveSlot>(), nullptr) << "not before black";
        SettleFade();
        Frames(1);
        EXPECT_NE(First<CSaveSlot>(), nullptr);
        EXPECT_EQ(First<CNameEntry>(), nullptr);
        EXPECT_EQ(g_GameData->GetPlayerName(), "");
        ShutdownTaskSystem();
        InitTaskSystem();
    }
}

// ---- character select ----

class CharacterSelect : public SlotTest {};

// At rest the front ship (k 0) stands lowest and largest at 179/120, and the back ship (k 2)
// stands highest and smallest at 61/120. The side ships keep scale 1, 149 pixels either side of x
// 510.
TEST(CharacterSelectShips, ShipsStandOnTheCarouselAtRest) {
    const struct {
        int k, x, y;
        float scale;
    } want[] = {
        {0, 510, 209, 179.0f / 120}, {1, 361, 150, 1.0f}, {2, 510, 91, 61.0f / 120}, {3, 659, 150, 1.0f}};
    for (const auto& w : want) {
        const CCharacterSelect::ShipPlace p = CCharacterSelect::PlaceShip(w.k, 0.0f);
        EXPECT_EQ(p.x, w.x) << w.k;
        EXPECT_EQ(p.y, w.y) << w.k;
        EXPECT_FLOAT_EQ(p.scale, w.scale) << w.k;
    }
}

// Taps during the first frames must change nothing. Frames(30 - frame) then lands on frame 30
// exactly, however many frames the taps used.
TEST_F(CharacterSelect, TheFirst30FramesIgnoreInputWhileTheCountdownRuns) {
    auto* screen = new CCharacterSelect();
    Frames(5);
    Tap(plat::key::Right);
    Tap(plat::key::Z);
    EXPECT_EQ(screen->selection, 0);
    EXPECT_EQ(screen->phase, CCharacterSelect::kSelecting);
    Frames(30 - screen->frame);
    Tap(plat::key::Right);
    // Right from 0 wraps round to the last of the four ships, and choosing a ship also sets the
    // world's type and the record's type name.
    EXPECT_EQ(screen->selection, 3);
    EXPECT_EQ(world->playerType, 3);
    EXPECT_EQ(g_GameData->GetPlayerTypeName(), "DARKTOLVIMAR-MAN");
    // Up held changes the selection once per input change, not every frame.
    plat::test::SetKey(plat::key::Up, true);
    Frames(20);
    plat::test::SetKey(plat::key::Up, false);
    // Up held for 20 frames moves only once, from 3 back round to 0.
    EXPECT_EQ(screen->selection, 0);
    Frames(60 - screen->frame);
    EXPECT_EQ(screen->countdown, 98);
    // Cancel goes back to the name entry once white.
    Tap(plat::key::X);
    EXPECT_EQ(screen->phase, CCharacterSelect::kLeaving);
    SettleFade();
    Frames(1);
    EXPECT_NE(First<CNameEntry>(), nullptr);
    EXPECT_EQ(First<CCharacterSelect>(), nullptr);
}

// Left alone, the countdown reaches 0 and launches the character under the cursor; after the
// launch the run is saved into the slot the ring chose and the story follows.
TEST_F(CharacterSelect, TheCountdownLaunchesAndTheRunIsSavedIntoTheChosenSlot) {
    // Slot 5 receives the save. The story skip sends the launch straight to the map, and a
    // countdown of 1 reaches 0 within the 60 frames.
    g_GlobalConfig->saveSlot = 5;
    g_GlobalConfig->storySkip = 1;
    g_GameData->SetPlayerName("IDLE");
    g_GameData->SetDifficulty(4);
    auto* screen = new CCharacterSelect();
    screen->countdown = 1;
    Frames(60);
    EXPECT_EQ(screen->countdown, 0);
    EXPECT_EQ(screen->phase, CCharacterSelect::kLaunching);
    Frames(100);
    EXPECT_EQ(screen->countdown, 0) << "the countdown stops while launching";
    // 160 frames into the launch nothing is saved yet; the file appears together with the
    // handover, 101 frames later.
    EXPECT_FALSE(CGameData::SlotFileExists(5));
    Frames(101);
    EXPECT_EQ(First<CCharacterSelect>(), nullptr);
    ASSERT_NE(First<CFullmap>(), nullptr);
    EXPECT_EQ(First<CFullmap>()->stage, 1);
    // Reading the head alone is enough to check the name, the type still under the cursor (0) and
    // the difficulty set above.
    CGameData stored;
    ASSERT_TRUE(stored.LoadSlotHead(CGameData::SlotFileName(5)));
    EXPECT_EQ(stored.GetPlayerName(), "IDLE");
    EXPECT_EQ(stored.GetPlayerTypeName(), "TOLVIMAR-MAN");
    EXPECT_EQ(stored.GetDifficulty(), 4);
    g_GlobalConfig->storySkip = 0;
}

// ---- prologue ----

class Prologue : public SlotTest {};

TEST_F(Prologue, EndsInTheMapOfStage1) {
    // The story skip setting: the map at once.
    g_GlobalConfig->storySkip = 1;
    // With the story skip on, Start creates no prologue and opens the map itself.
    EXPECT_EQ(CPrologue::Start(), nullptr);
    ASSERT_NE(First<CFullmap>(), nullptr);
    EXPECT_EQ(First<CFullmap>()->stage, 1);
    g_GlobalConfig->storySkip = 0;
    ShutdownTaskSystem();
    InitTaskSystem();

    // A movie that cannot be loaded is not playing: the map after one update.
    world->playerType = 1;
    ASSERT_NE(CPrologue::Start(), nullptr);
    Frames(1);
    EXPECT_EQ(First<CPrologue>(), nullptr);
    EXPECT_NE(First<CFullmap>(), nullptr);
    ShutdownTaskSystem();
    InitTaskSystem();

    // A playing movie skipped by decide: 50 frames to black, then the map.
    const std::vector<uint8_t> movie = videotest::EncodeTheora(32, 32, 240, 30, 1, 30, [](int, int, int) {
        return videotest::Yuv{128, 128, 128};
    });
    h.WriteDataFile("movie\\prologue_tolv.ogv", std::string(movie.begin(), movie.end()));
    plat::InvalidatePathCache();
    world->playerType = 0;
    CPrologue* prologue = CPrologue::Start();
    ASSERT_NE(prologue, nullptr);
    Frames(10);
    ASSERT_EQ(First<CPrologue>(), prologue) << "the movie plays";
    Tap(plat::key::Z);
    // Together with the tap's frames this is still short of the 50 frames to black, so no map yet.
    Frames(48);
    EXPECT_EQ(First<CFullmap>(), nullptr);
    SettleFade();
    Frames(1);
    EXPECT_EQ(First<CPrologue>(), nullptr);
    EXPECT_NE(First<CFullmap>(), nullptr);
    ShutdownTaskSystem();
    InitTaskSystem();

    // A scenario sequence: the map once the sequence has ended, the adventure flag cleared.
    world->playerType = 2;
    prologue = CPrologue::Start();
    ASSERT_NE(prologue, nullptr);
    EXPECT_EQ(Count<CAdvSystem>(), 1);
    // The flag is set by hand so that its clearing at the end of the sequence can be seen.
    world->adventureRunning = 1;
    for (int i = 0; i < 10 && First<CPrologue>(); ++i) {
        EXPECT_TRUE(Count<CAdvSystem>() == 1 || First<CFullmap>() == nullptr ||
                    First<CPrologue>() == nullptr);
        Frames(1);
    }
    EXPECT_EQ(First<CPrologue>(), nullptr);
    EXPECT_EQ(Count<CAdvSystem>(), 0);
    EXPECT_NE(First<CFullmap>(), nullptr);
    EXPECT_EQ(world->adventureRunning, 0);
}

// ---- stage select ----

class StageSelect : public SlotTest {};

// Stages stop at 7 unless flag 199 allows 8, and both flags allow 9. Flag 200 alone adds nothing,
// showAll opens all 9, and the furthest stage counts as at least 1.
TEST_F(StageSelect, OffersOnlyStagesReached) {
    const struct {
        int furthest;
        bool flag199, flag200, showAll;
        int highest;
    } cases[] = {
        {0, false, false, false, 1}, {1, false, false, false, 1}, {5, false, false, false, 5},
        {9, false, false, false, 7}, {9, true, false, false, 8},  {9, true, true, false, 9},
        {12, true, true, false, 9},  {9, false, true, false, 7},  {1, false, false, true, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStageSelect::HighestSelectable(c.furthest, c.flag199, c.flag200, c.showAll), c.highest)
            << c.furthest << c.flag199 << c.flag200 << c.showAll;

    // With stage 3 reached, five Rights stop at 3 and five Lefts stop at 1, without wrapping.
    g_GlobalFlag->SetFurthestStage(3);
    auto* screen = new CStageSelect();
    Frames(2);
    for (int i = 0; i < 5; ++i) Tap(plat::key::Right);
    EXPECT_EQ(screen->selected, 3);
    EXPECT_EQ(screen->frame, 7) << "the camera restarts at each change of stage";
    for (int i = 0; i < 5; ++i) Tap(plat::key::Left);
    EXPECT_EQ(screen->selected, 1);
}

TEST(StageSelectCamera, TheCameraEasesToTheStageInThirtyFrames) {
    EXPECT_FLOAT_EQ(CStageSelect::CameraProgress(0), 0.0f);
    EXPECT_FLOAT_EQ(CStageSelect::CameraProgress(1), 30.0f / 465.0f) << "not held at 0 by integer division";
    EXPECT_FLOAT_EQ(CStageSelect::CameraProgress(15), 345.0f / 465.0f);
    EXPECT_FLOAT_EQ(CStageSelect::CameraProgress(30), 1.0f);
    EXPECT_FLOAT_EQ(CStageSelect::CameraProgress(90), 1.0f);
    EXPECT_FLOAT_EQ(CStageSelect::HeadingScale(0), 0.0f);
    EXPECT_FLOAT_EQ(CStageSelect::HeadingScale(15), 1.5f);
    EXPECT_FLOAT_EQ(CStageSelect::HeadingScale(30), 1.0f);
}

// Mode, character and difficulty (cancel there reopens the character dialog), then the map of
// the chosen stage as a stage-select run; cancel on the map goes back to the title.
TEST_F(StageSelect, TheDialogChainStartsTheChosenStage) {
    g_GlobalFlag->SetFurthestStage(4);
    auto* screen = new CStageSelect();
    Frames(2);
    Tap(plat::key::Right);
    Tap(plat::key::Z);
    ASSERT_EQ(screen->state, CStageSelect::kModeDialog);
    Frames(30);
    Answer(1);
    EXPECT_EQ(g_GameData->GetExMode(), 1);
    ASSERT_EQ(screen->state, CStageSelect::kCharacterDialog);
    Answer(2);
    EXPECT_EQ(world->playerType, 2);
    EXPECT_EQ(g_GameData->GetPlayerTypeName(), "QUESSRA-MAN");
    ASSERT_EQ(screen->state, CStageSelect::kDifficultyDialog);
    Tap(plat::key::X);
    EXPECT_EQ(screen->state, CStageSelect::kCharacterDialog);
    Frames(30);
    Answer(3);
    EXPECT_EQ(world->playerType, 3);
    Frames(30);
    Answer(0);
    EXPECT_EQ(g_GameData->GetDifficulty(), 2);
    EXPECT_FLOAT_EQ(g_GameData->speedFactor, 0.8f);
    EXPECT_EQ(screen->state, CStageSelect::kStarting);
    SettleFade();
    Frames(1);
    EXPECT_EQ(First<CStageSelect>(), nullptr);
    ASSERT_NE(First<CFullmap>(), nullptr);
    EXPECT_EQ(First<CFullmap>()->stage, 2);
    EXPECT_EQ(world->stageSelectRun, 1);
    EXPECT_EQ(calls.titles, 0);

    // A new screen cancelled at once goes back to the title, without any dialog.
    ShutdownTaskSystem();
    InitTaskSystem();
    new CStageSelect();
    Frames(2);
    Tap(plat::key::X);
    SettleFade();
    Frames(1);
    EXPECT_EQ(calls.titles, 1);
    EXPECT_EQ(First<CStageSelect>(), nullptr);
}

}  // namespace
