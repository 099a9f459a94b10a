// The shooting world on its own (built for tests, without its resources): the run reset, the
// player type names, the direction to the player, the world's generator and its seeding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/save/game_data.h"
#include "core/task/task.h"
#include "core/util/random.h"
#include "shooting/world.h"
#include "shooting/world_resources.h"
#include "tests/support/standing_player.h"

namespace {

// Each test gets its own task system and a fresh CGameData installed as g_GameData, then a world
// built for target stage 3; building it makes it g_ShootingWorld, as the first test checks.
class ShootingWorldAlone : public ::testing::Test {
protected:
    void SetUp() override {
        InitTaskSystem();
        data_ = std::make_unique<CGameData>();
        g_GameData = data_.get();
        world_ = std::make_unique<CShootingWorld>(3, ShootingWorldOptions{true, false});
    }
    // Released in the reverse of SetUp's order, so the world goes while the task system and the
    // global game data it was built against still exist.
    void TearDown() override {
        world_.reset();
        ShutdownTaskSystem();
        g_GameData = nullptr;
    }
    std::unique_ptr<CGameData> data_;
    std::unique_ptr<CShootingWorld> world_;
};

TEST_F(ShootingWorldAlone, ConstructionStartsAnEpisodeWithAFreshRun) {
    EXPECT_EQ(g_ShootingWorld, world_.get());
    EXPECT_EQ(world_->mode, CShootingWorld::kModeRunning);
    EXPECT_EQ(world_->targetStage, 3);
    EXPECT_EQ(world_->active, 1);
    EXPECT_EQ(world_->cachedPlayerType, -1);
    EXPECT_EQ(world_->messageY, 420);
    EXPECT_EQ(g_GameData->GetLives(), 3);
    EXPECT_EQ(g_GameData->GetBombs(), 3);
    EXPECT_EQ(g_GameData->GetDifficulty(), 3);
    EXPECT_EQ(g_GameData->GetStage(), 1);
    EXPECT_EQ(g_GameData->GetInt(gameblock::kBonusValue), 100);
    EXPECT_EQ(g_GameData->GetPlayerTypeName(), "TOLVIMAR-MAN");
    EXPECT_EQ(world_->scrollVelocity[0], -3.0f);

    // The ends of an episode act once; a second end finds the episode over.
    EXPECT_TRUE(world_->EndEpisodeGameOver(3));
    // A game over leaves stageResult at 2, and the later cleared end returns false without
    // changing it: only the first end of an episode counts.
    EXPECT_EQ(world_->stageResult, 2);
    EXPECT_FALSE(world_->EndEpisodeCleared(3));
    EXPECT_EQ(world_->stageResult, 2);
    // Restart reopens the ended episode: it sets the mode back to running, clears the result to 0
    // and takes the new target stage.
    world_->Restart(5);
    EXPECT_EQ(world_->mode, CShootingWorld::kModeRunning);
    EXPECT_EQ(world_->stageResult, 0);
    EXPECT_EQ(world_->targetStage, 5);
}

TEST_F(ShootingWorldAlone, PlayerTypeNames) {
    const std::pair<int, const char*> cases[] = {
        {0, "TOLVIMAR-MAN"},     {1, "PELZORIN-MAN"}, {2, "QUESSRA-MAN"},
        {3, "DARKTOLVIMAR-MAN"}, {7, "TOLVIMAR-MAN"}, {-1, "TOLVIMAR-MAN"},
    };
    // Types 0 to 3 each have their own name; a type above the range (7) or below it (-1) falls
    // back to type 0's name.
    for (const auto& [type, name] : cases) {
        world_->SetPlayerTypeName(type);
        EXPECT_EQ(g_GameData->GetPlayerTypeName(), name) << type;
    }
}

using WorldPlayer = vgtest::StandingPlayer;

TEST_F(ShootingWorldAlone, DirectionToThePlayerIsInTurnsAndZeroWithoutOne) {
    EXPECT_EQ(world_->GetPlayerDirection(10, 10), 0.0f);
    // The direction runs from the given point to the player at (100, 50), in turns counter to the
    // y axis. For example, from (0, -50) the offset is (100, 100), which gives 45 degrees, or
    // 0.125 turns. From (200, 50) it points straight back, giving 0.5.
    auto* player = new WorldPlayer(100, 50);
    world_->player = player->Handle();
    const struct {
        float x, y, turns;
    } cases[] = {{100, 0, 0.25f}, {0, 50, 0.0f}, {200, 50, 0.5f}, {100, 100, -0.25f}, {0, -50, 0.125f}};
    for (const auto& c : cases) EXPECT_NEAR(world_->GetPlayerDirection(c.x, c.y), c.turns, 1e-6) << c.x << "," << c.y;
    // Once the player is deleted, the stored handle no longer finds it, so the direction drops
    // back to 0.
    delete player;  // a deleted player counts as none
    EXPECT_EQ(world_->GetPlayerDirection(100, 0), 0.0f);
}

// The reference generator's published first output, and the text seeding built on it.
TEST_F(ShootingWorldAlone, GeneratorKnownAnswersAndTextSeeding) {
    // Array seeding must match the standard MT19937 seeding for this four-word key, checked on its
    // first two outputs.
    CMt19937 reference;
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    reference.SeedByArray(key, 4);
    EXPECT_EQ(reference.Next(), 1067595299u);
    EXPECT_EQ(reference.Next(), 955945823u);

    auto firstOf = [](const uint32_t* words, size_t n) {
        CMt19937 g;
        g.SeedByArray(words, n);
        return g.Next();
    };
    // The text is packed into little-endian 32-bit words, with "abcd" becoming 0x64636261. Only
    // whole words are used, so "abcde" seeds like "abcd". "abc" plus its terminating zero fills
    // one word, while "ab" and "" fill none and seed like an empty array.
    const uint32_t abcd[] = {0x64636261};
    const uint32_t abc[] = {0x00636261};  // the terminating zero fills the word
    const struct {
        const char* text;
        uint32_t first;
    } cases[] = {
        {"abcd", firstOf(abcd, 1)},
        {"abcde", firstOf(abcd, 1)},  // the partial last word is not used
        {"abc", firstOf(abc, 1)},
        {"", firstOf(nullptr, 0)},
        {"ab", firstOf(nullptr, 0)},
    };
    for (const auto& c : cases) {
        world_->SetSeed(c.text);
        EXPECT_EQ(world_->seed, c.text);
        EXPECT_EQ(world_->NextRandom(), c.first) << '"' << c.text << '"';
    }

    // Reseeding from the stored text restarts the sequence; unit values stay within [0, 1].
    world_->SetSeed("stage1");
    // Reseed starts again from the stored text, so the same two values come back.
    const uint32_t a = world_->NextRandom(), b = world_->NextRandom();
    world_->Reseed();
    EXPECT_EQ(world_->NextRandom(), a);
    EXPECT_EQ(world_->NextRandom(), b);
    for (int i = 0; i < 10000; ++i) {
        const double u = world_->RandomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LE(u, 1.0);
    }
}

// The list sizes are fixed counts. Type 4 has no voices and no character, so VoicesOf returns an
// empty list and CharacterOf returns null.
TEST(ShootingWorldFiles, ListsHoldEveryFileInTheirCounts) {
    EXPECT_EQ(shooting_data::FirstList().size(), 76u);
    EXPECT_EQ(shooting_data::SecondList().size(), 38u);
    const struct {
        int type;
        size_t voices;
    } cases[] = {{0, 23}, {1, 23}, {2, 23}, {3, 28}, {4, 0}};
    for (const auto& c : cases) EXPECT_EQ(shooting_data::VoicesOf(c.type).size(), c.voices) << c.type;
    EXPECT_EQ(shooting_data::VoicesOf(0).back().path, "sound\\kuroneko\\C1231.wav");
    EXPECT_EQ(shooting_data::CharacterOf(4), nullptr);
}

}  // namespace
