// Shooting_ and Bullet_: every single-bullet function's parameters, the aimed volleys by
// difficulty and mode, missiles and lasers, glyph bullets, BulletML attachment, clearing, the
// stage-flow tasks and the move to the next stage from inside the stage's own coroutine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/enemy.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/items/items.h"
#include "shooting/script_context.h"
#include "shooting/stage.h"
#include "shooting/stage_seams.h"
#include "shooting/world_resources.h"
#include "tests/script_api/script_world.h"
#include "tests/support/standing_player.h"

namespace {

using namespace tolvimar;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A task of a given kind standing for the stage's other objects.
class KindTask : public Task {
public:
    explicit KindTask(int32_t k) { kind = k; }
    void Update() override {}
    void Draw() override {}
};

int g_warnings = 0;
std::vector<int> g_fullmaps;

class BulletApi : public scriptworld::ScriptWorld {
protected:
    BulletApi() {
        saved_ = g_StageSeams;
        g_warnings = 0;
        g_fullmaps.clear();
        g_StageSeams.createWarning = []() -> Task* {
            ++g_warnings;
            return nullptr;
        };
        g_StageSeams.createFullmap = [](int stage) {
            g_fullmaps.push_back(stage);
            new KindTask(15);
        };
        Data().SetDifficulty(4);
        Data().SetExMode(0);
        Data().speedFactor = 1.0f;
    }
    ~BulletApi() override {
        g_StageSeams = saved_;
        Data().SetDifficulty(3);
        Data().SetExMode(0);
        g_CurrentEnemy = TaskHandle();
    }
    static CGameData& Data() { return *g_GameData; }
    template <typename T>
    static std::vector<T*> All() {
        return vgtest::AllTasks<T>();
    }
    void PlacePlayer(float x, float y) { world_->player = (new vgtest::StandingPlayer(x, y))->Handle(); }

private:
    StageSeams saved_;
};

// Each single-bullet function hands its arguments to one bullet; what it does not take is 0 and
// the 2D functions fly on the game plane.
TEST_F(BulletApi, SingleBulletFunctionsPassTheirArguments) {
    const struct {
        const char* call;
        int32_t type;
        float x, y, z, direction, speed, acceleration, spin, homing, aim;
    } cases[] = {
        {"Bullet_Directional(3, 10, 20, 0.1, 4)", 3, 10, 20, 1024, 0.1f, 4, 0, 0, 0, 0},
        {"Bullet_Directional3D(3, 10, 20, 900, 0.1, 4)", 3, 10, 20, 900, 0.1f, 4, 0, 0, 0, 0},
        {"Bullet_Turn(4, 1, 2, 0.2, 3, 25)", 4, 1, 2, 1024, 0.2f, 3, 0, 0, 25, 0},
        {"Bullet_Turn3D(4, 1, 2, 800, 0.2, 3, 25)", 4, 1, 2, 800, 0.2f, 3, 0, 0, 25, 0},
        {"Bullet_Accel(5, 1, 2, 0.3, 1, 0.05)", 5, 1, 2, 1024, 0.3f, 1, 0.05f, 0, 0, 0},
        {"Bullet_Accel2(5, 1, 2, 0.3, 1, 0.05, 30)", 5, 1, 2, 1024, 0.3f, 1, 0.05f, 0, 0, 30},
        {"Bullet_Accel3D(5, 1, 2, 700, 0.3, 1, 0.05)", 5, 1, 2, 700, 0.3f, 1, 0.05f, 0, 0, 0},
        {"Bullet_Roll(6.9, 1, 2, 0.4, 2, 0.01)", 6, 1, 2, 1024, 0.4f, 2, 0, 0.01f, 0, 0},
        {"Bullet_Roll3D(6, 1, 2, 600, 0.4, 2, 0.01)", 6, 1, 2, 600, 0.4f, 2, 0, 0.01f, 0, 0},
        {"Bullet_TurnRoll(7, 1, 2, 0.5, 2, 0.02, 40)", 7, 1, 2, 1024, 0.5f, 2, 0, 0.02f, 40, 0},
        {"Bullet_TurnRoll3D(7, 1, 2, 500, 0.5, 2, 0.02, 40)", 7, 1, 2, 500, 0.5f, 2, 0, 0.02f, 40, 0},
        {"Bullet_Aiming3D(8, 100, 0, 400, 0.25, 3)", 8, 100, 0, 400, 0.25f + 0.5f, 3, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Run(c.call)) << c.call;
        const auto made = All<CBullet>();
        ASSERT_EQ(made.size(), 1u) << c.call;
        const CBullet& b = *made[0];
        EXPECT_EQ(b.type, c.type) << c.call;
        EXPECT_EQ(b.x, c.x) << c.call;
        EXPECT_EQ(b.y, c.y) << c.call;
        EXPECT_EQ(b.z, c.z) << c.call;
        EXPECT_FLOAT_EQ(b.direction, c.direction) << c.call;
        EXPECT_EQ(b.speed, c.speed) << c.call;
        EXPECT_FLOAT_EQ(b.acceleration, c.acceleration) << c.call;
        EXPECT_FLOAT_EQ(b.spin, c.spin) << c.call;
        EXPECT_EQ(b.homingDelay, c.homing) << c.call;
        EXPECT_EQ(b.aimDelay, c.aim) << c.call;
        EXPECT_EQ(b.sprite, &world_->Sprite(WorldSprite::kBullet));
        KillTasksOfKind(CBullet::kTaskKind);
    }
}

// Bullet_Aiming by difficulty, mode and speed: hard adds two slower side bullets (fired first)
// below speed 10, EX mode two close ones at least at speed 2; Bullet_Aiming3D never adds any.
TEST_F(BulletApi, AimedVolleysByDifficultyModeAndSpeed) {
    PlacePlayer(300, 400);
    const float aim = std::atan2(400.0f, 300.0f) / kTwoPi;
    struct Shot {
        float offset, speed;
    };
    const struct {
        int32_t difficulty;
        bool ex;
        float speed;
        std::vector<Shot> shots;
    } cases[] = {
        {4, false, 9.9f, {{-0.02f, 9.4f}, {0.02f, 9.4f}, {0, 9.9f}}},
        {4, false, 10.0f, {{0, 10.0f}}},
        {4, false, 1.0f, {{-0.02f, 2.0f}, {0.02f, 2.0f}, {0, 1.0f}}},
        {3, true, 1.0f, {{0, 1.0f}, {-0.01f, 2.0f}, {0.01f, 2.0f}}},
        {3, true, 10.0f, {{0, 10.0f}}},
        {4, true, 5.0f, {{-0.02f, 4.5f}, {0.02f, 4.5f}, {0, 5.0f}, {-0.01f, 5.0f}, {0.01f, 5.0f}}},
        {2, false, 3.0f, {{0, 3.0f}}},
        {3, false, 3.0f, {{0, 3.0f}}},
        {5, false, 3.0f, {}},
    };
    for (const auto& c : cases) {
        Data().SetDifficulty(c.difficulty);
        Data().SetExMode(c.ex ? 1 : 0);
        ASSERT_TRUE(Run("Bullet_Aiming(2, 0, 0, 0.1, " + std::to_string(c.speed) + ")"));
        const auto made = All<CBullet>();
        ASSERT_EQ(made.size(), c.shots.size()) << c.difficulty << " " << c.ex << " " << c.speed;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_FLOAT_EQ(made[i]->direction, aim + 0.1f + c.shots[i].offset) << i;
            EXPECT_FLOAT_EQ(made[i]->speed, c.shots[i].speed) << i;
            EXPECT_EQ(made[i]->z, 1024.0f);
        }
        KillTasksOfKind(CBullet::kTaskKind);
        ASSERT_TRUE(Run("Bullet_Aiming3D(2, 0, 0, 1000, 0.1, " + std::to_string(c.speed) + ")"));
        ASSERT_EQ(All<CBullet>().size(), 1u) << "Aiming3D fires one";
        EXPECT_FLOAT_EQ(All<CBullet>()[0]->direction, aim + 0.1f);
        KillTasksOfKind(CBullet::kTaskKind);
    }
    // Without a player the aim is at the origin.
    world_->player = TaskHandle();
    Data().SetDifficulty(3);
    Data().SetExMode(0);
    ASSERT_TRUE(Run("Bullet_Aiming(2, 0, -100, 0, 3)"));
    EXPECT_FLOAT_EQ(All<CBullet>()[0]->direction, 0.25f);
}

// The tenth argument of Bullet_HormingLaser is its turn rate only when exactly ten are given.
TEST_F(BulletApi, HomingLaserTurnRateOnlyFromExactlyTenArguments) {
    const struct {
        const char* extra;
        float rate;
    } cases[] = {{"", 0.03f}, {", 0.2", 0.2f}, {", 0.2, 5", 0.03f}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Run(std::string("Bullet_HormingLaser(25, 10, 20, 0.5, 2, 1, 8, 3, 60") + c.extra + ")"));
        const auto lasers = All<CHormingLaser>();
        ASSERT_EQ(lasers.size(), 1u) << c.extra;
        EXPECT_EQ(lasers[0]->turnRate, c.rate) << c.extra;
        EXPECT_EQ(lasers[0]->hitPoints, 0);
        EXPECT_EQ(lasers[0]->angle, 0.5f);
        EXPECT_EQ(lasers[0]->prevX, 10.0f);
        EXPECT_EQ(lasers[0]->prevY, 20.0f);
        EXPECT_EQ(lasers[0]->driftFrames, 3);
        EXPECT_EQ(lasers[0]->homingFrames, 60);
        KillTasksOfKind(CBullet::kTaskKind);
    }
}

TEST_F(BulletApi, MissileAndHorizontalLaser) {
    ASSERT_TRUE(Run("Bullet_Missile(26, 10, 20, 0.25, 2, 0.3, 6, 12.7, 40)"));
    const auto missiles = All<CMissileBullet>();
    ASSERT_EQ(missiles.size(), 1u);
    const CMissileBullet& m = *missiles[0];
    EXPECT_EQ(m.type, 26);
    EXPECT_EQ(m.z, 1024.0f);
    EXPECT_FLOAT_EQ(m.heading, 0.25f * kTwoPi);
    EXPECT_EQ(m.turnRate, 0.1f);
    EXPECT_FLOAT_EQ(m.thrust, 0.3f);
    EXPECT_EQ(m.maxSpeed, 6.0f);
    EXPECT_EQ(m.driftFrames, 12);
    EXPECT_EQ(m.homingFrames, 40);
    EXPECT_EQ(m.hitPoints, 3);

    ASSERT_TRUE(Run("Bullet_HorizonalLaser1(-100, 50, 0.5)"));
    const auto lasers = All<CHorizonalLaser1>();
    ASSERT_EQ(lasers.size(), 1u);
    EXPECT_EQ(lasers[0]->sprite, &world_->Sprite(WorldSprite::kLaser));
    EXPECT_EQ(lasers[0]->type, 0);
    EXPECT_EQ(lasers[0]->speed, 2.0f);
    EXPECT_EQ(lasers[0]->hitPoints, 3);
    EXPECT_EQ(lasers[0]->hitRects[0].right, 4);
    EXPECT_EQ(g_BulletCount, 2);
}

// No glyph list is ever loaded: every call fires nothing, whatever the list number; a list
// placed in the world is fired around the given point.
TEST_F(BulletApi, GlyphBulletsFromTheWorldsLists) {
    ASSERT_TRUE(Run("Bullet_Font(0, 0, 0) Bullet_Font(1, 0, 0) Bullet_Font(7, 0, 0) Bullet_Font(-1, 0, 0)"));
    EXPECT_EQ(g_BulletCount, 0);
    std::vector<uint8_t> list(24, 0);
    const int32_t one = 1, type = 5;
    const float px = 10, py = 0;
    std::memcpy(list.data(), &one, 4);
    std::memcpy(list.data() + 4, &type, 4);
    std::memcpy(list.data() + 16, &px, 4);
    std::memcpy(list.data() + 20, &py, 4);
    world_->glyphLists[1] = list;
    ASSERT_TRUE(Run("Bullet_Font(1, 100, 50)"));
    const auto made = All<CBullet>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->x, 110.0f);
    EXPECT_EQ(made[0]->y, 50.0f);
}

// A BulletML pattern attached to the current enemy fires plain bullets on later frames; an empty
// slot attaches nothing.
TEST_F(BulletApi, CreateMLFiresFromTheCurrentEnemy) {
    ASSERT_TRUE(world_->LoadBulletDocument(0, "bullet\\ml\\001.xml"));
    ASSERT_TRUE(
        Run("function Shooter(m, x, y, z, p) Bullet_CreateML(p) while true do coroutine.yield() end end"));
    for (const int slot : {0, 7}) {
        ASSERT_TRUE(Run("StgEnemy_Create('Shooter', 0, 200, 0, " + std::to_string(slot) + ")"));
        auto* enemy = All<CEnemy>().back();
        EXPECT_EQ(g_BulletCount, 0);
        for (int i = 0; i < 3; ++i) UpdateAllTasks();
        EXPECT_EQ(enemy->HasRunner(), slot == 0) << slot;
        EXPECT_EQ(g_BulletCount, slot == 0 ? 1 : 0) << slot;
        const auto made = All<CBullet>();
        if (slot == 0) {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0]->type, 0);
            EXPECT_FLOAT_EQ(made[0]->direction, 0.5f) << "aimed at the origin without a player";
            EXPECT_EQ(made[0]->speed, 3.0f);
            EXPECT_NEAR(made[0]->y, 0.0f, 1e-4);
            EXPECT_LT(made[0]->x, 200.0f);
        }
        KillTasksOfKind(CEnemy::kTaskKind);
        KillTasksOfKind(CBullet::kTaskKind);
    }
}

// Every enemy bullet becomes a bonus item; with none nothing changes.
TEST_F(BulletApi, AllClearTurnsBulletsIntoBonusItems) {
    const int before = g_TaskCount;
    ASSERT_TRUE(Run("Bullet_AllClear()"));
    EXPECT_EQ(g_TaskCount, before);
    ASSERT_TRUE(Run("for i = 1, 5 do Bullet_Directional(5, i * 40, 10, 0, 1) end"));
    ASSERT_EQ(g_BulletCount, 5);
    ASSERT_TRUE(Run("Bullet_AllClear()"));
    EXPECT_EQ(g_BulletCount, 0);
    const auto items = All<CBonusItem>();
    ASSERT_EQ(items.size(), 5u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->x, 40.0f * static_cast<float>(i + 1));
        EXPECT_EQ(items[i]->y, 10.0f);
    }
}

TEST_F(BulletApi, StageFlowTasks) {
    ASSERT_TRUE(Run("Shooting_StageClear() Shooting_StageNext()"));
    const auto tallies = All<CStageClear>();
    ASSERT_EQ(tallies.size(), 2u);
    EXPECT_EQ(tallies[0]->show, 1);
    EXPECT_EQ(tallies[1]->show, 0);
    ASSERT_TRUE(Run("Shooting_ReadyGo('enemy\\\\zako\\\\zako.ssf', 'sound\\\\rub.wav', 'sound\\\\rub.wav')"));
    const auto banners = All<CReadyGo>();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]->kind, 4);
    EXPECT_EQ(banners[0]->GetPriority(), 500.0f);
    ASSERT_TRUE(Run("Shooting_Warning()"));
    EXPECT_EQ(g_warnings, 1);
}

// Called from the stage's own coroutine: the coroutine runs on to its yield, then the stage and
// every stage kind but the message window (5) and the scene changes (45) are gone; the world map
// opens on the next stage, which both records count as reached. Run under ASan.
TEST_F(BulletApi, NextStageFromTheStagesOwnCoroutine) {
    Data().SetStage(1);
    ASSERT_TRUE(
        Run("after = false function Stage1() coroutine.yield() Shooting_NextStage() after = true "
            "coroutine.yield() after = 'resumed again' end"));
    auto* stage = new CStage(1, false);
    const TaskHandle stageHandle = stage->Handle();
    const int32_t furthest = g_GlobalFlag->GetFurthestStage();
    for (const int32_t k : {3, 5, 6, 14, 22, 24, 30, 44, 45, 46}) new KindTask(k);
    ASSERT_TRUE(Run("Bullet_Directional(5, 0, 0, 0, 0)"));
    UpdateAllTasks();
    ASSERT_TRUE(stageHandle);
    UpdateAllTasks();
    EXPECT_FALSE(stageHandle);
    EXPECT_EQ(Value("after == true and 1 or 0"), 1.0);
    EXPECT_EQ(g_fullmaps, std::vector<int>{2});
    EXPECT_EQ(Data().GetStage(), 2);
    EXPECT_EQ(Data().GetInt(gameblock::kFurthestStage), 2);
    EXPECT_EQ(g_GlobalFlag->GetFurthestStage(), furthest < 2 ? 2 : furthest);
    EXPECT_EQ(g_BulletCount, 0);
    std::vector<int32_t> kinds;
    ForEachTask([&kinds](Task* t) {
        if (t->kind >= 3 && t->kind <= 46) kinds.push_back(t->kind);
    });
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int32_t>{5, 15, 45}))
        << "only the message window, the map and scene changes";
    UpdateAllTasks();
    EXPECT_EQ(Value("after == true and 1 or 0"), 1.0) << "the old stage's coroutine never resumes";
}

// The same from an enemy's coroutine: the enemy goes inside its own resume.
TEST_F(BulletApi, NextStageFromAnEnemysCoroutine) {
    Data().SetStage(3);
    ASSERT_TRUE(Run("function Leaver() Shooting_NextStage() left = true coroutine.yield() end"));
    ASSERT_TRUE(Run("StgEnemy_Create('Leaver', 0, 0, 0, 0)"));
    UpdateAllTasks();
    EXPECT_TRUE(All<CEnemy>().empty());
    EXPECT_EQ(Value("left and 1 or 0"), 1.0);
    EXPECT_EQ(g_fullmaps, std::vector<int>{4});
}

// The sample stage: its gunner fires every kind of bullet, then the field is cleared and the
// stage-clear tally starts with no bullet left (the player is invincible so the run goes on).
TEST_F(BulletApi, SampleStageFiresEveryKindAndClears) {
    ASSERT_TRUE(world_->Lua()->DoFile(shooting_data::kScript));
    world_->invincible = 1;
    Data().SetDifficulty(3);
    new CStage(1, false);
    std::set<int32_t> plainTypes;
    bool missile = false, homing = false, trail = false, laser = false;
    int frames = 0;
    for (; frames < 1200 && All<CStageClear>().empty(); ++frames) {
        FreeDeferredTasks();
        UpdateAllTasks();
        for (CBullet* b : All<CBullet>()) {
            if (dynamic_cast<CHormingLaser*>(b)) {
                homing = true;
            } else if (dynamic_cast<CMissileBullet*>(b)) {
                missile = true;
            } else if (dynamic_cast<CLaserEffect*>(b)) {
                trail = true;
            } else if (dynamic_cast<CHorizonalLaser1*>(b)) {
                laser = true;
            } else {
                plainTypes.insert(b->type);
            }
        }
    }
    EXPECT_EQ(plainTypes, (std::set<int32_t>{0, 3, 4, 6, 7, 10}));
    EXPECT_TRUE(missile);
    EXPECT_TRUE(homing);
    EXPECT_TRUE(trail);
    EXPECT_TRUE(laser);
    ASSERT_FALSE(All<CStageClear>().empty()) << "no tally after " << frames << " frames";
    EXPECT_EQ(g_BulletCount, 0);
}

}  // namespace
