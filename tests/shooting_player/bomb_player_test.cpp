// The player's bomb button with the real bombs: one bomb spent per press, none while one runs, no
// hit while it runs, and medal 0 when the first bomb's damage stage ends.
#include "shooting/actors/bombs.h"
#include "tests/shooting_player/player_fixture.h"

namespace {

using namespace playertest;
using namespace inputbit;

TEST_F(PlayerTest, RealBombIsSpentOnceAndShieldsThePlayer) {
    InstallPlayerBombs();  // the fixture's stand-ins are put back afterwards
    g_StageSeams.awardMedal = nullptr;
    g_GlobalFlag->SetMedal(0, 0);
    CNormalPlayer* p = Normal(0, 0, false, 3);
    Step(kCancel);
    EXPECT_EQ(Count<CBomb1>(), 1);
    EXPECT_EQ(p->bombs, 2);
    EXPECT_EQ(world_->bombRunning, 1);
    int updates = 1;
    for (; Count<CBomb1>() + Count<CBomb1B>() > 0 && updates < 400; ++updates) {
        // A bullet lies on the player all along (the bomb's explosions may clear it).
        if (Count<TestBullet>() == 0) new TestBullet(p->x, p->y);
        Step(updates % 2 ? 0 : kCancel);  // pressed again and again
        if (M().timeStop > 0) --M().timeStop;
        if (world_->bombRunning) {
            ASSERT_EQ(world_->player.As<CNormalPlayer>(), p) << "not hit while the bomb runs";
        }
    }
    EXPECT_EQ(updates, 75 + 241);
    EXPECT_EQ(p->bombs, 2);
    EXPECT_EQ(world_->bombRunning, 0);
    EXPECT_TRUE(g_GlobalFlag->HasMedal(0));
    // The damage stage ends before the player's update: hit in that same frame.
    EXPECT_EQ(world_->player.As<CNormalPlayer>(), nullptr);
}

}  // namespace
