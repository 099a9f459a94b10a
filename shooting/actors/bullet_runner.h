// The BulletML runner of an enemy: it answers the library from its owner's state (heading, speed,
// frame counter), the player's position and the difficulty, and turns fire commands into plain
// bullets or, for bullets with actions of their own, child enemies carrying their own runner.
// Directions are degrees with 0 = +x and 90 = +y (down the screen).
#pragma once

#include "shooting/bullet_runner_base.h"

namespace tolvimar {

class CEnemy;

class CBulletRunner : public CBulletRunnerBase {
public:
    // The owner owns the runner and releases it in its destructor; only the owner runs it.
    CBulletRunner(CBulletDocument* document, CEnemy* owner);
    CBulletRunner(BulletMLState* state, CEnemy* owner);

    double BulletDirection() override;
    double AimDirection() override;
    double BulletSpeed() override;
    double Rank() override;
    void FireBullet(double direction, double speed) override;
    void FireRunner(BulletMLState* state, double direction, double speed) override;
    int getTurn() override;
    void ChangeDirection(double direction) override;
    void ChangeSpeed(double speed) override;
    double BulletSpeedX() override;
    double BulletSpeedY() override;

    // The rank of a difficulty: 2 gives 0, 4 gives 1, any other 0.5.
    static double RankOf(int difficulty);

private:
    CEnemy* owner_;
};

}  // namespace tolvimar
