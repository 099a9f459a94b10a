// Explosions with their drops and bullet clearing, corpses, puffs, sparks and the click burst.
#include <cmath>
#include <vector>

#include "shooting/actors/actor_seams.h"
#include "shooting/actors/collision.h"
#include "shooting/effects/effects.h"
#include "shooting/hud/score.h"
#include "shooting/items/items.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using namespace tolvimar;
using stagetest::StageTest;

class Effects : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        g_LastBulletEffect = LastBulletEffect{};
    }
    // Every item lies within +-reach of (x, y) on both axes.
    template <typename T>
    static void ExpectWithin(const std::vector<T*>& items, float x, float y, float reach, const char* what) {
        for (const T* i : items) {
            EXPECT_LE(std::fabs(i->x - x), reach) << what;
            EXPECT_LE(std::fabs(i->y - y), reach) << what;
        }
    }
};

// An enemy bullet as the large explosion sees it.
class StandInBullet : public CCollision, public IClearableBullet {
public:
    StandInBullet(float x, float y) : CCollision(x, y, nullptr, 1024.0f) { kind = kEnemyBulletKind; }
    void Destroy() override { delete this; }
};

TEST_F(Effects, SmallExplosionDrops) {
    const struct {
        int32_t type;
        bool fever;
        int bonus, tuna, options;
        float reach;
    } cases[] = {
        {kDropNone, false, 0, 0, 0, 0},     {kDropBonus, false, 1, 0, 0, 0},
        {kDropBonus, true, 10, 0, 0, 40},   {kDropTuna, false, 0, 1, 0, 120},
        {kDropOption, false, 0, 0, 1, 120}, {kDropTenOrBomb, false, 10, 0, 0, 40},
        {kDropLife, false, 0, 0, 0, 0},     {77, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        world->feverRunning = c.fever ? 1 : 0;
        new CEnemyCrash(100, 50, 1024, 1, 1, c.type);
        EXPECT_EQ(Count<CBonusItem>(), c.bonus) << c.type;
        EXPECT_EQ(Count<CTunaItem>(), c.tuna) << c.type;
        EXPECT_EQ(Count<COptionItem>(), c.options) << c.type;
        ExpectWithin(All<CItem>(), 100, 50, c.reach, "small");
        EXPECT_EQ(Count<CSparkEffect>(), 1);
        KillTasksOfKind(CItem::kTaskKind);
        KillTasksOfKind(CEffectTask::kTaskKind);
    }
}

// Each scattered item takes two play draws: the first places y, the second x.
TEST_F(Effects, ScatterDrawsYThenXFromThePlayGenerator) {
    CMt19937 copy = world->random;
    const uint32_t r1 = copy.Next(), r2 = copy.Next();
    new CEnemyCrash(0, 0, 1024, 1, 1, kDropTuna);
    auto tuna = All<CTunaItem>();
    ASSERT_EQ(tuna.size(), 1u);
    EXPECT_EQ(tuna[0]->x, static_cast<float>(static_cast<int32_t>(r2 % 240) - 120));
    EXPECT_EQ(tuna[0]->y, static_cast<float>(static_cast<int32_t>(r1 % 240) - 120));
}

TEST_F(Effects, LargeExplosionScaleAndDrops) {
    const struct {
        int32_t left, top, right, bottom;
        float size, scaleX, scaleY;
    } scales[] = {
        {-64, -64, 64, 64, 1.0f, 1.5f, 1.5f},
        {-50, -50, 50, 50, 3.0f, 1.5f, 1.5f},
        {-128, -64, 128, 64, 1.0f, 2.0f, 1.5f},
        {-256, -256, 256, 256, 1.0f, 3.0f, 3.0f},
    };
    for (const auto& s : scales) {
        auto* big =
            new CBigEnemyCrash(0, 0, 1024, s.size, s.size, kDropNone, s.left, s.top, s.right, s.bottom);
        EXPECT_EQ(big->scaleX, s.scaleX) << s.right;
        EXPECT_EQ(big->scaleY, s.scaleY) << s.right;
        delete big;
    }
    // 128 x 128 / 200 = 81 items, limited to 50, strewn over the area grown by half.
    new CBigEnemyCrash(10, 20, 1024, 1, 1, kDropBonus, -64, -64, 64, 64);
    EXPECT_EQ(Count<CBonusItem>(), 50);
    ExpectWithin(All<CBonusItem>(), 10, 20, 96, "large bonus");
    KillTasksOfKind(CItem::kTaskKind);
    // An area of 10 x 10 gives none.
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropBonus, -5, -5, 5, 5);
    EXPECT_EQ(Count<CBonusItem>(), 0);
    // An inverted area has no range to strew over: its items fall on one corner, never a
    // remainder by a negative or zero range.
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropBonus, 64, 64, -64, -64);
    EXPECT_EQ(Count<CBonusItem>(), 50);
    ExpectWithin(All<CBonusItem>(), 96, 96, 0, "inverted");
    KillTasksOfKind(CItem::kTaskKind);

    g_GameData->SetDifficulty(4);
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropTuna, -64, -64, 64, 64);
    EXPECT_EQ(Count<CTunaItem>(), 4);
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropTenOrBomb, -64, -64, 64, 64);
    EXPECT_EQ(Count<CBombItem>(), 1);
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropLife, -64, -64, 64, 64);
    EXPECT_EQ(Count<C1UpItem>(), 1);
    world->feverRunning = 1;  // fever leaves the large drop alone
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropOption, -64, -64, 64, 64);
    EXPECT_EQ(Count<COptionItem>(), 1);
    EXPECT_EQ(Count<CBonusItem>(), 0);
}

// Bullets strictly within a squared distance of 100000 become bonus items.
TEST_F(Effects, LargeExplosionClearsBulletsWithinReach) {
    auto* edge = new StandInBullet(300, 100);  // exactly 100000
    new StandInBullet(300, 99);
    new StandInBullet(-10, 5);
    const TaskHandle kept = edge->Handle();
    const int shakes = Main().shakeFrames;
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropNone, -64, -64, 64, 64);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Count<StandInBullet>(), 1);
    const auto items = All<CBonusItem>();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->x, 300.0f);
    EXPECT_EQ(items[0]->y, 99.0f);
    EXPECT_EQ(Main().shakeFrames, shakes + 10);
}

TEST_F(Effects, ExplosionsEndWithTheirMotionOrTimer) {
    auto* small = new CEnemyCrash(0, 0, 1024, 1, 1, kDropNone);
    auto* huge = new CHugeEnemyCrash(0, 0, 1024, 1, 1, kDropNone, 99);
    EXPECT_EQ(small->GetPriority(), 530.0f);
    EXPECT_EQ(huge->GetPriority(), 1100.0f);
    EXPECT_EQ(huge->scaleX, 1.5f);
    const TaskHandle s = small->Handle(), h = huge->Handle();
    Main().timeStop = 5;  // a time stop holds them
    Updates(30);
    EXPECT_EQ(small->frame, 0);
    Main().timeStop = 0;
    small->x = 0;
    Updates(1);
    EXPECT_EQ(small->x, -3.0f);  // it follows the scroll; the huge one does not
    EXPECT_EQ(huge->x, 0.0f);
    Updates(20);
    EXPECT_FALSE(s);  // the sample motion is 8 frames long
    Updates(218);
    EXPECT_TRUE(h);
    Updates(1);
    EXPECT_FALSE(h);
}

// Puffs 1 and 10 of ten identical ones are shown; another sprite or place starts anew.
TEST_F(Effects, PuffFilterDropsUpToEightRepeats) {
    CSprite* puff = &world->Sprite(WorldSprite::kGrazePuff);
    std::vector<bool> made;
    for (int i = 0; i < 10; ++i) made.push_back(CBulletEffect::Create(puff, 5, 6, 1024, 1, 1) != nullptr);
    EXPECT_EQ(made, (std::vector<bool>{true, false, false, false, false, false, false, false, false, true}));
    EXPECT_NE(CBulletEffect::Create(&world->Sprite(WorldSprite::kMuzzleFire), 5, 6, 1024, 1, 1), nullptr);
    EXPECT_NE(CBulletEffect::Create(puff, 5, 6, 1024, 1, 1), nullptr);
    EXPECT_NE(CBulletEffect::Create(puff, 5, 7, 1024, 1, 1), nullptr);
    EXPECT_EQ(Count<CBulletEffect>(), 5);
}

TEST_F(Effects, SparkEmitterMakesTwoSparksAFrame) {
    new CSparkEffect(&world->Sprite(WorldSprite::kSpark0), 0, 0, 1024, 32, 32, 16);
    Updates(8);
    EXPECT_EQ(Count<CSparkEffect>(), 1);
    Updates(1);
    EXPECT_EQ(Count<CSparkEffect>(), 0);
    const auto sparks = All<CSparkEffectSub>();
    EXPECT_EQ(sparks.size(), 18u);  // 16, then the emitter's last frame made two more
    for (const CSparkEffectSub* s : sparks) EXPECT_LE(s->scaleX, 1.0f);
    Updates(51);  // shrinking by 0.02 a frame (in float steps: 51 frames at most)
    EXPECT_EQ(Count<CSparkEffectSub>(), 0);
}

// A 200 x 40 button: 10 particles by area, raised to 16, halved; then one a frame for 9 frames.
// The particles run also under a modal screen; the burst does not.
TEST_F(Effects, ClickBurstOverAButton) {
    new CClickEffect(&world->Sprite(WorldSprite::kStar), 100, 200, 200, 40);
    EXPECT_EQ(Count<CClickEffectSub>(), 8);
    for (const CClickEffectSub* p : All<CClickEffectSub>()) {
        EXPECT_GE(p->x, 100.0f);
        EXPECT_LT(p->x, 300.0f);
        EXPECT_EQ(p->vx, (p->x - 200.0f) / 16.0f);
    }
    Main().modal = 1;
    Updates(3);
    EXPECT_EQ(Count<CClickEffectSub>(), 8);
    EXPECT_EQ(All<CClickEffectSub>()[0]->frame, 3);
    Main().modal = 0;
    Updates(9);
    EXPECT_EQ(Count<CClickEffect>(), 0);
    EXPECT_EQ(Count<CClickEffectSub>(), 17);
    Updates(100);
    EXPECT_EQ(Count<CClickEffectSub>(), 0);
}

// The falling corpse explodes once between frames 60 and 119 and is gone after frame 480; the
// drifting corpse fades out in 100 frames.
TEST_F(Effects, CorpsesExplodeFallAndFade) {
    auto* falling = new CEnemyDeath2(&world->Sprite(WorldSprite::kExplosion), 0, 0, 0, 1024, 0.25f);
    ASSERT_GE(falling->delay, 0);
    ASSERT_LT(falling->delay, 60);
    const int delay = falling->delay;
    const TaskHandle f = falling->Handle();
    int explodedAt = -1;
    for (int frame = 1; frame <= 481 && f; ++frame) {
        UpdateAllTasks();
        if (explodedAt < 0 && Count<CEnemyCrash>() > 0) explodedAt = frame;
        if (frame == 480) {
            EXPECT_TRUE(f);
        }
    }
    EXPECT_FALSE(f);
    EXPECT_EQ(explodedAt, 60 + delay);

    auto* corpse = new CEnemyDeath(&world->Sprite(WorldSprite::kExplosion), 0, 0, 0, 1024);
    EXPECT_EQ(corpse->kind, 23);
    const TaskHandle c = corpse->Handle();
    Updates(99);
    EXPECT_TRUE(c);
    Updates(2);  // alpha falls by 0.01 in float steps: it ends on frame 100 or 101
    EXPECT_FALSE(c);
}

// Enemies read the combo count through their seam.
TEST_F(Effects, EnemySeamReadsTheComboCount) {
    const ShootingActorSeams& seams = g_ShootingActorSeams;
    ASSERT_TRUE(seams.comboCount);
    int32_t count = -1;
    EXPECT_FALSE(seams.comboCount(count));
    CreateStageHud(*world);
    world->combo.As<CCombo>()->count.SetValue(42);
    EXPECT_TRUE(seams.comboCount(count));
    EXPECT_EQ(count, 42);
}

}  // namespace
