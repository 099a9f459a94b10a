// The weekly schedule: which levels each group offers, a whole scenario run of picks, cancel, the
// ignored sixth pick, OK and the 61-frame wait for the codes, Clear, where the filled slots are
// drawn, and the sparkle burst's particles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/screens/widgets/schedule.h"
#include "core/save/game_data.h"
#include "core/task/task.h"
#include "media/button/button_ctrl.h"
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
