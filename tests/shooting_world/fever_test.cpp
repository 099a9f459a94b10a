// Combo milestones and fever mode: which counts play their voice, award their medal, show the
// cut-in and start or extend fever; the fever's slide-in, flash, streaks, end and music; a combo
// break cutting fever short; and the stage's fever function.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <lua.hpp>

#include "media/sound/sound_objects.h"
#include "shooting/actors/actor_seams.h"
#include "shooting/effects/normal_effect.h"
#include "shooting/hud/fever.h"
#include "shooting/hud/score.h"
#include "shooting/stage_seams.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using stagetest::StageTest;
using tolvimar::CCombo;
using tolvimar::CComboCutin1;
using tolvimar::CComboLine;
using tolvimar::CFever;

// Fixture over the stage harness that records every medal the combo awards, starts with no medals
// earned and fetches the combo display that the seam and AddCombo act on.
class Fever : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The seam stands in for the real award: it records the medal for the test to compare and
        // marks it at level 2 in the global flags.
        g_StageSeams.awardMedal = [](int medal) {
            g_banners.push_back(medal);
            g_GlobalFlag->SetMedal(medal, 2);
        };
        g_banners.clear();
        // Medals 0 to 99 start at 0 in every test.
        for (int m = 0; m < 100; ++m) g_GlobalFlag->SetMedal(m, 0);
        combo = tolvimar::CreateStageHud(*world).combo;
        ASSERT_NE(combo, nullptr);
    }
    void TearDown() override {
        // The recorder is unhooked before the base teardown, so nothing run after this fixture
        // pushes into g_banners.
        g_StageSeams.awardMedal = nullptr;
        StageTest::TearDown();
    }
    // Forgets which sounds played (the restart guard marks a sound just started).
    void QuietSounds() {
        for (int i = 0; i < CShootingWorld::kComboVoices; ++i) world->ComboVoice(i).restartGuard = 0;
        world->Sound(WorldSound::kComboJingle).restartGuard = 0;
    }
    // Returns the indexes of the combo voices whose restart guard is set, in ascending order; it
    // is only meaningful after QuietSounds has cleared the guards.
    std::vector<int> VoicesPlayed() {
        std::vector<int> v;
        for (int i = 0; i < CShootingWorld::kComboVoices; ++i)
            if (world->ComboVoice(i).restartGuard) v.push_back(i);
        return v;
    }
    bool RunLua(const std::string& code) { return world->Lua()->DoBuffer(code.data(), code.size(), "test"); }
    // lua_tonumber gives 0 for a nil or non-number global, and the pop keeps the Lua stack
    // balanced across calls.
    double LuaNumber(const char* name) {
        lua_State* L = world->Lua()->State();
        lua_getglobal(L, name);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    CCombo* combo = nullptr;
    // Static, so the capture-free lambda in SetUp can reach it.
    static inline std::vector<int> g_banners;
};

TEST_F(Fever, KillsAtMilestonesPlayVoicesAwardMedalsAndStartFever) {
    ASSERT_NE(tolvimar::g_ShootingActorSeams.addCombo, nullptr);
    // One row per count: the count before, the amount added, the combo voice expected (or -1), the
    // medal, the cut-in motion and y, and whether fever runs after. For example, the row {100, 1}
    // ends at 101, plays voice 2 with the jingle, awards medal 36, shows motion 0 at y 200 and
    // starts fever.
    const struct {
        int64_t before;
        int32_t add;
        int voice;  // -1: no milestone
        int medal;  // -1: none
        int cutInMotion, cutInY;
        bool fever;
    } cases[] = {
        {10, 1, 0, -1, -1, 0, false},
        {9, 1, -1, -1, -1, 0, false},
        {11, 1, -1, -1, -1, 0, false},
        {9, 2, -1, -1, -1, 0, false},
        {50, 1, 1, -1, -1, 0, false},
        {100, 1, 2, 36, 0, 200, true},
        {200, 1, 3, -1, -1, 0, false},
        {300, 1, 4, -1, -1, 0, false},
        {400, 1, 5, -1, -1, 0, false},
        {500, 1, 6, 37, 1, 200, true},
        {1000, 1, 7, 38, 2, 0, true},
        {2000, 1, 8, -1, 2, 0, true},
        {3000, 1, 9, -1, 2, 0, true},
        {5000, 1, 11, -1, 2, 0, true},
        {10000, 1, 12, -1, 2, 0, true},
        {10001, 1, -1, -1, -1, 0, false},
        {99, 2, -1, -1, -1, 0, false},
        // only the low 32 bits of the count are compared
        {(int64_t{1} << 32) + 100, 1, 2, -1, 0, 200, true},
    };
    // Each row starts with no fever, no sounds marked and no medals recorded, so one row's effects
    // cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        KillTasksOfKind(CFever::kTaskKind);
        QuietSounds();
        g_banners.clear();
        combo->count.SetValueNow(c.before);
        tolvimar::g_ShootingActorSeams.addCombo(c.add);
        EXPECT_EQ(combo->count.value, c.before + c.add);
        // The jingle plays exactly when some voice plays.
        EXPECT_EQ(world->Sound(WorldSound::kComboJingle).restartGuard != 0, c.voice >= 0);
        EXPECT_EQ(VoicesPlayed(), c.voice >= 0 ? std::vector<int>{c.voice} : std::vector<int>{});
        EXPECT_EQ(g_banners, c.medal >= 0 ? std::vector<int>{c.medal} : std::vector<int>{});
        const auto cutIns = All<CComboCutin1>();
        if (c.cutInMotion >= 0) {
            ASSERT_EQ(cutIns.size(), 1u);
            EXPECT_EQ(cutIns[0]->sprite, world->ExComboSprite());
            EXPECT_EQ(cutIns[0]->sprite->currentMotion, c.cutInMotion);
            EXPECT_EQ(cutIns[0]->y, c.cutInY);
        } else {
            EXPECT_TRUE(cutIns.empty());
        }
        // The fever handle and the feverRunning flag must agree.
        EXPECT_EQ(world->fever.As<CFever>() != nullptr, c.fever);
        EXPECT_EQ(world->feverRunning, c.fever ? 1 : 0);
    }
}

// For each type in turn, only the add from 1000 marks that type's cut-in picture as seen, and the
// next type's picture stays unseen until its own turn.
TEST_F(Fever, TheThousandthKillMarksTheCharactersCutInAsSeen) {
    const char* pictures[] = {"tolv_excutin03.png", "pelz_excutin03.png", "qsra_excutin03.png",
                              "dark_excutin03.png"};
    g_GlobalFlag->ClearGallery();
    // One picture per type, so each is that type's gallery image 0.
    for (int type = 0; type < 4; ++type) g_GlobalFlag->AddGalleryImage(type, pictures[type]);
    for (int type = 0; type < 4; ++type) {
        world->playerType = type;
        for (int64_t before : {int64_t{999}, int64_t{1000}}) {
            combo->count.SetValueNow(before);
            combo->AddCombo(1);
            EXPECT_EQ(g_GlobalFlag->IsGalleryImageSeen(type, 0), before == 1000) << type;
            if (type + 1 < 4) {
                EXPECT_FALSE(g_GlobalFlag->IsGalleryImageSeen(type + 1, 0));
            }
        }
    }
}

// A second milestone while fever runs keeps the same fever task and its frame of 5, and raises its
// length to 7200, which is 3600 above what StartFever gives.
TEST_F(Fever, AMilestoneDuringFeverExtendsItAndStillShowsTheCutIn) {
    combo->count.SetValueNow(100);
    combo->AddCombo(1);
    CFever* fever = world->fever.As<CFever>();
    ASSERT_NE(fever, nullptr);
    Updates(5);
    combo->count.SetValueNow(500);
    combo->AddCombo(1);
    EXPECT_EQ(Count<CFever>(), 1);
    EXPECT_EQ(fever->length, 7200);
    EXPECT_EQ(fever->frame, 5);
    // Two cut-ins: the first, from 101, is still on screen after five updates when the second
    // arrives.
    EXPECT_EQ(Count<CComboCutin1>(), 2);
}

// With nothing added, a count of 0 leaves the display hidden, while a count of 10 slides it in
// with a pop counter of 30 but plays no voice.
TEST_F(Fever, AddingNothingOnlyShowsTheDisplayAgain) {
    combo->AddCombo(0);
    EXPECT_EQ(combo->comboState, CCombo::kHidden);
    combo->count.SetValueNow(10);
    QuietSounds();
    combo->AddCombo(0);  // a milestone count, but nothing was added
    EXPECT_EQ(combo->comboState, CCombo::kSlidingIn);
    EXPECT_EQ(combo->count.value, 10);
    EXPECT_EQ(combo->count.popCounter, 30);
    EXPECT_TRUE(VoicesPlayed().empty());

    // 9999999998 plus 5 stops at 9999999999, with no remainder and the text showing ten nines.
    combo->count.SetValueNow(9999999998LL);
    combo->AddCombo(5);
    EXPECT_EQ(combo->count.value, 9999999999LL);
    EXPECT_EQ(combo->count.remainder, 0.0f);
    EXPECT_EQ(combo->count.text, "9999999999");
}

// The stage music name and loop position are set so the end of fever can be checked to restore
// both.
TEST_F(Fever, SlidesInFlashesAtThirtyAndEndsThirtyFramesAfterItsLengthWithTheStageMusic) {
    world->stageMusicName = "bgm\\stage1.ogg";
    world->stageMusicLoop = 12345;
    CCombo::StartFever();
    CFever* fever = world->fever.As<CFever>();
    ASSERT_NE(fever, nullptr);
    EXPECT_EQ(MainSounds()->bgm.currentName, "bgm\\fever.ogg");
    EXPECT_EQ(fever->length, 3600);
    // Shortening the length to 40 makes the whole fever end within 70 frames.
    fever->length = 40;

    // With integer division, frame 1 gives 30 * 1024 / 465 - 1024 = 66 - 1024 = -958. Frames 29 to
    // 40 hold at 1021 - 1024 = -3. From frame 41, past the length, the slide-out runs from 66 up
    // to 1021 at frame 69.
    const struct {
        int frame;
        float slideX;
    } slides[] = {{1, 30 * 1024 / 465 - 1024},   {2, 59 * 1024 / 465 - 1024},   {29, 464 * 1024 / 465 - 1024},
                  {30, 464 * 1024 / 465 - 1024}, {40, 464 * 1024 / 465 - 1024}, {41, 30 * 1024 / 465},
                  {69, 464 * 1024 / 465}};
    size_t next = 0;
    int flashAt = 0;
    // Over 69 frames the fever must stay the same task, and the first frame that has a 2D effect
    // is taken as the flash.
    for (int f = 1; f <= 69; ++f) {
        UpdateAllTasks();
        ASSERT_EQ(world->fever.As<CFever>(), fever) << f;
        const auto flashes = All<tolvimar::CNormalEffect2D>();
        if (!flashAt && !flashes.empty()) {
            flashAt = f;
            EXPECT_EQ(flashes.size(), 1u);
            EXPECT_EQ(flashes[0]->scaleX, 2.0f);
        }
        if (next < std::size(slides) && slides[next].frame == f) {
            EXPECT_EQ(fever->slideX, slides[next].slideX) << f;
            ++next;
        }
    }
    EXPECT_EQ(flashAt, 30);
    EXPECT_EQ(MainSounds()->bgm.currentName, "bgm\\fever.ogg");
    UpdateAllTasks();  // frame 70: the title has left
    EXPECT_EQ(world->fever.Get(), nullptr);
    EXPECT_EQ(world->feverRunning, 0);
    // Once fever ends, the stage track comes back at the loop position saved before fever.
    EXPECT_EQ(MainSounds()->bgm.currentName, "bgm\\stage1.ogg");
    EXPECT_EQ(MainSounds()->bgm.loopPosition, 12345);
}

// The combo is run until its display hides and its count drops to 0. By then fever has length 60
// and frame 61, so its slide-out has begun. It survives 28 more updates and is gone on the next,
// the 30th frame past its length, as in the slide test.
TEST_F(Fever, AComboBreakCutsFeverToItsSlideOut) {
    world->stageMusicName = "bgm\\stage2.ogg";
    combo->count.SetValueNow(100);
    combo->AddCombo(1);
    CFever* fever = world->fever.As<CFever>();
    ASSERT_NE(fever, nullptr);
    int frames = 0;
    // Bounded at 1000 frames so a display that never hides fails the test instead of hanging it.
    while (combo->comboState != CCombo::kHidden && frames < 1000) {
        UpdateAllTasks();
        ++frames;
    }
    ASSERT_EQ(combo->comboState, CCombo::kHidden);
    EXPECT_EQ(combo->count.value, 0);
    // The fever updates after the display in the same frame, so its slide-out has begun.
    ASSERT_EQ(world->fever.As<CFever>(), fever);
    EXPECT_EQ(fever->length, 60);
    EXPECT_EQ(fever->frame, 61);
    Updates(28);
    EXPECT_EQ(world->fever.As<CFever>(), fever);
    UpdateAllTasks();
    EXPECT_EQ(world->fever.Get(), nullptr);
    EXPECT_EQ(MainSounds()->bgm.currentName, "bgm\\stage2.ogg");
}

// on_fever yields three times. An empty name runs no function, on_fever counts 3 steps, and an
// unknown name reports a function at the start but counts none.
TEST_F(Fever, RunsTheStagesFeverFunctionOnceAFrameUntilItReturns) {
    ASSERT_TRUE(RunLua(
        "fever_steps = 0\n"
        "function on_fever() for i = 1, 3 do fever_steps = fever_steps + 1 coroutine.yield() end end"));
    struct Case {
        const char* function;
        bool runs;
        double steps;  // after 10 updates
    } cases[] = {{"", false, 0}, {"on_fever", true, 3}, {"no_such_function", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        KillTasksOfKind(CFever::kTaskKind);
        RunLua("fever_steps = 0");
        world->feverFunction = c.function;
        CCombo::StartFever();
        CFever* fever = world->fever.As<CFever>();
        ASSERT_NE(fever, nullptr);
        EXPECT_EQ(fever->RunsFunction(), c.runs);
        Updates(10);
        ASSERT_EQ(world->fever.As<CFever>(), fever);  // the fever outlives its function
        // In every case the function is done within 10 updates.
        EXPECT_FALSE(fever->RunsFunction());
        EXPECT_EQ(fever->frame, 10);
        EXPECT_EQ(LuaNumber("fever_steps"), c.steps);
    }
}

// The copy of the visual generator taken before the update replays three draws per streak. x is r3
// & 2047 minus 1024 (-1024 to 1023), y is r2 % 1144 minus 572, and z is r1 % 1536 plus 512. For
// example, r3 = 3000 gives 952 - 1024 = -72. Both lists are sorted, because the order in which the
// streaks are listed is not fixed.
TEST_F(Fever, EachUpdateSendsTwoStreaksPlacedByTheVisualGenerator) {
    CCombo::StartFever();
    CRand copy = Main().random;
    UpdateAllTasks();
    auto lines = All<CComboLine>();
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::array<float, 3>> expected;
    for (int i = 0; i < 2; ++i) {
        const uint32_t r1 = copy.Next(), r2 = copy.Next(), r3 = copy.Next();
        expected.push_back(
            {float(int(r3 & 2047) - 1024), float(int(r2 % 1144) - 572), float(int(r1 % 1536) + 512)});
    }
    std::vector<std::array<float, 3>> got;
    for (auto* l : lines) got.push_back({l->x, l->y, l->z});
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(lines[0]->kind, 19);
    EXPECT_TRUE(world->Sprite(WorldSprite::kBullet).centred);

    // Each streak lives 15 updates, the first in the frame it was made: 14 frames of two.
    const CMt19937 play = world->random;
    Updates(40);
    EXPECT_EQ(Count<CComboLine>(), 28);
    EXPECT_EQ(world->random.Next(), CMt19937(play).Next());
}

// While a modal screen is up, 400 updates leave the fever at frame 0 with no streaks and the
// cut-in still shown; 360 updates after the screen closes, the cut-in is gone.
TEST_F(Fever, HoldsStillUnderAModalScreen) {
    CCombo::StartFever();
    CFever* fever = world->fever.As<CFever>();
    combo->count.SetValueNow(100);
    combo->AddCombo(1);
    Main().modal = 1;
    Updates(400);
    EXPECT_EQ(fever->frame, 0);
    EXPECT_EQ(Count<CComboLine>(), 0);
    EXPECT_EQ(Count<CComboCutin1>(), 1);
    Main().modal = 0;
    Updates(360);
    EXPECT_EQ(Count<CComboCutin1>(), 0);
}

}  // namespace
