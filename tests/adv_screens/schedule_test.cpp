// The weekly schedule: which levels each group offers, a whole scenario run of picks, cancel, the
// ignored sixth pick, OK and the 61-frame wait for the codes, Clear, where the filled slots are
// drawn, a whole run by keys and by pad with the focus seen on screen, the game's own tips, and
// the sparkle burst's particles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adv/screens/widgets/schedule.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "media/button/button_ctrl.h"
#include "platform/plat_test.h"
#include "tests/adv_screens/life_sim_fixture.h"

namespace {

constexpr int kIcon = 60;

// Each activity's icon in its own colour (the red channel tells the code).
uint32_t IconColour(int32_t code) {
    return uint32_t(code * 4) << 16 | 0x8040u;
}

class Schedule : public vgtest::LifeSimTest {
protected:
    void SetUp() override {
        LifeSimTest::SetUp();
        for (int g = 0; g < CSchedule::kGroups; ++g) {
            for (int n = 0; n < CSchedule::kLevels; ++n) {
                const ScheduleCommand& r = CSchedule::Record(g, n);
                if (r.icon.empty()) continue;
                Solid(r.icon, kIcon, kIcon, 0xFF000000u | IconColour(r.code));
                Solid(r.overIcon, kIcon, kIcon, 0xFF000000u | IconColour(r.code));
                Solid(r.schedulePicture, 66, 50, 0xFF303030u);
            }
        }
        for (const char* b : {"command_b_benkyo", "command_b_baito", "command_b_settai", "command_b_yasumi",
                              "command_b_tokubetu"})
            Solid(std::string("Parts\\schedule\\") + b + ".png", 100, 50, 0xFF506070u);
        for (const char* b : {"schedule_button_ok", "schedule_button_ok_over", "schedule_button_clear",
                              "schedule_button_clear_over"})
            Solid(std::string("Parts\\schedule\\") + b + ".png", 120, 40, 0xFF707070u);
        Solid("Parts\\schedule\\schedule_waku.png", 100, 100, 0xFFFFFFFFu);
        for (const char* s : {"cancel2", "over", "over2", "click", "click3", "click4", "click5"})
            Wav(std::string("Parts\\schedule\\") + s + ".wav");
    }
    CSchedule* Planner() { return h.engine()->widgets[17].As<CSchedule>(); }
    // Opens group g and waits out the level buttons' appear delays.
    void OpenGroup(int g) {
        Click(224 + 113 * g + 10, 460);
        h.RunFrames(10);
    }
    void PickLevel(int n) { Click(250 + 112 * n, 524); }
    void Cancel() { Click(5, 5, plat::MouseRight); }
    int32_t Code(int slot) { return g_GameData->GetInt(gameblock::kScheduleCommands + 4 * size_t(slot)); }
    static int LevelButtons(const CSchedule& s) {
        int n = 0;
        for (const auto& b : s.levelButtons) n += b != nullptr;
        return n;
    }
};

TEST_F(Schedule, EachGroupOffersItsLevelsUpToTheFilledRecords) {
    const struct {
        int levels[5];
        int offered[5];
    } cases[] = {
        {{4, 4, 4, 2, 4}, {4, 4, 4, 2, 4}},   // all 18 activities
        {{1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}},   // the easy study and the rest at home
        {{9, -3, 5, 5, 3}, {4, 0, 4, 2, 3}},  // above 5 counts as 5; records without an icon offer nothing
    };
    for (const auto& c : cases) {
        CSchedule s(c.levels[0], c.levels[1], c.levels[2], c.levels[3], c.levels[4]);
        for (int g = 0; g < 5; ++g) {
            s.OpenGroup(g);
            EXPECT_EQ(LevelButtons(s), c.offered[g]) << "group " << g << " of " << c.levels[0] << c.levels[1];
        }
    }
    CSchedule s(1, 0, 0, 1, 0);
    s.OpenGroup(3);
    ASSERT_TRUE(s.levelButtons[0]);
    EXPECT_EQ(s.levelButtons[0]->labelText, CSchedule::Record(3, 0).tip);
    EXPECT_EQ(s.levelButtons[0]->labelX, 256);
    EXPECT_EQ(s.levelButtons[0]->labelY, 630);
    EXPECT_EQ(s.levelButtons[0]->label.fontSize, 26);
    EXPECT_EQ(CSchedule::Record(3, 0).code, 40);
    EXPECT_EQ(CSchedule::Record(3, 0).overIcon, "Parts\\schedule\\icon_rest_over.png");
}

// The scenario waits while the player picks five activities (taking one back on the way), a
// sixth pick is ignored, and 61 frames after OK the codes reach the scenario; a cancel in those
// frames takes an icon off the screen but not its code.
TEST_F(Schedule, AScenarioRunReportsTheFiveCodes61FramesAfterOk) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("SCHEDULE 4, 4, 4, 2, 4\nDONE = 1\n")));
    h.RunFrames(80);
    CSchedule* s = Planner();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slideOffset, 0);
    const int picks[][2] = {{0, 0}, {1, 3}, {2, 1}};
    for (const auto& [g, n] : picks) {
        OpenGroup(g);
        PickLevel(n);
    }
    EXPECT_EQ(s->filled, 3);
    EXPECT_EQ(s->cursorX, 208 + 3 * 126);
    Cancel();
    EXPECT_EQ(s->filled, 2);
    EXPECT_EQ(s->cursorX, 460);
    EXPECT_FALSE(s->chosenIcons[2]);
    EXPECT_TRUE(s->chosenPictures[2]) << "the slot's picture stays, drawn only with an icon";
    PickLevel(2);  // group 2 is still open: refills slot 2
    OpenGroup(3);
    PickLevel(1);
    OpenGroup(4);
    PickLevel(3);
    EXPECT_EQ(s->filled, 5);
    PickLevel(0);  // a sixth pick
    EXPECT_EQ(s->filled, 5);
    const int32_t codes[] = {10, 23, 32, 41, 53};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Code(i), codes[i]) << i;
    EXPECT_EQ(Var("DONE"), 0.0);

    plat::test::SetMouse(420, 406, plat::MouseLeft);  // OK
    h.RunFrames(1);
    plat::test::SetMouse(420, 406, 0);
    ASSERT_TRUE(s->done);
    Cancel();
    EXPECT_FALSE(s->chosenIcons[4]);
    h.RunFrames(57);
    EXPECT_FALSE(s->finished);
    h.RunFrames(1);  // the 61st frame counting the OK frame
    EXPECT_TRUE(s->finished);
    EXPECT_EQ(Var("DONE"), 0.0);
    h.RunFrames(1);
    EXPECT_EQ(Var("DONE"), 1.0);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "_SCHEDULE_COMMAND(" + std::to_string(i) + ")";
        EXPECT_EQ(Var(name.c_str()), codes[i]) << i;
    }
    EXPECT_FALSE(h.engine()->widgets[17]) << "the planner is deleted";
}

TEST_F(Schedule, ClearEmptiesTheSlotsAndNewPicksOverwriteTheCodes) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("SCHEDULE 4, 4, 4, 2, 4\n")));
    h.RunFrames(80);
    CSchedule* s = Planner();
    ASSERT_NE(s, nullptr);
    OpenGroup(0);
    for (int i = 0; i < 4; ++i) PickLevel(i);
    Click(670, 406);  // Clear is not there with four slots
    EXPECT_EQ(s->filled, 4);
    PickLevel(0);
    ASSERT_EQ(s->filled, 5);
    h.RunFrames(1);
    // The filled slots drawn side by side from x = 220, 126 apart.
    const int32_t drawn[] = {10, 11, 12, 13, 10};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Pixel(220 + 126 * k + 30, 290), IconColour(drawn[k])) << k;
    Click(670, 406);  // Clear
    EXPECT_EQ(s->filled, 0);
    EXPECT_EQ(s->cursorX, 208);
    EXPECT_EQ(Code(3), 13) << "the codes stay until overwritten";
    PickLevel(3);
    EXPECT_EQ(Code(0), 13);
}

// A player without a mouse plans the week: the first press (up here, which moves nothing) shows
// the focus on the first group that offers anything (lit on screen: a group button is drawn only
// while pointed at), skips the groups that
// offer nothing, opens a group and goes down to its levels, picks, takes a pick back with cancel,
// goes up to the groups for another, lands on OK once five slots are filled, and OK reports.
TEST_F(Schedule, KeysAndPadPlanTheWeekWithAFocusOnScreen) {
    const std::vector<Device> devices = KeysAndPad();
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf(
        "SCHEDULE 1, 0, 0, 2, 0\nDONE = 1\nSCHEDULE 1, 0, 0, 2, 0\nDONE = 2\nWAIT 10000\n")));
    double runs = 0;
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        h.RunFrames(80);
        CSchedule* s = Planner();
        ASSERT_NE(s, nullptr);
        auto press = [&](const std::function<void(bool)>& f) { Press(f); };
        auto go = [&](uint32_t bit) { press([&](bool on) { d.direction(bit, on); }); };
        auto decide = [&] {
            press(d.decide);
            h.RunFrames(10);  // the level buttons' appear delays
        };
        auto focusedIs = [&](CPlainButton* b) { return s->Focused() == b && b->hover; };
        go(inputbit::kUp);
        EXPECT_TRUE(focusedIs(s->groupButtons[0].get()));
        EXPECT_NE(Pixel(224 + 50, 475), Pixel(224 + 113 + 50, 475))
            << "the focused group is drawn, the next not";
        go(inputbit::kRight);  // over the two groups that offer nothing
        EXPECT_TRUE(focusedIs(s->groupButtons[3].get()));
        EXPECT_FALSE(s->groupButtons[0]->hover);
        go(inputbit::kRight);  // the last that offers: it stays
        EXPECT_TRUE(focusedIs(s->groupButtons[3].get()));
        go(inputbit::kDown);  // no group open: nothing below, nothing above
        go(inputbit::kUp);
        EXPECT_TRUE(focusedIs(s->groupButtons[3].get()));
        decide();
        EXPECT_EQ(s->currentGroup, 3);
        ASSERT_TRUE(s->levelButtons[1]);
        EXPECT_TRUE(focusedIs(s->levelButtons[0].get())) << "down to the levels, the tip shown";
        decide();
        go(inputbit::kRight);
        decide();
        EXPECT_EQ(s->filled, 2);
        press(d.cancel);
        EXPECT_EQ(s->filled, 1);
        decide();
        go(inputbit::kUp);
        EXPECT_TRUE(focusedIs(s->groupButtons[3].get()));
        go(inputbit::kLeft);
        decide();
        EXPECT_EQ(s->currentGroup, 0);
        decide();
        decide();
        EXPECT_EQ(s->filled, 4);
        go(inputbit::kUp);  // OK is not there yet: the groups
        EXPECT_TRUE(focusedIs(s->groupButtons[0].get()));
        go(inputbit::kDown);
        decide();
        ASSERT_EQ(s->filled, 5);
        EXPECT_TRUE(focusedIs(&s->okButton)) << "five filled: on OK";
        go(inputbit::kRight);
        EXPECT_TRUE(focusedIs(&s->clearButton));
        press(d.cancel);  // four again: OK and Clear go, the focus to the levels
        EXPECT_TRUE(focusedIs(s->levelButtons[0].get()));
        decide();
        EXPECT_TRUE(focusedIs(&s->okButton));
        go(inputbit::kRight);
        go(inputbit::kLeft);
        press(d.decide);
        EXPECT_TRUE(s->done);
        h.RunFrames(62);
        EXPECT_EQ(Var("DONE"), ++runs);
        const int32_t codes[] = {40, 41, 10, 10, 10};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Var(("_SCHEDULE_COMMAND(" + std::to_string(i) + ")").c_str()), codes[i]) << i;
    }
}

// The mouse takes over from the focus and the next key press gives it back, where it was, without
// acting: a key's decide never works the button the pointer rests on, and while the focus is
// shown only the focused button answers it.
TEST_F(Schedule, TheMouseHidesTheFocusAndADirectionShowsItAgain) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("SCHEDULE 4, 4, 4, 2, 4\n")));
    h.RunFrames(80);
    CSchedule* s = Planner();
    ASSERT_NE(s, nullptr);
    plat::test::SetMouse(224 + 113 * 2 + 10, 460, 0);  // over group 2
    h.RunFrames(2);
    EXPECT_FALSE(s->focusShown);
    EXPECT_TRUE(s->groupButtons[2]->hover);
    EXPECT_FALSE(s->groupButtons[0]->hover);
    plat::test::SetKey(plat::key::Z, true);
    h.RunFrames(1);
    plat::test::SetKey(plat::key::Z, false);
    h.RunFrames(1);
    EXPECT_EQ(s->currentGroup, -1) << "the first decide only shows the focus";
    EXPECT_TRUE(s->focusShown);
    EXPECT_TRUE(s->groupButtons[0]->hover);
    EXPECT_FALSE(s->groupButtons[2]->hover) << "the pointer rests there but points at nothing";
    plat::test::SetMouse(224 + 113 * 2 + 12, 460, 0);
    h.RunFrames(2);
    EXPECT_FALSE(s->focusShown);
    EXPECT_TRUE(s->groupButtons[2]->hover);
    plat::test::SetKey(plat::key::Right, true);
    h.RunFrames(1);
    plat::test::SetKey(plat::key::Right, false);
    h.RunFrames(1);
    EXPECT_TRUE(s->focusShown);
    EXPECT_EQ(s->focusIndex, 0) << "shown again where it was, not moved";
    EXPECT_TRUE(s->groupButtons[0]->hover);
    EXPECT_FALSE(s->groupButtons[2]->hover);
    plat::test::SetKey(plat::key::Z, true);
    h.RunFrames(1);
    plat::test::SetKey(plat::key::Z, false);
    h.RunFrames(1);
    EXPECT_EQ(s->currentGroup, 0) << "the focused group opens, not the pointed one";
}

// A game names its own activities: each line of its schedule table replaces one tip (its fields
// after the group and level are the tip's lines); lines that name no activity or hold a bad number
// are skipped and told in one box naming the file; the other tips stay the built-in ones.
TEST_F(Schedule, TheGamesScheduleTableGivesTheTipsAndBadLinesAreTold) {
    std::array<std::string, 25> tips;
    struct Case {
        const char* text;
        int group, level;
        const char* tip;
        size_t problems;
    } cases[] = {
        {"3,0,縁側で昼寝\t「げんき」↑\r\n", 3, 0, "縁側で昼寝\n「げんき」↑", 0},
        {"# group, level, tip\n\n 1 , 2 ,ビラ配り\n", 1, 2, "ビラ配り", 0},
        {"3,2,no record\n9,0,x\n-1,0,x\n0,x,y\n0,1\n", 0, 0, "", 5},
    };
    for (const Case& c : cases) {
        tips.fill("");
        const auto problems = ParseScheduleTable(c.text, tips);
        EXPECT_EQ(problems.size(), c.problems) << c.text;
        EXPECT_EQ(tips[size_t(c.group * 5 + c.level)], c.tip) << c.text;
    }
    tips.fill("");
    ParseScheduleTable("0,0," + std::string(400, 'a') + "\n", tips);
    EXPECT_EQ(tips[0].size(), 255u);

    h.WriteDataFile("Parts\\schedule\\schedule.csv", "3,0,縁側で昼寝,「げんき」↑\r\n3,3,x\r\n");
    plat::test::ClearMessageBoxes();
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("SCHEDULE 1, 0, 0, 1, 0\n")));
    h.RunFrames(2);
    CSchedule* s = Planner();
    ASSERT_NE(s, nullptr);
    s->OpenGroup(3);
    ASSERT_TRUE(s->levelButtons[0]);
    EXPECT_EQ(s->levelButtons[0]->labelText, "縁側で昼寝\n「げんき」↑");
    s->OpenGroup(0);
    EXPECT_EQ(s->levelButtons[0]->labelText, CSchedule::Record(0, 0).tip);
    std::vector<std::string> told;
    for (const auto& box : plat::test::MessageBoxes())
        if (box.text.find("schedule.csv") != std::string::npos) told.push_back(box.text);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("line 2: no such activity"), std::string::npos);
}

TEST_F(Schedule, ABurstSpawns32ParticlesThatLive100FramesAndStandStillWhileModal) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("\n")));
    auto particles = [] {
        std::vector<CClickEffectSub2*> found;
        ForEachTaskOfKind(CClickEffectSub2::kKind, [&](Task* t) {
            if (auto* p = dynamic_cast<CClickEffectSub2*>(t)) found.push_back(p);
        });
        return found;
    };
    auto* burst = new CClickEffect2(100, 200, nullptr, 40, 20, 50);
    TaskHandle spawner = burst->Handle();
    std::vector<CClickEffectSub2*> ps = particles();
    ASSERT_EQ(ps.size(), 32u);
    for (CClickEffectSub2* p : ps) {
        EXPECT_TRUE(p->x >= 100 && p->x < 140 && p->y >= 200 && p->y < 220);
        EXPECT_FLOAT_EQ(p->vx, (p->x - 120) / 50);
        EXPECT_FLOAT_EQ(p->vy, (p->y - 210) / 50);
    }
    h.main().modal = 1;
    h.RunFrames(150);
    EXPECT_EQ(particles().size(), 32u);
    EXPECT_TRUE(spawner.Get());
    h.main().modal = 0;
    h.RunFrames(8);
    EXPECT_FALSE(spawner.Get());
    h.RunFrames(91);
    ps = particles();
    ASSERT_EQ(ps.size(), 32u);
    EXPECT_NEAR(ps[0]->alpha, 0.01f, 1e-4);
    EXPECT_NEAR(ps[0]->scaleX, 0.03f, 1e-4);
    h.RunFrames(1);
    EXPECT_TRUE(particles().empty());
}

// Cleared away before OK (by a load, say), the planner gives back the interpreter it stopped and
// the choice buttons it suspended; choice buttons suspended before it came stay so.
TEST_F(Schedule, DeletingThePlannerGivesBackOnlyWhatItTook) {
    ASSERT_TRUE(h.Start(vgtest::AdvHarness::Crlf("\n")));
    CAdvScript& engine = *h.engine();
    auto* choice = new CSpriteButtonCtrl(false);
    engine.buttonControl = choice->Handle();
    engine.scriptRunning = 1;
    auto* s = new CSchedule(1, 1, 1, 1, 1);
    EXPECT_EQ(choice->frozen, 1);
    EXPECT_EQ(engine.scriptRunning, 0);
    delete s;
    EXPECT_EQ(choice->frozen, 0);
    EXPECT_EQ(engine.scriptRunning, 1);

    choice->frozen = 1;
    s = new CSchedule(1, 1, 1, 1, 1);
    delete s;
    EXPECT_EQ(choice->frozen, 1);
}

}  // namespace
