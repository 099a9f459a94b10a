// The game over: its counted frames, what it stores and where the run goes after it.
#include "shooting/actors/game_over.h"
#include "shooting/hud/fever.h"
#include "shooting/hud/score.h"
#include "shooting/scenery/overlays.h"
#include "tests/shooting_player/player_fixture.h"

namespace {

using namespace playertest;

// A task of a kind that outlives the game over (the message window's).
class Keeper : public Task {
public:
    Keeper() { kind = 5; }
    void Update() override {}
    void Draw() override {}
};

class GameOverTest : public PlayerTest {
protected:
    CGameOver* Start() {
        auto* over = new CGameOver();
        self = over->Handle();
        return over;
    }
    TaskHandle self;
};

TEST_F(GameOverTest, CountsOnlyWithoutScenarioOrSequenceThenDarkensAndFades) {
    CGameOver* over = Start();
    EXPECT_EQ(world_->gameOver, 1);
    M().interpreterEnabled = 1;
    Steps(20);
    world_->adventureRunning = 1;
    M().interpreterEnabled = 0;
    Steps(20);
    EXPECT_EQ(over->frame, 0);
    EXPECT_EQ(over->darkness, 0.0f);
    world_->adventureRunning = 0;
    Steps(60);
    EXPECT_EQ(over->frame, 60);
    EXPECT_NEAR(over->darkness, 0.5f, 0.011f);  // +0.01 a frame while below one half
    M().fadeTarget = 0;
    Steps(239);
    EXPECT_EQ(M().fadeTarget, 0.0f);
    Step();
    EXPECT_EQ(M().fadeTarget, -1.0f);
    EXPECT_EQ(M().fadeSpeed, 0.005f);
    Steps(199);
    EXPECT_TRUE(self);
    Step();
    EXPECT_FALSE(self);
    EXPECT_EQ(world_->gameOver, 0);
}

// The fever and a boss warning the stage had begun end with the game over (the stage's script no
// longer runs; the warning slid on under GAME OVER); the stage itself, of the warning's kind, stays.
TEST_F(GameOverTest, DeletesTheFeverAndTheWarningAndCountsTheGameOverOutsideReplays) {
    world_->playerType = 1;
    auto* fever = new CFever();
    ASSERT_TRUE(world_->fever);
    (void)fever;
    auto* sameKind = new Keeper();
    sameKind->kind = tolvimar::CWarning::kTaskKind;
    const TaskHandle keeper = sameKind->Handle();
    new tolvimar::CWarning();
    ASSERT_EQ(world_->warningShown, 1);
    Start();
    EXPECT_EQ(Count<tolvimar::CWarning>(), 0);
    EXPECT_EQ(world_->warningShown, 0);
    EXPECT_TRUE(keeper);
    delete sameKind;
    EXPECT_FALSE(world_->fever);
    EXPECT_EQ(world_->feverRunning, 0);
    EXPECT_EQ(Data().GetInt(gameblock::kGameOvers), 1);
    EXPECT_EQ(g_GlobalFlag->GetGameOverCount(1), 1);
    M().input.CurrentStream().playback = true;
    Start();
    EXPECT_EQ(Data().GetInt(gameblock::kGameOvers), 1);
    EXPECT_EQ(g_GlobalFlag->GetGameOverCount(1), 1);
}

struct ExitCase {
    const char* what;
    bool episode, replay, stageSelect, display;
    int32_t stageResult;
    int rankings, titles;
    int64_t highScore, runScore;
};

// The run's score was 5000 before the stage; a score display, where there is one, adds 1234.
// Without a display the run's score is what a stored score copies; a stage-select run stores none.
TEST_F(GameOverTest, RunEndsInTheEpisodeTheRankingOrTheTitle) {
    const ExitCase cases[] = {
        {"episode", true, false, false, true, 3, 0, 0, 6234, 6234},
        {"replay", false, true, false, true, 0, 1, 0, 0, 5000},
        {"front-end", false, false, false, false, 0, 0, 1, 5000, 5000},
        {"stage select", false, false, true, false, 0, 0, 1, 0, 5000},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        calls = {};
        world_->mode = c.episode ? CShootingWorld::kModeRunning : CShootingWorld::kModeEnded;
        world_->stageResult = 0;
        world_->stageSelectRun = c.stageSelect;
        M().interpreterEnabled = 0;
        CReplay& stream = M().input.CurrentStream();
        if (c.replay) {
            stream.StartPlayback();
        } else {
            stream.Stop();
            stream.playback = false;
        }
        M().modal = 1;
        Data().SetStage(4);
        Data().SetScore(5000);
        g_GlobalFlag->SetHighScore(0);
        if (c.display) {
            auto* score = new CScore(&world_->Sprite(WorldSprite::kScoreDigits),
                                     &world_->Sprite(WorldSprite::kHiscoreDigits));
            world_->score = score->Handle();
            score->AddScore(1234);
        }
        auto* keeper = new Keeper;
        auto* enemyKind = new Keeper;
        enemyKind->kind = 22;
        TaskHandle enemyHandle = enemyKind->Handle(), keeperHandle = keeper->Handle();
        CGameOver* over = Start();
        over->frame = CGameOver::kEndFrame - 1;
        Step();
        EXPECT_FALSE(self);
        EXPECT_EQ(world_->mode, CShootingWorld::kModeEnded);
        EXPECT_EQ(M().interpreterEnabled != 0, c.episode);
        EXPECT_EQ(world_->stageResult, c.stageResult);
        EXPECT_EQ(calls.rankings, c.rankings);
        EXPECT_EQ(calls.titles, c.titles);
        EXPECT_EQ(g_GlobalFlag->GetHighScore(), c.highScore);
        EXPECT_EQ(Data().GetScore(), c.runScore);
        EXPECT_EQ(M().modal, 0);
        EXPECT_EQ(world_->stageSelectRun, 0);
        EXPECT_FALSE(enemyHandle);
        EXPECT_FALSE(world_->score);
        EXPECT_TRUE(keeperHandle);
        EXPECT_EQ(stream.GetMode(), CReplay::kOff);
        delete keeper;
    }
    M().input.CurrentStream().playback = false;
}

// The stock the run keeps: the player's when one is left, else 3 bombs and nothing more.
TEST_F(GameOverTest, StoresTheStockOfThePlayerLeftOrTheStartingStock) {
    world_->mode = CShootingWorld::kModeEnded;
    for (bool withPlayer : {false, true}) {
        SCOPED_TRACE(withPlayer);
        Data().SetBombs(9);
        Data().SetOptionLevel(2);
        Data().SetInt(gameblock::kBombPicture, 4);
        if (withPlayer) {
            CNormalPlayer* p = Normal(0, 0, false, 1);
            p->optionCount = 1;
            p->bombPicture = 2;
        }
        CGameOver* over = Start();
        over->frame = CGameOver::kEndFrame - 1;
        M().modal = 1;  // nothing else moves; the game over still ends
        Step();
        EXPECT_EQ(Data().GetBombs(), withPlayer ? 1 : 3);
        EXPECT_EQ(Data().GetOptionLevel(), withPlayer ? 1 : 0);
        EXPECT_EQ(Data().GetInt(gameblock::kBombPicture), withPlayer ? 2 : 0);
        EXPECT_FALSE(world_->player);
    }
}

}  // namespace
