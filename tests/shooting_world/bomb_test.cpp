// Bombs: the freeze and cut-in handing over to the damage stage without a gap in `bombRunning`,
// the damage totals by difficulty and plane, bullets turned into bonus items (also those fired
// while the stage runs), the star rings and explosions, the picture's curves, medal 0 after the
// player's bomb only, and the script bomb through its function.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "shooting/actors/bombs.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/player.h"
#include "shooting/actors/shots.h"
#include "shooting/effects/effects.h"
#include "shooting/items/items.h"
#include "shooting/stage_seams.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using namespace tolvimar;
using stagetest::StageTest;

class Bombs : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        saved_ = g_StageSeams;
        g_StageSeams.awardMedal = nullptr;
        g_GameData->SetDifficulty(3);
        Main().globalFlag.SetMedal(0, 0);
    }
    void TearDown() override {
        g_StageSeams = saved_;
        g_GameData->SetDifficulty(3);
        Main().globalFlag.SetMedal(0, 0);
        StageTest::TearDown();
    }
    // One frame as the application runs it: the updates, then the time stop lowered.
    void Frame() {
        FreeDeferredTasks();
        UpdateAllTasks();
        if (Main().timeStop > 0) --Main().timeStop;
    }
    static CEnemy* EnemyAt(float x, float y, float z, int32_t hp) {
        auto* e = new CEnemy(nullptr, 0, x, y, z, 0);
        e->hitPoints = hp;
        return e;
    }
    // Tasks of type T made in the last update before the bomb in the list (not yet updated).
    template <typename T>
    static int Fresh() {
        int n = 0;
        for (auto* t : All<T>()) n += t->frame == 0;
        return n;
    }

private:
    StageSeams saved_;
};

// The bomb button's seam starts the freeze: time stops for 60 frames, the streaks and cut-in go on
// (two streaks a frame), no shot can be made while time stands; at its 75th update the damage
// stage takes over, `bombRunning` set throughout, and runs 241 updates. Medal 0 comes at its end.
TEST_F(Bombs, PlayerBombRunsFreezeThenDamageWithoutAGap) {
    ASSERT_NE(g_PlayerSeams.startBomb, nullptr);
    CSprite* picture = world->BombPicture(0);
    g_PlayerSeams.startBomb(picture);
    EXPECT_EQ(world->bombRunning, 1);
    EXPECT_EQ(Main().timeStop, 60);
    int stoppedFrames = 0, refusedShots = 0, frames = 0;
    for (; frames < 500 && (FindTaskOfKind(kBombKind) || frames == 0); ++frames) {
        if (Main().timeStop > 0) {
            ++stoppedFrames;
            refusedShots += !CShot1::Create(&world->Sprite(WorldSprite::kShotCrash), 0, 0, 0, 1024, 0);
        }
        const int linesBefore = Count<CBombLine>();
        Frame();
        if (frames < 75) {
            EXPECT_EQ(Count<CBombLine>() - linesBefore, frames < 14 ? 2 : 0) << frames;
            EXPECT_EQ(Count<CBomb1>(), frames < 74 ? 1 : 0) << frames;
        }
        if (Count<CBomb1>() + Count<CBomb1B>() > 0) {
            EXPECT_EQ(world->bombRunning, 1) << frames;
            EXPECT_EQ(Main().globalFlag.GetMedal(0), 0) << frames;
        }
        if (frames == 74) {
            ASSERT_EQ(Count<CBomb1B>(), 1);
            EXPECT_EQ(All<CBomb1B>()[0]->picture, picture);
            EXPECT_EQ(Main().shakeFrames, 240);
            EXPECT_EQ(Main().shakeAmplitude, 8);
        }
        if (frames == 74 + 240) {
            EXPECT_EQ(Count<CBomb1B>(), 1);
        }
    }
    EXPECT_EQ(stoppedFrames, 60);
    EXPECT_EQ(refusedShots, 60);
    EXPECT_NE(CShot1::Create(&world->Sprite(WorldSprite::kShotCrash), 0, 0, 0, 1024, 0), nullptr);
    EXPECT_EQ(Count<CBomb1B>(), 0);
    EXPECT_EQ(world->bombRunning, 0);
    EXPECT_NE(Main().globalFlag.GetMedal(0), 0);
}

// 241 updates of damage: 4 a frame on easy (964), else 2 (482), to enemies and bosses on the plane
// only; off-plane and non-collidable enemies are untouched.
TEST_F(Bombs, DamageTotalsByDifficultyAndPlane) {
    struct Case {
        int difficulty;
        int lost;
    };
    for (const Case c : {Case{2, 964}, Case{3, 482}, Case{4, 482}}) {
        g_GameData->SetDifficulty(c.difficulty);
        CEnemy* onPlane = EnemyAt(0, 0, 1024, 5000);
        CEnemy* boss = EnemyAt(100, 0, 1000, 5000);
        boss->kind = 25;
        boss->offsetZ = 24;  // shown on the plane
        CEnemy* behind = EnemyAt(0, 0, 1500, 5000);
        CEnemy* ghost = EnemyAt(0, 0, 1024, 5000);
        ghost->collidable = false;
        new CBomb1B(nullptr);
        int updates = 0;
        while (Count<CBomb1B>()) {
            Frame();
            ++updates;
        }
        EXPECT_EQ(updates, 241);
        EXPECT_EQ(onPlane->hitPoints, 5000 - c.lost) << c.difficulty;
        EXPECT_EQ(boss->hitPoints, 5000 - c.lost) << c.difficulty;
        EXPECT_EQ(behind->hitPoints, 5000);
        EXPECT_EQ(ghost->hitPoints, 5000);
        for (auto* e : All<CEnemy>()) delete e;
    }
}

// Every enemy bullet, anywhere and on any plane, becomes a bonus item where it was on the next
// update; one fired while the stage runs goes the frame after.
TEST_F(Bombs, BulletsBecomeBonusItems) {
    struct At {
        float x, y, z;
    };
    const At at[] = {{-400, 300, 1024}, {10, 20, 1024}, {480, -330, 2000}};
    for (const At& a : at) ASSERT_NE(CBullet::Fire(BulletParams::Straight(5, a.x, a.y, a.z, 0, 0)), nullptr);
    new CBomb1B(nullptr);
    Frame();
    EXPECT_EQ(Count<CBullet>(), 0);
    auto items = All<CBonusItem>();
    ASSERT_EQ(items.size(), 3u);
    for (const At& a : at) {
        bool found = false;
        // Made where the bullet was, then drifted left by the item's own first update.
        for (auto* i : items) found |= i->x < a.x && i->x > a.x - 32 && i->y == a.y && i->z == a.z;
        EXPECT_TRUE(found) << a.x;
    }
    ASSERT_NE(CBullet::Fire(BulletParams::Straight(5, 50, 50, 1024, 0, 1)), nullptr);
    Frame();
    EXPECT_EQ(Count<CBullet>(), 0);
    EXPECT_EQ(Count<CBonusItem>(), 4);
}

// Rings of five stars every 20 updates (12) turning 0.1 turn from ring to ring, explosions every
// 40 (6) at points of the screen rectangle.
TEST_F(Bombs, StarRingsAndExplosions) {
    new CBomb1B(nullptr);
    std::map<uint32_t, int> stars, explosions;
    for (uint32_t f = 1; f <= 241; ++f) {
        Frame();
        if (const int n = Fresh<CBombStar>()) stars[f] = n;
        for (auto* e : All<CBigEnemyCrash>())
            if (e->frame == 0) {
                ++explosions[f];
                EXPECT_GE(e->x, world->screenRect.left);
                EXPECT_LT(e->x, world->screenRect.right);
                EXPECT_GE(e->y, world->screenRect.top);
                EXPECT_LT(e->y, world->screenRect.bottom);
                EXPECT_EQ(e->z, 1024.0f);
            }
        if (f == 20) {
            auto ring = All<CBombStar>();
            ASSERT_EQ(ring.size(), 5u);
            for (int i = 0; i < 5; ++i) {
                const double a = 2 * 3.14159265358979 * (0.1 + 0.2 * i);
                EXPECT_NEAR(ring[i]->vx, 8 * std::cos(a), 1e-2) << i;
                EXPECT_NEAR(ring[i]->vy, 8 * std::sin(a), 1e-2) << i;
            }
        }
    }
    EXPECT_EQ(stars.size(), 12u);
    for (auto [f, n] : stars) {
        EXPECT_EQ(f % 20, 0u);
        EXPECT_EQ(n, 5);
    }
    EXPECT_EQ(explosions.size(), 6u);
    for (auto [f, n] : explosions) {
        EXPECT_EQ(f % 40, 0u);
        EXPECT_EQ(n, 1);
    }
}

// The picture's scale and alpha by update for the player's stage (30-frame fade-in) and the
// script's (60), and the turn of the fade-out.
TEST_F(Bombs, PictureCurves) {
    struct Row {
        uint32_t frame;
        float scale, alpha;
    };
    const Row player[] = {{1, 2.0f - 30 / 465.0f, 30 / 465.0f},
                          {15, 2.0f - 345 / 465.0f, 345 / 465.0f},
                          {30, 1, 1},
                          {100, 1, 1},
                          {180, 1, 1},
                          {210, 1 - 1365 / 1830.0f, 1 - 1365 / 1830.0f},
                          {240, 0, 0}};
    const Row script[] = {{1, 2.0f - 60 / 1830.0f, 60 / 1830.0f},
                          {30, 2.0f - 1365 / 1830.0f, 1365 / 1830.0f},
                          {60, 1, 1},
                          {179, 1, 1},
                          {240, 0, 0}};
    auto* b = new CBomb1B(nullptr);
    for (const Row& r : player) {
        while (b->frame < r.frame) Frame();
        EXPECT_FLOAT_EQ(b->scale, r.scale) << r.frame;
        EXPECT_FLOAT_EQ(b->alpha, r.alpha) << r.frame;
    }
    EXPECT_NEAR(b->angle, 61 * 0.01f, 1e-5f);
    delete b;
    auto* c = new CBomb1C("player\\tolvimar\\star.ssf");
    EXPECT_EQ(c->picture, &c->ownPicture);
    for (const Row& r : script) {
        while (c->frame < r.frame) Frame();
        EXPECT_FLOAT_EQ(c->scale, r.scale) << r.frame;
        EXPECT_FLOAT_EQ(c->alpha, r.alpha) << r.frame;
    }
    EXPECT_NEAR(c->angle, 61 * 0.1f, 1e-4f);
}

// The script's bomb through its function: no freeze, 241 updates, no medal; refused while a bomb
// runs. A modal screen holds every bomb task.
TEST_F(Bombs, ScriptBombAndModalScreens) {
    const std::string call = "StgPlayer_Bomb('player\\\\tolvimar\\\\star.ssf')";
    ASSERT_TRUE(world->Lua()->DoBuffer(call.data(), call.size(), "t"));
    ASSERT_EQ(Count<CBomb1C>(), 1);
    EXPECT_EQ(world->bombRunning, 1);
    EXPECT_EQ(Main().timeStop, 0);
    ASSERT_TRUE(world->Lua()->DoBuffer(call.data(), call.size(), "t"));
    EXPECT_EQ(Count<CBomb1C>(), 1);
    Main().modal = 1;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(All<CBomb1C>()[0]->frame, 0u);
    Main().modal = 0;
    int updates = 0;
    while (Count<CBomb1C>()) {
        Frame();
        ++updates;
    }
    EXPECT_EQ(updates, 241);
    EXPECT_EQ(world->bombRunning, 0);
    EXPECT_EQ(Main().globalFlag.GetMedal(0), 0);

    new CBomb1(nullptr);
    Main().modal = 1;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(All<CBomb1>()[0]->frame, 0u);
    EXPECT_EQ(Count<CBombLine>(), 0);
}

}  // namespace
