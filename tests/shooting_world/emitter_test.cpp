// Bullet emitters: the timing of every pattern (volleys, fans, grid lines, the star's points and
// the moment its bullets leave), the directions they fire in, the placed bullets' timetables, and
// the tie to the owner: emitters outlive the stage's kind clean-ups, end on their first update
// after the owner is gone (also when it went during a time stop) and leave their bullets flying.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "shooting/actors/emitters.h"
#include "shooting/actors/enemy.h"
#include "shooting/script_context.h"
#include "shooting/stage_flow.h"
#include "tests/support/shooting_stage_fixture.h"
#include "tests/support/standing_player.h"

namespace {

using namespace tolvimar;
using stagetest::StageTest;

// Directions in turns compared modulo one turn.
float TurnDistance(float a, float b) {
    const float d = std::fabs(a - b);
    const float f = d - std::floor(d);
    return std::min(f, 1.0f - f);
}

class Emitters : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        g_GameData->SetDifficulty(3);
        g_GameData->SetExMode(1);  // the larger cap: these tests count whole patterns
        g_GameData->speedFactor = 1.0f;
        g_CurrentEnemy = TaskHandle();
    }
    void TearDown() override {
        g_CurrentEnemy = TaskHandle();
        g_GameData->SetExMode(0);
        StageTest::TearDown();
    }
    // An enemy without a script standing at (x, y), made current as its coroutine would be.
    CEnemy* Owner(float x = 300, float y = -100) {
        auto* e = new CEnemy(nullptr, 0, x, y, CCollision::kGamePlaneZ, 0);
        g_CurrentEnemy = e->Handle();
        return e;
    }
    vgtest::StandingPlayer* PlacePlayer(float x, float y) {
        auto* p = new vgtest::StandingPlayer(x, y);
        world->player = p->Handle();
        return p;
    }
    // Bullets made during the last update (each is updated once in the frame it is made).
    static std::vector<CBullet2*> NewBullets() {
        std::vector<CBullet2*> v;
        for (auto* b : All<CBullet2>())
            if (b->frame == 1) v.push_back(b);
        return v;
    }
    // Runs frames while emitters live (at most `limit`): bullets made per frame and the number of
    // updates after which the last emitter was gone.
    struct Run {
        std::map<int, int> bullets;  // frame -> bullets made
        int endedAfter = -1;
        int Total() const {
            int n = 0;
            for (auto [f, c] : bullets) n += c;
            return n;
        }
    };
    static Run RunPattern(int limit) {
        Run r;
        for (int f = 0; f < limit; ++f) {
            UpdateAllTasks();
            if (const int n = static_cast<int>(NewBullets().size())) r.bullets[f] = n;
            if (r.endedAfter < 0 && Count<CBulletEmitter>() == 0) r.endedAfter = f + 1;
        }
        return r;
    }
    static std::vector<int> Frames(const Run& r) {
        std::vector<int> v;
        for (auto [f, c] : r.bullets) v.push_back(f);
        return v;
    }
    static std::vector<int> Steps(int first, int last, int step) {
        std::vector<int> v;
        for (int f = first; f <= last; f += step) v.push_back(f);
        return v;
    }
};

int NonBlank(const PatternGrid& g, int row) {
    int n = 0;
    for (int c = 0; c < g.width; ++c) n += g.cells[row * g.width + c] != ' ';
    return n;
}

int NonBlankColumn(const PatternGrid& g, int column) {
    int n = 0;
    for (int j = 0; j < g.height; ++j) n += g.cells[j * g.width + column] != ' ';
    return n;
}

// Every pattern's firing frames, bullet count and the update after which it is gone.
TEST_F(Emitters, PatternTimings) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<int> frames;
        int total;
        int endedAfter;
    };
    const PatternGrid g1 = GetPatternGrid(1), g2 = GetPatternGrid(2), g3 = GetPatternGrid(3);
    int grid1Total = 0;
    for (int r = 0; r < g1.height; ++r) grid1Total += NonBlank(g1, r);
    int grid2Total = 0;
    std::vector<int> grid2Frames;
    for (int r = g2.height - 1, f = 0; r >= 0; --r, f += 10)
        if (NonBlank(g2, r)) {
            grid2Total += NonBlank(g2, r);
            grid2Frames.push_back(f);
        }
    int grid3Total = 0;
    std::vector<int> grid3Frames;
    for (int c = 0; c < g3.width; ++c)
        if (NonBlankColumn(g3, c)) {
            grid3Total += NonBlankColumn(g3, c);
            grid3Frames.push_back(c * 10);
        }
    const Case cases[] = {
        {"spiral", [] { CBiDirectionalSpiralShooter::Create(0, 0, 3, 0.02f, -0.02f); }, Steps(0, 250, 5), 408,
         251},
        {"overtaking", [] { COvertakingShooter::SpawnOne(0, 0); }, Steps(0, 36, 4), 80, 241},
        // Grid 1: the five letter rows at 0 to 20, the three blank rows still take 25 to 39.
        {"grid 1", [] { CPatternShooter::Create(GetPatternGrid(1), 0, 0, 0.5f, 0.25f, 4, 5); },
         Steps(0, 20, 5), grid1Total, 40},
        {"grid 2", [] { CPatternShooter::Create(GetPatternGrid(2), 0, 0, 0.5f, 0.25f, 2, 10); }, grid2Frames,
         grid2Total, 210},
        {"grid 3", [] { CPatternShooterVertical::Create(GetPatternGrid(3), 0, 0, 0.5f, 0.25f, 2, 10); },
         grid3Frames, grid3Total, 300},
        {"one shot", [] { CAnyShooter::Create(FireAimedPlacedBullet, 0, 0); }, {0}, 1, 21},
        {"star", [] { CStarPlacedShooter::Spawn(5, 0, 0, 100, 3); }, Steps(0, 98, 2), 50, 250},
        {"star twice", [] { CStarPlacedShooter::SpawnTwice(5, 0, 0, 100, 3); }, Steps(0, 98, 2), 250, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEnemy* owner = Owner();
        c.make();
        const Run r = RunPattern(420);
        EXPECT_EQ(Frames(r), c.frames);
        EXPECT_EQ(r.Total(), c.total);
        EXPECT_EQ(r.endedAfter, c.endedAfter);
        delete owner;
        KillTasksOfKind(CBullet::kTaskKind);
    }
}

TEST_F(Emitters, GridsHaveTheirSizesAndOnlySpacesAndMarks) {
    for (int n = 1; n <= 6; ++n) {
        const PatternGrid g = GetPatternGrid(n);
        EXPECT_EQ(g.width, n == 1 ? 35 : 30) << n;
        EXPECT_EQ(g.height, n == 1 ? 8 : 21) << n;
        int marks = 0;
        for (int i = 0; i < g.width * g.height; ++i) {
            ASSERT_TRUE(g.cells[i] == ' ' || g.cells[i] == '#') << n;
            marks += g.cells[i] == '#';
        }
        EXPECT_GT(marks, 0) << n;
    }
    for (int n : {0, 7, -1}) EXPECT_EQ(GetPatternGrid(n).width, 0) << n;
    EXPECT_EQ(std::string(GetPatternGrid(1).cells + 3 * 35, 35), "####  #   # #     #     ##### #####");
}

// Two spirals of four: the first volley at the quarters, the next turned by +0.02 and by -0.02
// (wrapped to 0.98); every bullet of type 3 at the emitter's speed from the owner plus offset.
TEST_F(Emitters, SpiralTurnsBothWaysFromTheOwnerAndOffset) {
    CEnemy* owner = Owner(100, 50);
    owner->offsetX = 4;
    auto* e = CBiDirectionalSpiralShooter::Create(10, -20, 4, 0.03f, -0.02f);
    ASSERT_NE(e, nullptr);
    UpdateAllTasks();
    auto first = NewBullets();
    ASSERT_EQ(first.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(first[i]->type, 3);
        EXPECT_FLOAT_EQ(first[i]->speed, 4.0f);
        EXPECT_NEAR(first[i]->direction, (i % 4) * 0.25f, 1e-6f) << i;
    }
    EXPECT_NEAR(e->phase[0], 0.03f, 1e-6f);
    EXPECT_NEAR(e->phase[1], 0.98f, 1e-6f);
    for (int f = 1; f <= 5; ++f) UpdateAllTasks();
    auto second = NewBullets();
    ASSERT_EQ(second.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const float expect = (i % 4) * 0.25f + (i < 4 ? 0.03f : 0.98f);
        EXPECT_NEAR(second[i]->direction, expect, 1e-5f) << i;
        // Made at the owner's shown position plus the offset, then moved once.
        const float a = second[i]->direction * 2.0f * 3.14159265f;
        EXPECT_NEAR(second[i]->x - 4.0f * std::cos(a), 114.0f, 1e-3f);
        EXPECT_NEAR(second[i]->y - 4.0f * std::sin(a), 30.0f, 1e-3f);
    }
    delete owner;
}

// The fans aim once, where the player stood at the first frame; each is one faster, spread over
// 0.2 turns; N emitters of one spawn sit at x offsets (i + 1) x 2 / (N + 1) - 1.
TEST_F(Emitters, OvertakingFansAimOnceAndSpeedUp) {
    Owner(300, -100);
    auto* player = PlacePlayer(-300, -100);  // straight to the left: half a turn
    COvertakingShooter::SpawnOne(0, 0);
    std::vector<std::vector<CBullet2*>> fans;
    for (int f = 0; f <= 36; ++f) {
        UpdateAllTasks();
        if (f == 0) {
            world->player = TaskHandle();
            delete player;
            PlacePlayer(300, 300);  // now straight below: later fans do not follow
        }
        if (f % 4 == 0) fans.push_back(NewBullets());
    }
    ASSERT_EQ(fans.size(), 10u);
    for (size_t v = 0; v < fans.size(); ++v) {
        ASSERT_EQ(fans[v].size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(fans[v][i]->type, 1);
            EXPECT_FLOAT_EQ(fans[v][i]->speed, 5.0f + v);
            EXPECT_NEAR(TurnDistance(fans[v][i]->direction, 0.5f + (i / 7.0f - 0.5f) * 0.2f), 0.0f, 1e-5f);
        }
    }
    KillTasksOfKind(CBullet::kTaskKind);
    COvertakingShooter::Spawn(4, 7);
    std::vector<float> xs;
    for (auto* e : All<COvertakingShooter>())
        if (e->offsetY == 7.0f) xs.push_back(e->offsetX);
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(xs[i], (i + 1) * 2.0f / 5.0f - 1.0f);
}

// Rows fire bottom-up with column 0 at centre + spread / 2; columns left to right with the top
// row at centre + spread / 2.
TEST_F(Emitters, GridLinesGiveEachCellItsDirection) {
    Owner();
    const float centre = 0.5f, spread = 0.25f;
    CPatternShooter::Create(GetPatternGrid(1), 0, 0, centre, spread, 4, 5);
    UpdateAllTasks();
    auto row = NewBullets();  // the bottom row: "####  ##### ##### ##### #####   #  "
    const char* cells = GetPatternGrid(1).cells + 7 * 35;
    std::vector<float> expect;
    for (int c = 0; c < 35; ++c)
        if (cells[c] != ' ') expect.push_back(((34 - c) / 34.0f - 0.5f) * spread + centre);
    ASSERT_EQ(row.size(), expect.size());
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_NEAR(row[i]->direction, expect[i], 1e-6f) << i;
        EXPECT_FLOAT_EQ(row[i]->speed, 4.0f);
    }
    EXPECT_NEAR(row.front()->direction, centre + spread / 2, 1e-6f);
    KillTasksOfKind(CBullet::kTaskKind);
    for (auto* e : All<CBulletEmitter>()) delete e;

    const PatternGrid g3 = GetPatternGrid(3);
    CPatternShooterVertical::Create(g3, 0, 0, centre, spread, 2, 10);
    for (int f = 0; f <= 20; ++f) UpdateAllTasks();  // column 2 at frame 20
    auto column = NewBullets();
    expect.clear();
    for (int j = 0; j < 21; ++j)
        if (g3.cells[j * 30 + 2] != ' ') expect.push_back(((20 - j) / 20.0f - 0.5f) * spread + centre);
    ASSERT_EQ(column.size(), expect.size());
    ASSERT_FALSE(column.empty());
    for (size_t i = 0; i < column.size(); ++i) EXPECT_NEAR(column[i]->direction, expect[i], 1e-6f) << i;
}

// The star's first point lies one size above the centre and its bullet points outward turned by
// 0.4; every placed bullet rests until the emitter's frame 130 and then all leave together.
TEST_F(Emitters, StarBulletsRestUntilTheyLeaveTogether) {
    Owner(0, 0);
    CStarPlacedShooter::Spawn(7, 5, 10, 100, 3);
    UpdateAllTasks();
    auto first = NewBullets();
    ASSERT_EQ(first.size(), 1u);
    auto* b = dynamic_cast<CPlacedBullet*>(first[0]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, 7);
    EXPECT_NEAR(b->x, 5.0f, 1e-3f);
    EXPECT_NEAR(b->y, 10.0f - 100.0f, 1e-3f);
    EXPECT_NEAR(TurnDistance(b->direction, -0.25f + 0.4f), 0.0f, 1e-6f);
    for (int f = 1; f < 130; ++f) UpdateAllTasks();  // frames 1..129
    auto placed = All<CPlacedBullet>();
    ASSERT_EQ(placed.size(), 50u);
    for (auto* p : placed) EXPECT_EQ(p->speed, 0.0f);
    const float x = b->x, y = b->y;
    UpdateAllTasks();  // frame 130
    for (auto* p : placed) EXPECT_FLOAT_EQ(p->speed, 3.0f);
    EXPECT_NE(b->x, x);
    EXPECT_NE(b->y, y);
}

// The five bullets of a point burst at frame 130 along the phase's five-way star, stop after
// int(1.5 x size / speed) frames, wait 30 and fly outward turned by the offset. The second star of
// a pair is 1.5 times larger and faster, at phase 0.5, turned the other way.
TEST_F(Emitters, TwiceBulletsBurstStopAndLeave) {
    Owner(0, 0);
    CStarPlacedShooter::SpawnTwicePair(2, 0, 0, 60, 3);
    auto stars = All<CStarPlacedShooter>();
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_FLOAT_EQ(stars[1]->size, 90.0f);
    EXPECT_FLOAT_EQ(stars[1]->speed, 4.5f);
    EXPECT_FLOAT_EQ(stars[1]->phase, 0.5f);
    EXPECT_FLOAT_EQ(stars[1]->turnOffset, -0.4f);
    EXPECT_EQ(stars[1]->lifetime, 400);
    UpdateAllTasks();
    std::vector<CPlacedTwiceBullet*> group;
    for (auto* p : All<CPlacedTwiceBullet>())
        if (p->speed1 == 3.0f) group.push_back(p);
    ASSERT_EQ(group.size(), 5u);
    for (int f = 1; f < 130; ++f) UpdateAllTasks();
    for (auto* p : group) EXPECT_EQ(p->speed, 0.0f);
    UpdateAllTasks();  // frame 130: the burst
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(group[i]->speed, 3.0f);
        EXPECT_NEAR(group[i]->direction, 0.2f * i, 1e-6f);
    }
    const int burst = static_cast<int>(60 * 1.5f / 3);  // 30
    for (int f = 0; f < burst; ++f) UpdateAllTasks();
    for (auto* p : group) EXPECT_EQ(p->speed, 0.0f);
    for (int f = 0; f < 30; ++f) UpdateAllTasks();
    for (auto* p : group) {
        EXPECT_FLOAT_EQ(p->speed, 3.0f);
        EXPECT_NEAR(TurnDistance(p->direction, -0.25f + 0.4f), 0.0f, 1e-5f);  // first point: straight up
    }
}

// The one-shot emitter's bullet flies 30 frames at the player, rests 90 and flies on the same
// line; no speed makes a twice bullet's flight zero frames long instead of a division fault.
TEST_F(Emitters, PlacedBulletTimetables) {
    Owner(300, 0);
    PlacePlayer(-300, 0);
    CAnyShooter::Create(FireAimedPlacedBullet, 0, 0);
    UpdateAllTasks();
    auto made = NewBullets();
    ASSERT_EQ(made.size(), 1u);
    auto* b = dynamic_cast<CPlacedBullet*>(made[0]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, 4);
    EXPECT_NEAR(TurnDistance(b->direction, 0.5f), 0.0f, 1e-6f);
    std::vector<float> xs{b->x};
    for (int f = 1; f < 130; ++f) {
        UpdateAllTasks();
        xs.push_back(b->x);
    }
    // Moving while the counter is below 30, resting from 30 to 119, moving from 120.
    EXPECT_NEAR(xs[29] - xs[28], -8.0f, 1e-3f);
    EXPECT_EQ(xs[30], xs[29]);
    EXPECT_EQ(xs[119], xs[30]);
    EXPECT_NEAR(xs[120] - xs[119], -8.0f, 1e-3f);
    EXPECT_NEAR(b->y, 0.0f, 1e-3f);

    Owner(0, 0);
    CStarPlacedShooter::SpawnTwice(1, 0, 0, 50, 0);
    UpdateAllTasks();
    for (auto* p : All<CPlacedTwiceBullet>()) EXPECT_EQ(p->b, 0);
}

// An owner killed mid-pattern: the emitter goes on its next update and fires nothing more; the
// bullets already fired fly on. An emitter made for an enemy that is already gone ends without
// firing; with no enemy ever current nothing is made at all.
TEST_F(Emitters, OwnerEndsItsEmitters) {
    CEnemy* owner = Owner();
    CBiDirectionalSpiralShooter::Create(0, 0, 3, 0.02f, -0.02f);
    for (int f = 0; f < 12; ++f) UpdateAllTasks();  // volleys at 0, 5, 10
    ASSERT_EQ(Count<CBullet2>(), 24);
    delete owner;
    UpdateAllTasks();
    EXPECT_EQ(Count<CBulletEmitter>(), 0);
    for (int f = 0; f < 10; ++f) UpdateAllTasks();
    EXPECT_EQ(Count<CBullet2>(), 24);

    COvertakingShooter::SpawnOne(0, 0);  // g_CurrentEnemy names the dead owner
    EXPECT_EQ(Count<CBulletEmitter>(), 1);
    UpdateAllTasks();
    EXPECT_EQ(Count<CBulletEmitter>(), 0);
    EXPECT_EQ(Count<CBullet2>(), 24);

    g_CurrentEnemy = TaskHandle();
    const int tasks = g_TaskCount;
    EXPECT_EQ(CBiDirectionalSpiralShooter::Create(0, 0, 3, 0, 0), nullptr);
    EXPECT_EQ(COvertakingShooter::SpawnOne(0, 0), nullptr);
    COvertakingShooter::Spawn(8, 0);
    EXPECT_EQ(CPatternShooter::Create(GetPatternGrid(1), 0, 0, 0, 0, 1, 5), nullptr);
    EXPECT_EQ(CPatternShooterVertical::Create(GetPatternGrid(3), 0, 0, 0, 0, 1, 10), nullptr);
    EXPECT_EQ(CAnyShooter::Create(FireAimedPlacedBullet, 0, 0), nullptr);
    CStarPlacedShooter::SpawnTwicePair(1, 0, 0, 10, 1);
    EXPECT_EQ(g_TaskCount, tasks);
}

// The stage's clean-ups delete the star emitter by its kind but leave the others, which then end
// with their owner; an owner killed during a 60-frame time stop, its memory reused by other tasks,
// ends them on the first update after the stop without a read of the freed owner.
TEST_F(Emitters, EmittersOutliveCleanUpsAndEndWithTheirOwnerAfterATimeStop) {
    CEnemy* owner = Owner();
    CBiDirectionalSpiralShooter::Create(0, 0, 3, 0.02f, -0.02f);
    COvertakingShooter::Spawn(2, 0);
    CPatternShooter::Create(GetPatternGrid(1), 0, 0, 0, 0.2f, 4, 5);
    CStarPlacedShooter::Spawn(1, 0, 0, 50, 2);
    DeleteKindsForNextStage();  // takes the enemy too
    EXPECT_EQ(Count<CStarPlacedShooter>(), 0);
    EXPECT_EQ(Count<CBulletEmitter>(), 4);
    UpdateAllTasks();
    EXPECT_EQ(Count<CBulletEmitter>(), 0);
    EXPECT_EQ(Count<CBullet2>(), 0) << "no enemy, no volley";

    owner = Owner();
    CBiDirectionalSpiralShooter::Create(0, 0, 3, 0.02f, -0.02f);
    UpdateAllTasks();
    const int bullets = Count<CBullet2>();

    Main().timeStop = 60;
    delete owner;
    struct Filler : Task {
        void Update() override {}
        void Draw() override {}
        char pad[512] = {};
    };
    std::vector<Filler*> fillers;
    for (int f = 0; f < 60; ++f) {
        FreeDeferredTasks();
        for (int i = 0; i < 20; ++i) fillers.push_back(new Filler);
        UpdateAllTasks();
        EXPECT_EQ(Count<CBulletEmitter>(), 1) << "a frozen emitter waits";
        --Main().timeStop;
    }
    UpdateAllTasks();
    EXPECT_EQ(Count<CBulletEmitter>(), 0);
    EXPECT_EQ(Count<CBullet2>(), bullets);
    for (auto* f : fillers) delete f;
}

// A modal screen or a time stop holds an emitter's clock: the spiral's next volley comes that many
// frames later. Past the cap its bullets are refused and the pattern goes on.
TEST_F(Emitters, StopsHoldTheClockAndTheCapSkipsBullets) {
    Owner();
    auto* e = CBiDirectionalSpiralShooter::Create(0, 0, 3, 0.02f, -0.02f);
    UpdateAllTasks();
    Main().modal = 1;
    for (int f = 0; f < 10; ++f) UpdateAllTasks();
    Main().modal = 0;
    Main().timeStop = 3;
    UpdateAllTasks();
    Main().timeStop = 0;
    EXPECT_EQ(e->volleys, 1);
    EXPECT_EQ(e->intervalCounter, 1);
    for (int f = 0; f < 5; ++f) UpdateAllTasks();
    EXPECT_EQ(e->volleys, 2);
    EXPECT_EQ(Count<CBullet2>(), 16);

    g_GameData->SetExMode(0);
    while (!CBullet::CapReached()) CBullet2::Create(0, 0, 0, 1024, 0, 0);
    const int live = g_BulletCount;
    for (int f = 0; f < 5; ++f) UpdateAllTasks();
    EXPECT_EQ(e->volleys, 3);
    EXPECT_EQ(g_BulletCount, live);
}

}  // namespace
