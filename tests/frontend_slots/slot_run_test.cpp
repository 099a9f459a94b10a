// A new run from the ring to stage 1: slot, difficulty, typed name, character, the prologue
// movie skipped and the world map, each screen checked in its frame; then the stage select
// starts a stage reached.
#include <gtest/gtest.h>

#include <string>

#include "frontend/slots/character_select.h"
#include "frontend/slots/name_entry.h"
#include "frontend/slots/prologue.h"
#include "frontend/slots/save_slot.h"
#include "frontend/slots/stage_select.h"
#include "frontend/title/title.h"
#include "shooting/scenery/handovers.h"
#include "shooting/stage.h"
#include "tests/frontend_slots/slot_fixture.h"
#include "tests/support/theora_encode.h"
#include "tools/shootingdata/shooting_data_writer.h"

namespace {

using namespace slottest;
using tolvimar::CCharacterSelect;
using tolvimar::CFullmap2;
using tolvimar::CNameEntry;
using tolvimar::CPrologue;
using tolvimar::CSaveSlot;
using tolvimar::CStage;
using tolvimar::CStageSelect;

// Runs the real slot screens through to a created stage, so unlike SlotTest it needs the game's
// own stage creation.
class SlotRun : public SlotTest {
protected:
    void SetUp() override {
        SlotTest::SetUp();
        // Puts back the createStage seam saved before SlotTest::SetUp replaced it with a recorder,
        // so the stage tasks that the tests look up with First<CStage>() are actually built.
        g_ShootingSeams.createStage = savedShooting_.createStage;
    }
    // The picture stands in the last drawn frame with its top-left corner at (x, y).
    void ExpectPicture(const std::string& name, int x, int y) {
        // Samples 16 pixels in from the given corner, so the check falls inside the picture,
        // against the single colour vgshooting::PlainColour gives for that name.
        EXPECT_EQ(Pixel(x + 16, y + 16), vgshooting::PlainColour(name)) << name;
    }
};

TEST(SlotScreens, TheTitleOpensTheRingAndTheStageSelect) {
    // The title's destination table must point at these two openers.
    EXPECT_EQ(tolvimar::g_TitleDestinations.saveSlots, &tolvimar::OpenSaveSlotRing);
    EXPECT_EQ(tolvimar::g_TitleDestinations.stageSelect, &tolvimar::OpenStageSelect);
}

TEST_F(SlotRun, ANewRunGoesFromTheRingToStage1) {
    // A grey Theora movie written as the prologue's file gives the prologue screen something to
    // play and skip; the path cache is cleared next so the new file is found.
    const std::vector<uint8_t> movie = videotest::EncodeTheora(32, 32, 240, 30, 1, 30, [](int, int, int) {
        return videotest::Yuv{128, 128, 128};
    });
    h.WriteDataFile("movie\\prologue_tolv.ogv", std::string(movie.begin(), movie.end()));
    plat::InvalidatePathCache();

    tolvimar::OpenSaveSlotRing();
    Frames(60);
    ASSERT_NE(First<CSaveSlot>(), nullptr);
    ExpectPicture("System\\Slot\\fukidasi.png", 32, 320);
    Tap(plat::key::Z);  // slot 0 is empty: the new-game dialog
    Frames(30);
    Answer(0);
    Answer(1);  // normal
    SettleFade();
    Frames(1);

    CNameEntry* entry = First<CNameEntry>();
    ASSERT_NE(entry, nullptr);
    SettleFade();
    Frames(1);
    ExpectPicture("System\\NameEntry\\NameEntry.png", 37, 188);
    // Eight backspaces clear any preset name before PILOT is typed; the carriage return below
    // submits it.
    plat::detail::AppendText(std::string(8, '\x08'));
    plat::test::TypeText("PILOT");
    Frames(1);
    plat::detail::AppendText("\r");
    Frames(31);
    Answer(0);
    SettleFade();
    Frames(1);

    CCharacterSelect* select = First<CCharacterSelect>();
    ASSERT_NE(select, nullptr);
    SettleFade();
    Frames(1);
    ExpectPicture("system\\CharacterSelect\\tolvimar\\back.png", 32, 64);
    Tap(plat::key::Z);
    // The Z tap alone switches the character select into its launching phase.
    ASSERT_EQ(select->phase, CCharacterSelect::kLaunching);
    Frames(200);
    ASSERT_EQ(First<CCharacterSelect>(), nullptr);
    ASSERT_NE(First<CPrologue>(), nullptr);
    CGameData stored;
    // The slot file already holds the typed name, and the difficulty dialog's button 1 is stored
    // as 3.
    ASSERT_TRUE(stored.LoadSlotHead(CGameData::SlotFileName(0)));
    EXPECT_EQ(stored.GetPlayerName(), "PILOT");
    EXPECT_EQ(stored.GetDifficulty(), 3);

    Frames(5);
    Tap(plat::key::X);  // skips the movie
    SettleFade();
    Frames(1);
    EXPECT_EQ(First<CPrologue>(), nullptr);
    // The map may appear a few frames after the fade settles, so it is polled for up to 30 frames.
    for (int i = 0; i < 30 && !First<CFullmap2>(); ++i) Frames(1);
    ASSERT_NE(First<CFullmap2>(), nullptr);
    Frames(2);
    Tap(plat::key::Z);  // the map starts the stage at once
    CStage* stage = First<CStage>();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->number, 1);
    Frames(10);
    // Ten frames later the same stage task is still running.
    EXPECT_EQ(First<CStage>(), stage);
    // Every message box shown since the set-up fails the test with its text.
    for (const std::string& box : Boxes()) ADD_FAILURE() << "box: " << box;
}

TEST_F(SlotRun, TheStageSelectStartsAStageReached) {
    // Stage 2 counts as reached, so the Right tap can move the select onto it.
    g_GlobalFlag->SetFurthestStage(2);
    new CStageSelect();
    Frames(60);
    ExpectPicture("stage\\fullmap\\01.png", 460, 1509 - 1189 - 27);
    Tap(plat::key::Right);
    Tap(plat::key::Z);
    Frames(30);
    Answer(0);
    Answer(0);
    Answer(1);
    SettleFade();
    Frames(1);
    for (int i = 0; i < 30 && !First<CFullmap2>(); ++i) Frames(1);
    ASSERT_NE(First<CFullmap2>(), nullptr);
    Tap(plat::key::Z);
    CStage* stage = First<CStage>();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->number, 2);
    // The run is marked as started from the stage select.
    EXPECT_EQ(world->stageSelectRun, 1);
    for (const std::string& box : Boxes()) ADD_FAILURE() << "box: " << box;
}

}  // namespace
