// The enemy kinds: children and workers riding on a parent (also one deleted during a time stop),
// snakes dragging their segments, large enemies' explosion area and next phase, bosses feeding a
// shared gauge, and the physics-bodied kinds.
#include <cmath>
#include <numbers>

#include "shooting/actors/enemy_kinds.h"
#include "shooting/hud/stage_clear.h"
#include "tests/shooting_actors/actor_fixture.h"
#include "tests/support/sample_data.h"
#include "tests/support/task_scan.h"

namespace {

using actortest::ActorWorld;
using tolvimar::CEnemy;
using tolvimar::EnemyKind;

class EnemyKinds : public ActorWorld {
protected:
    template <class T = CEnemy>
    static T* Make(EnemyKind kind, float x, float y, TaskHandle parent = TaskHandle()) {
        auto* e = dynamic_cast<T*>(tolvimar::MakeEnemy(kind, 0, x, y, 1024, 0, parent));
        EXPECT_NE(e, nullptr);
        return e;
    }
    template <class T>
    static int CountOf() {
        return vgtest::CountTasks<T>();
    }
    template <class T>
    static T* FirstOf() {
        return vgtest::FirstTask<T>();
    }
    static std::vector<tolvimar::CBigEnemyCrash*> BigCrashes() {
        std::vector<tolvimar::CBigEnemyCrash*> found;
        ForEachTask([&](Task* t) {
            if (auto* c = dynamic_cast<tolvimar::CBigEnemyCrash*>(t)) found.push_back(c);
        });
        return found;
    }
    void LoadSampleData() { vgtest::WriteSampleData(h); }
};

// A child made at (0, 0) by its parent's script shows at the parent's place and follows it; it
// reads the parent's status. When the parent is killed the child dies on its next update with
// an explosion and its drop where it was shown, and no score of its own.
TEST_F(EnemyKinds, ChildRidesOnItsParentAndDiesWithoutScoreWhenItIsGone) {
    ASSERT_TRUE(
        Run("function parent() StgEnemy_SetStatus(7) StgEnemy_CreateChild('kid', 3, 0, 0, 0)\n"
            "  while true do coroutine.yield() end end\n"
            "function kid() while true do coroutine.yield() end end"));
    auto* parent = new CEnemy(nullptr, 0, 100, 50, 1024, 0);
    parent->SetScript("parent");
    Frame();  // the parent runs and makes the child, which runs in the same walk
    auto* child = FirstOf<tolvimar::CChildEnemy>();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->motion, 3);
    EXPECT_EQ(child->x, 0);
    EXPECT_EQ(child->DrawnX(), 100);
    EXPECT_EQ(child->DrawnY(), 50);
    EXPECT_EQ(child->GetParentStatus(), 7);
    parent->vx = 2;
    parent->offsetY = 10;  // the parent's own offset carries over
    Frames(5);
    EXPECT_EQ(child->DrawnX(), 110);
    EXPECT_EQ(child->DrawnY(), 60);

    const TaskHandle kid = child->Handle();
    child->x = 5;  // now shown at (115, 60)
    const int64_t before = Score();
    parent->Damage(1000);
    EXPECT_EQ(Score() - before, 500);  // the parent's points
    EXPECT_TRUE(kid);
    EXPECT_EQ(child->GetParentStatus(), 0);
    const size_t crashes = Crashes().size(), items = Items();
    Frame();
    EXPECT_FALSE(kid);
    ASSERT_EQ(Crashes().size(), crashes + 1);
    EXPECT_EQ(Crashes().back()->x, 115);  // where it was shown, not at its own (5, 0)
    EXPECT_EQ(Crashes().back()->y, 60);
    EXPECT_EQ(Items(), items + 1);  // the child's drop
    EXPECT_EQ(Score() - before, 500);
    EXPECT_EQ(Enemies(), 0);
}

// A child's BulletML pattern runs twice a frame: twice the distance of a plain enemy's.
TEST_F(EnemyKinds, ChildsRunnerStepsTwiceAFrame) {
    ASSERT_TRUE(LoadDocument(0,
                             "<action label=\"top\"><changeSpeed><speed>2</speed><term>1</term></changeSpeed>"
                             "<wait>1000</wait></action>"));
    auto* parent = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    auto* plain = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    auto* child = Make(EnemyKind::kChild, 0, 0, parent->Handle());
    for (CEnemy* e : {plain, child}) {
        g_CurrentEnemy = e->Handle();
        CEnemy::AttachBulletML(0);
    }
    Frames(4);  // both at full speed
    const float plainX = plain->x, childX = child->x;
    Frames(10);
    EXPECT_NEAR(plain->x - plainX, 20.0f, 1e-3);
    EXPECT_NEAR(child->x - childX, 40.0f, 1e-3);
}

// A worker acts on itself as the current enemy, sits in its parent's frame, cannot be hit and
// is never culled; it ends with its script or with its parent, without an explosion.
TEST_F(EnemyKinds, WorkerRunsItsScriptOnItselfAndEndsWithItsParent) {
    ASSERT_TRUE(
        Run("function w() StgEnemy_SetStatus(9) wx = StgEnemy_GetX() coroutine.yield()\n"
            "  while not stop do coroutine.yield() end end"));
    auto* parent = new CEnemy(nullptr, 0, 200, 100, 1024, 0);
    g_CurrentEnemy = parent->Handle();
    ASSERT_TRUE(Run("StgEnemy_CreateWorker('w', 0, 5, -5, 0)"));
    auto* worker = FirstOf<tolvimar::CEnemyWorker>();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->collidable);
    EXPECT_EQ(worker->hitPoints, 0);
    worker->Damage(10);
    EXPECT_EQ(worker->hitPoints, 0);  // not killed: nothing to take
    Frame();
    EXPECT_EQ(worker->status, 9);
    EXPECT_EQ(parent->status, 0);
    EXPECT_EQ(Global("wx"), 205);
    worker->x = -10000;  // far off the field
    Frame();
    const TaskHandle w = worker->Handle();
    EXPECT_TRUE(w);

    ASSERT_TRUE(Run("stop = true"));
    Frame();
    EXPECT_FALSE(w);  // its script ended

    g_CurrentEnemy = parent->Handle();
    ASSERT_TRUE(Run("stop = false StgEnemy_CreateWorker('w', 0, 5, -5, 0)"));
    const TaskHandle second = FirstOf<tolvimar::CEnemyWorker>()->Handle();
    Frame();
    parent->Vanish();
    const size_t crashes = Crashes().size();
    Frame();
    EXPECT_FALSE(second);
    EXPECT_EQ(Crashes().size(), crashes);
}

// A parent killed while time stands still for 60 frames, with its task memory handed out again
// meanwhile: its children and workers stay still, then end on their first update after the stop
// without touching freed memory (the ASan build checks that).
TEST_F(EnemyKinds, ParentKilledDuringATimeStopEndsItsRidersSafely) {
    struct Filler : Task {
        void Update() override {}
        void Draw() override {}
        char pad[sizeof(tolvimar::CChildEnemy)] = {};
    };
    ASSERT_TRUE(Run("function idle() while true do coroutine.yield() end end"));
    auto* parent = new CEnemy(nullptr, 0, 300, 200, 1024, 0);
    parent->SetScript("idle");
    for (int i = 0; i < 20; ++i) {
        Make(EnemyKind::kChild, float(i), 0, parent->Handle())->SetScript("idle");
        Make(EnemyKind::kWorker, 0, float(i), parent->Handle())->SetScript("idle");
    }
    Frame();
    ASSERT_EQ(Enemies(), 41);
    h.main().timeStop = 60;
    parent->Damage(1000);
    std::vector<Filler*> fillers;
    while (h.main().timeStop > 0) {
        for (Filler* f : fillers) delete f;
        fillers.clear();
        for (int i = 0; i < 200; ++i) fillers.push_back(new Filler());
        Frame();
        --h.main().timeStop;
        EXPECT_EQ(Enemies(), 40);
    }
    const size_t crashes = Crashes().size();
    Frame();
    EXPECT_EQ(Enemies(), 0);
    EXPECT_EQ(Crashes().size(), crashes + 20);  // the children explode, the workers just go
    for (Filler* f : fillers) delete f;
}

// Three segments 10 frames apart sit at the head's positions 10, 20 and 30 frames back, turned
// toward the one ahead; a segment shot down is skipped from the next frame; the head's death
// makes the others fall away. Segments take their values from the head at the call.
TEST_F(EnemyKinds, SnakeSegmentsFollowTheHeadsPath) {
    data_->SetDifficulty(3);
    auto* head = Make<tolvimar::CSnakeEnemy>(EnemyKind::kSnake, 100, 200);
    head->hitPoints = 400;
    head->scoreValue = 301;
    g_CurrentEnemy = head->Handle();
    ASSERT_TRUE(Run("StgEnemy_AddTale(4, 10) StgEnemy_AddTale(5, 10) StgEnemy_AddTale(6, 10)"));
    ASSERT_EQ(head->segmentCount, 3);
    head->hitPoints = 1000;
    std::vector<tolvimar::CSnakeEnemyChild*> seg;
    for (int i = 0; i < 3; ++i) {
        seg.push_back(head->segments[i].segment.As<tolvimar::CSnakeEnemyChild>());
        ASSERT_NE(seg[i], nullptr);
        EXPECT_EQ(seg[i]->motion, 4 + i);
        EXPECT_EQ(seg[i]->GetPriority(), 1001.0f - float(i));
        EXPECT_EQ(seg[i]->hitPoints, 100);
        EXPECT_EQ(seg[i]->scoreValue, 300);  // (3 - 1) x (301 / 2)
        EXPECT_EQ(seg[i]->margin, 256);
    }
    head->vx = 1;
    head->vy = 1;
    std::vector<float> path;  // the head's x at the start of each frame
    for (int t = 0; t < 40; ++t) {
        path.push_back(head->x);
        Frame();
    }
    for (int i = 0; i < 3; ++i) {
        const float expected = path[39 - 10 * (i + 1)];
        EXPECT_EQ(seg[i]->x, expected) << i;
        EXPECT_EQ(seg[i]->y, expected + 100) << i;
        EXPECT_FLOAT_EQ(seg[i]->angle, 1.375f) << i;  // facing up-left in turns: 1.5 - 1/8
    }

    const int64_t before = Score();
    seg[1]->Damage(100);
    EXPECT_EQ(Score() - before, 300);
    ASSERT_EQ(BigCrashes().size(), 1u);
    path.push_back(head->x);
    Frame();  // the lost segment's spacing still counts this frame
    EXPECT_EQ(seg[2]->x, path[40 - 30]);
    EXPECT_EQ(head->segments[1].active, 0);
    path.push_back(head->x);
    Frame();
    EXPECT_EQ(seg[2]->x, path[41 - 20]);

    head->Damage(1000);
    EXPECT_EQ(Enemies(), 0);
    EXPECT_EQ(CountOf<tolvimar::CEnemyDeath2>(), 2);
    EXPECT_EQ(BigCrashes().size(), 2u);
}

// Fifty segments at most; spacings beyond the path's length keep to its oldest entry.
TEST_F(EnemyKinds, SnakeKeepsToFiftySegmentsAndItsPath) {
    auto* head = Make<tolvimar::CSnakeEnemy>(EnemyKind::kSnake, 100, 200);
    head->vx = 1;
    for (int i = 0; i < 51; ++i) head->AddTale(0, 600);
    EXPECT_EQ(head->segmentCount, 50);
    EXPECT_EQ(Enemies(), 51);
    Frames(3);
    auto* last = head->segments[49].segment.As<tolvimar::CSnakeEnemyChild>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->x, 0);  // history entry 499, still empty
    head->AddTale(0, -50);
    EXPECT_EQ(head->segmentCount, 50);
}

// A head gone without dying (out of the field, a stage's clean-up) takes its segments with it:
// they stood frozen where it left, through the stage's clear, with nothing to move them.
TEST_F(EnemyKinds, ASnakesSegmentsGoWithAHeadThatLeaves) {
    auto* head = Make<tolvimar::CSnakeEnemy>(EnemyKind::kSnake, 100, 200);
    for (int i = 0; i < 3; ++i) head->AddTale(0, 10);
    Frames(2);
    delete head->segments[1].segment.Get();  // one shot down before
    Frames(1);
    ASSERT_EQ(Enemies(), 3);
    delete head;
    EXPECT_EQ(Enemies(), 0);
    EXPECT_EQ(CountOf<tolvimar::CEnemyDeath2>(), 0) << "no corpses: they were not shot down";
}

// The explosion covers the hit rectangles and never less than -64..64; a next function hands over
// to a plain large enemy at the same place (after an explosion only with the flag), whatever kind
// died; vanishing explodes without a drop.
TEST_F(EnemyKinds, LargeEnemyExplosionAreaAndNextPhase) {
    ASSERT_TRUE(Run("function after(m) afterMotion = m while true do coroutine.yield() end end"));
    struct Case {
        EnemyKind kind;
        int rects;
        tolvimar::HitRect rect;
        const char* next;
        bool flag;
        float scaleX, scaleY;  // the explosion's, at size 1: 1.5 for -64..64
        bool explodes;
    } cases[] = {
        {EnemyKind::kLarge, 0, {}, "", false, 1.5f, 1.5f, true},
        {EnemyKind::kLarge, 1, {-8, -8, 8, 8}, "", false, 1.5f, 1.5f, true},
        {EnemyKind::kLarge, 1, {-200, -10, 10, 300}, "", false, 2.0f, 2.0f, true},
        {EnemyKind::kLarge, 1, {-8, -8, 8, 8}, "after", false, 0, 0, false},
        {EnemyKind::kLarge, 1, {-8, -8, 8, 8}, "after", true, 1.5f, 1.5f, true},
        {EnemyKind::kStaticBigBody, 1, {-8, -8, 8, 8}, "after", true, 1.5f, 1.5f, true},
    };
    for (const Case& c : cases) {
        KillTasksOfKind(CEnemy::kTaskKind);
        KillTasksOfKind(tolvimar::CEffectTask::kTaskKind);
        KillTasksOfKind(tolvimar::CItem::kTaskKind);
        ASSERT_TRUE(Run("afterMotion = nil"));
        CEnemy* e = Make(c.kind, 40, 60);
        e->motion = 7;
        e->explosionSize = 1.0f;
        e->dropType = tolvimar::kDropNone;
        e->hitRectCount = c.rects;
        e->hitRects[0] = c.rect;
        e->nextFunction = c.next;
        e->nextFunctionFlag = c.flag;
        e->Damage(1000);
        const auto crashes = BigCrashes();
        ASSERT_EQ(crashes.size(), c.explodes ? 1u : 0u) << c.next << c.flag;
        if (c.explodes) {
            EXPECT_EQ(crashes[0]->scaleX, c.scaleX);
            EXPECT_EQ(crashes[0]->scaleY, c.scaleY);
            EXPECT_EQ(crashes[0]->x, 40);
        }
        if (*c.next) {
            ASSERT_EQ(Enemies(), 1);
            auto* next = dynamic_cast<tolvimar::CBigEnemy*>(FirstTaskOfKind(CEnemy::kTaskKind));
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(typeid(*next), typeid(tolvimar::CBigEnemy));  // never the body kind
            EXPECT_EQ(next->body, nullptr);
            EXPECT_EQ(next->x, 40);
            EXPECT_EQ(next->y, 60);
            EXPECT_EQ(next->hitPoints, 1000);
            EXPECT_EQ(next->scoreValue, 500);
            EXPECT_EQ(next->margin, 256);
            EXPECT_EQ(next->explosionSize, 2.0f);
            EXPECT_TRUE(next->nextFunction.empty());
            Frame();
            EXPECT_EQ(Global("afterMotion"), 7);
        } else {
            EXPECT_EQ(Enemies(), 0);
        }
    }
    KillTasksOfKind(CEnemy::kTaskKind);
    KillTasksOfKind(tolvimar::CEffectTask::kTaskKind);
    KillTasksOfKind(tolvimar::CItem::kTaskKind);
    CEnemy* e = Make(EnemyKind::kLarge, 0, 0);
    e->hitRects[0] = {-300, -300, 300, 300};
    e->Vanish();
    ASSERT_EQ(BigCrashes().size(), 1u);
    EXPECT_EQ(BigCrashes()[0]->scaleX, 2.0f);  // the fixed -64..64 at size 2
    EXPECT_EQ(Items(), 0);
}

// Phase one loads the gauge; hits lower its row (also once the boss's hit points are out, and
// never below 0); the kill scores without an explosion and the next phase takes over the gauge
// as it stands. The last phase's kill closes the gauge and starts the tally.
TEST_F(EnemyKinds, BossPhasesShareOneGaugeAndTheLastStartsTheTally) {
    LoadSampleData();
    ASSERT_TRUE(
        Run("function one() StgEnemy_LoadLifeGauge('boss\\\\lifebar\\\\bosslifebar01.png', 10, 20)\n"
            "  StgEnemy_SetNextFunction('two', true) while true do coroutine.yield() end end\n"
            "function two() second = true while true do coroutine.yield() end end\n"
            "StgEnemy_CreateBoss('one', 300, 100)"));
    auto* boss = FirstOf<tolvimar::CBossEnemy>();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->glow, 0);
    Frame();
    auto* gauge = boss->lifeGauge.As<tolvimar::CBossLife>();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->x, 10);
    EXPECT_EQ(gauge->y, 20);

    boss->Damage(300);
    EXPECT_EQ(boss->hitPoints, 700);
    EXPECT_EQ(gauge->value[0], 700.0f);
    EXPECT_EQ(gauge->hit, 1);
    const int64_t before = Score();
    boss->Damage(700);  // the killing hit counts in the gauge too
    EXPECT_EQ(gauge->value[0], 0.0f);
    EXPECT_EQ(Score() - before, 500);
    EXPECT_TRUE(Crashes().empty());
    EXPECT_TRUE(BigCrashes().empty());
    EXPECT_EQ(Count(tolvimar::CStageClear::kTaskKind), 0);
    boss = FirstOf<tolvimar::CBossEnemy>();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->x, 300);
    EXPECT_EQ(boss->hitPoints, 1000);
    EXPECT_EQ(boss->lifeGauge.As<tolvimar::CBossLife>(), gauge);
    Frame();
    EXPECT_TRUE(GlobalBool("second"));
    // A row number beyond the gauge's three keeps to the last one.
    g_CurrentEnemy = boss->Handle();
    ASSERT_TRUE(Run("StgEnemy_SetLifeGaugeNo(7) StgEnemy_SetHitPoint(300) StgEnemy_SetLifeGaugeNo(0)"));
    EXPECT_EQ(gauge->value[2], 300.0f);
    EXPECT_EQ(gauge->maximum[2], 300.0f);

    gauge->value[0] = 50.0f;
    boss->hitPoints = 0;
    boss->Damage(20);  // out of hit points: no kill, the gauge still drops
    EXPECT_EQ(gauge->value[0], 30.0f);
    ASSERT_EQ(FirstOf<tolvimar::CBossEnemy>(), boss);
    boss->hitPoints = 10;
    boss->Damage(5000);
    EXPECT_EQ(gauge->value[0], 0.0f);  // never below 0
    EXPECT_EQ(gauge->closing, 1);
    EXPECT_EQ(Count(tolvimar::CStageClear::kTaskKind), 1);
    EXPECT_EQ(FirstOf<tolvimar::CBossEnemy>(), nullptr);
}

// A boss is never culled and ends with its script, without the tally.
TEST_F(EnemyKinds, BossStaysOffFieldAndEndsQuietlyWithItsScript) {
    ASSERT_TRUE(Run("function short() coroutine.yield() coroutine.yield() end"));
    auto* boss = Make(EnemyKind::kBoss, -5000, 100);
    boss->SetScript("short");
    const TaskHandle b = boss->Handle();
    Frames(2);
    EXPECT_TRUE(b);
    Frame();
    EXPECT_FALSE(b);
    EXPECT_EQ(Count(tolvimar::CStageClear::kTaskKind), 0);
    EXPECT_TRUE(Crashes().empty());
}

// Hits push an awake dynamic body to the right and a static one never; the body moves its enemy
// when the physics world steps, which the frame loop does in EX mode only. Until a sprite is set
// the body has no fixture, so no mass to push.
TEST_F(EnemyKinds, BodiesArePushedAndMoveOnlyInExMode) {
    h.main().physicsWorld->SetGravity(b2Vec2(0.0f, 0.0f));
    struct Case {
        EnemyKind kind;
        int ex;
        bool fixture, asleep;
        bool moves;
    } cases[] = {
        {EnemyKind::kDynamicBody, 1, true, false, true},
        {EnemyKind::kCircleBody, 1, true, false, true},
        {EnemyKind::kDynamicBigBody, 1, true, false, true},
        {EnemyKind::kStaticBigBody, 1, true, false, false},
        {EnemyKind::kDynamicBody, 1, true, true, false},
        {EnemyKind::kDynamicBody, 0, true, false, false},
        {EnemyKind::kDynamicBody, 1, false, false, false},
    };
    for (const Case& c : cases) {
        KillTasksOfKind(CEnemy::kTaskKind);
        data_->SetExMode(c.ex);
        CEnemy* e = Make(c.kind, 64, 32);
        ASSERT_NE(e->body, nullptr);
        if (c.fixture) e->SetSprite(nullptr);  // the default 16 x 16 box: 0.15 kg
        if (c.asleep) e->body->SetAwake(false);
        e->Damage(1);
        e->Damage(1);
        const float pushed = e->body->GetLinearVelocity().x;
        if (c.moves) {
            EXPECT_FLOAT_EQ(pushed, 2 * tolvimar::kBodyPush / 0.15f);
        } else if (c.ex) {
            EXPECT_EQ(pushed, 0.0f) << int(c.kind);
        }
        h.RunFrames(3);
        if (c.moves) {
            EXPECT_GT(e->x, 64.0f) << int(c.kind);
            EXPECT_GT(e->body->GetAngularVelocity(), 0.0f);  // the torque, once stepped
        } else {
            EXPECT_EQ(e->x, 64.0f) << int(c.kind);
            EXPECT_EQ(e->body->GetAngularVelocity(), 0.0f);
        }
        EXPECT_EQ(e->y, 32.0f);
    }
    // The body's counter-clockwise radians become turns the other way round.
    CEnemy* e = Make(EnemyKind::kDynamicBody, 64, 32);
    e->body->SetTransform(b2Vec2(4.0f, 2.0f), std::numbers::pi_v<float> / 2.0f);
    Frame();
    EXPECT_EQ(e->x, 128.0f);
    EXPECT_EQ(e->y, 64.0f);
    EXPECT_FLOAT_EQ(e->angle, 0.75f);
}

// Setting a sprite adds the box fixture: from the first hit rectangle of the sprite's frame, or
// for the circle kind from the rectangle it already has.
TEST_F(EnemyKinds, SpriteGivesTheBodyItsFixture) {
    LoadSampleData();
    ASSERT_TRUE(Run("slot = Sprite_Load('enemy\\\\zako\\\\zako.ssf')"));
    const std::pair<EnemyKind, float> cases[] = {
        {EnemyKind::kDynamicBody, 0.3375f},  // 24 x 24 pixels at density 0.6
        {EnemyKind::kDynamicBigBody, 0.3375f},
        {EnemyKind::kCircleBody, 0.15f},  // the default 16 x 16
    };
    for (const auto& [kind, mass] : cases) {
        CEnemy* e = Make(kind, 64, 32);
        EXPECT_EQ(e->body->GetFixtureList(), nullptr);
        g_CurrentEnemy = e->Handle();
        ASSERT_TRUE(Run("StgEnemy_SetSprite(slot)"));
        ASSERT_NE(e->sprite, nullptr);
        ASSERT_NE(e->body->GetFixtureList(), nullptr);
        EXPECT_FLOAT_EQ(e->body->GetMass(), mass) << int(kind);
    }
    CEnemy* e = Make(EnemyKind::kStaticBigBody, 64, 32);
    g_CurrentEnemy = e->Handle();
    ASSERT_TRUE(Run("StgEnemy_SetSprite(slot)"));
    ASSERT_NE(e->body->GetFixtureList(), nullptr);
    EXPECT_EQ(e->hitRects[0].left, -12);
}

}  // namespace

namespace {

// The sample stage's enemies of every kind, made the way its stage functions make them.
TEST_F(EnemyKinds, SampleStageUsesEveryKind) {
    LoadSampleData();
    ASSERT_TRUE(Run(vgshooting::SampleScript()));
    ASSERT_TRUE(Run("g_zako = Sprite_Load('enemy\\\\zako\\\\zako.ssf')"));

    // A carrier with two turrets riding on it and a launcher sending out sparks (in the test
    // world's smaller field).
    ASSERT_TRUE(Run("StgEnemy_Create('Carrier', 0, 400, 288, 0)"));
    Frame();
    ASSERT_EQ(CountOf<tolvimar::CChildEnemy>(), 2);
    ASSERT_EQ(CountOf<tolvimar::CEnemyWorker>(), 1);
    EXPECT_EQ(FirstOf<tolvimar::CChildEnemy>()->DrawnY(), 288 - 48);
    Frames(60);
    EXPECT_EQ(Enemies(), 5);  // a spark is out
    auto* carrier = dynamic_cast<CEnemy*>(FirstTaskOfKind(CEnemy::kTaskKind));
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->status, 1);
    carrier->Damage(1000);
    Frame();
    EXPECT_EQ(CountOf<tolvimar::CChildEnemy>() + CountOf<tolvimar::CEnemyWorker>(), 0);
    KillTasksOfKind(CEnemy::kTaskKind);

    ASSERT_TRUE(Run("StgEnemy_CreateSnake('Snake', 0, 400, 200, 0)"));
    Frame();
    auto* snake = FirstOf<tolvimar::CSnakeEnemy>();
    ASSERT_NE(snake, nullptr);
    EXPECT_EQ(snake->segmentCount, 8);
    EXPECT_EQ(Enemies(), 9);
    KillTasksOfKind(CEnemy::kTaskKind);

    ASSERT_TRUE(Run("StgEnemy_CreateLarge('Rock', 0, 400, 420, 0)"));
    Frame();
    dynamic_cast<CEnemy*>(FirstTaskOfKind(CEnemy::kTaskKind))->Damage(1000);
    Frame();
    auto* core = FirstOf<tolvimar::CBigEnemy>();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->hitPoints, 40);
    KillTasksOfKind(CEnemy::kTaskKind);

    ASSERT_TRUE(
        Run("StgEnemy_CreateDynamicBody('Crate', 0, 100, 100, 0)"
            "StgEnemy_CreateDynamicCircleBody('Crate', 0, 160, 60, 0)"
            "StgEnemy_CreateDynamicBigBody('Crate', 0, 220, 120, 0)"
            "StgEnemy_CreateStaticBigBody('Crate', 0, 300, 400, 0)"));
    Frame();
    int withFixtures = 0;
    ForEachTaskOfKind(CEnemy::kTaskKind, [&withFixtures](Task* t) {
        const auto* e = dynamic_cast<CEnemy*>(t);
        withFixtures += e && e->body && e->body->GetFixtureList();
    });
    EXPECT_EQ(withFixtures, 4);
    KillTasksOfKind(CEnemy::kTaskKind);

    // The boss's two phases fill the gauge's rows 1 and 0; the last one's defeat starts the tally.
    ASSERT_TRUE(Run("StgEnemy_CreateBoss('Boss', 900, 288)"));
    Frame();
    auto* boss = FirstOf<tolvimar::CBossEnemy>();
    ASSERT_NE(boss, nullptr);
    auto* gauge = boss->lifeGauge.As<tolvimar::CBossLife>();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->segment, 1);
    EXPECT_EQ(gauge->value[1], 600.0f);
    boss->Damage(600);
    Frame();
    boss = FirstOf<tolvimar::CBossEnemy>();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(gauge->segment, 0);
    EXPECT_EQ(gauge->value[0], 900.0f);
    boss->Damage(900);
    EXPECT_EQ(gauge->closing, 1);
    EXPECT_EQ(Count(tolvimar::CStageClear::kTaskKind), 1);
}

}  // namespace
