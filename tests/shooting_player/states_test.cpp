// A life as a chain of states: entering, normal, dying and returning, frame by frame, with the
// generators each state draws from.
#include "shooting/actors/game_over.h"
#include "shooting/effects/player_effects.h"
#include "shooting/hud/stage_clear.h"
#include "shooting/items/items.h"
#include "tests/shooting_player/player_fixture.h"

namespace {

using namespace playertest;

// The world generator's next value without advancing it.
uint32_t PeekWorld(const CShootingWorld& w) {
    CMt19937 probe = w.random;
    return probe.Next();
}

TEST_F(PlayerTest, EnteringFliesInFor91FramesThenTheNormalStateTakesOver) {
    world_->SetSeed("enter");
    const uint32_t next = PeekWorld(*world_);
    CAppearingPlayer* p = CreateEnteringPlayer(true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(world_->player.Get(), p);
    EXPECT_FLOAT_EQ(p->x, -562.0f);
    EXPECT_FLOAT_EQ(p->y, 0.0f);
    EXPECT_FLOAT_EQ(p->z, 1024.0f);
    EXPECT_EQ(Count<CPlayerEffect>(), 1);  // the hit-area marker
    Steps(91, inputbit::kRight | inputbit::kDecide);
    EXPECT_EQ(world_->player.Get(), p);  // no input moves it and nothing is fired
    EXPECT_FLOAT_EQ(p->x, -198.0f);
    EXPECT_EQ(calls.shots, 0);
    EXPECT_GT(Count<CStarEffect3D>(), 0);
    Step();
    auto* normal = world_->player.As<CNormalPlayer>();
    ASSERT_NE(normal, nullptr);
    EXPECT_FLOAT_EQ(normal->x, -198.0f);
    EXPECT_EQ(normal->hitPoints, 1);
    EXPECT_EQ(Count<CAppearingPlayer>(), 0);
    EXPECT_EQ(PeekWorld(*world_), next);  // stars jitter from the application's generator
}

TEST_F(PlayerTest, DeathReturnsAfter181FramesAndTheReturnLasts241) {
    world_->SetSeed("life");
    Data().SetLives(3);
    CNormalPlayer* first = Normal(0, 0, false, 1);
    first->bombPicture = 4;
    first->optionCount = 2;
    Data().SetOptionLevel(2);
    KillCurrent();
    auto* dying = First<CDeadPlayer>();
    ASSERT_NE(dying, nullptr);
    EXPECT_EQ(dying->bombPicture, 0);
    EXPECT_EQ(Data().GetOptionLevel(), 0);
    EXPECT_EQ(Data().GetInt(gameblock::kMisses), 1);
    const uint32_t next = PeekWorld(*world_);
    Steps(CDeadPlayer::kFrames - 1 - dying->frame);
    EXPECT_EQ(dying->frame, 180);
    EXPECT_EQ(First<CDeadPlayer>(), dying);
    EXPECT_FLOAT_EQ(dying->x, -720.0f);  // tumbles 4 left and 4 down a frame
    EXPECT_FLOAT_EQ(dying->y, 720.0f);
    EXPECT_FALSE(world_->player);
    EXPECT_EQ(PeekWorld(*world_), next);  // the death voice draws from the application's generator
    CMt19937 once = world_->random;
    once.Next();
    Step();
    EXPECT_EQ(Count<CDeadPlayer>(), 0);
    auto* back = world_->player.As<CRevivalPlayer>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(PeekWorld(*world_), once.Next());  // the returning voice: one draw of the world's
    EXPECT_EQ(back->bombs, 3);
    EXPECT_EQ(back->optionCount, 0);
    EXPECT_EQ(back->bombPicture, 0);
    // Made inside this frame's walk, it had its first update there: clamped to the left edge,
    // then drifting 4 to the right a frame on top of the input.
    EXPECT_EQ(back->revivalFrames, 1);
    EXPECT_FLOAT_EQ(back->x, -508.0f);
    Step(inputbit::kRight);
    EXPECT_FLOAT_EQ(back->x, -500.0f);
    Steps(47);
    EXPECT_FLOAT_EQ(back->x, -312.0f);
    Step();
    EXPECT_EQ(back->revivalFrames, 50);
    EXPECT_FLOAT_EQ(back->x, -312.0f);  // no drift from the 50th frame on
    auto* bullet = new TestBullet(back->x, back->y);
    Steps(190);
    EXPECT_EQ(bullet->grazes, 0);  // no graze or hit tests while returning
    EXPECT_EQ(world_->player.Get(), back);
    EXPECT_EQ(back->revivalFrames, 240);
    delete bullet;
    Step();
    auto* normal = world_->player.As<CNormalPlayer>();
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->bombs, 3);
    EXPECT_EQ(Count<CRevivalPlayer>(), 0);
}

TEST_F(PlayerTest, ReturningDrawsOneWorldValueAndClearsEnemyBullets) {
    world_->SetSeed("return");
    CMt19937 expected = world_->random;
    expected.Next();
    new TestBullet(300, 0);
    new TestBullet(-300, 100);
    TestBullet::g_destroyed = 0;
    auto* back = new CRevivalPlayer(&M().input, nullptr, true);
    EXPECT_EQ(TestBullet::g_destroyed, 2);
    EXPECT_EQ(PeekWorld(*world_), expected.Next());
    EXPECT_FLOAT_EQ(back->x, -562.0f);
    // It moves, shoots (without options) and bombs from its first frame.
    Step(inputbit::kDecide | inputbit::kCancel | inputbit::kDown);
    EXPECT_FLOAT_EQ(back->y, 4.0f);
    EXPECT_EQ(calls.shots, 1);
    EXPECT_EQ(calls.shotsWithOptions, 0);
    EXPECT_EQ(calls.bombs, 1);
    EXPECT_EQ(back->bombs, 2);
}

struct LastDeathCase {
    const char* what;
    int32_t lives;
    bool normalPlay;
    int32_t difficulty;
    bool gameOver, stageClear, returning, optionItem;
    bool clearedAsItFell = false;  // the stage was cleared while the ship fell
};

TEST_F(PlayerTest, EndOfTheDyingStateByLivesAndKindOfPlayer) {
    const LastDeathCase cases[] = {
        {"two lives", 2, true, 3, false, false, true, false},
        {"last life", 1, true, 3, true, false, false, false},
        {"staff roll", 1, false, 3, false, true, false, false},
        {"easy leaves an option", 2, true, 2, false, false, true, true},
        // A cleared stage ends no run: the tally goes on, the next stage brings the ship in.
        {"last life, the stage cleared as it fell", 1, true, 3, false, false, false, false, true},
    };
    for (const LastDeathCase& c : cases) {
        SCOPED_TRACE(c.what);
        Data().SetLives(c.lives);
        Data().SetDifficulty(c.difficulty);
        M().fadeTarget = 0.0f;
        PlayerFields f = Fields();
        f.normalPlay = c.normalPlay;
        auto* p = new CNormalPlayer(40, 60, CCollision::kGamePlaneZ, f);
        world_->player = p->Handle();
        KillCurrent();
        world_->stageClearRunning = c.clearedAsItFell;
        EXPECT_EQ(Data().GetLives(), c.lives - 1);
        EXPECT_EQ(Count<COptionItem>(), c.optionItem ? 1 : 0);
        Steps(CDeadPlayer::kFrames - 1 - First<CDeadPlayer>()->frame);
        EXPECT_EQ(Count<CGameOver>() + Count<CStageClear>() + Count<CRevivalPlayer>(), 0);
        Step();
        EXPECT_EQ(Count<CGameOver>(), c.gameOver ? 1 : 0);
        EXPECT_EQ(Count<CStageClear>(), c.stageClear ? 1 : 0);
        EXPECT_EQ(Count<CRevivalPlayer>(), c.returning ? 1 : 0);
        EXPECT_EQ(M().fadeTarget, c.stageClear ? -1.0f : 0.0f);
        if (c.stageClear) {
            EXPECT_EQ(M().fadeSpeed, 0.02f);
        }
        EXPECT_EQ(world_->gameOver, c.gameOver ? 1 : 0);
        for (int k : {CPlayer::kTaskKind, CGameOver::kTaskKind, CStageClear::kTaskKind, 18})
            KillTasksOfKind(k);
        world_->stageClearRunning = 0;
    }
}

TEST_F(PlayerTest, ExChainBuildsExStates) {
    Data().SetExMode(1);
    CAppearingPlayer* p = CreateEnteringPlayer(true);
    EXPECT_NE(dynamic_cast<CAppearingPlayerEx*>(p), nullptr);
    Steps(92);
    auto* normal = world_->player.As<CNormalPlayerEx>();
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->IsEx());
    Data().SetLives(3);
    KillCurrent();
    EXPECT_NE(First<CDeadPlayerEx>(), nullptr);
    Steps(181);
    EXPECT_NE(world_->player.As<CRevivalPlayerEx>(), nullptr);
    Steps(241);
    EXPECT_NE(world_->player.As<CNormalPlayerEx>(), nullptr);
    Data().SetExMode(0);
}

TEST_F(PlayerTest, StatesHandOverTheirStock) {
    CAppearingPlayer* p = CreateEnteringPlayer(true);
    p->bombs = 5;
    p->optionCount = 1;
    p->bombPicture = 2;
    Steps(92);
    auto* normal = world_->player.As<CNormalPlayer>();
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->bombs, 5);
    EXPECT_EQ(normal->optionCount, 1);
    EXPECT_EQ(normal->bombPicture, 2);
    EXPECT_EQ(normal->input, &M().input);
}

TEST_F(PlayerTest, ModalScreenHoldsEveryState) {
    CAppearingPlayer* p = CreateEnteringPlayer(true);
    M().modal = 1;
    Steps(10);
    EXPECT_FLOAT_EQ(p->x, -562.0f);
    M().modal = 0;
}

}  // namespace
