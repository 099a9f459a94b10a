// Bullet_ emitter functions: what each makes and with which constants, the tie to the current
// enemy (nothing without one, an end with it), the first argument of the multi-emitter overtaking
// functions read and ignored, and bullet counts over whole patterns run from an enemy's script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "shooting/actors/emitters.h"
#include "shooting/actors/enemy.h"
#include "shooting/script_context.h"
#include "tests/script_api/script_world.h"

namespace {

using namespace tolvimar;

// Fixture over ScriptWorld that sets ex mode to 1 for each test and back to 0 after it. It clears
// g_CurrentEnemy on both ends, so every test starts and ends with no enemy current.
class EmitterApi : public scriptworld::ScriptWorld {
protected:
    EmitterApi() {
        g_GameData->SetExMode(1);
        g_CurrentEnemy = TaskHandle();
    }
    ~EmitterApi() override {
        g_GameData->SetExMode(0);
        g_CurrentEnemy = TaskHandle();
    }
    // Makes a new enemy and names it the current enemy, which the Bullet_ functions tie their
    // emitters to. The fixture never deletes it; the tests that call this keep one owner for all
    // their cases.
    CEnemy* Owner() {
        auto* e = new CEnemy(nullptr, 0, 200, -50, 1024, 0);
        g_CurrentEnemy = e->Handle();
        return e;
    }
    // Returns every live task of type T. The tests compare its elements by index against their
    // expected rows, so they depend on the order it returns them in.
    template <typename T>
    static std::vector<T*> All() {
        return vgtest::AllTasks<T>();
    }
    // Deleting every emitter between cases means each All<...>().size() that follows counts only
    // what the next call made.
    static void ClearEmitters() {
        for (auto* e : All<CBulletEmitter>()) delete e;
    }
};

// True when grid a has the same cells, width and height as the grid GetPatternGrid gives for that
// number. It checks that a pattern shooter took the grid of its own number.
bool SameGrid(const PatternGrid& a, int number) {
    const PatternGrid b = GetPatternGrid(number);
    return a.cells == b.cells && a.width == b.width && a.height == b.height;
}

// Every call passes type 5, offset (10, 20), size 64 and speed 3. The first star keeps these with
// phase 0 and turn 0.4. The "2" variants add a second star at 1.5 times the size and speed (96,
// 4.5), phase 0.5 and turn -0.4. The Twice variants live 400 instead of 250.
TEST_F(EmitterApi, StarFunctions) {
    struct Star {
        float size, speed, phase, turn;
        int lifetime;
        bool twice;
    };
    struct Case {
        const char* call;
        std::vector<Star> stars;
    };
    const Case cases[] = {
        {"Bullet_StarPlaced(5, 10, 20, 64, 3)", {{64, 3, 0, 0.4f, 250, false}}},
        {"Bullet_StarPlaced2(5, 10, 20, 64, 3)",
         {{64, 3, 0, 0.4f, 250, false}, {96, 4.5f, 0.5f, -0.4f, 250, false}}},
        {"Bullet_StarPlacedTwice(5, 10, 20, 64, 3)", {{64, 3, 0, 0.4f, 400, true}}},
        {"Bullet_StarPlacedTwice2(5, 10, 20, 64, 3)",
         {{64, 3, 0, 0.4f, 400, true}, {96, 4.5f, 0.5f, -0.4f, 400, true}}},
    };
    // A single owner serves every case, since g_CurrentEnemy stays on it for the whole loop.
    Owner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(Run(c.call));
        const auto stars = All<CStarPlacedShooter>();
        ASSERT_EQ(stars.size(), c.stars.size());
        for (size_t i = 0; i < stars.size(); ++i) {
            const CStarPlacedShooter& s = *stars[i];
            EXPECT_EQ(s.kind, 26);
            EXPECT_EQ(s.GetPriority(), 1150.0f);
            EXPECT_EQ(s.type, 5);
            EXPECT_EQ(s.offsetX, 10.0f);
            EXPECT_EQ(s.offsetY, 20.0f);
            EXPECT_FLOAT_EQ(s.size, c.stars[i].size);
            EXPECT_FLOAT_EQ(s.speed, c.stars[i].speed);
            EXPECT_FLOAT_EQ(s.phase, c.stars[i].phase);
            EXPECT_FLOAT_EQ(s.turnOffset, c.stars[i].turn);
            EXPECT_EQ(s.lifetime, c.stars[i].lifetime);
            EXPECT_EQ(s.period, 100);
            EXPECT_EQ(s.wait, 30);
            EXPECT_EQ(s.interval, 2);
        }
        // The first point of each star: one placed bullet, or five twice-stopping ones.
        UpdateAllTasks();
        // For StarPlaced2 this gives 2 placed and 0 twice-stopping bullets. For StarPlacedTwice2
        // it gives 0 and 5 × 2 = 10.
        const size_t placed = All<CPlacedBullet>().size(), twice = All<CPlacedTwiceBullet>().size();
        EXPECT_EQ(placed, c.stars[0].twice ? 0u : c.stars.size());
        EXPECT_EQ(twice, c.stars[0].twice ? 5 * c.stars.size() : 0u);
        // Bullets are killed and emitters deleted so the next case's counts start from zero.
        KillTasksOfKind(CBullet::kTaskKind);
        ClearEmitters();
    }
}

// Pattern1 alone has speed 4 and interval 5; the others have speed 2 and interval 10. Patterns 3
// to 6 make the vertical subclass, while 1 and 2 make the plain shooter.
TEST_F(EmitterApi, PatternFunctions) {
    struct Case {
        int number;
        bool vertical;
        float speed;
        int interval;
    };
    const Case cases[] = {{1, false, 4, 5}, {2, false, 2, 10}, {3, true, 2, 10},
                          {4, true, 2, 10}, {5, true, 2, 10},  {6, true, 2, 10}};
    Owner();
    for (const Case& c : cases) {
        // For number 3 this builds "Bullet_Pattern3(-8, 12, 0.25, 0.3)". The four arguments end up
        // as offsetX, offsetY, centre and spread.
        const std::string call = "Bullet_Pattern" + std::to_string(c.number) + "(-8, 12, 0.25, 0.3)";
        SCOPED_TRACE(call);
        ASSERT_TRUE(Run(call));
        const auto all = All<CPatternShooter>();
        ASSERT_EQ(all.size(), 1u);
        const CPatternShooter& p = *all[0];
        // The dynamic_cast tells the vertical subclass from the plain CPatternShooter.
        EXPECT_EQ(dynamic_cast<const CPatternShooterVertical*>(&p) != nullptr, c.vertical);
        EXPECT_TRUE(SameGrid(p.grid, c.number));
        EXPECT_EQ(p.kind, 0);
        EXPECT_EQ(p.GetPriority(), Task::kDefaultPriority);
        EXPECT_FLOAT_EQ(p.speed, c.speed);
        EXPECT_EQ(p.interval, c.interval);
        EXPECT_FLOAT_EQ(p.centre, 0.25f);
        EXPECT_FLOAT_EQ(p.spread, 0.3f);
        EXPECT_EQ(p.offsetX, -8.0f);
        EXPECT_EQ(p.offsetY, 12.0f);
        ClearEmitters();
    }
}

// The two arguments only set the offsets. Speed (3 to 6) and the two angle steps depend on which
// variant is called, while ways 4 and interval 5 are the same for all.
TEST_F(EmitterApi, SpiralPlacedAndOvertakingFunctions) {
    struct Spiral {
        const char* call;
        float speed, step1, step2;
    };
    const Spiral spirals[] = {{"Bullet_BiDirectionalSpiral(3, 4)", 3, 0.02f, -0.02f},
                              {"Bullet_BiDirectionalSpiral2(3, 4)", 4, 0.03f, -0.02f},
                              {"Bullet_BiDirectionalSpiral3(3, 4)", 5, 0.03f, -0.02f},
                              {"Bullet_BiDirectionalSpiral4(3, 4)", 6, 0.015f, -0.01f}};
    Owner();
    for (const Spiral& c : spirals) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(Run(c.call));
        const auto all = All<CBiDirectionalSpiralShooter>();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_FLOAT_EQ(all[0]->speed, c.speed);
        EXPECT_FLOAT_EQ(all[0]->step[0], c.step1);
        EXPECT_FLOAT_EQ(all[0]->step[1], c.step2);
        EXPECT_EQ(all[0]->ways, 4);
        EXPECT_EQ(all[0]->interval, 5);
        EXPECT_EQ(all[0]->offsetX, 3.0f);
        EXPECT_EQ(all[0]->offsetY, 4.0f);
        EXPECT_EQ(all[0]->kind, 0);
        ClearEmitters();
    }

    // Bullet_Placed makes a generic CAnyShooter. It runs FireAimedPlacedBullet for a duration of
    // 20, offset by the two arguments.
    ASSERT_TRUE(Run("Bullet_Placed(6, -6)"));
    const auto any = All<CAnyShooter>();
    ASSERT_EQ(any.size(), 1u);
    EXPECT_EQ(any[0]->function, &FireAimedPlacedBullet);
    EXPECT_EQ(any[0]->duration, 20);
    EXPECT_EQ(any[0]->offsetX, 6.0f);
    EXPECT_EQ(any[0]->offsetY, -6.0f);
    ClearEmitters();

    struct Overtaking {
        const char* call;
        std::vector<float> xs;
        float y;
    };
    // EvenOvertaking makes one emitter whose x is the first argument. The numbered variants ignore
    // that argument (100 and 0 give the same result) and place n emitters at x = (2i+1-n)/(n+1).
    // For example, n = 4, i = 0 gives -3/5 = -0.6. The second argument is always offsetY.
    const Overtaking overtaking[] = {
        {"Bullet_EvenOvertaking(100, 9)", {100}, 9},
        {"Bullet_EvenOvertaking2(100, 9)", {-1.0f / 3, 1.0f / 3}, 9},
        {"Bullet_EvenOvertaking2(0, 9)", {-1.0f / 3, 1.0f / 3}, 9},
        {"Bullet_EvenOvertaking3(-50, 2)", {-0.6f, -0.2f, 0.2f, 0.6f}, 2},
        {"Bullet_EvenOvertaking4(7, 0)",
         {-7.0f / 9, -5.0f / 9, -3.0f / 9, -1.0f / 9, 1.0f / 9, 3.0f / 9, 5.0f / 9, 7.0f / 9},
         0},
    };
    for (const Overtaking& c : overtaking) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(Run(c.call));
        const auto all = All<COvertakingShooter>();
        ASSERT_EQ(all.size(), c.xs.size());
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_NEAR(all[i]->offsetX, c.xs[i], 1e-6f);
            EXPECT_EQ(all[i]->offsetY, c.y);
            EXPECT_EQ(all[i]->fans, 10);
            EXPECT_EQ(all[i]->perFan, 8);
            EXPECT_EQ(all[i]->interval, 4);
            EXPECT_EQ(all[i]->lifetime, 240);
            EXPECT_FLOAT_EQ(all[i]->spread, 0.2f);
            EXPECT_FLOAT_EQ(all[i]->baseSpeed, 5.0f);
            EXPECT_FLOAT_EQ(all[i]->speedStep, 1.0f);
        }
        ClearEmitters();
    }
}

// Without any enemy ever current no function makes anything (and none fails); bad arguments
// are reported and read as 0.
TEST_F(EmitterApi, NothingWithoutAnEnemy) {
    // Taken after the constructor cleared g_CurrentEnemy, so no enemy is current during the calls
    // below.
    const int tasks = g_TaskCount;
    for (const char* call :
         {"Bullet_StarPlaced(1, 0, 0, 10, 1)", "Bullet_StarPlaced2(1, 0, 0, 10, 1)",
          "Bullet_StarPlacedTwice(1, 0, 0, 10, 1)", "Bullet_StarPlacedTwice2(1, 0, 0, 10, 1)",
          "Bullet_Pattern1(0, 0, 0, 0)", "Bullet_Pattern2(0, 0, 0, 0)", "Bullet_Pattern3(0, 0, 0, 0)",
          "Bullet_Pattern4(0, 0, 0, 0)", "Bullet_Pattern5(0, 0, 0, 0)", "Bullet_Pattern6(0, 0, 0, 0)",
          "Bullet_Placed(0, 0)", "Bullet_BiDirectionalSpiral(0, 0)", "Bullet_BiDirectionalSpiral2(0, 0)",
          "Bullet_BiDirectionalSpiral3(0, 0)", "Bullet_BiDirectionalSpiral4(0, 0)",
          "Bullet_EvenOvertaking(0, 0)", "Bullet_EvenOvertaking2(0, 0)", "Bullet_EvenOvertaking3(0, 0)",
          "Bullet_EvenOvertaking4(0, 0)"})
        EXPECT_TRUE(Run(call)) << call;
    // An unchanged task count shows that none of the 19 calls made a task, though each one ran
    // without a Lua error.
    EXPECT_EQ(g_TaskCount, tasks);
    Owner();
    // The string and the missing second argument both become 0 offsets, and the emitter is still
    // made.
    ASSERT_TRUE(Run("Bullet_BiDirectionalSpiral('x')"));
    const auto all = All<CBiDirectionalSpiralShooter>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->offsetX, 0.0f);
    EXPECT_EQ(all[0]->offsetY, 0.0f);
}

// Called from an enemy's own coroutine: Pattern1 runs 40 frames, Pattern3 300 and the spiral 51
// volleys of 8; the enemy's death ends the emitters on their next update with no more bullets.
TEST_F(EmitterApi, PatternsRunFromAnEnemysScript) {
    // Shooter starts all three emitters on its first run, then yields forever so the enemy stays
    // alive for the whole count.
    ASSERT_TRUE(Run(R"(
        function Shooter(motion, x, y, z, p)
            Bullet_Pattern1(0, 0, 0.5, 0.25)
            Bullet_Pattern3(0, 0, 0.5, 0.25)
            Bullet_BiDirectionalSpiral(0, 0)
            while true do coroutine.yield() end
        end)"));
    auto* enemy = new CEnemy(nullptr, 0, 0, 0, 1024, 0);
    enemy->SetScript("Shooter");
    int bullets = 0;
    std::vector<int> alive;
    // 302 updates cover grid 3's 300 updates plus frames after every emitter has ended, where no
    // new bullet may appear.
    for (int f = 0; f < 302; ++f) {
        int made = 0;
        UpdateAllTasks();
        // A bullet whose frame is 1 right after an update was fired during it. Counting only those
        // counts each bullet once.
        for (auto* b : All<CBullet2>()) made += b->frame == 1;
        bullets += made;
        // alive[f] holds the number of emitters left after update f.
        alive.push_back(static_cast<int>(All<CBulletEmitter>().size()));
    }
    // Made in the enemy's first update, the emitters fire from the next frame on (they sit first
    // in the list): the pattern of grid 1 lives 40 updates, the spiral 251, grid 3 300.
    EXPECT_EQ(alive[0], 3);
    EXPECT_EQ(alive[39], 3);
    EXPECT_EQ(alive[40], 2);
    EXPECT_EQ(alive[250], 2);
    EXPECT_EQ(alive[251], 1);
    EXPECT_EQ(alive[299], 1);
    EXPECT_EQ(alive[300], 0);
    // Each non-space cell of a grid fires one bullet, so the expected total is the non-space cells
    // of grids 1 and 3 plus 51 spiral volleys of 8.
    int grid1 = 0, grid3 = 0;
    const PatternGrid g1 = GetPatternGrid(1), g3 = GetPatternGrid(3);
    for (int i = 0; i < g1.width * g1.height; ++i) grid1 += g1.cells[i] != ' ';
    for (int i = 0; i < g3.width * g3.height; ++i) grid3 += g3.cells[i] != ' ';
    EXPECT_EQ(bullets, grid1 + grid3 + 51 * 8);

    ASSERT_TRUE(Run("Bullet_BiDirectionalSpiral(0, 0)"));  // g_CurrentEnemy still names the enemy
    // One update makes the new spiral fire its first volley.
    UpdateAllTasks();
    std::vector<TaskHandle> volley;
    for (auto* b : All<CBullet2>())
        if (b->frame == 1) volley.push_back(b->Handle());
    ASSERT_EQ(volley.size(), 8u);
    // The emitter is deleted after its first volley, so any bullet with frame 1 on the next update
    // would come from an emitter that outlived its enemy.
    delete enemy;
    UpdateAllTasks();
    EXPECT_TRUE(All<CBulletEmitter>().empty());
    for (auto* b : All<CBullet2>()) EXPECT_NE(b->frame, 1) << "no bullet after the enemy's death";
    // Each handle still resolving shows that the enemy's death ends only the emitters, not bullets
    // already fired.
    for (const TaskHandle& h : volley) EXPECT_TRUE(h) << "the fired bullets fly on";
}

}  // namespace
