// The StgEnemy_ functions: every creator with its kind's values, clearing, the three pushes on
// physics bodies, and the setters and getters of the current enemy.
#include <cmath>
#include <memory>
#include <vector>

#include "shooting/actors/enemy_kinds.h"
#include "tests/shooting_actors/actor_fixture.h"
#include "tests/support/sample_data.h"
#include "tests/support/task_scan.h"

namespace {

using actortest::ActorWorld;
using actortest::StandingPlayer;
using tolvimar::CEnemy;

class EnemyApi : public ActorWorld {
protected:
    // The last enemy-like task created (kinds 22 and 25) in list order, other than `skip`.
    static CEnemy* Newest(const CEnemy* skip = nullptr) {
        CEnemy* found = nullptr;
        ForEachTask([&](Task* t) {
            if (auto* e = dynamic_cast<CEnemy*>(t); e && e != skip) found = e;
        });
        return found;
    }
    // An enemy made current, as its coroutine would be while it runs.
    CEnemy* CurrentAt(float x, float y) {
        auto* e = new CEnemy(nullptr, 0, x, y, 1024, 0);
        g_CurrentEnemy = e->Handle();
        return e;
    }
};

// Each creator makes its kind with the kind's values; the named function receives (motion, x, y,
// z, parameter) at the enemy's first update, not during the call. Children and workers ride on
// the enemy current at the call.
TEST_F(EnemyApi, CreatorsTable) {
    ASSERT_TRUE(Run("function spy(m, x, y, z, p) args = {m, x, y, z, p} coroutine.yield() end"));
    struct Case {
        const char* call;
        int32_t kind;
        float priority;
        int32_t margin;
        float explosion;
        int body;  // -1 none, else the b2BodyType
        double m, x, y, z, p;
    } cases[] = {
        {"StgEnemy_Create('spy', 3, 10, 20, 0.5)", 22, 1002, 16, 1, -1, 3, 10, 20, 1024, 0.5},
        {"StgEnemy_Create3D('spy', 3, 10, 20, 600, 0.5)", 22, 1002, 16, 1, -1, 3, 10, 20, 600, 0.5},
        {"StgEnemy_CreateChild('spy', 1, 2, 3, 4)", 22, 1002, 16, 1, -1, 1, 2, 3, 1024, 4},
        {"StgEnemy_CreateChild3D('spy', 1, 2, 3, 5, 4)", 22, 1002, 16, 1, -1, 1, 2, 3, 5, 4},
        {"StgEnemy_CreateWorker('spy', 1, 2, 3, 4)", 22, 1002, 16, 1, -1, 1, 2, 3, 1024, 4},
        {"StgEnemy_CreateWorker3D('spy', 1, 2, 3, 5, 4)", 22, 1002, 16, 1, -1, 1, 2, 3, 5, 4},
        {"StgEnemy_CreateSnake('spy', 1, 2, 3, 4)", 22, 1002, 256, 2, -1, 1, 2, 3, 1024, 4},
        {"StgEnemy_CreateSnake3D('spy', 1, 2, 3, 5, 4)", 22, 1002, 256, 2, -1, 1, 2, 3, 5, 4},
        {"StgEnemy_CreateLarge('spy', 1, 2, 3, 4)", 22, 1002, 256, 2, -1, 1, 2, 3, 1024, 4},
        {"StgEnemy_CreateLarge3D('spy', 1, 2, 3, 5, 4)", 22, 1002, 256, 2, -1, 1, 2, 3, 5, 4},
        {"StgEnemy_CreateBoss('spy', 7, 8)", 25, 995, 16, 1, -1, 0, 7, 8, 1024, 0},
        {"StgEnemy_CreateBoss3D('spy', 7, 8, 9)", 25, 995, 16, 1, -1, 0, 7, 8, 9, 0},
        {"StgEnemy_CreateDynamicCircleBody('spy', 1, 64, 32, 4)", 22, 1002, 16, 1, b2_dynamicBody, 1, 64, 32, 1024, 4},
        {"StgEnemy_CreateDynamicBody('spy', 1, 64, 32, 4)", 22, 1002, 16, 1, b2_dynamicBody, 1, 64, 32, 1024, 4},
        {"StgEnemy_CreateDynamicBigBody('spy', 1, 64, 32, 4)", 22, 1002, 256, 2, b2_dynamicBody, 1, 64, 32, 1024, 4},
        {"StgEnemy_CreateStaticBigBody('spy', 1, 64, 32, 4)", 22, 1002, 256, 2, b2_staticBody, 1, 64, 32, 1024, 4},
        // A motion given as a fraction is truncated.
        {"StgEnemy_Create('spy', 2.9, -1, -2, -3)", 22, 1002, 16, 1, -1, 2, -1, -2, 1024, -3},
    };
    for (const Case& c : cases) {
        KillTasksOfKind(22);
        KillTasksOfKind(25);
        const CEnemy* parent = CurrentAt(500, 300);
        ASSERT_TRUE(Run("args = nil " + std::string(c.call))) << c.call;
        CEnemy* e = Newest(parent);
        ASSERT_NE(e, nullptr) << c.call;
        EXPECT_EQ(e->kind, c.kind) << c.call;
        EXPECT_EQ(e->GetPriority(), c.priority) << c.call;
        EXPECT_EQ(e->margin, c.margin) << c.call;
        EXPECT_EQ(e->explosionSize, c.explosion) << c.call;
        EXPECT_EQ(e->sprite, nullptr);
        if (c.body < 0) {
            EXPECT_EQ(e->body, nullptr) << c.call;
        } else {
            ASSERT_NE(e->body, nullptr) << c.call;
            EXPECT_EQ(e->body->GetType(), c.body) << c.call;
            EXPECT_FLOAT_EQ(e->body->GetPosition().x, 2.0f);
            EXPECT_FLOAT_EQ(e->body->GetPosition().y, 1.0f);
        }
        EXPECT_TRUE(Run("ran = args ~= nil"));
        EXPECT_FALSE(GlobalBool("ran")) << c.call;
        Frame();
        ASSERT_TRUE(Run("a1, a2, a3, a4, a5 = args[1], args[2], args[3], args[4], args[5]")) << c.call;
        EXPECT_EQ(Global("a1"), c.m) << c.call;
        EXPECT_EQ(Global("a2"), c.x) << c.call;
        EXPECT_EQ(Global("a3"), c.y) << c.call;
        EXPECT_EQ(Global("a4"), c.z) << c.call;
        EXPECT_EQ(Global("a5"), c.p) << c.call;
    }
}

// Collidable enemies vanish without a drop; bosses, untouchable enemies and other tasks stay;
// corpses go. Called from an enemy's own coroutine it ends that enemy too, safely.
TEST_F(EnemyApi, AllClearVanishesCollidableEnemiesOnly) {
    struct Corpse : Task {
        Corpse() { kind = 23; }
        void Update() override {}
        void Draw() override {}
    };
    ASSERT_TRUE(Run("function clearer() StgEnemy_AllClear() coroutine.yield() end"));
    auto* plain = new CEnemy(nullptr, 0, 1, 0, 1024, 0);
    auto* ghost = new CEnemy(nullptr, 0, 2, 0, 1024, 0);
    ghost->collidable = false;
    CEnemy* boss = tolvimar::MakeEnemy(tolvimar::EnemyKind::kBoss, 0, 3, 0, 1024, 0, TaskHandle());
    new Corpse();
    auto* caller = new CEnemy(nullptr, 0, 4, 0, 1024, 0);
    caller->SetScript("clearer");
    TaskHandle p = plain->Handle(), g = ghost->Handle(), b = boss->Handle(), c = caller->Handle();
    Frame();
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    EXPECT_TRUE(g);
    EXPECT_TRUE(b);
    EXPECT_EQ(Count(23), 0);
    EXPECT_EQ(Crashes().size(), 2u);
    EXPECT_EQ(Items(), 0);  // no drops
}

// Pushes act only on an awake dynamic body of the current enemy; a sleeping body is not woken.
TEST_F(EnemyApi, ForcesOnlyMoveAnAwakeDynamicBody) {
    enum Body { kNone, kStatic, kAsleep, kAwake };
    for (Body which : {kNone, kStatic, kAsleep, kAwake}) {
        CEnemy* e = CurrentAt(0, 0);
        if (which == kStatic) e->CreateStaticBody();
        if (which == kAsleep || which == kAwake) e->CreateDynamicBody();
        e->CreateBoxFixture();  // 16 x 16 pixels: half a metre square at density 0.6
        if (which == kAsleep) e->body->SetAwake(false);
        ASSERT_TRUE(Run("StgEnemy_AddImpact(32, -64) StgEnemy_AddForce(3200, 0) StgEnemy_AddTorque(5)"));
        if (!e->body) {
            delete e;
            continue;
        }
        const b2Vec2 v = e->body->GetLinearVelocity();
        if (which == kAwake) {
            const float invMass = 1.0f / e->body->GetMass();  // 0.15 kg
            EXPECT_FLOAT_EQ(e->body->GetMass(), 0.15f);
            EXPECT_FLOAT_EQ(v.x, 1.0f * invMass);
            EXPECT_FLOAT_EQ(v.y, -2.0f * invMass);
            EXPECT_EQ(e->body->GetAngularVelocity(), 0.0f);  // the torque acts at the next step
        } else {
            EXPECT_EQ(v.x, 0.0f) << which;
            EXPECT_EQ(v.y, 0.0f) << which;
            EXPECT_EQ(e->body->IsAwake(), which == kStatic ? false : which == kAwake) << which;
        }
        delete e;
    }
}

// Every setter read back through its getter or the enemy's field.
TEST_F(EnemyApi, SettersAndGettersRoundTrip) {
    CEnemy* e = CurrentAt(30, 40);
    struct Case {
        const char* script;
        const char* probe;  // an expression whose number must equal `expected`
        double expected;
    } cases[] = {
        {"StgEnemy_SetMotion(6)", "0", 0},
        {"StgEnemy_SetOutSize(99)", "0", 0},
        {"StgEnemy_SetHitPoint(321)", "0", 0},
        {"StgEnemy_SetAngle(0.375)", "StgEnemy_GetAngle()", 0.375},
        {"StgEnemy_SetDamageMotion(11)", "StgEnemy_GetDamageMotion()", 11},
        {"StgEnemy_SetDeathMotion(12)", "StgEnemy_GetDeathMotion()", 12},
        {"StgEnemy_SetItemType(4)", "StgEnemy_GetItemType()", 4},
        {"StgEnemy_SetStatus(-7)", "StgEnemy_GetStatus()", -7},
        {"StgEnemy_SetPosition(5, 6)", "StgEnemy_GetX() * 1000 + StgEnemy_GetY()", 5006},
        {"StgEnemy_SetGlowFlag(false)", "StgEnemy_GetGlowFlag() and 1 or 0", 0},
        {"StgEnemy_SetVisible(false)", "StgEnemy_GetVisible() and 1 or 0", 0},
        {"StgEnemy_SetVisible(true)", "StgEnemy_GetVisible() and 1 or 0", 1},
        {"", "StgEnemy_GetParentStatus()", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string(c.script) + " probe = " + c.probe)) << c.script;
        EXPECT_EQ(Global("probe"), c.expected) << c.script;
    }
    e->frame = 9;
    ASSERT_TRUE(Run("StgEnemy_SetMotion(6) StgEnemy_SetOutFlag(false) StgEnemy_SetHitFlag(false) "
                    "StgEnemy_SetScale(2, 3) StgEnemy_SetAlpha(0.25) StgEnemy_SetDeathVoice(5) "
                    "StgEnemy_SetDeathSE(6) StgEnemy_SetMoveAngle(true) StgEnemy_SetHitBack(-1, 2) "
                    "StgEnemy_SetAutoLR(true) StgEnemy_SetExplosionSize(1.5) StgEnemy_SetAttachStage(true) "
                    "StgEnemy_SetNextFunction('phase2', true) StgEnemy_SetTimeOverFunction('late') "
                    "StgEnemy_SetPosition3D(7, 8, 900) StgEnemy_LoadLifeGauge('x.png', 1, 2) "
                    "StgEnemy_AddTale(10, 3) StgEnemy_CloseLifeBar() StgEnemy_SetLifeGaugeNo(2)"));
    EXPECT_EQ(e->motion, 6);
    EXPECT_EQ(e->frame, 0);
    EXPECT_EQ(e->margin, 99);
    EXPECT_EQ(e->hitPoints, 321);
    EXPECT_FALSE(e->checkOutside);
    EXPECT_FALSE(e->collidable);
    EXPECT_EQ(e->scaleX, 2);
    EXPECT_EQ(e->scaleY, 3);
    EXPECT_EQ(e->alpha, 0.25f);
    EXPECT_EQ(e->deathVoice, 5);
    EXPECT_EQ(e->deathSound, 6);
    EXPECT_EQ(e->moveAngle, 1);
    EXPECT_EQ(e->knockBackX, -1);
    EXPECT_EQ(e->knockBackY, 2);
    EXPECT_EQ(e->autoLeftRight, 1);
    EXPECT_EQ(e->explosionSize, 1.5f);
    EXPECT_EQ(e->attachToStage, 1);
    EXPECT_EQ(e->nextFunction, "phase2");
    EXPECT_EQ(e->nextFunctionFlag, 1);
    EXPECT_EQ(e->timeOverFunction, "late");
    EXPECT_EQ(e->x, 7);
    EXPECT_EQ(e->z, 900);
    EXPECT_EQ(e->glow, 0);
}

// The draw offset (a parent's position for children) counts in GetX/GetY; SetPosition keeps the
// depth, however often it is called.
TEST_F(EnemyApi, PositionWithAnOffset) {
    CEnemy* e = CurrentAt(10, 5);
    e->offsetX = 100;
    e->offsetY = -5;
    e->offsetZ = 24;
    ASSERT_TRUE(Run("x, y = StgEnemy_GetX(), StgEnemy_GetY()"));
    EXPECT_EQ(Global("x"), 110);
    EXPECT_EQ(Global("y"), 0);
    e->z = 1000;
    ASSERT_TRUE(Run("for i = 1, 10 do StgEnemy_SetPosition(1, 2) end"));
    EXPECT_EQ(e->z, 1000);
    EXPECT_EQ(e->DrawnZ(), 1024);
}

TEST_F(EnemyApi, ScoreScalesWithDifficulty) {
    CEnemy* e = CurrentAt(0, 0);
    const std::pair<int, int32_t> cases[] = {{2, 300}, {3, 600}, {4, 900}};
    for (const auto& [difficulty, stored] : cases) {
        data_->SetDifficulty(difficulty);
        ASSERT_TRUE(Run("StgEnemy_SetScore(300)"));
        EXPECT_EQ(e->scoreValue, stored) << difficulty;
    }
    ASSERT_TRUE(Run("StgEnemy_SetScore(2000000000)"));  // saturates instead of wrapping
    EXPECT_EQ(e->scoreValue, 2147483647);
}

TEST_F(EnemyApi, PlayerDirectionInTheDrawnAngleConvention) {
    CurrentAt(100, 100);
    ASSERT_TRUE(Run("d = StgEnemy_GetPlayerDirection()"));
    EXPECT_EQ(Global("d"), 0);  // no player
    const struct {
        float px, py;
        double turns;
    } cases[] = {{200, 100, 0.5}, {100, 200, 0.25}, {0, 100, 0.0}, {100, 0, 0.75}};
    for (const auto& c : cases) {
        auto* p = new StandingPlayer(c.px, c.py);
        world_->player = p->Handle();
        ASSERT_TRUE(Run("d = StgEnemy_GetPlayerDirection()"));
        EXPECT_NEAR(Global("d"), c.turns, 1e-6) << c.px << "," << c.py;
        delete p;
    }
}

// A hit raises the flag at the next worked-out frame; reading it clears it.
TEST_F(EnemyApi, GetHitAnswersOnce) {
    CSprite sprite;
    CEnemy* e = CurrentAt(0, 0);
    e->sprite = &sprite;
    e->Damage(1);
    Frame();
    g_CurrentEnemy = e->Handle();
    ASSERT_TRUE(Run("h1 = StgEnemy_GetHit() h2 = StgEnemy_GetHit()"));
    EXPECT_TRUE(GlobalBool("h1"));
    EXPECT_FALSE(GlobalBool("h2"));
    e->sprite = nullptr;
}

// A boss's gauge takes hit points as the current row's level and maximum; 0 gives 1000.
TEST_F(EnemyApi, HitPointsReachTheLifeGauge) {
    struct Gauge : Task, tolvimar::ILifeGauge {
        void Update() override {}
        void Draw() override {}
        void SetCurrentRow(int32_t r) override { row = r; }
        void SetCurrentRowLevel(float l, float m) override {
            level = l;
            maximum = m;
        }
        void TakeHit(float) override {}
        void Close() override {}
        int32_t row = -1;
        float level = -1, maximum = -1;
    };
    CEnemy* e = CurrentAt(0, 0);
    ASSERT_TRUE(Run("StgEnemy_SetHitPoint(50) StgEnemy_SetLifeGaugeNo(1)"));  // no gauge: hit points only
    EXPECT_EQ(e->hitPoints, 50);
    auto* gauge = new Gauge();
    e->lifeGauge = gauge->Handle();
    const std::pair<int, float> cases[] = {{800, 800.0f}, {0, 1000.0f}, {-5, -5.0f}};
    for (const auto& [hp, maximum] : cases) {
        ASSERT_TRUE(Run("StgEnemy_SetHitPoint(" + std::to_string(hp) + ")"));
        EXPECT_EQ(gauge->level, static_cast<float>(hp));
        EXPECT_EQ(gauge->maximum, maximum);
    }
    ASSERT_TRUE(Run("StgEnemy_SetLifeGaugeNo(2)"));
    EXPECT_EQ(gauge->row, 2);
}

// Without a current enemy (none yet, or deleted) setters change nothing and getters answer 0.
TEST_F(EnemyApi, NoCurrentEnemy) {
    const char* getters = "v = StgEnemy_GetX() + StgEnemy_GetY() + StgEnemy_GetAngle() + StgEnemy_GetStatus() "
                          "+ StgEnemy_GetItemType() + StgEnemy_GetDamageMotion() + StgEnemy_GetPlayerDirection() "
                          "b = StgEnemy_GetHit() or StgEnemy_GetVisible() or StgEnemy_GetGlowFlag()";
    ASSERT_TRUE(Run(getters));
    EXPECT_EQ(Global("v"), 0);
    EXPECT_FALSE(GlobalBool("b"));
    CEnemy* e = CurrentAt(3, 4);
    delete e;
    ASSERT_TRUE(Run("StgEnemy_SetHitPoint(1) StgEnemy_SetPosition(1, 1) StgEnemy_AddForce(1, 1) StgEnemy_SetSprite(0)"));
    ASSERT_TRUE(Run(getters));
    EXPECT_EQ(Global("v"), 0);
    EXPECT_EQ(Enemies(), 0);
}

}  // namespace

namespace {

// An enemy moving itself to another priority from its script, during the update walk: every
// task of the list is updated exactly once in that frame.
TEST_F(EnemyApi, SetPriorityDuringTheUpdateWalkVisitsEveryTaskOnce) {
    struct Counter : Task {
        explicit Counter(float p) { SetPriority(p); }
        void Update() override { ++updates; }
        void Draw() override {}
        int updates = 0;
    };
    ASSERT_TRUE(Run("function mover(m, x, y, z, p) while true do StgEnemy_SetPriority(p) "
                    "coroutine.yield() StgEnemy_SetPriority(1002) coroutine.yield() end end"));
    std::vector<Counter*> counters;
    for (float p : {500.0f, 1001.0f, 1003.0f, 1500.0f, 3000.0f}) counters.push_back(new Counter(p));
    for (float target : {2000.0f, 100.0f}) {
        auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, target);
        e->SetScript("mover");
    }
    for (int frame = 1; frame <= 4; ++frame) {
        Frame();
        for (Counter* c : counters) EXPECT_EQ(c->updates, frame) << c->GetPriority();
        ForEachTaskOfKind(CEnemy::kTaskKind, [&](Task* t) { EXPECT_EQ(static_cast<CEnemy*>(t)->frame, frame); });
    }
}

}  // namespace

namespace {

// An enemy drawn with a part-animation sprite takes the hit box of the shown frame (the sample
// sprites carry a 24 x 24 box around the origin), drawn or not, and is hit through it.
TEST_F(EnemyApi, HitRectanglesComeFromTheSpritesFrame) {
    vgtest::WriteSampleData(h);
    ASSERT_TRUE(Run("slot = Sprite_Load('enemy\\\\zako\\\\zako.ssf')\n"
                    "function zako() StgEnemy_SetSprite(slot) while true do coroutine.yield() end end\n"
                    "StgEnemy_Create('zako', 0, 100, 50, 0)"));
    CEnemy* e = Newest();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hitRectCount, 1);
    EXPECT_EQ(e->hitRects[0].left, -8);  // the default box until a frame is shown
    Frame();
    ASSERT_NE(e->sprite, nullptr);
    ASSERT_EQ(e->hitRectCount, 1);
    EXPECT_EQ(e->hitRects[0].left, -12);
    EXPECT_EQ(e->hitRects[0].top, -12);
    EXPECT_EQ(e->hitRects[0].right, 12);
    EXPECT_EQ(e->hitRects[0].bottom, 12);
    auto* shot = new tolvimar::CCollision(119, 50, nullptr, 1024);
    shot->hitRects[0] = {-8, -8, 8, 8};
    EXPECT_TRUE(shot->HitTest(*e));
    shot->x = 120;  // touching edges
    EXPECT_FALSE(shot->HitTest(*e));
    // Releasing the slot drops the sprite instead of leaving the enemy on freed memory.
    ASSERT_TRUE(Run("Sprite_Release(slot)"));
    Frame();
    EXPECT_EQ(e->sprite, nullptr);
}

}  // namespace

namespace {

// A hostile script's numbers: every call that passes NaN or an infinity (positions, sizes, scales,
// forces, torques, impulses, speeds, angles), or pushes a body or sets the gravity with a number
// beyond a billion, is reported once, naming the function, and changes nothing; the world's bodies
// keep finite places and the script goes on.
TEST_F(EnemyApi, UnusableNumbersAreReportedAndTheCallSkipped) {
    data_->SetExMode(1);
    CEnemy* pushed = CurrentAt(0, 0);
    pushed->CreateDynamicBody();
    pushed->CreateBoxFixture();
    CEnemy* neighbour = new CEnemy(nullptr, 0, 10, 0, 1024, 0);  // touching the pushed one
    neighbour->CreateDynamicBody();
    neighbour->CreateBoxFixture();
    const int before = Enemies();
    const struct {
        const char* call;
        const char* function;
    } cases[] = {
        {"StgEnemy_CreateDynamicBody('', 0, 0/0, 0, 0)", "StgEnemy_CreateDynamicBody"},
        {"StgEnemy_CreateDynamicCircleBody('', 0, 0, 1/0, 0)", "StgEnemy_CreateDynamicCircleBody"},
        {"StgEnemy_CreateStaticBigBody('', 0, -1/0, 0, 0)", "StgEnemy_CreateStaticBigBody"},
        {"StgEnemy_CreateDynamicBigBody('', 0, 0, 0, 0/0)", "StgEnemy_CreateDynamicBigBody"},
        {"StgEnemy_Create('', 0, 0, 0, 0/0)", "StgEnemy_Create"},
        {"StgEnemy_CreateBoss3D('', 0, 0, -1/0)", "StgEnemy_CreateBoss3D"},
        {"StgEnemy_AddForce(0/0, 0)", "StgEnemy_AddForce"},
        {"StgEnemy_AddForce(3e38, 3e38)", "StgEnemy_AddForce"},
        {"StgEnemy_AddTorque(2e9)", "StgEnemy_AddTorque"},
        {"System_SetGravity(0, 1e10)", "System_SetGravity"},
        {"StgEnemy_AddImpact(0, 1/0)", "StgEnemy_AddImpact"},
        {"StgEnemy_AddTorque(-1/0)", "StgEnemy_AddTorque"},
        {"StgEnemy_SetPosition(0/0, 0)", "StgEnemy_SetPosition"},
        {"StgEnemy_SetScale(1, 0/0)", "StgEnemy_SetScale"},
        {"StgEnemy_SetAngle(0/0)", "StgEnemy_SetAngle"},
        {"StgEnemy_SetAlpha(1/0)", "StgEnemy_SetAlpha"},
        {"Bullet_Directional(0, 0, 0, 0/0, 3)", "Bullet_Directional"},
        {"Effect_Create2D(0, 0, 1100, 1/0, 0)", "Effect_Create2D"},
        {"System_SetGravity(0/0, 10)", "System_SetGravity"},
    };
    for (const auto& c : cases) {
        const size_t boxes = h.Boxes().size();
        ASSERT_TRUE(Run(c.call)) << c.call;
        const std::vector<std::string> all = h.Boxes();
        ASSERT_EQ(all.size(), boxes + 1) << c.call;
        EXPECT_EQ(all.back().rfind(std::string(c.function) + ": argument ", 0), 0u) << all.back();
    }
    EXPECT_EQ(Enemies(), before);
    EXPECT_EQ(pushed->x, 0.0f);
    EXPECT_EQ(pushed->scaleX, 1.0f);
    EXPECT_EQ(Count(24), 0);  // no bullet
    const b2Vec2 gravity = h.main().physicsWorld->GetGravity();
    EXPECT_TRUE(std::isfinite(gravity.x));
    // Large numbers go through (a place beyond a float's range is held at its end); the bodies
    // step (EX mode) and stay finite.
    const size_t boxesBefore = h.Boxes().size();
    ASSERT_TRUE(
        Run("StgEnemy_AddForce(1e9, -1e9) StgEnemy_SetHitPoint(999999999)\n"
            "StgEnemy_CreateStaticBigBody('', 0, -1e300, 0, 0)"));
    EXPECT_EQ(h.Boxes().size(), boxesBefore);
    EXPECT_EQ(pushed->hitPoints, 999999999);
    EXPECT_EQ(Enemies(), before + 1);
    for (int i = 0; i < 10; ++i) h.RunFrames(1);
    for (const CEnemy* e : {pushed, neighbour}) {
        const b2Vec2 p = e->body->GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    // A string that reads as such a number is a wrong argument.
    CEnemy* plain = CurrentAt(7, 7);
    const size_t boxes = h.Boxes().size();
    ASSERT_TRUE(Run("StgEnemy_SetPosition('nan', 5)"));
    ASSERT_EQ(h.Boxes().size(), boxes + 1);
    EXPECT_EQ(h.Boxes().back().rfind("incorrect argument: ", 0), 0u) << h.Boxes().back();
    EXPECT_NE(h.Boxes().back().find("argument #1 to 'StgEnemy_SetPosition' (number expected, got string)"),
              std::string::npos)
        << h.Boxes().back();
    EXPECT_EQ(plain->x, 0.0f);
    EXPECT_EQ(plain->y, 5.0f);
    delete plain;
    data_->SetExMode(0);
    delete neighbour;
    delete pushed;
}

}  // namespace

namespace {

// With every coroutine slot taken, an enemy whose coroutine cannot be made counts its script as
// ended: it deletes itself at its first update instead of staying, unseen and hittable, for good.
// An enemy the world makes without a script (a snake's segment) lives on.
TEST_F(EnemyApi, AnEnemyWhoseCoroutineCannotBeMadeEndsAtItsFirstUpdate) {
    ASSERT_TRUE(Run("function idle() while true do coroutine.yield() end end"));
    std::vector<std::unique_ptr<CLuaThread>> taken;
    while (world_->Lua()->UsedThreadSlots() < CLua::kThreadSlots)
        taken.push_back(std::make_unique<CLuaThread>(world_->Lua(), "idle"));
    auto* plain = new CEnemy(nullptr, 0, 0, 0, 1024, 0);  // never given a script
    const size_t boxes = h.Boxes().size();
    ASSERT_TRUE(Run("StgEnemy_Create('idle', 0, 100, 0, 0) StgEnemy_CreateBoss('idle', 0, 0)"));
    EXPECT_EQ(h.Boxes().size(), boxes + 2);  // the host's own report of each failure
    EXPECT_EQ(Enemies(), 2);
    EXPECT_EQ(Count(25), 1);  // the boss
    Frame();
    EXPECT_EQ(Enemies(), 1);
    EXPECT_EQ(Count(25), 0);
    EXPECT_EQ(vgtest::FirstTask<CEnemy>(), plain);
    taken.clear();
    delete plain;
}

}  // namespace
