// Enemy bullets: the cap and the near-player rule (refused bullets are never made), the phases of
// a bullet's flight, bouncing, shooting down, grazing, the stationary laser, missiles, the homing
// laser and its trail, fans and glyph bullets.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "shooting/actors/bullet.h"
#include "shooting/effects/effects.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/score.h"
#include "shooting/items/items.h"
#include "tests/support/shooting_stage_fixture.h"
#include "tests/support/standing_player.h"

namespace {

using namespace tolvimar;
using stagetest::StageTest;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

class Bullets : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        g_LastBulletEffect = LastBulletEffect{};
        data().SetDifficulty(3);
        data().SetExMode(0);
        data().speedFactor = 1.0f;
    }
    void TearDown() override {
        data().SetDifficulty(3);
        data().SetExMode(0);
        data().speedFactor = 1.0f;
        StageTest::TearDown();
    }
    static CGameData& data() { return *g_GameData; }
    vgtest::StandingPlayer* PlacePlayer(float x, float y) {
        auto* p = new vgtest::StandingPlayer(x, y);
        world->player = p->Handle();
        return p;
    }
    static CBullet* Fire(int32_t type, float x, float y, float direction = 0, float speed = 0) {
        return CBullet::Fire(BulletParams::Straight(type, x, y, 1024.0f, direction, speed));
    }
    static int Live() { return Count<CBullet>(); }
    int32_t ScoreNow() const { return static_cast<int32_t>(world->score.As<CScore>()->Score()); }
    void AddScoreDisplay() {
        auto* score = new CScore(&world->Sprite(WorldSprite::kScoreDigits),
                                 &world->Sprite(WorldSprite::kHiscoreDigits));
        world->score = score->Handle();
    }
};

// Bullets past the cap are never made: the count stays, nothing is linked, no sound or puff; once
// one goes, the next is accepted again. The cap compares before counting, so 301 (1001) live.
TEST_F(Bullets, CapRefusesWithoutMakingAnything) {
    for (const bool ex : {false, true}) {
        data().SetExMode(ex ? 1 : 0);
        const int cap = ex ? CBullet::kExCap : CBullet::kCap;
        std::vector<CBullet*> made;
        for (int i = 0; i <= cap; ++i) made.push_back(Fire(5, 0, 0));
        ASSERT_EQ(g_BulletCount, cap + 1) << ex;
        const int tasks = g_TaskCount;
        EXPECT_EQ(Fire(0, 300, 0), nullptr);
        EXPECT_EQ(CMissileBullet::Create(&world->Sprite(WorldSprite::kBullet), 25, 0, 0, 0, 1, 1, 4, 0, 0),
                  nullptr);
        EXPECT_EQ(CHorizonalLaser1::Create(&world->Sprite(WorldSprite::kLaser), 0, 0, 0), nullptr);
        EXPECT_EQ(CBullet2::Create(1, 0, 0, 1024, 0, 1), nullptr);
        EXPECT_EQ(g_BulletCount, cap + 1);
        EXPECT_EQ(g_TaskCount, tasks) << "no bullet, sound puff or anything else";
        made.back()->Destroy();
        EXPECT_EQ(g_BulletCount, cap);
        EXPECT_NE(Fire(5, 0, 0), nullptr);
        EXPECT_EQ(g_BulletCount, cap + 1);
        KillTasksOfKind(CBullet::kTaskKind);
        KillTasksOfKind(CEffectTask::kTaskKind);
        EXPECT_EQ(g_BulletCount, 0);
    }
}

// Easy removes plain bullets closer than 100 pixels on both axes (distances truncated), normal
// closer than 80, hard none; shootable types and types from 10 on always stay. A removed bullet
// is never made, but its firing puff and its destroy puff are asked for (the second repeats the
// first and is filtered).
TEST_F(Bullets, NearPlayerRuleByDifficulty) {
    PlacePlayer(0, 0);
    const struct {
        int32_t difficulty, type;
        float dx, dy;
        bool lives;
    } cases[] = {
        {2, 0, 99, 99, false},  {2, 0, 99.9f, -99.9f, false}, {2, 0, 100, 0, true}, {2, 0, 0, 100, true},
        {2, 0, -100, 50, true}, {3, 0, 79, 79, false},        {3, 0, 80, 0, true},  {3, 0, 99, 99, true},
        {4, 0, 0, 0, true},     {2, 7, 0, 0, true},           {2, 12, 0, 0, true},  {2, 9, 0, 0, false},
        {2, 10, 0, 0, true},    {1, 5, 10, 10, false},        {3, -1, 0, 0, false},
    };
    for (const auto& c : cases) {
        data().SetDifficulty(c.difficulty);
        g_LastBulletEffect = LastBulletEffect{};
        const int puffs = Count<CBulletEffect>();
        CBullet* b = Fire(c.type, c.dx, c.dy);
        EXPECT_EQ(b != nullptr, c.lives) << c.difficulty << " " << c.type << " " << c.dx << "," << c.dy;
        EXPECT_EQ(g_BulletCount, c.lives ? 1 : 0);
        if (!c.lives && c.type == 0) {
            EXPECT_EQ(Count<CBulletEffect>(), puffs + 1) << "the player sees the puff";
        }
        KillTasksOfKind(CBullet::kTaskKind);
    }
    // Without a player nothing is removed.
    world->player = TaskHandle();
    data().SetDifficulty(2);
    EXPECT_NE(Fire(0, 0, 0), nullptr);
}

// The type row: sprite angle facing the flight, hit points, bounce, the muzzle puff's scale.
TEST_F(Bullets, TypeRowSetsAngleHitPointsBounceAndPuff) {
    const struct {
        int32_t type;
        bool faces;
        int32_t hitPoints;
        bool bounce;
        float puffScale;  // 0: no puff
    } rows[] = {{0, false, 0, false, 1.0f},  {1, false, 0, false, 2.0f}, {2, false, 0, false, 3.0f},
                {3, true, 0, false, 1.0f},   {5, false, 0, false, 0},    {6, false, 0, true, 1.0f},
                {7, false, 1, false, 1.0f},  {8, true, 0, false, 3.0f},  {9, true, 0, false, 0},
                {12, false, 1, false, 1.0f}, {13, true, 0, false, 0.5f}, {17, false, 0, false, 0},
                {25, true, 0, false, 1.0f},  {37, true, 0, false, 1.0f}, {38, false, 0, false, 0},
                {99, false, 0, false, 0}};
    for (const auto& r : rows) {
        g_LastBulletEffect = LastBulletEffect{};
        KillTasksOfKind(CEffectTask::kTaskKind);
        CBullet* b = Fire(r.type, 10.0f * static_cast<float>(r.type), 0, 0.1f, 1);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->angle, r.faces ? 1.4f : 0.0f) << r.type;
        EXPECT_EQ(b->hitPoints, r.hitPoints) << r.type;
        EXPECT_EQ(b->bounce, r.bounce) << r.type;
        EXPECT_EQ(b->motion, r.type);
        const auto puffs = All<CBulletEffect>();
        ASSERT_EQ(puffs.size(), r.puffScale > 0 ? 1u : 0u) << r.type;
        if (!puffs.empty()) {
            EXPECT_EQ(puffs[0]->scaleX, r.puffScale) << r.type;
        }
    }
}

// Velocity and acceleration vectors come from the table sine scaled by the difficulty's speed
// factor; a spin widens the culling margin.
TEST_F(Bullets, ConstructionScalesVelocityAndAcceleration) {
    data().speedFactor = 0.8f;
    BulletParams p{.type = 5, .direction = 0.125f, .speed = 4.0f, .acceleration = 0.5f};
    CBullet* b = CBullet::Fire(p);
    const float a = 0.125f * kTwoPi;
    EXPECT_FLOAT_EQ(b->vx, 4.0f * FastCos(a) * 0.8f);
    EXPECT_FLOAT_EQ(b->vy, 4.0f * FastSin(a) * 0.8f);
    EXPECT_FLOAT_EQ(b->accelX, 0.5f * FastCos(a) * 0.8f);
    EXPECT_EQ(b->margin, CBullet::kMargin);
    p.spin = 0.01f;
    EXPECT_EQ(CBullet::Fire(p)->margin, CBullet::kSpinMargin);
    p.spin = std::nanf("");
    EXPECT_EQ(CBullet::Fire(p)->margin, CBullet::kSpinMargin);
}

// Aim delay 30: the bullet stands for 30 updates, always aimed at the player (its own offset
// ignored), then flies toward where the player was in the last of them.
TEST_F(Bullets, AimDelayHoldsAndReaims) {
    auto* player = PlacePlayer(0, 100);
    const BulletParams p{.type = 5, .x = 200, .speed = 2, .aimDelay = 30};
    CBullet* b = CBullet::Fire(p);
    b->offsetX = 50;
    for (int i = 0; i < 30; ++i) {
        if (i == 29) {
            delete player;
            PlacePlayer(200, -100);
        }
        Updates(1);
        ASSERT_EQ(b->x, 200.0f) << i;
        ASSERT_EQ(b->y, 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(b->angle, 1.5f - std::atan2(-100.0f, 0.0f) / kTwoPi);
    Updates(1);
    EXPECT_NEAR(b->x, 200.0f, 1e-4);
    EXPECT_NEAR(b->y, -2.0f, 1e-4);
}

// Homing delay 20: straight for 20 updates, then one turn toward the player; 20.5 never turns.
TEST_F(Bullets, HomingDelayTurnsOnceOnAWholeFrame) {
    PlacePlayer(0, 300);
    for (const float delay : {20.0f, 20.5f}) {
        const BulletParams p{.type = 5, .speed = 1, .spin = 0.001f, .homingDelay = delay};
        CBullet* b = CBullet::Fire(p);
        Updates(19);
        EXPECT_GT(b->vx, 0.9f);
        Updates(1);
        if (delay == 20.0f) {
            const float a = std::atan2(300.0f - b->y, -b->x);
            EXPECT_FLOAT_EQ(b->vx, std::cos(a));
            EXPECT_FLOAT_EQ(b->vy, std::sin(a));
            EXPECT_EQ(b->spin, 0.0f) << "the turn ends the spin";
        } else {
            EXPECT_GT(b->vx, 0.9f);
            Updates(5);
            EXPECT_GT(b->vx, 0.9f);
            EXPECT_LT(b->homingDelay, 0.0f);
        }
        KillTasksOfKind(CBullet::kTaskKind);
    }
}

// A spin turns the flight and shrinks by 1/1.05 a frame; a negative spin acts once. The
// acceleration vector keeps its first direction.
TEST_F(Bullets, SpinDecaysAndNegativeSpinActsOnce) {
    BulletParams p{.type = 5, .speed = 1, .acceleration = 0.1f, .spin = 0.01f};
    CBullet* b = CBullet::Fire(p);
    Updates(1);
    EXPECT_FLOAT_EQ(b->direction, 0.01f);
    EXPECT_FLOAT_EQ(b->spin, 0.01f * CBullet::kSpinDecay);
    EXPECT_FLOAT_EQ(b->angle, 1.5f - 0.01f);
    EXPECT_FLOAT_EQ(b->accelX, 0.1f);
    EXPECT_EQ(b->accelY, 0.0f);
    Updates(1);
    EXPECT_FLOAT_EQ(b->direction, 0.01f + 0.01f * CBullet::kSpinDecay);

    p.spin = -0.01f;
    CBullet* n = CBullet::Fire(p);
    Updates(3);
    EXPECT_FLOAT_EQ(n->direction, -0.01f);
    EXPECT_EQ(n->spin, 0.0f);
}

// The frame counter runs on while paused; the flight stands under a pause or a time stop.
TEST_F(Bullets, PauseAndTimeStopHoldTheFlight) {
    CBullet* b = Fire(5, 0, 0, 0, 2);
    Main().modal = 1;
    Updates(3);
    EXPECT_EQ(b->frame, 3);
    EXPECT_EQ(b->x, 0.0f);
    Main().modal = 0;
    Main().timeStop = 5;
    Updates(1);
    EXPECT_EQ(b->x, 0.0f);
    Main().timeStop = 0;
    Updates(1);
    EXPECT_EQ(b->x, 2.0f);
}

// Bouncing bullets turn back at the top and bottom and are never culled; others leave.
TEST_F(Bullets, BouncingBulletsStayAndOthersLeave) {
    CBullet* bouncer = Fire(6, 0, 380, 0.25f, 10);  // below bottom + margin (352 + 32) next frame
    CBullet* leftward = Fire(6, -540, 0, 0.5f, 10);
    const TaskHandle plain = Fire(5, -540, 0, 0.5f, 10)->Handle();
    Updates(1);
    EXPECT_LT(bouncer->vy, 0.0f);
    Updates(200);
    EXPECT_TRUE(leftward->IsAlive());
    EXPECT_LT(leftward->x, -2000.0f);
    EXPECT_FALSE(plain);
}

// Type 7 takes one shot, a horizontal laser three; a plain bullet ignores shots.
TEST_F(Bullets, ShootableBulletsTakeTheirHits) {
    const TaskHandle seven = Fire(7, 0, 0)->Handle();
    const TaskHandle plain = Fire(5, 100, 0)->Handle();
    CHorizonalLaser1* laser = CHorizonalLaser1::Create(&world->Sprite(WorldSprite::kLaser), 200, 0, 0);
    const TaskHandle laserHandle = laser->Handle();
    seven.As<CBullet>()->Damage(1);
    plain.As<CBullet>()->Damage(100);
    EXPECT_FALSE(seven);
    EXPECT_TRUE(plain);
    laser->Damage(1);
    laser->Damage(1);
    EXPECT_TRUE(laserHandle);
    laser->Damage(1);
    EXPECT_FALSE(laserHandle);
}

// The first graze sounds, puffs and scores (difficulty - 1) x 100, or 100 + the EX graze count;
// later grazes of the same bullet only spark, from CMain's generator.
TEST_F(Bullets, FirstGrazeScoresLaterOnesSpark) {
    AddScoreDisplay();
    const struct {
        int32_t difficulty;
        bool ex;
        int32_t exGrazes, points;
    } cases[] = {{2, false, 0, 100}, {3, false, 0, 200}, {4, false, 0, 300}, {3, true, 7, 107}};
    for (const auto& c : cases) {
        data().SetDifficulty(c.difficulty);
        data().SetExMode(c.ex ? 1 : 0);
        world->exGrazeCount = c.exGrazes;
        CBullet* b = Fire(5, 0, 0);
        const int32_t before = ScoreNow();
        const CMt19937 play = world->random;
        EXPECT_TRUE(b->Graze());
        EXPECT_EQ(ScoreNow() - before, c.points);
        EXPECT_EQ(Count<CAddScore>(), 1);
        EXPECT_FALSE(b->Graze());
        EXPECT_FALSE(b->Graze());
        EXPECT_EQ(ScoreNow() - before, c.points);
        EXPECT_EQ(Count<CSparkEffectSub>(), 2);
        CMt19937 after = world->random, expected = play;
        EXPECT_EQ(after.Next(), expected.Next()) << "the play generator is untouched";
        KillTasksOfKind(CBullet::kTaskKind);
        KillTasksOfKind(CEffectTask::kTaskKind);
        for (CAddScore* popup : All<CAddScore>()) delete popup;
    }
}

TEST_F(Bullets, GrazeSparkDrawsZThenYThenXThenPicture) {
    CBullet* b = Fire(5, 0, 0);
    b->Graze();
    CRand copy = Main().random;
    const uint32_t rz = copy.Next(), ry = copy.Next(), rx = copy.Next(), rs = copy.Next();
    b->Graze();
    const auto sparks = All<CSparkEffectSub>();
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0]->vz, static_cast<float>(static_cast<int32_t>(rz & 7) - 4));
    EXPECT_EQ(sparks[0]->vy, static_cast<float>(static_cast<int32_t>(ry % 160) - 80) * 0.25f);
    EXPECT_EQ(sparks[0]->vx, static_cast<float>(static_cast<int32_t>(rx % 160) - 160) * 0.25f);
    const WorldSprite pics[] = {WorldSprite::kSpark0, WorldSprite::kSpark1, WorldSprite::kSpark2,
                                WorldSprite::kSpark3};
    EXPECT_EQ(sparks[0]->sprite, &world->Sprite(pics[rs & 3]));
}

// The horizontal laser shows its warning line (motion 1) for frames 1 to 59, the beam from 60,
// and is gone on the update that would make its frame 181. It never moves.
TEST_F(Bullets, HorizontalLaserTimeline) {
    CHorizonalLaser1* laser = CHorizonalLaser1::Create(&world->Sprite(WorldSprite::kLaser), 0, 0, 0.25f);
    ASSERT_NE(laser, nullptr);
    const TaskHandle h = laser->Handle();
    EXPECT_EQ(laser->hitPoints, 3);
    for (int f = 1; f <= 180; ++f) {
        Updates(1);
        ASSERT_TRUE(h) << f;
        ASSERT_EQ(laser->frame, f);
        ASSERT_EQ(laser->motion, f < 60 ? 1 : 0) << f;
        ASSERT_EQ(laser->x, 0.0f);
    }
    Updates(1);
    EXPECT_FALSE(h);
    EXPECT_EQ(g_BulletCount, 0);
}

// Within one whole radian of the player's direction a missile points straight at it in the same
// frame; further off it turns by 0.1 radian after wrapping within pi.
TEST_F(Bullets, MissileSnapsWithinOneRadianElseTurnsByItsRate) {
    PlacePlayer(0, 0);
    const struct {
        float heading;   // turns
        float expected;  // radians after one update (toward t = atan2(0 - y, 0 - x))
    } cases[] = {
        {0.5f - 0.15f, std::numbers::pi_v<float>},  // 0.94 rad off: snaps
        {0.25f, 0.25f * kTwoPi + 0.1f},             // 1.57 rad off: steps
        {-0.4f, -0.4f * kTwoPi + kTwoPi - 0.1f},    // wraps, then steps
    };
    for (const auto& c : cases) {
        CMissileBullet* m = CMissileBullet::Create(&world->Sprite(WorldSprite::kBullet), 25, 300, 0,
                                                   c.heading, 1, 0, 10, 0, 5);
        ASSERT_NE(m, nullptr);
        Updates(1);
        EXPECT_NEAR(m->heading, c.expected, 1e-5) << c.heading;
        EXPECT_FLOAT_EQ(m->angle, std::numbers::pi_v<float> - m->heading);
        KillTasksOfKind(CBullet::kTaskKind);
    }
}

// Drift slows the missile by 1/1.05 a frame; then it thrusts along its heading with each velocity
// component held within the truncated bounds; every third frame leaves smoke.
TEST_F(Bullets, MissileDriftThenThrustWithTruncatedBounds) {
    CMissileBullet* m =
        CMissileBullet::Create(&world->Sprite(WorldSprite::kBullet), 25, 0, 0, 0.125f, 2, 5, 5.9f, 2, 0);
    ASSERT_NE(m, nullptr);
    const float v0 = m->vx;
    Updates(2);
    EXPECT_FLOAT_EQ(m->vx, v0 * CBullet::kSpinDecay * CBullet::kSpinDecay);
    Updates(1);
    // 5.9 x cos(pi/4) = 4.17: both components held at 4.
    EXPECT_EQ(m->vx, 4.0f);
    EXPECT_EQ(m->vy, 4.0f);
    EXPECT_EQ(Count<CNormalMoveEffect>(), 1) << "smoke on frame 3";
}

// Shot down, a missile explodes small with one bonus item.
TEST_F(Bullets, MissileShotDownExplodesWithABonusItem) {
    CMissileBullet* m =
        CMissileBullet::Create(&world->Sprite(WorldSprite::kBullet), 25, 0, 0, 0, 1, 0, 4, 0, 0);
    m->Damage(3);
    EXPECT_EQ(g_BulletCount, 0);
    const auto crashes = All<CEnemyCrash>();
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0]->scaleX, 0.5f);
    EXPECT_EQ(Count<CBonusItem>(), 1);
}

// The homing laser turns by exactly its rate (no snapping), leaves a segment every fifth frame
// that counts against the cap, hurts for 30 frames and fades out.
TEST_F(Bullets, HomingLaserTurnsByItsRateAndLeavesAFadingTrail) {
    PlacePlayer(0, 0);
    CHormingLaser* laser =
        CHormingLaser::Create(&world->Sprite(WorldSprite::kBullet), 25, 300, 0, 0.45f, 2, 2, 8, 0, 100);
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->hitPoints, 0);
    EXPECT_EQ(laser->turnRate, CHormingLaser::kDefaultTurnRate);
    const float h0 = laser->heading;
    Updates(1);
    EXPECT_FLOAT_EQ(laser->heading, h0 + 0.03f) << "0.31 rad off: still only the rate";
    Updates(3);
    EXPECT_EQ(Count<CLaserEffect>(), 0);
    Updates(1);
    ASSERT_EQ(Count<CLaserEffect>(), 1);
    EXPECT_EQ(g_BulletCount, 2);
    CLaserEffect* segment = All<CLaserEffect>()[0];
    const TaskHandle seg = segment->Handle();
    EXPECT_FLOAT_EQ(segment->alpha, 0.8f);
    const float sx = segment->x;
    laser->Destroy();
    while (segment->frame < CLaserEffect::kHurtFrames) Updates(1);
    EXPECT_TRUE(segment->collidable);
    EXPECT_EQ(segment->x, sx) << "segments stand";
    Updates(1);
    EXPECT_FALSE(segment->collidable);
    EXPECT_FLOAT_EQ(segment->alpha, 0.79f);
    Updates(77);
    EXPECT_TRUE(seg);
    Updates(5);
    EXPECT_FALSE(seg) << "faded out";
}

// A fan of n polar bullets of type 1: n = 0 none, 1 at the centre, 5 spread evenly; they move
// without the difficulty's speed scale.
TEST_F(Bullets, FanDirections) {
    data().speedFactor = 1.1f;
    const struct {
        int32_t n;
        std::vector<float> directions;
    } fans[] = {{0, {}}, {-3, {}}, {1, {0.25f}}, {5, {0.15f, 0.2f, 0.25f, 0.3f, 0.35f}}};
    for (const auto& f : fans) {
        FireBullet2Fan(f.n, 0, 0, 1024, 0.25f, 0.2f, 3);
        const auto made = All<CBullet2>();
        ASSERT_EQ(made.size(), f.directions.size()) << f.n;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_FLOAT_EQ(made[i]->direction, f.directions[i]);
            EXPECT_EQ(made[i]->type, 1);
        }
        if (!made.empty()) {
            made[0]->turnSpeed = 0.01f;
            Updates(1);
            const float a = f.directions[0] * kTwoPi;
            EXPECT_FLOAT_EQ(made[0]->x, std::cos(a) * 3.0f);
            EXPECT_FLOAT_EQ(made[0]->direction, f.directions[0] + 0.01f);
        }
        KillTasksOfKind(CBullet::kTaskKind);
    }
}

// Glyph bullets: one per record around the origin, flying outward at the point's distance;
// records beyond the buffer are never read, and a short or empty list fires nothing.
TEST_F(Bullets, GlyphListIsReadWithinItsBuffer) {
    data().SetDifficulty(4);
    auto record = [](std::vector<uint8_t>& out, int32_t type, float px, float py) {
        uint8_t r[20] = {};
        std::memcpy(r, &type, 4);
        std::memset(r + 4, 0xEE, 8);
        std::memcpy(r + 12, &px, 4);
        std::memcpy(r + 16, &py, 4);
        out.insert(out.end(), r, r + 20);
    };
    std::vector<uint8_t> list(4);
    const int32_t claimed = 1000000;
    std::memcpy(list.data(), &claimed, 4);
    record(list, 5, 3, 4);
    record(list, 17, 0, -2);
    list.push_back(0xAB);  // a partial third record
    EXPECT_EQ(FireFontBullets(list.data(), list.size(), 100, 50), 2);
    const auto made = All<CBullet>();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->type, 5);
    EXPECT_EQ(made[0]->x, 103.0f);
    EXPECT_EQ(made[0]->y, 54.0f);
    EXPECT_NEAR(made[0]->speed, 5.0f, 1e-5);
    EXPECT_FLOAT_EQ(made[0]->direction, std::atan2(4.0f, 3.0f) / kTwoPi);
    EXPECT_FLOAT_EQ(made[1]->direction, -0.25f);
    KillTasksOfKind(CBullet::kTaskKind);

    std::vector<uint8_t> zero{0, 0, 0, 0};
    EXPECT_EQ(FireFontBullets(zero.data(), zero.size(), 0, 0), 0);
    EXPECT_EQ(FireFontBullets(list.data(), 3, 0, 0), 0);
    EXPECT_EQ(FireFontBullets(nullptr, 0, 0, 0), 0);
    const int32_t negative = -5;
    std::memcpy(list.data(), &negative, 4);
    EXPECT_EQ(FireFontBullets(list.data(), list.size(), 0, 0), 0);
    EXPECT_EQ(Count<CBullet>(), 0);
}

// The rectangles are those of the sprite's frame, worked out by the update without any drawing.
TEST_F(Bullets, HitRectanglesComeFromTheSpriteWithoutDrawing) {
    CBullet* b = Fire(5, 0, 0);
    EXPECT_EQ(b->hitRects[0].left, -2);
    Updates(1);
    // The sample bullet sprite's hit part is 24 x 24 around the origin.
    EXPECT_EQ(b->hitRectCount, 1);
    EXPECT_EQ(b->hitRects[0].left, -12);
    EXPECT_EQ(b->hitRects[0].bottom, 12);
}

// A large explosion turns nearby bullets into bonus items through their destroy operation.
TEST_F(Bullets, LargeExplosionClearsNearbyBullets) {
    Fire(5, 100, 0);
    Fire(5, 400, 0);
    CMissileBullet::Create(&world->Sprite(WorldSprite::kBullet), 25, 0, 100, 0, 1, 0, 4, 0, 0);
    new CBigEnemyCrash(0, 0, 1024, 1, 1, kDropNone, -64, -64, 64, 64);
    EXPECT_EQ(g_BulletCount, 1);
    EXPECT_EQ(Count<CBonusItem>(), 3) << "two for the cleared bullets, one from the missile's blast";
}

}  // namespace
