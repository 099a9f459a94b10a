// The save-slot ring: previews read from the slot heads (damaged runs shown as damaged, the replay
// streams untouched), turning by keys, mouse and wheel, continue by stage, delete, new game with
// its difficulty, and the ways out.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/base/folders.h"
#include "core/input/replay.h"
#include "core/util/fastmath.h"
#include "frontend/slots/name_entry.h"
#include "frontend/slots/save_slot.h"
#include "platform/plat.h"
#include "shooting/scenery/handovers.h"
#include "tests/frontend_slots/slot_fixture.h"

namespace {

using namespace slottest;
using tolvimar::CFullmap;
using tolvimar::CGraphicDialog;
using tolvimar::CNameEntry;
using tolvimar::CSaveSlot;
using tolvimar::CSaveSlotSub;
using tolvimar::CThankYou;

class SaveSlotRing : public SlotTest {
protected:
    // The ring after `frames` frames (60: slid in and faded in; the ring answers from the first).
    CSaveSlot* Open(int frames = 60) {
        tolvimar::OpenSaveSlotRing();
        Frames(frames);
        return First<CSaveSlot>();
    }
    // Turns the ring (at rest: R stays at 5T) so that entry n stands at the front.
    void TurnTo(CSaveSlot* ring, int n) {
        ring->ringAngle = -static_cast<float>(n) * 6.5f / 20.5f;
        ring->ringTarget = ring->ringAngle / 5.0f;
    }
    // Opens the selected entry's dialog with the keyboard's decide.
    void Decide() { Tap(plat::key::Z); }
};

// A stored run whose values no run carries, as a forged or damaged file holds them.
void StoreForged(int slot, void (*change)(CGameData&)) {
    CGameData d;
    d.SetPlayerTypeName("TOLVIMAR-MAN");
    d.SetDifficulty(3);
    d.SetInt(gameblock::kStage, 3);
    change(d);
    ASSERT_TRUE(d.SaveSlotWithoutReplay(slot));
}

TEST_F(SaveSlotRing, EntriesShowTheStoredRunsAndDamagedSlotsAsDamaged) {
    const SlotRun runs[] = {
        {0, 0, 3, 0, 4, "ALPHA", 12345},
        {1, 1, 2, 0, 1},
        {2, 2, 4, 1, 9},
        {3, 3, 3, 1, 13},
        {4, 1, 4, 0, 11},
        {5, 0, 99, 0, 2},
        {6, 2, 3, 0, 99},
        {7, 1, 3, 7, 3},
    };
    for (const SlotRun& r : runs) Store(r);
    // A slot file that is no save at all.
    WriteRaw(CGameData::SlotFileName(8), std::string(300, 'x'));
    StoreForged(10, [](CGameData& d) { d.SetInt(gameblock::kStage, 0); });
    StoreForged(11, [](CGameData& d) { d.SetInt(gameblock::kStage, 14); });
    StoreForged(12, [](CGameData& d) { d.SetLives(INT32_MAX); });
    StoreForged(13, [](CGameData& d) { d.SetBombs(ReplayStartValues::kMaxBombs + 1); });
    StoreForged(14, [](CGameData& d) { d.SetOptionLevel(-1); });
    StoreForged(15, [](CGameData& d) { d.SetScore(-1); });
    StoreForged(16, [](CGameData& d) {
        d.SetLives(ReplayStartValues::kMaxLives);
        d.SetBombs(ReplayStartValues::kMaxBombs);
        d.SetOptionLevel(ReplayStartValues::kMaxOptionLevel);
        d.SetScore(ReplayStartValues::kMaxScore);
    });
    // A stream recorded before the ring opens stays as it is.
    CReplay& stream = Main().input.replays[3];
    stream.StartRecording();
    for (int f = 0; f < 12; ++f) stream.Process(0x10);
    stream.Finish();
    const int runsBefore = stream.RunCount();

    CSaveSlot* ring = Open();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(Main().input.replays[3].RunCount(), runsBefore);
    const struct {
        int slot;
        bool used;
        int picture, label;
        bool damaged = false;
    } want[] = {
        {0, true, 1, 4},         {1, true, 3, 1},         {2, true, 20, 9},        {3, true, 22, 12},
        {4, true, 5, 11},        {5, false, 0, 1, true},  {6, false, 0, 1, true},  {7, false, 0, 1, true},
        {8, false, 0, 1, true},  {9, false, 0, 1},        {10, false, 0, 1, true}, {11, false, 0, 1, true},
        {12, false, 0, 1, true}, {13, false, 0, 1, true}, {14, false, 0, 1, true}, {15, false, 0, 1, true},
        {16, true, 1, 3},
    };
    for (const auto& w : want) {
        CSaveSlotSub* e = ring->Entry(w.slot);
        ASSERT_NE(e, nullptr) << w.slot;
        EXPECT_EQ(e->used != 0, w.used) << "slot " << w.slot;
        EXPECT_EQ(e->damaged != 0, w.damaged) << "slot " << w.slot;
        if (!w.used) continue;
        EXPECT_EQ(e->pictureIndex, w.picture) << "slot " << w.slot;
        EXPECT_EQ(e->stageLabel, w.label) << "slot " << w.slot;
        // Slot 3 holds a finished run (stage 13): its card says so instead of a stage's label.
        EXPECT_EQ(e->finished != 0, w.slot == 3) << "slot " << w.slot;
    }
    EXPECT_EQ(ring->Entry(0)->scoreFigure.value, 12345);
    // An unknown type name counts as the first type.
    EXPECT_EQ(tolvimar::SlotPictureIndex("NOBODY", 4, 1), 12);
    for (const std::string& box : Boxes()) ADD_FAILURE() << "box: " << box;
}

TEST_F(SaveSlotRing, TheRingTurnsByKeysMouseAndWheel) {
    CSaveSlot* ring = Open();
    // At rest slot 0 stands at the front, selected.
    CSaveSlotSub* front = ring->Entry(0);
    EXPECT_EQ(ring->selected, 0);
    EXPECT_NEAR(front->x, 680.0f, 0.01f);
    EXPECT_NEAR(front->y, 320.0f, 0.5f);
    EXPECT_LT(front->slide, 2.0f) << "slid in from 512 pixels to the right";
    EXPECT_EQ(front->highlighted, 1);
    // Entry 1 stands lower: y = 320 + 400 sin(6.5 / 20.5).
    EXPECT_NEAR(ring->Entry(1)->y, 320.0f + 400.0f * std::sin(6.5f / 20.5f), 1.0f);

    // Holding down turns the ring so that the lower entries come to the front.
    plat::test::SetKey(plat::key::Down, true);
    Frames(20);
    plat::test::SetKey(plat::key::Down, false);
    Frames(30);
    EXPECT_NEAR(ring->ringTarget, -0.2f, 1e-4f);
    EXPECT_GT(ring->selected, 0);
    const int afterKeys = ring->selected;

    // The wheel turns it back: each notch away from the user adds 0.1 (and the up bit 0.01).
    plat::test::TurnWheel(2.0f);
    Frames(1);
    EXPECT_NEAR(ring->ringTarget, -0.2f - 0.2f + 0.01f, 1e-4f);
    Frames(40);
    EXPECT_NE(ring->selected, afterKeys);

    // The left button held on an entry below the front turns the ring towards it; on the front
    // entry it opens that entry's dialog.
    ring->ringTarget = 0.0f;
    ring->ringAngle = 0.0f;
    Frames(2);
    ASSERT_EQ(ring->selected, 0);
    CSaveSlotSub* below = ring->Entry(1);
    plat::test::SetMouse(static_cast<int>(below->x), static_cast<int>(below->y), 1);
    for (int i = 0; i < 200 && ring->state == CSaveSlot::kBrowsing; ++i) {
        plat::test::SetMouse(static_cast<int>(below->x), static_cast<int>(below->y), 1);
        Frames(1);
    }
    plat::test::SetMouse(0, 0, 0);
    EXPECT_EQ(ring->selected, 1);
    EXPECT_EQ(ring->state, CSaveSlot::kNewGameDialog);
    EXPECT_EQ(Main().dialogOpen, 1);

    // Cancel closes the dialog; cancel again fades to black and hands over to the title.
    Tap(plat::key::X);
    EXPECT_EQ(ring->state, CSaveSlot::kBrowsing);
    EXPECT_EQ(Main().dialogOpen, 0);
    Frames(31);
    Tap(plat::key::X);
    SettleFade();
    Frames(1);
    EXPECT_EQ(calls.titles, 1);
    EXPECT_EQ(First<CSaveSlot>(), nullptr);
    EXPECT_EQ(Count<CSaveSlotSub>(), 0);
}

// Continue loads the slot (its EX flag, not the title's), counts the continue, awards medal 2
// and goes on by the stored stage; the streams are those of the slot's own replay file, empty
// without one. With the sample scripts loaded (stages 1 and 2 alone), a slot past them goes on
// at stage 2.
TEST_F(SaveSlotRing, ContinueEntersTheRunWhereItWasSaved) {
    const struct {
        int stage;
        bool sampleScripts;
        const char* next;
        int mapStage;
    } cases[] = {
        {5, false, "map", 5}, {13, false, "thanks", 0}, {11, false, "stage", 0}, {5, true, "map", 2}};
    const uint8_t scriptsLoaded = world->scriptsLoaded;
    ASSERT_EQ(scriptsLoaded, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        // Without loaded scripts every stage counts as scripted.
        world->scriptsLoaded = c.sampleScripts ? scriptsLoaded : 0;
        Store({0, 2, 4, 1, c.stage, "CONT"});
        g_GlobalFlag->SetMedal(2, 0);
        calls.stages.clear();
        // Recordings of another run stand in the streams.
        CReplay& stream = Main().input.replays[6];
        stream.StartRecording();
        for (int f = 0; f < 5; ++f) stream.Process(0x1);
        stream.Finish();
        g_GameData->SetExMode(0);

        Open(2);
        Decide();
        Frames(31);
        Answer(0);
        SettleFade();
        Frames(1);
        EXPECT_EQ(First<CSaveSlot>(), nullptr);
        EXPECT_EQ(g_GameData->GetPlayerName(), "CONT");
        EXPECT_EQ(g_GameData->GetExMode(), 1);
        EXPECT_EQ(g_GameData->GetInt(gameblock::kContinues), 1);
        EXPECT_FLOAT_EQ(g_GameData->speedFactor, 1.1f);
        EXPECT_EQ(world->playerType, 2);
        EXPECT_NE(g_GlobalFlag->GetMedal(2), 0);
        EXPECT_EQ(g_GlobalConfig->saveSlot, 0);
        EXPECT_EQ(Main().input.replays[6].RunCount(), 0) << "no other run's recordings";
        if (std::string(c.next) == "map") {
            ASSERT_NE(First<CFullmap>(), nullptr);
            EXPECT_EQ(First<CFullmap>()->stage, c.mapStage);
            EXPECT_EQ(g_GameData->GetStage(), c.mapStage);
        } else if (std::string(c.next) == "thanks") {
            EXPECT_NE(First<CThankYou>(), nullptr);
        } else {
            EXPECT_EQ(calls.stages, std::vector<int>{11});
        }
        ShutdownTaskSystem();
        InitTaskSystem();
    }
    world->scriptsLoaded = scriptsLoaded;
}

TEST_F(SaveSlotRing, AContinueThatCannotLoadBringsTheRingBack) {
    Store({2, 1, 3, 0, 3, "GONE"});
    CSaveSlot* ring = Open();
    TurnTo(ring, 2);
    Frames(2);
    ASSERT_EQ(ring->selected, 2);
    Decide();
    Frames(31);
    // The file turns bad after the ring read it.
    WriteRaw(CGameData::SlotFileName(2), std::string(64, '\0'));
    Answer(0);
    SettleFade();
    Frames(1);
    ASSERT_EQ(First<CSaveSlot>(), ring);
    EXPECT_EQ(ring->leavingIntoRun, 0);
    EXPECT_EQ(ring->state, CSaveSlot::kBrowsing);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    EXPECT_EQ(ring->selected, 2);
    EXPECT_EQ(g_GameData->GetPlayerName(), "") << "the current record is untouched";
    EXPECT_EQ(First<CFullmap>(), nullptr);
}

TEST_F(SaveSlotRing, DeleteRemovesTheFileAndLetsAnEmptyEntrySlideIn) {
    Store({0, 0, 3, 0, 2, "OLD"});
    CSaveSlot* ring = Open();
    CSaveSlotSub* old = ring->Entry(0);
    ASSERT_TRUE(old->used);
    Decide();
    Frames(31);
    Answer(2);  // delete
    EXPECT_EQ(ring->state, CSaveSlot::kDeleteDialog);
    Frames(31);
    Answer(0);  // yes
    EXPECT_FALSE(CGameData::SlotFileExists(0));
    CSaveSlotSub* fresh = ring->Entry(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(fresh->used);
    Frames(60);
    EXPECT_EQ(Count<CSaveSlotSub>(), tolvimar::kShootingSlots) << "the old entry flew out";
    EXPECT_EQ(ring->state, CSaveSlot::kBrowsing);
}

// A damaged slot never takes a new game unasked: choosing it offers to delete it; "no" leaves the
// file, "yes" deletes it and the entry is then an empty one, which offers a new game.
TEST_F(SaveSlotRing, ADamagedSlotAsksBeforeItIsDeletedAndOnlyThenTakesANewGame) {
    StoreForged(4, [](CGameData& d) { d.SetInt(gameblock::kStage, 14); });
    CSaveSlot* ring = Open();
    TurnTo(ring, 4);
    Frames(2);
    ASSERT_EQ(ring->selected, 4);
    ASSERT_TRUE(ring->Entry(4)->damaged);
    Decide();
    EXPECT_EQ(ring->state, CSaveSlot::kDeleteDialog);
    Frames(31);
    Answer(1);  // no
    EXPECT_EQ(ring->state, CSaveSlot::kBrowsing);
    EXPECT_TRUE(CGameData::SlotFileExists(4));
    Frames(2);
    Decide();
    EXPECT_EQ(ring->state, CSaveSlot::kDeleteDialog);
    Frames(31);
    Answer(0);  // yes
    EXPECT_FALSE(CGameData::SlotFileExists(4));
    CSaveSlotSub* fresh = ring->Entry(4);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->damaged);
    EXPECT_FALSE(fresh->used);
    Frames(60);
    Decide();
    EXPECT_EQ(ring->state, CSaveSlot::kNewGameDialog);
}

TEST_F(SaveSlotRing, NewGameStoresTheDifficultyAndOpensTheNameEntryAtWhite) {
    const struct {
        int answer, difficulty;
        float speed;
    } cases[] = {{0, 2, 0.8f}, {1, 3, 1.0f}, {2, 4, 1.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CSaveSlot* ring = Open(2);
        TurnTo(ring, 4);
        Frames(2);
        ASSERT_EQ(ring->selected, 4);
        Decide();
        EXPECT_EQ(ring->state, CSaveSlot::kNewGameDialog);
        Frames(31);
        Answer(0);
        EXPECT_EQ(ring->state, CSaveSlot::kDifficultyDialog);
        EXPECT_EQ(g_GlobalConfig->saveSlot, 4);
        Frames(31);
        Answer(c.answer);
        EXPECT_EQ(g_GameData->GetDifficulty(), c.difficulty);
        EXPECT_FLOAT_EQ(g_GameData->speedFactor, c.speed);
        EXPECT_EQ(First<CNameEntry>(), nullptr);
        SettleFade();
        EXPECT_EQ(Main().fadeValue, 1.0f);
        Frames(1);
        EXPECT_NE(First<CNameEntry>(), nullptr);
        EXPECT_EQ(First<CSaveSlot>(), nullptr);
        EXPECT_EQ(Count<CSaveSlotSub>(), 0);
        ShutdownTaskSystem();
        InitTaskSystem();
    }
}

}  // namespace
