// The player's volleys and shots: what each type fires, powered and not, normal and EX; the
// option units' shots; shots refused in a pause or time stop; what a shot, a piercing shot, a
// charged beam and the lock-on laser do to the enemies and shootable bullets they meet; the
// burst of the charged beams.
#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/config/global_config.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/actors/shots.h"
#include "shooting/actors/volleys.h"
#include "shooting/effects/effects.h"
#include "tests/shooting_player/player_fixture.h"

namespace playertest {
namespace {

struct Made {
    int motion;
    float x, y, vx, vy;
};

template <typename T>
std::vector<Made> Shots() {
    std::vector<Made> out;
    ForEachTask([&](Task* t) {
        if (auto* s = dynamic_cast<T*>(t); s && typeid(*s) == typeid(T))
            out.push_back({s->motion, s->x, s->y, s->vx, s->vy});
    });
    return out;
}

class VolleyTest : public PlayerTest {
protected:
    VolleyTest() { InstallPlayerVolleys(); }
    ~VolleyTest() override {
        M().timeStop = 0;
        if (g_GlobalConfig) g_GlobalConfig->effectMode = savedEffectMode_;
    }
    // A normal player far left of the field's middle, so nothing it fires starts on an enemy.
    CPlayer* Ready(int type, bool powered, bool ex = false) {
        world_->playerType = type;
        CPlayer* p = Normal(-400, 0, ex);
        p->grazeTimer = powered ? 1 : 0;
        return p;
    }
    // Kills every shot left so the next row of a table starts clean.
    static void ClearShots() {
        KillTasksOfKind(CPlayerShot::kTaskKind);
        KillTasksOfKind(CBeam1::kTaskKind);
        KillTasksOfKind(CPlayer::kTaskKind);
    }

private:
    int savedEffectMode_ = g_GlobalConfig ? g_GlobalConfig->effectMode : 0;
};

// Directions (turns) of shots flying at 20.4 a frame, recovered from their velocity.
float TurnsOf(const Made& m) {
    float a = std::atan2(m.vy, m.vx) / (2.0f * 3.14159265f);
    return a < 0 ? a + 1.0f : a;
}

TEST_F(VolleyTest, EachTypeFiresItsRowOfTheTable) {
    struct Row {
        int type;
        bool powered, ex;
        int motion;
        std::vector<float> dirs;  // fans from the player's position
        std::vector<float> rows;  // type 3: heights of the column 16 ahead
    };
    const std::vector<Row> table = {
        {0, false, false, 20, {2.98f, 3.0f, 3.02f}, {}},
        {0, true, false, 21, {2.97f, 3.0f, 3.03f, 2.94f, 3.06f}, {}},
        {0, true, true, 21, {2.97f, 3.0f, 3.03f, 2.94f, 3.06f}, {}},
        {1, false, false, 28, {2.9f, 3.0f, 3.1f}, {}},
        {1, true, false, 29, {2.8f, 3.0f, 3.2f, 2.6f, 3.4f}, {}},
        {1, false, true, 28, {2.9f, 3.0f, 3.1f}, {}},
        {1, true, true, 29, {2.8f, 2.9f, 3.0f, 3.1f, 3.2f, 2.6f, 3.4f}, {}},
        {3, false, false, 30, {}, {30, 0, -30}},
        {3, true, true, 31, {}, {90, 60, 30, 0, -30, -60, -90}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " powered " << r.powered << " ex " << r.ex);
        CPlayer* p = Ready(r.type, r.powered, r.ex);
        FirePlayerShot(*p, false);
        const auto shots = Shots<CShot1>();
        const size_t n = r.type == 3 ? r.rows.size() : r.dirs.size();
        ASSERT_EQ(shots.size(), n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(shots[i].motion, r.motion);
            if (r.type == 3) {
                EXPECT_FLOAT_EQ(shots[i].x, p->x + 16);
                EXPECT_FLOAT_EQ(shots[i].y, p->y + r.rows[i]);
                EXPECT_NEAR(shots[i].vx, 20.4f, 1e-3f);
                EXPECT_NEAR(shots[i].vy, 0.0f, 1e-3f);
            } else {
                EXPECT_FLOAT_EQ(shots[i].x, p->x);
                EXPECT_FLOAT_EQ(shots[i].y, p->y);
                float diff = TurnsOf(shots[i]) - r.dirs[i];  // only the fraction of a turn matters
                EXPECT_NEAR(diff - std::round(diff), 0.0f, 2e-3f);
                EXPECT_NEAR(std::hypot(shots[i].vx, shots[i].vy), 20.4f, 0.05f);
            }
        }
        EXPECT_TRUE(Shots<CShot5>().empty());
        ClearShots();
    }
}

// Type 2: the piercing shot 96 ahead, with the lock-on laser 64 behind when powered; in EX mode a
// graze fires the laser first, fever after the shot with motion 32. Listed in the order made.
TEST_F(VolleyTest, TypeTwoAddsTheLockOnLaserWhenPowered) {
    struct Row {
        bool ex;
        int graze;
        bool fever;
        std::vector<int> made;  // motions in list order; 0 for the piercing shot
    };
    const std::vector<Row> table = {
        {false, 0, false, {0}},    {false, 1, false, {38, 0}}, {false, 0, true, {38, 0}},
        {true, 1, false, {38, 0}}, {true, 1, true, {38, 0}},   {true, 0, true, {0, 32}},
        {true, 0, false, {0}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(testing::Message() << "ex " << r.ex << " graze " << r.graze << " fever " << r.fever);
        auto* enemy = new CEnemy(nullptr, 0, 300, 50, CCollision::kGamePlaneZ, 0);
        CPlayer* p = Ready(2, false, r.ex);
        p->grazeTimer = r.graze;
        world_->feverRunning = r.fever ? 1 : 0;
        FirePlayerShot(*p, false);
        world_->feverRunning = 0;
        std::vector<int> made;
        ForEachTask([&](Task* t) {
            if (auto* laser = dynamic_cast<CBeam6*>(t)) {
                made.push_back(laser->motion);
                EXPECT_FLOAT_EQ(laser->x, p->x - 64);
                EXPECT_FLOAT_EQ(laser->y, p->y);
            } else if (auto* shot = dynamic_cast<CShot5*>(t)) {
                made.push_back(0);
                EXPECT_EQ(shot->motion, CShot5::kMotion);
                EXPECT_FLOAT_EQ(shot->x, p->x + 96);
                EXPECT_FLOAT_EQ(shot->vx, 40.4f);
            }
        });
        EXPECT_EQ(made, r.made);
        EXPECT_TRUE(Shots<CShot1>().empty());
        ClearShots();
        delete enemy;
    }
}

// A laser locks the first enemy or boss in list order that is collidable, has hit points, lies on
// the playing plane strictly inside the field's height and was not locked in the last 15 frames.
TEST_F(VolleyTest, LockOnLaserPicksTheFirstEligibleTargetOrIsNeverMade) {
    const float z = CCollision::kGamePlaneZ;
    std::vector<CEnemy*> refused = {
        new CEnemy(nullptr, 0, 100, 0, z - 1, 0),  // behind the plane
        new CEnemy(nullptr, 0, 100, -352, z, 0),   // on the field's top edge
        new CEnemy(nullptr, 0, 100, 352, z, 0),    // on its bottom edge
        new CEnemy(nullptr, 0, 100, 0, z, 0),      // locked lately
        new CEnemy(nullptr, 0, 100, 0, z, 0),      // no hit points
        new CEnemy(nullptr, 0, 100, 0, z, 0),      // not collidable
    };
    refused[3]->beamHitCountdown = 1;
    refused[4]->hitPoints = 0;
    refused[5]->collidable = false;
    auto* drawnIn = new CEnemy(nullptr, 0, 100, -400, z, 0);  // its drawn height is inside
    drawnIn->offsetY = 100;
    drawnIn->collidable = false;
    EXPECT_EQ(CBeam6::Create(nullptr, 38, 0, 0, z), nullptr);
    EXPECT_EQ(Count<CBeam6>(), 0);

    drawnIn->collidable = true;
    auto* boss = new CEnemy(nullptr, 0, 200, 0, z, 0);
    boss->kind = kBossTaskKind;
    CBeam6* first = CBeam6::Create(nullptr, 38, 0, 0, z);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->target.Get(), drawnIn);
    EXPECT_FLOAT_EQ(first->goal.y, -300);
    EXPECT_EQ(drawnIn->beamHitCountdown, CBeam6::kLockFrames);
    CBeam6* second = CBeam6::Create(nullptr, 38, 0, 0, z);  // the next picks the boss
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->target.Get(), boss);
    EXPECT_EQ(CBeam6::Create(nullptr, 38, 0, 0, z), nullptr);
    // No laser in a pause or a time stop.
    boss->beamHitCountdown = 0;
    M().timeStop = 1;
    EXPECT_EQ(CBeam6::Create(nullptr, 38, 0, 0, z), nullptr);
    M().timeStop = 0;
}

// The laser swings back 256 behind its start and reaches its target after 30 frames, damaging
// whatever it overlaps every frame, also in a time stop; only the pause holds it. It ends in the
// update in which its frame counter reaches 41.
TEST_F(VolleyTest, LockOnLaserCurvesOntoItsTargetInThirtyFramesAndGlowsTen) {
    const float z = CCollision::kGamePlaneZ;
    auto* enemy = new CEnemy(nullptr, 0, 300, 100, z, 0);
    const int hp = enemy->hitPoints;
    CBeam6* laser = CBeam6::Create(nullptr, 38, -200, -100, z);
    ASSERT_NE(laser, nullptr);
    TaskHandle alive = laser->Handle();
    float leftmost = laser->x;
    M().timeStop = 30;  // a bomb's time stop does not hold it
    for (int f = 1; f <= 30; ++f) {
        laser->Update();
        leftmost = std::min(leftmost, laser->x);
        if (f == 15) {  // the middle of the curve: a quarter start, half control point, a quarter goal
            EXPECT_FLOAT_EQ(laser->x, 0.25f * -200 + 0.5f * (-200 - 256) + 0.25f * 300);
            EXPECT_FLOAT_EQ(laser->y, 0.25f * -100 + 0.5f * 0 + 0.25f * 100);
        }
    }
    M().timeStop = 0;
    EXPECT_LT(leftmost, -250.0f);
    EXPECT_FLOAT_EQ(laser->x, 300);
    EXPECT_FLOAT_EQ(laser->y, 100);
    EXPECT_EQ(hp - enemy->hitPoints, 1);  // it met the enemy on its arrival
    EXPECT_TRUE(laser->hit);
    // The pause holds it: no frame counted, no damage.
    M().modal = 1;
    laser->Update();
    M().modal = 0;
    EXPECT_EQ(laser->frame, 30);
    EXPECT_FALSE(laser->hit);
    for (int f = 31; f <= 40; ++f) laser->Update();
    EXPECT_TRUE(alive);
    EXPECT_NEAR(laser->markerAlpha, 0.0f, 1e-5f);
    EXPECT_EQ(hp - enemy->hitPoints, 11);
    laser->Update();
    EXPECT_FALSE(alive);
    EXPECT_EQ(hp - enemy->hitPoints, 12);  // its last update still hits
}

// A target deleted on the way is forgotten: the laser ends at the target's last position and still
// damages what it meets there.
TEST_F(VolleyTest, LockOnLaserWhoseTargetDiesEndsWhereTheTargetWasSeenLast) {
    const float z = CCollision::kGamePlaneZ;
    auto* enemy = new CEnemy(nullptr, 0, 300, 0, z, 0);
    CBeam6* laser = CBeam6::Create(nullptr, 38, -200, 0, z);
    ASSERT_NE(laser, nullptr);
    for (int f = 0; f < 5; ++f) {
        enemy->y += 10;
        laser->Update();
    }
    delete enemy;
    auto* other = new CEnemy(nullptr, 0, 300, 50, z, 0);
    const int hp = other->hitPoints;
    for (int f = 5; f < 30; ++f) laser->Update();
    EXPECT_FALSE(laser->target);
    EXPECT_FLOAT_EQ(laser->x, 300);
    EXPECT_FLOAT_EQ(laser->y, 50);
    EXPECT_EQ(hp - other->hitPoints, 1);
}

// Which shots shoot down an enemy bullet with hit points, and how much each hit takes.
TEST_F(VolleyTest, ShotsDamageShootableBulletsByTheirRules) {
    Ready(0, false);  // the beams need a player
    const float z = CCollision::kGamePlaneZ;
    struct Row {
        const char* shot;
        int damage;  // 0: flies through
        bool shotEnds;
    };
    const Row table[] = {{"shot", 1, true},      {"option shot", 1, true},      {"beam", 3, true},
                         {"piercing", 0, false}, {"option piercing", 0, false}, {"laser", 1, false}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.shot);
        CBullet* bullet = CBullet::Create(nullptr, BulletParams::Straight(0, 100, 0, z, 0, 0));
        ASSERT_NE(bullet, nullptr);
        bullet->hitPoints = 10;
        CEnemy* lockable = nullptr;
        CPlayerShot* shot = nullptr;
        const std::string name = r.shot;
        if (name == "shot") shot = CShot1::Create(nullptr, 20, 100, 0, z, 3.0f);
        if (name == "option shot") shot = COptionShot1::Create(nullptr, 80, 0, z);
        if (name == "beam") shot = CBeam1::Create(nullptr, 22, 100, 0, z);
        if (name == "piercing") shot = CShot5::Create(nullptr, 100, 0, z);
        if (name == "option piercing") shot = CShot5option::Create(nullptr, 100, 0, z);
        if (name == "laser") {
            // Its first step swings it 16.5 back from its start onto the bullet.
            lockable = new CEnemy(nullptr, 0, 116.5f, 0, z, 0);
            shot = CBeam6::Create(nullptr, 38, 116.5f, 0, z);
            lockable->collidable = false;  // only the bullet is there to meet
        }
        ASSERT_NE(shot, nullptr);
        TaskHandle handle = shot->Handle();
        shot->Update();
        EXPECT_EQ(10 - bullet->hitPoints, r.damage);
        EXPECT_EQ(!handle, r.shotEnds);
        ClearShots();
        delete bullet;
        delete lockable;
        Ready(0, false);
    }
    // A bullet shot down to no hit points is destroyed.
    CBullet* bullet = CBullet::Create(nullptr, BulletParams::Straight(0, 100, 0, z, 0, 0));
    bullet->hitPoints = 2;
    TaskHandle handle = bullet->Handle();
    CBeam1::Create(nullptr, 22, 100, 0, z)->Update();
    EXPECT_FALSE(handle);
}

TEST_F(VolleyTest, FeverPowersTheVolleyLikeAGraze) {
    CPlayer* p = Ready(0, false);
    world_->feverRunning = 1;
    FirePlayerShot(*p, false);
    world_->feverRunning = 0;
    const auto shots = Shots<CShot1>();
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shots[0].motion, 21);
}

TEST_F(VolleyTest, ChargedVolleyTable) {
    for (int type : {0, 1, 2}) {
        for (bool powered : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " powered " << powered);
            CPlayer* p = Ready(type, powered);
            FirePlayerChargedVolley(*p, false);
            const auto beams = Shots<CBeam1>();
            const std::vector<float> dys =
                powered ? std::vector<float>{-38, -6, 26, -70, 58} : std::vector<float>{-38, -6, 26};
            ASSERT_EQ(beams.size(), dys.size());
            for (size_t i = 0; i < dys.size(); ++i) {
                EXPECT_EQ(beams[i].motion, powered ? 23 : 22);
                EXPECT_FLOAT_EQ(beams[i].x, p->x + 72);
                EXPECT_FLOAT_EQ(beams[i].y, p->y + dys[i]);
                EXPECT_FLOAT_EQ(beams[i].vx, 24.0f);
            }
            ClearShots();
        }
    }
    CPlayer* p = Ready(3, true);
    FirePlayerChargedVolley(*p, false);
    auto rows = Shots<CShot1>();
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_FLOAT_EQ(rows[i].y, p->y + 60 - 30.0f * i);
    EXPECT_TRUE(Shots<CBeam1>().empty());
    ClearShots();
    p = Ready(3, false);
    FirePlayerChargedVolley(*p, false);
    rows = Shots<CShot1>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].motion, 30);
    EXPECT_FLOAT_EQ(rows[0].x, p->x + 16);
}

TEST_F(VolleyTest, OptionUnitsFireByType) {
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        CPlayer* p = Ready(type, false);
        p->optionCount = 2;
        p->options[0].x = -300;
        p->options[0].y = -40;
        p->options[1].x = -300;
        p->options[1].y = 60;
        p->frame = 3;  // type 2's units fire on every third frame
        FirePlayerShot(*p, true);
        const auto opt = Shots<COptionShot1>();
        const auto opt5 = Shots<CShot5option>();
        if (type == 2) {
            ASSERT_EQ(opt5.size(), 2u);
            EXPECT_FLOAT_EQ(opt5[0].x, -300 + 64);
            EXPECT_FLOAT_EQ(opt5[1].y, 60);
            EXPECT_TRUE(opt.empty());
        } else if (type == 3) {
            ASSERT_EQ(opt.size(), 4u);
            const float ys[] = {-56, -24, 44, 76};
            for (int i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(opt[i].x, -300 + 32);
                EXPECT_FLOAT_EQ(opt[i].y, ys[i]);
            }
        } else {
            ASSERT_EQ(opt.size(), 2u);
            EXPECT_FLOAT_EQ(opt[0].x, -300 + 32);
            EXPECT_FLOAT_EQ(opt[0].y, -40);
            EXPECT_EQ(opt[0].motion, COptionShot1::kMotion);
        }
        ClearShots();
        // Without options, or on a frame that is not a multiple of 3 for type 2, no unit fires.
        p = Ready(type, false);
        p->optionCount = 2;
        p->frame = 4;
        FirePlayerShot(*p, false);
        EXPECT_TRUE(Shots<COptionShot1>().empty());
        EXPECT_TRUE(Shots<CShot5option>().empty());
        FirePlayerShot(*p, true);
        EXPECT_EQ(Shots<CShot5option>().size() + Shots<COptionShot1>().size(), type == 2 ? 0u : type == 3 ? 4u : 2u);
        // Every charged volley makes type 2's units fire.
        ClearShots();
        p = Ready(type, false);
        p->optionCount = 1;
        p->frame = 4;
        FirePlayerChargedVolley(*p, true);
        EXPECT_EQ(Shots<CShot5option>().size() + Shots<COptionShot1>().size(), type == 3 ? 2u : 1u);
        ClearShots();
    }
}

TEST_F(VolleyTest, UnitsFireNothingWithoutAPlayerOrUnits) {
    OptionUnit unit;
    world_->player = {};
    unit.Fire();
    EXPECT_TRUE(Shots<COptionShot1>().empty());
    CPlayer* p = Ready(0, false);
    p->optionCount = 0;
    FirePlayerShot(*p, true);
    EXPECT_TRUE(Shots<COptionShot1>().empty());
}

TEST_F(VolleyTest, NoShotIsMadeDuringPauseOrTimeStopAndHeldShotsStandStill) {
    CPlayer* p = Ready(0, true);
    M().timeStop = 60;
    FirePlayerShot(*p, true);
    FirePlayerChargedVolley(*p, true);
    EXPECT_TRUE(Shots<CShot1>().empty());
    EXPECT_TRUE(Shots<CBeam1>().empty());
    M().timeStop = 0;
    M().modal = 1;
    EXPECT_EQ(CShot1::Create(nullptr, 20, 0, 0, 1024, 3.0f), nullptr);
    M().modal = 0;

    // A shot made before the time stop counts its frames but neither moves nor hits.
    auto* shot = CShot1::Create(nullptr, 20, 0, 0, CCollision::kGamePlaneZ, 3.0f);
    ASSERT_NE(shot, nullptr);
    auto* enemy = new CEnemy(nullptr, 0, 0, 0, CCollision::kGamePlaneZ, 0);
    const int hp = enemy->hitPoints;
    M().timeStop = 5;
    shot->Update();
    EXPECT_EQ(shot->frame, 1);
    EXPECT_FLOAT_EQ(shot->x, 0);
    EXPECT_EQ(enemy->hitPoints, hp);
    M().timeStop = 0;
    shot->Update();  // hits now and is gone
    EXPECT_EQ(enemy->hitPoints, hp - 1);
    EXPECT_TRUE(Shots<CShot1>().empty());
}

TEST_F(VolleyTest, AStraightShotDamagesOnlyTheFirstEnemyInListOrder) {
    auto* first = new CEnemy(nullptr, 0, 100, 0, CCollision::kGamePlaneZ, 0);
    auto* second = new CEnemy(nullptr, 0, 104, 0, CCollision::kGamePlaneZ, 0);
    auto* off = new CEnemy(nullptr, 0, 100, 0, 900, 0);  // another plane: never met
    const int hp = first->hitPoints;
    CShot1::Create(nullptr, 20, 100, 0, CCollision::kGamePlaneZ, 3.0f)->Update();
    EXPECT_EQ(first->hitPoints, hp - 1);
    EXPECT_EQ(second->hitPoints, hp);
    EXPECT_EQ(off->hitPoints, hp);
    EXPECT_TRUE(Shots<CShot1>().empty());
    EXPECT_EQ(Count<CNormalMoveEffect>(), 1);  // its spark
}

TEST_F(VolleyTest, ShotsLeaveTheFieldBeyondTheirMargin) {
    auto* shot = CShot1::Create(nullptr, 20, 500, 0, CCollision::kGamePlaneZ, 3.0f);
    shot->Update();  // 520.4: inside the margin of 16
    EXPECT_EQ(Shots<CShot1>().size(), 1u);
    shot->Update();
    EXPECT_TRUE(Shots<CShot1>().empty());
    // The option shot is not tested against the left edge (it only flies right).
    auto* opt = COptionShot1::Create(nullptr, -700, 0, CCollision::kGamePlaneZ);
    opt->Update();
    EXPECT_EQ(Shots<COptionShot1>().size(), 1u);
}

TEST_F(VolleyTest, PiercingShotDamagesEveryFrameOfOverlap) {
    // A big enemy 200 wide: the shot (40 long, 40.4 a frame) overlaps it for several frames.
    auto* big = new CEnemy(nullptr, 0, 200, 0, CCollision::kGamePlaneZ, 0);
    big->hitRects[0] = {-100, -20, 100, 20};
    auto* small = new CEnemy(nullptr, 0, 200, 0, CCollision::kGamePlaneZ, 0);
    const int hp = big->hitPoints;
    auto* shot = CShot5::Create(nullptr, 50, 0, CCollision::kGamePlaneZ);
    int frames = 0;
    for (int i = 0; i < 12 && !Shots<CShot5>().empty(); ++i) {
        const float left = shot->x - 20, right = shot->x + 20;
        if (right >= 100 && left <= 300) ++frames;
        shot->Update();
    }
    EXPECT_GT(frames, 3);
    EXPECT_EQ(big->hitPoints, hp - frames);
    EXPECT_LT(small->hitPoints, hp);  // both overlapped enemies take damage

    // The option twin stops at the first.
    const int before = big->hitPoints;
    auto* opt = CShot5option::Create(nullptr, 200, 0, CCollision::kGamePlaneZ);
    opt->Update();
    EXPECT_EQ(big->hitPoints, before - 1);
    EXPECT_TRUE(Shots<CShot5option>().empty());
}

TEST_F(VolleyTest, ChargedBeamPowerFallsOnFramesWithoutAHit) {
    Ready(0, false);  // beams need a player
    // The enemy stands k frames of flight ahead: a beam hitting in its first update deals 3,
    // in its second 2, from its third on 1.
    const int expected[] = {3, 2, 1, 1};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        auto* e = new CEnemy(nullptr, 0, 24.0f * k + 50, 300, CCollision::kGamePlaneZ, 0);
        const int hp = e->hitPoints;
        auto* beam = CBeam1::Create(nullptr, 22, 0, 300, CCollision::kGamePlaneZ);
        for (int i = 0; i <= k; ++i) beam->Update();
        EXPECT_EQ(hp - e->hitPoints, expected[k]);
        EXPECT_TRUE(Shots<CBeam1>().empty());
        delete e;
    }
    // Without a player the beam ends.
    auto* beam = CBeam1::Create(nullptr, 22, 0, 0, CCollision::kGamePlaneZ);
    world_->player = {};
    beam->Update();
    EXPECT_TRUE(Shots<CBeam1>().empty());
}

TEST_F(VolleyTest, LettingGoOfTheChargeBurstsTheBeamsOfTypesZeroAndOne) {
    ASSERT_NE(g_GlobalConfig, nullptr);
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        g_GlobalConfig->effectMode = mode;
        CPlayer* p = Ready(0, true);
        FirePlayerChargedVolley(*p, false);
        ASSERT_EQ(Shots<CBeam1>().size(), 5u);
        p->CancelCharge();
        EXPECT_TRUE(Shots<CBeam1>().empty());
        EXPECT_EQ(Count<CSparkEffectSub>(), mode > 1 ? 5 * CBeam1::kBurstParticles : 0);
        KillTasksOfKind(CEffectTask::kTaskKind);
        ClearShots();
    }
    // Type 2's beams fly on.
    CPlayer* p = Ready(2, false);
    FirePlayerChargedVolley(*p, false);
    p->CancelCharge();
    EXPECT_EQ(Shots<CBeam1>().size(), 3u);
}

}  // namespace
}  // namespace playertest
