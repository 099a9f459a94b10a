// The boss warning, the information banner, the opening movie and the notice before it.
#include <string>
#include <vector>

#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "shooting/actors/enemy.h"
#include "shooting/effects/effects.h"
#include "shooting/hud/fever.h"
#include "shooting/scenery/overlays.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "tests/support/shooting_stage_fixture.h"
#include "tests/support/theora_encode.h"

namespace {

using stagetest::StageTest;
using tolvimar::CEnemy;
using tolvimar::CNotice;
using tolvimar::COpening;
using tolvimar::CSpecialInfo;
using tolvimar::CWarning;

// Destroy deletes the task itself, so once the warning has cleared the field no OverlayBullet is
// left to count; the enemy-bullet kind set in the constructor puts it among the bullets cleared.
class OverlayBullet : public tolvimar::CCollision, public tolvimar::IClearableBullet {
public:
    OverlayBullet() : CCollision(0, 0, nullptr, 1024.0f) { kind = tolvimar::kEnemyBulletKind; }
    void Destroy() override { delete this; }
};

// Cleared in each SetUp, so comparing it to {false} checks both that a title was opened exactly
// once and that the music was not kept.
std::vector<bool> g_titles;  // the keep-music flag of every title opened

// Swaps the title seam for a recorder, so an opening or notice that hands over leaves a record
// instead of building a title screen; the fade is zeroed with speed 0 so it stays wherever a test
// sets it.
class Overlays : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        savedSeams_ = g_StageSeams;
        g_titles.clear();
        g_StageSeams.createTitle = [](bool keep) { g_titles.push_back(keep); };
        Main().fadeValue = Main().fadeTarget = 0.0f;
        Main().fadeSpeed = 0.0f;
    }
    // Seams go back before the base teardown, and input is cleared so a press left by Press does
    // not carry into the next test.
    void TearDown() override {
        g_StageSeams = savedSeams_;
        Main().input.inputWord = Main().input.prevInputWord = 0;
        Main().fadeValue = Main().fadeTarget = 0.0f;
        StageTest::TearDown();
    }
    // The previous word is zeroed so the bit differs from last frame's word on the next update.
    void Press(uint32_t bit) {
        Main().input.prevInputWord = 0;
        Main().input.inputWord = bit;
    }
    void Release() { Main().input.inputWord = Main().input.prevInputWord = 0; }
    StageSeams savedSeams_;
};

TEST_F(Overlays, WarningClearsTheFieldButBossesEndsFeverAndBlocksBombsWhileItShows) {
    for (int i = 0; i < 3; ++i) new CEnemy(nullptr, 0, 100.0f * i, 0, 1024.0f, 0);
    auto* boss = new CEnemy(nullptr, 0, 0, 0, 1024.0f, 0);
    // Kind 25 marks this enemy as the boss the warning spares, while the other three explode.
    boss->kind = 25;
    const TaskHandle bossHandle = boss->Handle();
    new OverlayBullet();
    new OverlayBullet();
    new tolvimar::CEnemyDeath(nullptr, 0, 0, 0, 1024.0f);
    tolvimar::CCombo::StartFever();
    ASSERT_TRUE(world->fever);
    // Counted first, so only the crashes the warning itself makes are compared.
    const int crashesBefore = Count<tolvimar::CEnemyCrash>();

    auto* warning = new CWarning();
    EXPECT_EQ(Count<CEnemy>(), 1) << "only the boss stays";
    EXPECT_TRUE(bossHandle);
    EXPECT_EQ(Count<OverlayBullet>(), 0);
    EXPECT_EQ(Count<tolvimar::CEnemyDeath>(), 0);
    EXPECT_EQ(Count<tolvimar::CEnemyCrash>(), crashesBefore + 3) << "each enemy explodes";
    EXPECT_FALSE(world->fever);
    EXPECT_EQ(world->feverRunning, 0);
    EXPECT_EQ(world->warningShown, 1);

    // 236 frames, held by a modal screen.
    Main().modal = 1;
    // Ten updates under the modal screen leave the frame at 0; then 235 unpaused updates keep it
    // showing and the 236th removes it and lifts the bomb block.
    Updates(10);
    EXPECT_EQ(warning->frame, 0);
    Main().modal = 0;
    Updates(235);
    ASSERT_EQ(Count<CWarning>(), 1);
    Updates(1);
    EXPECT_EQ(Count<CWarning>(), 0);
    EXPECT_EQ(world->warningShown, 0);
}

TEST_F(Overlays, ClearingTheStageTakesTheWarningAndKeepsBanners) {
    new CWarning();
    const int slot = Main().media->spriteHandler.Register(true, false, "system\\combo\\combo.ssf");
    new CSpecialInfo(CSlotSprite(Main().media->spriteHandler, slot), 0, 100, 100);
    tolvimar::CStage::ClearStageTasks();
    EXPECT_EQ(Count<CWarning>(), 0);
    EXPECT_EQ(world->warningShown, 0) << "a retry starts without the bomb block";
    EXPECT_EQ(Count<CSpecialInfo>(), 1);
}

TEST_F(Overlays, BannerEasesInStaysAndLeavesTowardItsSide) {
    // Resting at x 100 on a 1024 screen: it comes from -200.
    CSpriteHandler& sprites = Main().media->spriteHandler;
    const int slot = sprites.Register(true, false, "system\\combo\\combo.ssf");
    // Resting at x 100, left of half the 1024 width, so it starts 300 px off the left edge at
    // -200.
    auto* banner = new CSpecialInfo(CSlotSprite(sprites, slot), 1, 100, 40);
    EXPECT_EQ(banner->startX, -200.0f);
    // The frame counter before each listed update: position and alpha after it.
    const struct {
        // Entering, p = (121 - f) x f / 2 reaches 1830 at f 60, so x = -200 + 300 x p / 1830
        // arrives at 100; leaving, g = f - 180 and p = g x (g + 1) / 2 reach 1830 at f 240, taking
        // x back to -200 while alpha falls as 1 - g / 60.
        int frame;
        float x, alpha;
        int state;
    } cases[] = {
        {0, -200.0f, 0.0f, 0},
        {30, -200.0f + 1365.0f * 300.0f / 1830.0f, 0.5f, 0},  // p = (121 - 30) x 30 / 2 = 1365
        {60, 100.0f, 1.0f, 0},
        {61, 100.0f, 61.0f / 60.0f, 1},
        {200, 100.0f - 210.0f * 300.0f / 1830.0f, 1.0f - 20.0f / 60.0f, 2},  // g = 20, p = 210
        {240, 100.0f - 1830.0f * 300.0f / 1830.0f, 0.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        while (banner->frame < c.frame) banner->Update();
        // The loop stops with the counter equal to the listed frame, so this is the update that
        // starts from it.
        banner->Update();
        EXPECT_FLOAT_EQ(banner->x, c.x);
        EXPECT_EQ(banner->y, 40.0f);
        EXPECT_NEAR(banner->alpha, c.alpha, 1e-6);
        EXPECT_EQ(banner->state, c.state);
    }
    const TaskHandle h = banner->Handle();
    banner->Update();  // the frame counter passes 240
    EXPECT_FALSE(h);

    // From the right half it comes from width + 200; at exactly half the width it stays put.
    auto* right = new CSpecialInfo(CSlotSprite(sprites, slot), 0, 900, 0);
    // 900 lies right of 512, so the start is 1024 + 200.
    EXPECT_EQ(right->startX, 1224.0f);
    auto* centre = new CSpecialInfo(CSlotSprite(sprites, slot), 0, 512, 0);
    for (int i = 0; i < 30; ++i) centre->Update();
    EXPECT_EQ(centre->x, 512.0f);
    // Alpha follows the counter before each update, so the thirtieth update from frame 0 shows 29
    // / 60.
    EXPECT_EQ(centre->alpha, 29.0f / 60.0f);

    // A slot released while the banner shows leaves it drawing nothing.
    sprites.Release(slot);
    EXPECT_EQ(centre->sprite.Get(), nullptr);
    // The draw itself is the check: it must return without touching a released sprite.
    centre->Draw();
}

// A w x h Theora movie of grey frames at 30 frames a second.
std::string GreyMovie(int frames) {
    // Every pixel has the same Y, U and V, so each frame is flat grey.
    const std::vector<uint8_t> bytes = videotest::EncodeTheora(64, 32, frames, 30, 1, 30, [](int, int, int) {
        return videotest::Yuv{100, 128, 128};
    });
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(Overlays, AMovieThatCannotPlayOrHasEndedHandsOverToTheTitleAtOnce) {
    auto* missing = new COpening("movie\\missing.ogv");
    // A missing file leaves the movie unloaded, and the first update hands straight over to the
    // title.
    EXPECT_FALSE(missing->movie.loaded);
    UpdateAllTasks();
    EXPECT_EQ(Count<COpening>(), 0);
    EXPECT_EQ(g_titles, std::vector<bool>{false});

    h.WriteDataFile("movie\\short.ogv", GreyMovie(6));
    new COpening("movie\\short.ogv");
    UpdateAllTasks();
    EXPECT_EQ(Count<COpening>(), 1) << "playing";
    // The end is judged by time passed, not by updates: six frames at 30 a second last 200 ms, so
    // the wait is well past it.
    plat::SleepMs(1000);  // the movie's 200 ms are over
    UpdateAllTasks();
    EXPECT_EQ(Count<COpening>(), 0);
    EXPECT_EQ(g_titles.size(), 2u);
}

TEST_F(Overlays, ASkippedMovieFadesToBlackThenOpensTheTitle) {
    h.WriteDataFile("movie\\opening.ogv", GreyMovie(600));
    // Set to black beforehand to show that the constructor resets the fade to 0.
    Main().fadeValue = Main().fadeTarget = -1.0f;
    auto* opening = new COpening("movie\\opening.ogv");
    ASSERT_TRUE(opening->movie.loaded);
    EXPECT_EQ(Main().fadeValue, 0.0f) << "the movie starts without a fade";
    UpdateAllTasks();
    EXPECT_EQ(Count<COpening>(), 1);
    Press(inputbit::kDecide);
    UpdateAllTasks();
    // The first press marks the skip and aims the fade at black.
    EXPECT_EQ(opening->skip, 1);
    EXPECT_EQ(Main().fadeTarget, -1.0f);
    // A second press changes nothing; the title comes once the screen is black.
    Press(inputbit::kCancel);
    Main().fadeSpeed = 0.5f;
    UpdateAllTasks();
    EXPECT_EQ(Count<COpening>(), 1);
    EXPECT_TRUE(g_titles.empty());
    // Stands for the fade having reached black; only then does the title open.
    Main().fadeValue = -1.0f;
    UpdateAllTasks();
    EXPECT_EQ(Count<COpening>(), 0);
    EXPECT_EQ(g_titles, std::vector<bool>{false});
}

TEST_F(Overlays, NoticeShowsFadesAndStartsTheOpeningOrStartsItAtOnceOnAPress) {
    h.WriteDataFile("movie\\opening.ogv", GreyMovie(600));
    auto* notice = new CNotice();
    EXPECT_TRUE(notice->picture.loaded);
    // The notice starts from black and fades toward 0.
    EXPECT_EQ(Main().fadeValue, -1.0f);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    Updates(239);
    EXPECT_EQ(Main().fadeTarget, 0.0f);
    Updates(1);
    // After 240 updates the fade turns toward black; 60 more and the notice gives way to the
    // opening.
    EXPECT_EQ(Main().fadeTarget, -1.0f);
    Updates(59);
    EXPECT_EQ(Count<CNotice>(), 1);
    Updates(1);
    EXPECT_EQ(Count<CNotice>(), 0);
    EXPECT_EQ(Count<COpening>(), 1);
    KillTasksOfKind(COpening::kTaskKind);

    for (uint32_t bit : {inputbit::kDecide, inputbit::kCancel, inputbit::kP}) {
        SCOPED_TRACE(bit);
        // Released first so the press from the previous pass does not count as held.
        Release();
        new CNotice();
        Updates(3);
        Press(bit);
        // Reset so the check below shows the handover itself starts no fade.
        Main().fadeTarget = 0.0f;
        UpdateAllTasks();
        EXPECT_EQ(Count<CNotice>(), 0);
        EXPECT_EQ(Count<COpening>(), 1);
        EXPECT_EQ(Main().fadeTarget, 0.0f) << "no fade before the movie";
        EXPECT_EQ(All<COpening>()[0]->skip, 0) << "the notice's press does not skip the movie";
        KillTasksOfKind(COpening::kTaskKind);
    }
}

}  // namespace
