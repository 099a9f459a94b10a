// Items: the bonus item's growing worth, cap and escape, the special items' bounces and rewards,
// the option item, and what a missing player or a time stop changes.
#include <vector>

#include "shooting/actors/collision.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/score.h"
#include "shooting/items/items.h"
#include "tests/support/shooting_stage_fixture.h"

namespace {

using namespace tolvimar;
using stagetest::StageTest;

// The player as items see it: a collidable on the playing plane with a stock.
class StandInPlayer : public CCollision, public IShootingPlayer {
public:
    StandInPlayer(float x, float y) : CCollision(x, y, nullptr, 1024.0f) {}
    float DrawnX() const override { return x; }
    float DrawnY() const override { return y; }
    int32_t Bombs() const override { return bombs; }
    void SetBombs(int32_t b) override { bombs = b; }
    void AddOption() override { ++options; }
    int32_t OptionLevel() const override { return options; }
    int32_t bombs = 3;
    int options = 0;
};

class Items : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        g_GameData->SetScore(0);
        score = CreateStageHud(*world).score;
    }
    StandInPlayer* AddPlayer(float x, float y) {
        auto* p = new StandInPlayer(x, y);
        world->player = p->Handle();
        return p;
    }
    // The points a bonus item made at (x, y) brings once it has reached the player.
    int64_t Collect(float x, float y) {
        const int64_t before = score->Score();
        CBonusItem* item = CBonusItem::Create(x, y, 1024);
        const TaskHandle h = item->Handle();
        for (int i = 0; i < 100 && h; ++i) UpdateAllTasks();
        EXPECT_FALSE(h);
        return score->Score() - before;
    }
    CScore* score = nullptr;
};

// Normal difficulty: (3 - 1) x value, the value rising by one per pick; an item that escapes
// resets the value only when it is older than 30 frames.
TEST_F(Items, BonusValueGrowsAndEscapesReset) {
    AddPlayer(0, 0);
    EXPECT_EQ(Collect(0, 0), 200);  // exactly on the player
    EXPECT_EQ(Collect(100, 0), 202);
    EXPECT_EQ(Collect(0, -300), 204);
    EXPECT_EQ(CBonusItem::Value(), 103);
    EXPECT_EQ(Count<CAddScore>(), 3);

    delete world->player.Get();  // between lives: items drift left by 6 x 4 a frame and escape
    CBonusItem* young = CBonusItem::Create(-512 - 128 + 24 * 29, 0, 1024);
    const TaskHandle y = young->Handle();
    Updates(30);
    EXPECT_FALSE(y);
    EXPECT_EQ(CBonusItem::Value(), 103);
    CBonusItem* old = CBonusItem::Create(-512 - 128 + 24 * 30, 0, 1024);
    const TaskHandle o = old->Handle();
    Updates(31);
    EXPECT_FALSE(o);
    EXPECT_EQ(CBonusItem::Value(), 100);

    CBonusItem::SetValue(1000);
    EXPECT_EQ(CBonusItem::Create(0, 0, 1024)->drawScale, 2.0f);
    CBonusItem::SetValue(100);
    EXPECT_FLOAT_EQ(CBonusItem::Create(0, 0, 1024)->drawScale, 1.1f);
}

TEST_F(Items, ItemExactlyOnThePlayerIsCollectedWithoutMoving) {
    AddPlayer(40, 50);
    CBonusItem::Create(40, 50, 1024);
    CBonusItem::SetValue(120);
    UpdateAllTasks();
    EXPECT_EQ(score->Score(), 240);
    EXPECT_EQ(Count<CBonusItem>(), 0);
    const auto popups = All<CAddScore>();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->x, 40.0f);  // the popup rises from the unmoved item: (x, y - 48)
    EXPECT_EQ(popups[0]->y, 2.0f);
}

// With 101 live, the next one is refused and paid at once; the count stays 101.
TEST_F(Items, BonusItemsAreCappedAndRefusedOnesPayAtOnce) {
    for (int i = 0; i < 101; ++i) ASSERT_NE(CBonusItem::Create(0, 0, 1024), nullptr);
    EXPECT_EQ(g_BonusItemCount, 101);
    EXPECT_EQ(CBonusItem::Create(0, 0, 1024), nullptr);
    EXPECT_EQ(g_BonusItemCount, 101);
    EXPECT_EQ(score->Score(), 200);
    EXPECT_EQ(CBonusItem::Value(), 101);
    EXPECT_EQ(Count<CAddScore>(), 0);
    KillTasksOfKind(CItem::kTaskKind);
    EXPECT_EQ(g_BonusItemCount, 0);
}

// The pull works during a time stop, the drift does not; special items stand still.
TEST_F(Items, TimeStopHoldsTheDriftButNotThePull) {
    AddPlayer(0, 0);
    CBonusItem* near = CBonusItem::Create(100, 0, 1024);
    CBonusItem* far = CBonusItem::Create(400, 0, 1024);
    auto* tuna = new CTunaItem(300, 0, 1024);
    Main().timeStop = 10;
    UpdateAllTasks();
    EXPECT_EQ(near->x, 88.0f);
    EXPECT_EQ(far->x, 400.0f);
    EXPECT_EQ(tuna->x, 300.0f);
    EXPECT_EQ(near->age, 1);
    EXPECT_EQ(tuna->age, 1);
    Main().timeStop = 0;
    UpdateAllTasks();
    EXPECT_EQ(far->x, 394.0f);
    EXPECT_EQ(std::abs(tuna->x - 300.0f), 2.0f);
}

// A corner beyond both edges with both velocities outward turns both and costs two bounces; once
// the bounces are spent the item leaves the field.
TEST_F(Items, SpecialItemsBounceOffTheEdges) {
    auto* tuna = new CTunaItem(-600, -400, 1024);
    tuna->checkOutside = false;
    tuna->vx = tuna->vy = -1.0f;
    UpdateAllTasks();
    EXPECT_EQ(tuna->vx, 1.0f);
    EXPECT_EQ(tuna->vy, 1.0f);
    EXPECT_EQ(tuna->x, -598.0f);

    auto* option = new COptionItem(600, 0, 1024);
    option->checkOutside = false;
    option->vx = 1.0f;
    for (int i = 0; i < 20; ++i) {  // 8 bounces, then it keeps its way
        option->x = 600;
        option->vx = 1.0f;
        UpdateAllTasks();
    }
    EXPECT_EQ(option->vx, 1.0f);
}

TEST_F(Items, SpecialRewards) {
    StandInPlayer* player = AddPlayer(0, 0);
    const struct {
        const char* what;
        int difficulty, bombs, lives;
        int64_t points;
        int bombsAfter, livesAfter, voice;
    } cases[] = {
        {"tuna, normal", 3, 3, 3, 3000, 3, 3, -1},   {"tuna, hard", 4, 3, 3, 4500, 3, 3, -1},
        {"bomb with 9", 3, 9, 3, 0, 10, 3, 32},      {"bomb with 10", 3, 10, 3, 10000, 10, 3, 33},
        {"life with 10", 2, 3, 10, 5000, 3, 10, 33}, {"life with 2", 3, 3, 2, 0, 3, 3, 32},
    };
    for (const auto& c : cases) {
        g_GameData->SetDifficulty(c.difficulty);
        g_GameData->SetLives(c.lives);
        player->bombs = c.bombs;
        for (int slot : {32, 33})
            if (CSound* v = world->Voice(slot)) v->restartGuard = 0;
        const int64_t before = score->Score();
        const std::string what = c.what;
        if (what.rfind("tuna", 0) == 0) new CTunaItem(0, 0, 1024);
        if (what.rfind("bomb", 0) == 0) new CBombItem(0, 0, 1024);
        if (what.rfind("life", 0) == 0) new C1UpItem(0, 0, 1024);
        UpdateAllTasks();
        EXPECT_EQ(Count<CSpecialItem>(), 0) << c.what;
        EXPECT_EQ(score->Score() - before, c.points) << c.what;
        EXPECT_EQ(player->bombs, c.bombsAfter) << c.what;
        EXPECT_EQ(g_GameData->GetLives(), c.livesAfter) << c.what;
        if (c.voice >= 0) {
            ASSERT_NE(world->Voice(c.voice), nullptr);
            EXPECT_NE(world->Voice(c.voice)->restartGuard, 0) << c.what;
        }
    }
}

TEST_F(Items, OptionItemGivesAnOptionAndNothingIsCollectedBetweenLives) {
    new COptionItem(0, 0, 1024);
    new CTunaItem(0, 0, 1024);
    CBonusItem::Create(0, 0, 1024);
    UpdateAllTasks();
    EXPECT_EQ(Count<CItem>(), 3);
    EXPECT_EQ(score->Score(), 0);
    StandInPlayer* player = AddPlayer(0, 0);
    UpdateAllTasks();
    EXPECT_EQ(Count<CItem>(), 0);
    EXPECT_EQ(player->options, 1);
    EXPECT_EQ(score->Score(), 200 + 3000);
}

}  // namespace
