// The medal screen: one cell per defined medal in medal order (owned ones lit with their title and
// choosable), the viewer of the chosen medal holding the modal flag, and the cross-fade back when
// the viewer closes.
#include <gtest/gtest.h>

#include <string>

#include "adv/screens/effects/transition.h"
#include "adv/screens/gallery_viewer.h"
#include "adv/screens/medal_system.h"
#include "adv/screens/thumbnail_select.h"
#include "media/button/button.h"
#include "media/button/button_ctrl.h"
#include "tests/adv_screens/extras_fixture.h"

namespace {

class MedalScreen : public vgtest::ExtrasTest {
protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        Solid("medal\\on.png", vgtest::kThumbW, vgtest::kThumbH, 0xFFE0C000u);
        Solid("medal\\off.png", vgtest::kThumbW, vgtest::kThumbH, 0xFF606060u);
        for (const char* d : {"medal\\d0.png", "medal\\d1.png", "medal\\d5.png"}) Solid(d, 100, 80, 0xFF00A0A0u);
    }
    void Begin(const std::string& scenario = "\r\n") {
        Start(vgtest::ExtrasLayout(), scenario);
        // The definitions as the layout loader leaves them (the harness starts without it).
        const char* titles[] = {"First", "Second", "", "", "", "Sixth"};
        for (int n : {0, 1, 5}) {
            CMedalDefinition& m = h.engine()->medals[size_t(n)];
            m.defined = 1;
            m.title = titles[n];
            m.onPicture = "medal\\on.png";
            m.offPicture = "medal\\off.png";
            m.data = "medal\\d" + std::to_string(n) + ".png";
        }
        h.RunFrames(2);
    }
};

TEST_F(MedalScreen, DefinedMedalsGetCellsInOrderAndOnlyOwnedOnesOpenTheirPicture) {
    Begin();
    // Medals 0, 1 and 5 are defined; 1 is owned (2: newly won counts as owned).
    h.main().globalFlag.SetMedal(1, 2);
    h.main().globalFlag.SetMedal(3, 1);  // owned but not defined: no cell
    auto* screen = new CMedalSystem();
    CThumbnailSelect* grid = screen->Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->entryCount, 3);
    const struct {
        const char* picture;
        const char* label;
        bool enabled;
        const char* viewer;
    } cells[] = {
        {"medal\\off.png", "", false, ""},
        {"medal\\on.png", "Second", true, "medal\\d1.png"},
        {"medal\\off.png", "", false, ""},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grid->entries[size_t(i)].picture, cells[i].picture) << i;
        EXPECT_EQ(grid->entries[size_t(i)].label, cells[i].label) << i;
        EXPECT_EQ(grid->entries[size_t(i)].enabled != 0, cells[i].enabled) << i;
        EXPECT_EQ(screen->viewerPictures[size_t(i)], cells[i].viewer) << i;
    }
    EXPECT_EQ(grid->Control()->Button(1)->hasLabel, 1);
    EXPECT_EQ(grid->Control()->Button(0)->enabled, 0);

    h.RunFrames(CSpriteButtonCtrl::kDecideDelay);
    // A click on a locked cell does nothing; on the owned one the viewer opens with its picture.
    ClickAt(vgtest::kCellX + 5, vgtest::kCellY + 5);
    h.RunFrames(2);
    EXPECT_FALSE(FindTaskOfKind(CGallerySystemSub::kKind));
    ClickAt(vgtest::kCellX + vgtest::kStepX + 5, vgtest::kCellY + 5);
    EXPECT_EQ(screen->state, CMedalSystem::kOpening);
    h.RunFrames(1);
    CMedalSystemSub* viewer = nullptr;
    ForEachTaskOfKind(CGallerySystemSub::kKind, [&](Task* t) { viewer = dynamic_cast<CMedalSystemSub*>(t); });
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->images, std::vector<std::string>{"medal\\d1.png"});
    EXPECT_EQ(h.main().modal, 1);
    EXPECT_EQ(grid->Control()->Suspended(), 1);

    // The screen stands still while its viewer holds the modal flag.
    h.RunFrames(CSpriteButtonCtrl::kInputLock);
    const int32_t frames = screen->frameCounter;
    Press(plat::key::Left);
    EXPECT_EQ(viewer->current, 0) << "left keeps the only picture";
    EXPECT_EQ(screen->frameCounter, frames);

    // Decide closes it; a cross-fade of 30 frames at 11000 runs over the screen.
    Press(plat::key::Z);
    EXPECT_FALSE(FindTaskOfKind(CGallerySystemSub::kKind));
    EXPECT_EQ(h.main().modal, 0);
    CTransition* fade = nullptr;
    ForEachTaskOfKind(CTransition::kTaskKind, [&](Task* t) { fade = dynamic_cast<CTransition*>(t); });
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetPriority(), 11000.0f);
    EXPECT_EQ(fade->length, 30);
    EXPECT_EQ(fade->hasRule, 0);
    EXPECT_EQ(screen->state, CMedalSystem::kBrowsing);
    EXPECT_EQ(grid->Control()->Suspended(), 0);
    h.RunFrames(30);
    EXPECT_FALSE(FindTaskOfKind(CTransition::kTaskKind));

    screen->Close();
    EXPECT_FALSE(FindTaskOfKind(CThumbnailSelect::kKind));
}

// The scenario's commands open and close it; a second MEDALOPEN replaces the first.
TEST_F(MedalScreen, TheScenarioOpensReplacesAndClosesIt) {
    Begin(vgtest::AdvHarness::Crlf("MEDALOPEN\nMEDALOPEN\nWAIT 5\nMEDALCLOSE\nWAIT 5\n"));
    int screens = 0;
    ForEachTaskOfKind(3, [&](Task* t) { screens += dynamic_cast<CMedalSystem*>(t) != nullptr; });
    EXPECT_EQ(screens, 1);
    h.RunFrames(10);
    EXPECT_FALSE(FindTaskOfKind(3));
}

}  // namespace
