// The normal state's graze and hit tests against enemy bullets and enemies.
#include "shooting/actors/enemy.h"
#include "tests/shooting_player/player_fixture.h"

namespace {

using namespace playertest;

// The bullet's 8 x 8 box meets the player's 6 x 6 box grown by E on each side while the bullet
// lies less than E + 7 pixels away (strict, whole pixels).
TEST_F(PlayerTest, GrazeBoxGrowsWithDifficultyAndLastLives) {
    // Each case gives the reach E for a difficulty and a life count; with E = 50 the bullet at 56
    // pixels is grazed and the one at 57 is not, because the distance must stay strictly below E +
    // 7.
    struct Case {
        int32_t difficulty, lives, reach;
    } const cases[] = {{2, 3, 50}, {3, 3, 40}, {4, 3, 40}, {1, 3, 35},  {5, 2, 35}, {3, 1, 60},
                       {2, 1, 75}, {1, 1, 52}, {3, 0, 80}, {2, 0, 100}, {4, 0, 80}};
    // Every case builds its own player and bullets and deletes them at the end, so no graze
    // carries over into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty * 10 + c.lives);
        // The reach is checked twice: once straight from GrazeReach, then through a real graze on
        // the player built with the same difficulty and lives.
        EXPECT_EQ(CPlayer::GrazeReach(c.difficulty, c.lives), c.reach);
        Data().SetDifficulty(c.difficulty);
        Data().SetLives(c.lives);
        CNormalPlayer* p = Normal();
        // One bullet lies on the x axis one pixel inside the reach, the other on the y axis right
        // at E + 7, so both axes are covered.
        auto* inside = new TestBullet(static_cast<float>(c.reach + 6), 0);
        auto* outside = new TestBullet(0, static_cast<float>(-(c.reach + 7)));
        Step();
        EXPECT_EQ(inside->grazes, 1);
        EXPECT_EQ(outside->grazes, 0);
        delete p;
        delete inside;
        delete outside;
    }
}

TEST_F(PlayerTest, FirstGrazeOfABulletCountsAndEveryGrazeStopsOneFrame) {
    CNormalPlayer* p = Normal();
    auto* bullet = new TestBullet(30, 0);
    Step();
    EXPECT_EQ(bullet->grazes, 1);
    EXPECT_EQ(Data().GetInt(gameblock::kGrazes), 1);
    EXPECT_EQ(p->grazeTimer, 3);
    EXPECT_EQ(M().hitStop, 1);
    EXPECT_EQ(p->glowLevel, 0);  // the glow follows the graze timer from the next frame
    // Cleared so that the 1 seen after the next step can only come from the second graze.
    M().hitStop = 0;
    Step();
    // The same bullet is grazed again in the next frame: its own count rises, but the stored graze
    // total does not.
    EXPECT_EQ(bullet->grazes, 2);
    EXPECT_EQ(Data().GetInt(gameblock::kGrazes), 1);
    EXPECT_EQ(M().hitStop, 1);
    EXPECT_EQ(p->hitPoints, 1);
    EXPECT_EQ(p->glowLevel, 1);
    delete bullet;
    M().hitStop = 0;
    Steps(3);
    EXPECT_EQ(p->grazeTimer, 0);
    EXPECT_EQ(p->glowLevel, 2);  // rose while the timer ran (to 3), then falls a step a frame
    Steps(2);
    EXPECT_EQ(p->glowLevel, 0);
}

// Hard difficulty gives no stop; in EX mode a bullet at 20 pixels gives a stop of 2 and one at 40
// gives 1.
TEST_F(PlayerTest, GrazeHitStopByDifficultyModeAndDistance) {
    struct Case {
        const char* what;
        int32_t difficulty;
        bool ex;
        float distance;
        int32_t hitStop;
    } const cases[] = {
        {"easy", 2, false, 30, 1},          {"normal", 3, false, 10, 1},         {"hard", 4, false, 30, 0},
        {"EX inside half", 3, true, 20, 2}, {"EX outside half", 3, true, 40, 1}, {"EX hard", 4, true, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data().SetDifficulty(c.difficulty);
        // The hit stop is shared main state, so it is zeroed for each case; otherwise a case that
        // expects 0 could read the last case's value.
        M().hitStop = 0;
        CNormalPlayer* p = Normal(0, 0, c.ex);
        auto* bullet = new TestBullet(c.distance, 0);
        Step();
        EXPECT_EQ(M().hitStop, c.hitStop);
        delete bullet;
        delete p;
    }
}

TEST_F(PlayerTest, GrazesCountNeitherInReplaysNorTwiceAndExCountsItsOwn) {
    // During playback the graze still reaches the bullet, but neither the stored total nor the EX
    // count moves.
    M().input.CurrentStream().playback = true;
    Normal(0, 0, true);
    auto* a = new TestBullet(30, 0);
    Step();
    EXPECT_EQ(a->grazes, 1);
    EXPECT_EQ(Data().GetInt(gameblock::kGrazes), 0);
    EXPECT_EQ(world_->exGrazeCount, 0);
    M().input.CurrentStream().playback = false;
    // Bullet a still lies on the player but was already grazed, so only b adds to the total.
    auto* b = new TestBullet(-30, 0);
    Step();
    EXPECT_EQ(Data().GetInt(gameblock::kGrazes), 1);  // a was grazed before
    EXPECT_EQ(world_->exGrazeCount, 1);
    delete a;
    delete b;
}

TEST_F(PlayerTest, TenThousandthGrazeAwardsItsMedal) {
    // The first graze brings the total to 9999 and gives no medal. A fresh bullet is needed for
    // the second graze, because a repeat graze of the old one would not count.
    Data().SetInt(gameblock::kGrazes, 9998);
    Normal();
    auto* a = new TestBullet(30, 0);
    Step();
    EXPECT_FALSE(g_GlobalFlag->HasMedal(29));
    delete a;
    new TestBullet(30, 0);
    Step();
    EXPECT_EQ(Data().GetInt(gameblock::kGrazes), 10000);
    EXPECT_TRUE(g_GlobalFlag->HasMedal(29));
}

// A bullet touching the ship takes a life, unless the ship is invincible or its stage is cleared
// (a tally runs: whatever the stage's script left in the field hurts nobody any more). An enemy's
// body touching it likewise.
TEST_F(PlayerTest, BulletTouchingThePlayerKillsItUnlessInvincibleOrTheStageCleared) {
    const struct {
        const char* what;
        bool invincible, cleared, enemy;
    } cases[] = {{"invincible", true, false, false},      {"vulnerable", false, false, false},
                 {"the stage cleared", false, true, false}, {"an enemy, the stage cleared", false, true, true},
                 {"an enemy", false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both world flags are set for each case and cleared after the loop.
        world_->invincible = c.invincible;
        world_->stageClearRunning = c.cleared;
        TestBullet::g_destroyed = 0;
        Data().SetLives(3);
        // The bullet at (102, 52) touches the ship at (100, 50). The enemy has 100 hit points so
        // that its contact damage does not kill it in the one step.
        CNormalPlayer* p = Normal(100, 50);
        TaskHandle self = p->Handle();
        CEnemy* enemy = nullptr;
        if (c.enemy) {
            enemy = new CEnemy(nullptr, 0, 100, 50, CCollision::kGamePlaneZ, 0);
            enemy->hitPoints = 100;
        } else {
            new TestBullet(102, 52);
        }
        Step();
        if (!c.enemy) {
            // The bullet is destroyed in every bullet case, even when the ship is spared.
            EXPECT_EQ(TestBullet::g_destroyed, 1);
            EXPECT_EQ(Count<TestBullet>(), 0);
        }
        // When the ship is spared its lives stay at 3, and a bullet still sets a one-frame hit
        // stop.
        if (c.invincible || c.cleared) {
            EXPECT_TRUE(self);
            EXPECT_EQ(Data().GetLives(), 3);
            if (!c.enemy) {
                EXPECT_EQ(M().hitStop, 1);
            }
            delete p;
            delete enemy;
            M().hitStop = 0;
            continue;
        }
        EXPECT_FALSE(self);
        EXPECT_FALSE(world_->player);
        // A real hit sets a 60-frame stop, takes one life and leaves a CDeadPlayer in the ship's
        // place.
        EXPECT_EQ(M().hitStop, 60);
        EXPECT_EQ(Data().GetLives(), 2);
        auto* dying = First<CDeadPlayer>();
        ASSERT_NE(dying, nullptr);
        if (!c.enemy) {  // an enemy's body is tested in the player's update: the fall has begun
            EXPECT_FLOAT_EQ(dying->x, 100.0f);
            EXPECT_FLOAT_EQ(dying->y, 50.0f);
        }
        EXPECT_EQ(dying->GetPriority(), CDeadPlayer::kTaskPriority);
        delete dying;
        delete enemy;
        M().hitStop = 0;
    }
    world_->invincible = 0;
    world_->stageClearRunning = 0;
}

TEST_F(PlayerTest, EnemiesTouchingThePlayerTakeDamageEveryFrame) {
    // The enemy loses 10 points each frame it touches the ship, so it drops from 100 to 70 in
    // three steps while the invincible ship keeps its point.
    world_->invincible = 1;
    CNormalPlayer* p = Normal();
    auto* enemy = new CEnemy(nullptr, 0, 5, 5, CCollision::kGamePlaneZ, 0);
    enemy->hitPoints = 100;
    Steps(3);
    EXPECT_EQ(enemy->hitPoints, 70);
    EXPECT_EQ(p->hitPoints, 1);
    world_->invincible = 0;
    // In the frame the ship dies, the enemy still takes its 10.
    Step();
    EXPECT_EQ(enemy->hitPoints, 60);
    EXPECT_FALSE(world_->player);
    EXPECT_EQ(Count<CDeadPlayer>(), 1);
}

TEST_F(PlayerTest, NoGrazeOrHitWhileABombRuns) {
    world_->bombRunning = 1;
    CNormalPlayer* p = Normal();
    // The bullet sits on the ship itself, yet a running bomb blocks both the graze and the hit.
    auto* bullet = new TestBullet(0, 0);
    Steps(3);
    EXPECT_EQ(bullet->grazes, 0);
    EXPECT_EQ(p->hitPoints, 1);
    EXPECT_TRUE(world_->player);
    world_->bombRunning = 0;
}

TEST_F(PlayerTest, HitTakesOnePointAndAnswersWhetherAnyAreLeft) {
    CNormalPlayer* p = Normal();
    p->hitPoints = 2;
    // From 2 points the first hit returns true and the second returns false with 0 left; a hit at
    // 0 returns true and keeps the points at 0.
    EXPECT_TRUE(p->Hit());
    EXPECT_FALSE(p->Hit());
    EXPECT_EQ(p->hitPoints, 0);
    EXPECT_TRUE(p->Hit());  // already out
    EXPECT_EQ(p->hitPoints, 0);
}

}  // namespace
