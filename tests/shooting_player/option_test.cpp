// The option units: their places in the normal and charged formations by type, the bullets that
// type 2's units swallow, the ramming, heat and loss of type 3's unit, its lock-on held by a
// checked handle, the heat bar and the tumbling picture of a lost unit.
#include <cmath>
#include <utility>
#include <vector>

#include "media/surface.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/actors/options.h"
#include "shooting/actors/volleys.h"
#include "shooting/effects/player_effects.h"
#include "tests/shooting_player/player_fixture.h"
#include "tests/support/shooting_stage_fixture.h"

namespace playertest {
namespace {

constexpr float kPlane = CCollision::kGamePlaneZ;

class OptionTest : public PlayerTest {
protected:
    OptionTest() { InstallPlayerVolleys(); }
    ~OptionTest() override { world_->bombRunning = 0; }
    // A normal player at (0, 0) of the type with n units in use, every unit already fighting.
    CPlayer* Ready(int type, int units) {
        world_->playerType = type;
        CPlayer* p = Normal(0, 0);
        p->optionCount = units;
        for (OptionUnit& u : p->options) u.active = 1;
        return p;
    }
};

// Each unit placed on its expected place stays exactly there after one step (any other place
// would move it), and one placed 100 to the left of it moves by the formation's speed.
TEST_F(OptionTest, UnitsHeadForTheirFormationPlacesAtTheTypesSpeed) {
    struct Row {
        int type, units;
        bool charged;
        std::vector<std::pair<float, float>> places;
        float speed;
    };
    const float a = 20 * 0.05f;  // type 2 circles with the player's frame, here 20
    const std::vector<Row> table = {
        {0, 1, false, {{-100, 10}}, 2},
        {0, 2, false, {{-100, -40}, {-100, 60}}, 2},
        {2, 2, false, {{-100, -40}, {-100, 60}}, 2},
        {3, 1, false, {{100, 10}}, 2},
        {0, 1, true, {{-200, 5}}, 2},
        {0, 2, true, {{-250, 5}, {-150, 5}}, 2},
        {1, 1, true, {{-100, 10}}, 3},
        {1, 2, true, {{-100, -140}, {-100, 160}}, 3},
        {2, 2, true, {{128 * std::cos(a), 128 * std::sin(a)}, {-128 * std::cos(a), -128 * std::sin(a)}}, 8},
        {3, 1, true, {{100, 10}}, 8},  // no enemy to lock onto: in front of the player
    };
    for (const Row& r : table) {
        SCOPED_TRACE(testing::Message()
                     << "type " << r.type << " units " << r.units << " charged " << r.charged);
        CPlayer* p = Ready(r.type, r.units);
        p->frame = 20;
        for (int i = 0; i < r.units; ++i) {
            p->options[i].x = r.places[i].first;
            p->options[i].y = r.places[i].second;
        }
        // The circle comes from the table sine, a few thousandths off the library's.
        const float tolerance = r.type == 2 && r.charged ? 0.02f : 1e-3f;
        g_PlayerSeams.formOptions(*p, r.charged);
        for (int i = 0; i < r.units; ++i) {
            EXPECT_NEAR(p->options[i].x, r.places[i].first, tolerance);
            EXPECT_NEAR(p->options[i].y, r.places[i].second, tolerance);
            EXPECT_EQ(p->options[i].active, 1);
            p->options[i].x -= 100;
        }
        g_PlayerSeams.formOptions(*p, r.charged);
        for (int i = 0; i < r.units; ++i) {
            EXPECT_NEAR(
                std::hypot(p->options[i].x - (r.places[i].first - 100), p->options[i].y - r.places[i].second),
                r.speed, tolerance);
        }
        // A unit not in use stays where it is.
        if (r.units == 1) {
            EXPECT_FLOAT_EQ(p->options[1].x, 0);
        }
        delete p;
    }
}

// The charged type-3 unit locks onto the first enemy on the plane inside the field's height (never
// a boss), heads 128 in front of it from the next frame on, and drops it once it is deleted, also
// when another task has taken its memory since.
TEST_F(OptionTest, TypeThreeUnitLocksOntoAnEnemyThroughACheckedHandle) {
    CPlayer* p = Ready(3, 1);
    OptionUnit& u = p->options[0];
    auto* boss = new CEnemy(nullptr, 0, 300, 0, kPlane, 0);
    boss->kind = kBossTaskKind;
    new CEnemy(nullptr, 0, 300, 0, kPlane + 1, 0);  // off the plane
    new CEnemy(nullptr, 0, 300, 400, kPlane, 0);    // below the field
    auto* enemy = new CEnemy(nullptr, 0, 300, 0, kPlane, 0);
    enemy->offsetY = 40;
    u.x = 100;
    u.y = 10;
    FormOptionsCharged(*p);
    EXPECT_EQ(u.target.Get(), enemy);
    EXPECT_FLOAT_EQ(u.x, 100);  // this frame still the place in front of the player
    u.x = 172;
    u.y = 40;
    FormOptionsCharged(*p);
    EXPECT_FLOAT_EQ(u.x, 172);  // 128 in front of the enemy's drawn position
    EXPECT_FLOAT_EQ(u.y, 40);

    delete enemy;
    for (int i = 0; i < 3; ++i) FreeDeferredTasks();
    auto* stranger = new CEnemy(nullptr, 0, -300, 0, kPlane + 1, 0);  // may take the freed memory
    FormOptionsCharged(*p);
    EXPECT_FALSE(u.target);
    EXPECT_NE(u.target.Get(), stranger);
}

// Type 2's units swallow the enemy bullets inside (x - 32 .. x + 64, y - 20 .. y + 20); not while a
// bomb runs, not before the unit fights and not without a player in the world.
TEST_F(OptionTest, TypeTwoUnitsSwallowBulletsInTheirBox) {
    CPlayer* p = Ready(2, 1);
    OptionUnit& u = p->options[0];
    auto place = [&] {
        u.x = -100;
        u.y = 10;
        std::vector<TaskHandle> in = {(new TestBullet(-100 + 60, 10))->Handle(),
                                      (new TestBullet(-100 - 30, 10 + 18))->Handle()};
        std::vector<TaskHandle> out = {(new TestBullet(-100 - 40, 10))->Handle(),
                                       (new TestBullet(-100, 10 + 25))->Handle()};
        return std::make_pair(in, out);
    };
    auto alive = [](const std::vector<TaskHandle>& hs) {
        int n = 0;
        for (const TaskHandle& h : hs) n += h ? 1 : 0;
        return n;
    };
    struct Case {
        const char* name;
        bool bomb, active, player;
        int swallowed;
    };
    const Case cases[] = {{"fighting", false, true, true, 2},
                          {"bomb", true, true, true, 0},
                          {"not yet fighting", false, false, true, 0},
                          {"no player", false, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [in, out] = place();
        world_->bombRunning = c.bomb ? 1 : 0;
        u.active = c.active ? 1 : 0;
        if (!c.player) world_->player = {};
        u.MoveToward(-100, 10, 2);
        world_->player = p->Handle();
        world_->bombRunning = 0;
        EXPECT_EQ(2 - alive(in), c.swallowed);
        EXPECT_EQ(alive(out), 2);
        EXPECT_EQ(u.heat, 0);  // only type 3 heats up
        KillTasksOfKind(kEnemyBulletKind);
    }
}

// Type 3's unit rams enemies and bosses (1 damage a frame) and soaks up bullets: +1 heat each,
// -0.05 a frame. It is lost on the frame its heat exceeds 500: the player's units drop to none,
// the record's option level stays, and the unit tumbles away.
TEST_F(OptionTest, TypeThreeUnitRamsSoaksUpHeatAndIsLostAboveFiveHundred) {
    Data().SetOptionLevel(1);
    CPlayer* p = Ready(3, 1);
    OptionUnit& u = p->options[0];
    u.x = 200;
    u.y = 0;
    auto* enemy = new CEnemy(nullptr, 0, 250, 0, kPlane, 0);
    auto* boss = new CEnemy(nullptr, 0, 170, 0, kPlane, 0);
    boss->kind = kBossTaskKind;
    const int hp = enemy->hitPoints;
    new TestBullet(210, 5);
    new TestBullet(190, -5);
    u.MoveToward(200, 0, 8);
    EXPECT_EQ(hp - enemy->hitPoints, 1);
    EXPECT_EQ(hp - boss->hitPoints, 1);
    EXPECT_FLOAT_EQ(u.heat, 2 - 0.05f);
    EXPECT_EQ(TestBullet::g_destroyed, 2);
    EXPECT_FLOAT_EQ(u.alpha, 4.0f);
    EXPECT_EQ(u.flash, 10);
    delete enemy;
    delete boss;

    // One bullet a frame from 499: 500 is not above the limit, 500.95 is.
    u.heat = 499.0f;
    new TestBullet(200, 0);
    u.MoveToward(200, 0, 8);
    EXPECT_EQ(p->optionCount, 1);
    EXPECT_NEAR(u.heat, 499.95f, 1e-3f);
    new TestBullet(200, 0);
    u.MoveToward(200, 0, 8);
    EXPECT_EQ(p->optionCount, 0);
    EXPECT_EQ(u.heat, 0);
    EXPECT_EQ(u.active, 0);
    EXPECT_EQ(Data().GetOptionLevel(), 1);
    auto* dead = First<COptionDeadEffect>();
    ASSERT_NE(dead, nullptr);
    EXPECT_FLOAT_EQ(dead->x, 200);

    // The picture drifts down-left, growing and turning, for 120 frames; a time stop holds it.
    M().timeStop = 1;
    dead->Update();
    M().timeStop = 0;
    EXPECT_EQ(dead->frame, 0);
    TaskHandle h = dead->Handle();
    for (int i = 0; i < 120; ++i) dead->Update();
    ASSERT_TRUE(h);
    EXPECT_FLOAT_EQ(dead->x, 200 - 3 * 120);
    EXPECT_FLOAT_EQ(dead->y, 3 * 120);
    EXPECT_NEAR(dead->scaleX, 2.2f, 1e-4f);
    dead->Update();
    EXPECT_FALSE(h);
}

TEST_F(OptionTest, HeatBarShrinksFromFullWidthToNothing) {
    const struct {
        float heat;
        int width;
    } table[] = {{0, 96}, {250, 48}, {499, 0}, {500, 0}, {600, 0}};
    for (const auto& r : table) EXPECT_EQ(OptionHeatBarWidth(r.heat, 96), r.width) << r.heat;
}

// The unit's step is computed from the fast square root: a unit on its place has distance 0 and
// stays; one within the speed jumps onto it.
TEST_F(OptionTest, UnitJumpsOntoAPlaceCloserThanItsSpeed) {
    OptionUnit u;
    u.MoveToward(0, 0, 2);
    EXPECT_EQ(u.x, 0);
    EXPECT_EQ(u.y, 0);
    u.MoveToward(1.5f, 0, 2);
    EXPECT_EQ(u.x, 1.5f);
    u.MoveToward(101.5f, 0, 2);
    EXPECT_NEAR(u.x, 3.5f, 1e-4f);
}

// The type-3 unit's heat bar over the sample pictures: the filling covers the frame from the left
// over the share of heat left, and the bar fades out once the unit has not been hit for a while.
class OptionDraw : public stagetest::StageTest {};

TEST_F(OptionDraw, HeatBarShowsTheHeatLeft) {
    world->playerType = 3;
    world->LoadPlayerResources();
    auto* p =
        new CNormalPlayer(0, 0, kPlane, PlayerFields{&Main().input, world->PlayerSprite(), 1, 3, true, 0});
    world->player = p->Handle();
    OptionUnit& u = p->options[0];
    u.x = 100;
    u.y = 50;
    int sx = 0, sy = 0;
    ASSERT_TRUE(ProjectToScreen(u.x, u.y, u.z, &sx, &sy, nullptr));
    CSurface& frame = world->Picture(WorldPicture::kLifeBarFrame);
    CSurface& fill = world->Picture(WorldPicture::kLifeBarFill);
    ASSERT_TRUE(frame.loaded && fill.loaded);
    const int left = sx - 64, top = sy - 48, w = frame.width, mid = frame.height / 2;
    uint32_t frameColour = 0, fillColour = 0;
    ASSERT_TRUE(frame.GetPixel(w / 2, mid, &frameColour));
    ASSERT_TRUE(fill.GetPixel(w / 2, mid, &fillColour));
    frameColour &= 0xFFFFFFu;
    fillColour &= 0xFFFFFFu;
    ASSERT_NE(frameColour, fillColour);
    const int nearEnd = left + w * 7 / 8, nearStart = left + w / 8;
    const uint32_t black = 0;
    struct Case {
        float heat, alpha;
        uint32_t atStart, atEnd;
    } const cases[] = {{0, 4, fillColour, fillColour},
                       {250, 1, fillColour, frameColour},
                       {499.5f, 1, frameColour, frameColour},
                       {0, 0, black, black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heat);
        u.heat = c.heat;
        u.alpha = c.alpha;
        ClearScreen();
        DrawOptions(*p);
        EXPECT_EQ(Pixel(nearStart, top + mid), c.atStart);
        EXPECT_EQ(Pixel(nearEnd, top + mid), c.atEnd);
    }
}

}  // namespace
}  // namespace playertest
