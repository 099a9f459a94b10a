// The player against the game's own enemy bullets: a graze marks the bullet and counts once, a
// touch ends both the bullet and (without invincibility) the player's life.
#include "shooting/actors/bullet.h"
#include "tests/shooting_player/player_fixture.h"

namespace {

using namespace playertest;

TEST_F(PlayerTest, RealBulletIsGrazedOnceAndEndsOnContact) {
    Data().SetDifficulty(4);  // no bullet is refused near the player
    Normal(0, 0);
    CBullet* grazing = CBullet::Fire(BulletParams::Straight(5, 30, 0, CCollision::kGamePlaneZ, 0, 0));
    ASSERT_NE(grazing, nullptr);
    Step();
    EXPECT_TRUE(grazing->grazed);
    Step();
    EXPECT_EQ(Data().GetInt(gameblock::kGrazes), 1);
    grazing->Destroy();

    world_->invincible = 1;
    const TaskHandle touching =
        CBullet::Fire(BulletParams::Straight(5, 1, 1, CCollision::kGamePlaneZ, 0, 0))->Handle();
    Step();
    EXPECT_FALSE(touching) << "destroyed on the player";
    EXPECT_EQ(g_BulletCount, 0);
    EXPECT_NE(Current(), nullptr);
}

}  // namespace
