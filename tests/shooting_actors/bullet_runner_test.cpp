// Enemies firing by BulletML: the frames and directions a document gives, aiming with and without
// a player, the default speed, rank, child enemies for bullets with actions, vanish commands in
// scripted and fired runners, and attaching to the current enemy.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "core/util/fastmath.h"
#include "shooting/actors/bullet_runner.h"
#include "tests/shooting_actors/actor_fixture.h"

namespace {

using actortest::ActorWorld;
using actortest::StandingPlayer;
using tolvimar::CBulletRunner;
using tolvimar::CEnemy;

class BulletRunner : public ActorWorld {
protected:
    // An enemy at (x, y) with the document of slot 0 attached the way a script attaches it.
    CEnemy* Firing(float x, float y) {
        auto* e = new CEnemy(nullptr, 0, x, y, 1024, 0);
        g_CurrentEnemy = e->Handle();
        CEnemy::AttachBulletML(0);
        return e;
    }
};

const char* const kAimedEveryTen =
    "<action label=\"top\"><repeat><times>3</times><action>"
    "<fire><direction type=\"aim\">0</direction><bullet/></fire>"
    "<wait>10</wait></action></repeat></action>";

TEST_F(BulletRunner, AimedPatternFiresAtTheDocumentsFramesAndDirections) {
    ASSERT_TRUE(LoadDocument(0, kAimedEveryTen));
    struct Case {
        bool player;
        float px, py, ex, ey;
        float turns;
    } cases[] = {
        {false, 0, 0, 100, 0, 0.5f},      // no player: toward the field's origin, 180 degrees
        {true, 50, 300, 50, 100, 0.25f},  // the player straight below: 90 degrees
        {true, 0, 0, 0, 100, 0.75f},      // straight above (the library keeps 0..360)
    };
    for (const Case& c : cases) {
        record = {};
        TaskHandle player;
        if (c.player) {
            auto* p = new StandingPlayer(c.px, c.py);
            world_->player = player = p->Handle();
        }
        CEnemy* e = Firing(c.ex, c.ey);
        ASSERT_TRUE(e->HasRunner());
        Frames(40);
        ASSERT_EQ(record.shots.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(record.shots[i].frame, static_cast<int>(10 * i));
            EXPECT_NEAR(record.shots[i].directionTurns, c.turns, 1e-6);
            EXPECT_EQ(record.shots[i].speed, 128.0f);  // the document sets no speed
            EXPECT_EQ(record.shots[i].x, c.ex);
        }
        // The runner stays after its actions ended, and so does the enemy.
        EXPECT_TRUE(e->HasRunner());
        delete e;
        if (Task* p = player.Get()) delete p;
        world_->player = TaskHandle();
    }
}

// All the runners of a frame share its steps: once they are spent the runners still to run wait for
// the next frame (one report names their document), and the one that took the last of them ends
// with a report. Each run here takes about 12,000 steps (two values a change of speed), under its
// own budget, then fires once.
TEST_F(BulletRunner, TheRunnersOfAFrameShareItsSteps) {
    ASSERT_TRUE(
        LoadDocument(0,
                     "<action label=\"top\"><repeat><times>999</times><action>"
                     "<repeat><times>6000</times><action><changeSpeed><speed>1</speed><term>1</term>"
                     "</changeSpeed></action></repeat><fire><bullet/></fire><wait>1</wait></action></repeat>"
                     "</action>"));
    constexpr int kEnemies = 100;
    for (int i = 0; i < kEnemies; ++i) Firing(100, 100);
    std::vector<size_t> shotsByFrame;
    for (int frame = 1; frame <= 3; ++frame) {
        h.main().frameCount = frame;
        const size_t before = record.shots.size();
        Frame();
        shotsByFrame.push_back(record.shots.size() - before);
    }
    // About 1,000,000 / 12,000 runs complete a frame; the rest wait, and run the next frame.
    for (size_t shots : shotsByFrame) {
        EXPECT_GT(shots, 50u);
        EXPECT_LT(shots, 100u);
    }
    int spent = 0, waited = 0;
    for (const std::string& box : h.Boxes()) {
        spent += box.find("took the last of the 1000000 steps all documents may take in one frame") !=
                 std::string::npos;
        waited += box.find("these waited for the next: \"") != std::string::npos;
    }
    EXPECT_EQ(spent, 1);   // told once for the document
    EXPECT_EQ(waited, 1);  // told once for the document
}

TEST_F(BulletRunner, RankFollowsTheDifficulty) {
    const std::pair<int, double> cases[] = {{2, 0.0}, {3, 0.5}, {4, 1.0}, {0, 0.5}, {7, 0.5}};
    for (const auto& [difficulty, rank] : cases) EXPECT_EQ(CBulletRunner::RankOf(difficulty), rank);
    // Read by the formulas while running: $rank sets the speed.
    ASSERT_TRUE(
        LoadDocument(0, "<action label=\"top\"><fire><speed>$rank * 10</speed><bullet/></fire></action>"));
    data_->SetDifficulty(4);
    Firing(0, 0);
    Frame();
    ASSERT_EQ(record.shots.size(), 1u);
    EXPECT_EQ(record.shots[0].speed, 10.0f);
}

// Speed 2 and straight down, each taken in one frame, then nothing more.
const char* const kSpeedTwoDownward =
    "<action label=\"top\"><changeSpeed><speed>2</speed><term>1</term></changeSpeed>"
    "<changeDirection><direction type=\"absolute\">90</direction><term>1</term></changeDirection></action>";

// Speed and direction commands move the enemy by the runner velocity, scaled by difficulty.
TEST_F(BulletRunner, ChangeCommandsMoveTheOwner) {
    ASSERT_TRUE(LoadDocument(0, kSpeedTwoDownward));
    data_->speedFactor = 1.1f;
    CEnemy* e = Firing(0, 0);
    Frames(3);
    const CBulletRunner* runner = e->Runner();
    EXPECT_FLOAT_EQ(runner->Speed(), 2.0f);
    EXPECT_NEAR(runner->Heading(), 0.25f, 1e-6);
    EXPECT_NEAR(runner->VX(), 0.0f, 1e-3);
    EXPECT_NEAR(runner->VY(), 2.2f, 1e-3);
    const float y = e->y;
    Frame();
    EXPECT_NEAR(e->y - y, 2.2f, 1e-3);
}

// The velocity a runner's commands give keeps the bits of speed x table cosine and sine of the
// heading x the difficulty's scale, worked out afresh for every command: the heading's cosine and
// sine are kept between commands, also across speed-only changes, a changed difficulty scale and
// headings that compare equal (0 and -0) or never do (NaN).
TEST_F(BulletRunner, RunnerVelocityHasTheBitsOfTheDirectComputation) {
    ASSERT_TRUE(LoadDocument(0, kAimedEveryTen));
    auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    auto* runner = new CBulletRunner(world_->BulletDocument(0), e);
    e->AdoptRunner(runner);
    struct Step {
        bool direction;  // a direction command, else a speed command
        double value;
        float scale;
    };
    std::vector<Step> steps = {
        {false, 2, 1.0f},     {true, 0, 1.0f},      {true, -0.0, 1.0f},     {false, 3.5, 1.0f},
        {false, 3.5, 1.25f},  {true, 90, 1.25f},    {true, 90, 0.8f},       {false, -1.5, 0.8f},
        {true, 359.99, 1.0f}, {true, 1e-300, 1.0f}, {true, 0.000001, 1.0f}, {false, 1e4, 1.0f},
        {false, 0, 1.0f},     {true, 45, 1.0f},     {false, 7, 1.0f},
    };
    for (int i = 0; i < 400; ++i) {  // turning and speeding up in small steps, as terms do
        steps.push_back({true, i * 0.9137, 1.0f});
        if (i % 3 == 0) steps.push_back({false, 0.25 + i * 0.0171, i % 2 ? 1.0f : 0.5f});
    }
    for (const Step& s : steps) {
        data_->speedFactor = s.scale;
        if (s.direction)
            runner->ChangeDirection(s.value);
        else
            runner->ChangeSpeed(s.value);
        const float a = runner->Heading() * (2.0f * std::numbers::pi_v<float>);
        const float vx = runner->Speed() * FastCos(a) * s.scale, vy = runner->Speed() * FastSin(a) * s.scale;
        ASSERT_EQ(std::bit_cast<uint32_t>(runner->VX()), std::bit_cast<uint32_t>(vx)) << s.value;
        ASSERT_EQ(std::bit_cast<uint32_t>(runner->VY()), std::bit_cast<uint32_t>(vy)) << s.value;
    }
    // A heading set by hand gives its velocity at once, as does a NaN one.
    data_->speedFactor = 1.0f;
    for (const float heading : {0.375f, std::numeric_limits<float>::quiet_NaN(), 0.375f}) {
        runner->SetHeading(heading);
        const float a = heading * (2.0f * std::numbers::pi_v<float>);
        EXPECT_EQ(std::bit_cast<uint32_t>(runner->VX()),
                  std::bit_cast<uint32_t>(runner->Speed() * FastCos(a) * 1.0f));
        EXPECT_EQ(std::bit_cast<uint32_t>(runner->VY()),
                  std::bit_cast<uint32_t>(runner->Speed() * FastSin(a) * 1.0f));
    }
}

// A direction the library hands over past a whole turn comes back within one, as the remainder of a
// division by 360 gives it, on both sides of the turns handled without a division.
TEST_F(BulletRunner, DirectionsPastAWholeTurnWrapAsTheRemainderGivesThem) {
    ASSERT_TRUE(LoadDocument(0, kAimedEveryTen));
    auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    auto* runner = new CBulletRunner(world_->BulletDocument(0), e);
    e->AdoptRunner(runner);
    for (const double d : {359.99, 360.0, 361.5, 372.00000000001, 540.1, std::nextafter(720.0, 0.0), 720.0,
                           725.5, 1e6, -0.5, -360.0, -400.5}) {
        runner->doChangeDirection(d);
        const double r = std::fmod(d, 360.0);
        const float expected = static_cast<float>((r < 0 ? r + 360.0 : r) / 360.0);
        EXPECT_EQ(std::bit_cast<uint32_t>(runner->Heading()), std::bit_cast<uint32_t>(expected)) << d;
    }
}

// The game's runner answers the library through its own side directly; every answer and every
// change command gives the bits the base runner's general path gives (through the virtual side),
// also for values outside the bounds: a turn and more either way, huge, infinite and NaN ones.
TEST_F(BulletRunner, DirectAnswersKeepTheBitsAndBoundsOfTheGeneralPath) {
    ASSERT_TRUE(LoadDocument(0, kAimedEveryTen));
    auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    auto* direct = new CBulletRunner(world_->BulletDocument(0), e);
    e->AdoptRunner(direct);
    auto* f = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    auto* general = new CBulletRunner(world_->BulletDocument(0), f);
    f->AdoptRunner(general);
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    const auto fbits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    data_->speedFactor = 1.25f;
    for (const double v : {0.0, -0.0, 12.5, 359.99, 360.0, 400.0, 719.5, 1e6, -0.5, -360.0, -1e6, 1e4, 2e4,
                           -2e4, 1e300, inf, -inf, nan}) {
        SCOPED_TRACE(v);
        direct->doChangeDirection(v);
        general->CBulletRunnerBase::doChangeDirection(v);
        direct->doChangeSpeed(v * 0.01);
        general->CBulletRunnerBase::doChangeSpeed(v * 0.01);
        ASSERT_EQ(fbits(direct->Heading()), fbits(general->Heading()));
        ASSERT_EQ(fbits(direct->Speed()), fbits(general->Speed()));
        ASSERT_EQ(fbits(direct->VX()), fbits(general->VX()));
        ASSERT_EQ(fbits(direct->VY()), fbits(general->VY()));
        EXPECT_EQ(bits(direct->getBulletDirection()), bits(general->CBulletRunnerBase::getBulletDirection()));
        EXPECT_EQ(bits(direct->getBulletSpeed()), bits(general->CBulletRunnerBase::getBulletSpeed()));
        EXPECT_EQ(bits(direct->getBulletSpeedX()), bits(general->CBulletRunnerBase::getBulletSpeedX()));
        EXPECT_EQ(bits(direct->getBulletSpeedY()), bits(general->CBulletRunnerBase::getBulletSpeedY()));
        EXPECT_EQ(bits(direct->getAimDirection()), bits(general->CBulletRunnerBase::getAimDirection()));
        EXPECT_EQ(bits(direct->getRank()), bits(general->CBulletRunnerBase::getRank()));
        // Speeds beyond the bound reach the owner as the bound; headings stay within one turn.
        EXPECT_LE(std::fabs(direct->Speed()), 1e4f);
        EXPECT_TRUE(direct->Heading() >= 0.0f && direct->Heading() < 1.0f);
    }
}

// A bullet with actions becomes a child enemy carrying its own runner: the bullet sprite's motion
// 3, the plain enemy's values, flying in the fired direction. Its vanish command deletes it
// without explosion, while a vanish in a script-attached runner leaves the enemy alone.
TEST_F(BulletRunner, FiredBulletsWithActionsBecomeChildEnemiesThatVanish) {
    ASSERT_TRUE(LoadDocument(0,
                             "<action label=\"top\"><fire><direction type=\"absolute\">0</direction>"
                             "<speed>3</speed><bullet><action><wait>4</wait><fire><bullet/></fire>"
                             "<vanish/></action></bullet></fire><wait>2</wait><vanish/><wait>100</wait>"
                             "</action>"));
    CEnemy* parent = Firing(100, 50);
    Frame();
    ASSERT_EQ(Enemies(), 2);
    CEnemy* child = nullptr;
    ForEachTaskOfKind(CEnemy::kTaskKind, [&](Task* t) {
        if (t != parent) child = static_cast<CEnemy*>(t);
    });
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->motion, 3);
    EXPECT_EQ(child->sprite, &world_->Sprite(WorldSprite::kBullet));
    EXPECT_EQ(child->hitPoints, 1000);
    EXPECT_EQ(child->scoreValue, 500);
    EXPECT_FALSE(child->HasScript());
    EXPECT_EQ(child->Runner()->VX(), 3.0f);
    TaskHandle childHandle = child->Handle();
    Frames(3);  // the parent's vanish has run: it stays
    EXPECT_EQ(Enemies(), 2);
    Frames(4);
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(Enemies(), 1);
    EXPECT_TRUE(Crashes().empty());
    ASSERT_EQ(record.shots.size(), 1u);  // the child fired once before it vanished
    EXPECT_GT(record.shots[0].x, 100.0f);
}

// A runner's bullet (what a fire command with actions makes) leaves out the steps only scripts
// need; it must update exactly as an enemy carrying the same runner does: the same play state
// bit for bit every frame, the same shots, through hits, a beam's lock, a time stop, leaving the
// field and the document's vanish.
TEST_F(BulletRunner, RunnerBulletsUpdateAsEnemiesCarryingTheSameRunner) {
    ASSERT_TRUE(
        LoadDocument(0,
                     "<action label=\"top\"><changeSpeed><speed>3</speed><term>5</term></changeSpeed>"
                     "<changeDirection><direction type=\"relative\">40</direction><term>8</term>"
                     "</changeDirection><repeat><times>4</times><action><fire><direction "
                     "type=\"relative\">10</direction><bullet/></fire><wait>5</wait></action></repeat>"
                     "<vanish/></action>"));
    struct Case {
        const char* what;
        bool sprite;
        float x;
        int hitFrame, beamFrame, stopFrame;  // -1: none
        int lastFrame;                       // the frame whose update deletes both
    } cases[] = {
        {"no sprite, ended by its vanish", false, 0, -1, -1, -1, 20},
        {"the bullet sprite, hit twice and locked by a beam", true, 0, 3, 6, -1, 20},
        {"held by a time stop", true, 0, 2, -1, 4, 22},
        {"leaving the field before its vanish", true, 524, -1, -1, -1, 3},
    };
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record = {};
        CSprite* sprite = c.sprite ? &world_->Sprite(WorldSprite::kBullet) : nullptr;
        CEnemy* pair[2] = {new CEnemy(sprite, tolvimar::CRunnerBullet::kMotion, c.x, 50, 1024, 0.125f),
                           new tolvimar::CRunnerBullet(sprite, c.x, 50, 1024, 0.125f)};
        TaskHandle handles[2];
        for (int i = 0; i < 2; ++i) {
            auto* runner = new CBulletRunner(world_->BulletDocument(0), pair[i]);
            runner->SetHeading(0.125f);
            runner->SetSpeed(1.5f);
            pair[i]->AdoptRunner(runner);
            handles[i] = pair[i]->Handle();
        }
        int frames = 0;
        for (; frames < 40 && (handles[0] || handles[1]); ++frames) {
            for (CEnemy* e : pair) {
                if (frames == c.hitFrame || frames == c.hitFrame + 5) e->Damage(1);
                if (frames == c.beamFrame) e->beamHitCountdown = 4;
            }
            if (frames == c.stopFrame) h.main().timeStop = 2;
            Frame();
            if (h.main().timeStop > 0) --h.main().timeStop;
            ASSERT_EQ(bool(handles[0]), bool(handles[1])) << frames;
            if (!handles[0]) break;
            const CEnemy& a = *pair[0];
            const CEnemy& b = *pair[1];
            const float fa[] = {a.x,
                                a.y,
                                a.z,
                                a.prevX,
                                a.prevY,
                                a.prevZ,
                                a.Runner()->VX(),
                                a.Runner()->VY(),
                                a.Runner()->Heading(),
                                a.Runner()->Speed()};
            const float fb[] = {b.x,
                                b.y,
                                b.z,
                                b.prevX,
                                b.prevY,
                                b.prevZ,
                                b.Runner()->VX(),
                                b.Runner()->VY(),
                                b.Runner()->Heading(),
                                b.Runner()->Speed()};
            for (size_t i = 0; i < std::size(fa); ++i)
                ASSERT_EQ(bits(fa[i]), bits(fb[i])) << frames << " " << i;
            const int32_t ia[] = {a.frame,         a.beamHitCountdown,  a.hitPoints,
                                  a.hitFlag,       a.hitFlash,          a.flashDrawn,
                                  a.ShownMotion(), a.damageMotionTimer, a.hitRectCount};
            const int32_t ib[] = {b.frame,         b.beamHitCountdown,  b.hitPoints,
                                  b.hitFlag,       b.hitFlash,          b.flashDrawn,
                                  b.ShownMotion(), b.damageMotionTimer, b.hitRectCount};
            for (size_t i = 0; i < std::size(ia); ++i) ASSERT_EQ(ia[i], ib[i]) << frames << " " << i;
            for (int r = 0; r < a.hitRectCount; ++r) {
                EXPECT_EQ(a.hitRects[r].left, b.hitRects[r].left);
                EXPECT_EQ(a.hitRects[r].bottom, b.hitRects[r].bottom);
            }
        }
        EXPECT_EQ(frames, c.lastFrame);
        // Both fired the same shots from the same places, in the same frames.
        ASSERT_EQ(record.shots.size() % 2, 0u);
        ASSERT_FALSE(record.shots.empty());
        for (size_t i = 0; i < record.shots.size(); i += 2) {
            const auto& s = record.shots[i];
            const auto& t = record.shots[i + 1];
            EXPECT_EQ(s.frame, t.frame);
            EXPECT_EQ(bits(s.x), bits(t.x));
            EXPECT_EQ(bits(s.y), bits(t.y));
            EXPECT_EQ(bits(s.directionTurns), bits(t.directionTurns));
        }
        FreeDeferredTasks();
    }
}

// Past a number of tasks an enemy's update fetches the runner state of the enemies after it. It
// must change nothing: a field of runner bullets that fire bullets with actions of their own
// (changes of speed and direction under way, random values from the world's generator), vanish,
// fire plain bullets and leave the field plays the same bit for bit every frame with the look-ahead
// on for every task and off, and (in the sanitizer build) reads nothing freed on the way.
TEST_F(BulletRunner, FetchingAheadLeavesEveryBulletAsItWas) {
    ASSERT_TRUE(LoadDocument(
        0,
        "<action label=\"top\"><repeat><times>5</times><action>"
        "<fire><direction type=\"sequence\">37</direction><speed>1 + $rand</speed><bullet><action>"
        "<changeSpeed><speed>2 + $rand</speed><term>7</term></changeSpeed>"
        "<changeDirection><direction type=\"relative\">90 * $rand - 45</direction><term>9</term>"
        "</changeDirection><wait>3 + 12 * $rand</wait>"
        "<fire><direction type=\"relative\">180</direction><bullet/></fire><vanish/>"
        "</action></bullet></fire><wait>3</wait></action></repeat>"
        "<changeSpeed><speed>4</speed><term>20</term></changeSpeed><wait>40</wait><vanish/></action>"));
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    // Every enemy's state, in list order, after each frame; then the shots.
    const auto play = [&](int32_t fetchAheadTasks) {
        const int32_t saved = tolvimar::g_RunnerFetchAheadTasks;
        tolvimar::g_RunnerFetchAheadTasks = fetchAheadTasks;
        world_->random.Seed(86);
        record = {};
        for (int i = 0; i < 24; ++i) {
            // Some start near the field's edge and leave it.
            auto* e = new tolvimar::CRunnerBullet(&world_->Sprite(WorldSprite::kBullet), -500.0f + 45.0f * i,
                                                  (i % 2 ? 1.0f : -1.0f) * 10.0f * i, 1024, 0);
            auto* runner = new CBulletRunner(world_->BulletDocument(0), e);
            runner->SetHeading(static_cast<float>(i) / 24.0f);
            runner->SetSpeed(0.5f);
            e->AdoptRunner(runner);
        }
        std::vector<uint32_t> trace;
        int most = 0;
        for (int f = 0; f < 70; ++f) {
            Frame();
            int n = 0;
            ForEachTaskOfKind(CEnemy::kTaskKind, [&](Task* t) {
                const auto* e = static_cast<const CEnemy*>(t);
                ++n;
                for (float v : {e->x, e->y, e->Runner() ? e->Runner()->Heading() : -1.0f,
                                e->Runner() ? e->Runner()->Speed() : -1.0f})
                    trace.push_back(bits(v));
                trace.push_back(static_cast<uint32_t>(e->frame));
            });
            trace.push_back(static_cast<uint32_t>(n));
            most = std::max(most, n);
        }
        for (const auto& shot : record.shots)
            for (float v : {shot.x, shot.y, shot.directionTurns, shot.speed}) trace.push_back(bits(v));
        trace.push_back(world_->random.Next());
        KillTasksOfKind(CEnemy::kTaskKind);
        FreeDeferredTasks();
        FreeDeferredTasks();
        tolvimar::g_RunnerFetchAheadTasks = saved;
        EXPECT_GT(most, 60);                 // children were fired
        EXPECT_FALSE(record.shots.empty());  // and fired in turn
        return trace;
    };
    const std::vector<uint32_t> ahead = play(0);
    const std::vector<uint32_t> plain = play(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ahead, plain);
}

// A script switching its enemy to another pattern keeps the enemy moving: the new runner goes on
// from the old one's speed, heading and velocity, and its relative turns start from that heading.
TEST_F(BulletRunner, ASecondPatternGoesOnFromTheFirstOnesMotion) {
    ASSERT_TRUE(LoadDocument(0, kSpeedTwoDownward));
    ASSERT_TRUE(LoadDocument(1,
                             "<action label=\"top\"><wait>3</wait><changeDirection><direction "
                             "type=\"relative\">90</direction><term>1</term></changeDirection></action>"));
    data_->speedFactor = 1.25f;
    CEnemy* e = Firing(0, 0);
    Frames(3);
    const CBulletRunner* first = e->Runner();
    const float vx = first->VX(), vy = first->VY();
    ASSERT_NEAR(vy, 2.5f, 1e-3);
    CEnemy::AttachBulletML(1);
    const CBulletRunner* second = e->Runner();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Speed(), 2.0f);
    EXPECT_NEAR(second->Heading(), 0.25f, 1e-6);
    EXPECT_EQ(std::bit_cast<uint32_t>(second->VX()), std::bit_cast<uint32_t>(vx));
    EXPECT_EQ(std::bit_cast<uint32_t>(second->VY()), std::bit_cast<uint32_t>(vy));
    const float y = e->y;
    Frame();
    EXPECT_EQ(e->y, y + vy);
    Frames(4);
    EXPECT_NEAR(e->Runner()->Heading(), 0.5f, 1e-6);
    EXPECT_NEAR(e->Runner()->VX(), -2.5f, 1e-3);
}

// Attaching acts on the current enemy; an empty slot or a number outside the ten changes nothing.
TEST_F(BulletRunner, AttachActsOnTheCurrentEnemyOnly) {
    auto* e = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    CEnemy::AttachBulletML(0);  // no current enemy
    g_CurrentEnemy = e->Handle();
    for (int index : {0, 5, -1, 10, 1000}) CEnemy::AttachBulletML(index);
    EXPECT_FALSE(e->HasRunner());
    EXPECT_EQ(e->scriptBulletML, 0);
    ASSERT_TRUE(LoadDocument(9, kAimedEveryTen));
    CEnemy::AttachBulletML(9);
    EXPECT_TRUE(e->HasRunner());
    EXPECT_EQ(e->scriptBulletML, 1);
    delete e;
    CEnemy::AttachBulletML(9);  // the current enemy is gone
}

// A document that ends in an endless fire loop without waits never comes here: the document
// checks refuse broken references, and the random values stay in [0, 1].
TEST_F(BulletRunner, RandomDirectionsComeFromTheWorldsGenerator) {
    ASSERT_TRUE(LoadDocument(0,
                             "<action label=\"top\"><repeat><times>50</times><action><fire>"
                             "<direction type=\"absolute\">$rand * 360</direction><bullet/></fire>"
                             "</action></repeat></action>"));
    world_->SetSeed("abc");
    Firing(0, 0);
    Frame();
    ASSERT_EQ(record.shots.size(), 50u);
    std::vector<float> first;
    for (const auto& s : record.shots) {
        EXPECT_GE(s.directionTurns, 0.0f);
        EXPECT_LE(s.directionTurns, 1.0f);
        first.push_back(s.directionTurns);
    }
    record = {};
    KillTasksOfKind(CEnemy::kTaskKind);
    world_->SetSeed("abc");
    Firing(0, 0);
    Frame();
    ASSERT_EQ(record.shots.size(), 50u);
    for (size_t i = 0; i < 50; ++i) EXPECT_EQ(record.shots[i].directionTurns, first[i]);
}

}  // namespace
