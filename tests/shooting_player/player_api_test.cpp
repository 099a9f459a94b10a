// The StgPlayer_ functions a stage script calls.
#include "tests/shooting_player/player_fixture.h"

namespace {

using namespace playertest;

// The type is read from the world even without a player, and the position reads as 0 then. With a
// player, the position includes its offsets: 120 + 2 = 122 and −40 − 1 = −41.
TEST_F(PlayerTest, GettersReadTheCurrentPlayerOrZero) {
    world_->playerType = 3;
    EXPECT_EQ(Value("StgPlayer_GetType()"), 3);
    EXPECT_EQ(Value("StgPlayer_GetX()"), 0);
    EXPECT_EQ(Value("StgPlayer_GetY()"), 0);
    CNormalPlayer* p = Normal(120, -40);
    p->offsetX = 2;
    p->offsetY = -1;
    EXPECT_EQ(Value("StgPlayer_GetX()"), 122);
    EXPECT_EQ(Value("StgPlayer_GetY()"), -41);
}

TEST_F(PlayerTest, DirectionToThePlayerInTurns) {
    struct Case {
        bool player;
        float px, py;
        const char* call;
        double turns;
    } const cases[] = {
        {true, 100, 300, "StgPlayer_GetDirection(100, 50)", 0.25},  // straight below
        {true, 100, 50, "StgPlayer_GetDirection(0, 50)", 0.0},      // to the right
        {true, -100, 50, "StgPlayer_GetDirection(0, 50)", 0.5},     // to the left
        {true, 0, -10, "StgPlayer_GetDirection(0, 0)", -0.25},      // above
        {false, 0, 0, "StgPlayer_GetDirection(0, 20)", -0.25},      // the origin stands in
        {false, 0, 0, "StgPlayer_GetDirection(-30, 0)", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        CNormalPlayer* p = c.player ? Normal(c.px, c.py) : nullptr;
        // The world's player handle is cleared so that the call finds no player.
        if (!p) world_->player = {};
        EXPECT_NEAR(Value(c.call), c.turns, 1e-6);
        delete p;
    }
}

// One create row: the script call, the stored difficulty, option level, bombs and EX flag, and the
// expected units and normal-play flag.
struct CreateCase {
    const char* what;
    const char* call;
    int32_t difficulty, optionLevel, bombs;
    bool ex;
    int32_t options;
    bool normalPlay;
};

// On difficulty 2 the stored option level is raised to at least one, and 2 is kept. The bomb stock
// always comes from the data. EX mode makes the EX appearing player, and the staff-roll call
// clears normal play.
TEST_F(PlayerTest, CreateBringsInTheEnteringPlayerWithTheStoredStock) {
    const CreateCase cases[] = {
        {"normal", "StgPlayer_Create()", 3, 0, 2, false, 0, true},
        {"easy gets one option", "StgPlayer_Create()", 2, 0, 3, false, 1, true},
        {"easy keeps two", "StgPlayer_Create()", 2, 2, 3, false, 2, true},
        {"EX", "StgPlayer_Create()", 4, 1, 5, true, 1, true},
        {"staff roll", "StgPlayer_CreateStaffRoll()", 3, 1, 1, false, 1, false},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Data().SetDifficulty(c.difficulty);
        Data().SetOptionLevel(c.optionLevel);
        Data().SetBombs(c.bombs);
        Data().SetExMode(c.ex);
        ++M().frameCount;  // each case a frame of its own: a script makes at most 4 players a frame
        ASSERT_TRUE(Run(c.call));
        auto* p = world_->player.As<CAppearingPlayer>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(dynamic_cast<CAppearingPlayerEx*>(p) != nullptr, c.ex);
        EXPECT_EQ(p->optionCount, c.options);
        EXPECT_EQ(p->bombs, c.bombs);
        EXPECT_EQ(p->normalPlay, c.normalPlay ? 1 : 0);
        EXPECT_EQ(p->input, &M().input);
        EXPECT_EQ(p->sprite, world_->PlayerSprite());
        // The created player is killed so that the next case starts without one.
        KillTasksOfKind(CPlayer::kTaskKind);
    }
    Data().SetExMode(0);
}

// Odd but as specified: the first player stays in play (input, hits) while the world names the
// second.
TEST_F(PlayerTest, SecondCreateMakesASecondPlayerAndTheWorldForgetsTheFirst) {
    ASSERT_TRUE(Run("StgPlayer_Create()"));
    Task* first = world_->player.Get();
    ASSERT_TRUE(Run("StgPlayer_Create()"));
    EXPECT_NE(world_->player.Get(), first);
    EXPECT_EQ(Count<CAppearingPlayer>(), 2);
    // After 92 frames both appearing players have become normal players.
    Steps(92);
    EXPECT_EQ(Count<CNormalPlayer>(), 2);
}

TEST_F(PlayerTest, CurseAndInvincibilityFromTheScript) {
    ASSERT_TRUE(Run("StgPlayer_SetNoroi(30)"));  // no player: nothing happens
    CNormalPlayer* p = Normal();
    // The fractional curse 30.9 is truncated to 30.
    ASSERT_TRUE(Run("StgPlayer_SetNoroi(30.9)"));
    EXPECT_EQ(p->curse, 30);
    ASSERT_TRUE(Run("StgPlayer_SetMuteki(true)"));
    EXPECT_EQ(world_->invincible, 1);
    ASSERT_TRUE(Run("StgPlayer_SetMuteki(false)"));
    EXPECT_EQ(world_->invincible, 0);
}

TEST_F(PlayerTest, ScriptBombStartsOnceWhileNoBombRuns) {
    // Inside the script, each doubled backslash reads as one. The second bomb is ignored because
    // the first one set bombRunning.
    ASSERT_TRUE(Run("StgPlayer_Bomb('bomb\\\\a.png') StgPlayer_Bomb('bomb\\\\b.png')"));
    ASSERT_EQ(calls.scriptBombs.size(), 1u);
    EXPECT_EQ(calls.scriptBombs[0], "bomb\\a.png");
    world_->bombRunning = 0;
    // Here the restart-point call starts the bomb with its own picture, so the bomb call that
    // follows is ignored.
    ASSERT_TRUE(Run("StgPlayer_SetRestartPoint('bomb\\\\c.png') StgPlayer_Bomb('bomb\\\\d.png')"));
    ASSERT_EQ(calls.scriptBombs.size(), 2u);
    EXPECT_EQ(calls.scriptBombs[1], "bomb\\c.png");
    world_->bombRunning = 0;
}

}  // namespace
