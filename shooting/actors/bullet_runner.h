// The BulletML runner of an enemy: it answers the library from its own motion (heading, speed),
// its owner's frame counter and position, the player's position and the difficulty, and turns
// fire commands into plain bullets or, for bullets with actions of their own, child enemies
// carrying their own runner. Directions are degrees with 0 = +x and 90 = +y (down the screen).
//
// The motion the document gives its owner is kept here, beside the library's state the same
// commands touch, so the library's callbacks never reach into the owner except for its frame and
// position; the owner adds the velocity once a frame.
#pragma once

#include <limits>

#include "shooting/bullet_runner_base.h"

namespace tolvimar {

class CEnemy;

class CBulletRunner final : public CBulletRunnerOf<CBulletRunner> {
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
    // Whether one more bullet with actions may be made now (see CRunnerBullet::kMaxAlive); a
    // refusal is told once for the document.
    bool RunnerBulletAdmitted();

    // Speed in pixels a frame; heading in turns (0 = +x, 0.25 = +y, down the screen).
    float Speed() const { return speed_; }
    float Heading() const { return heading_; }
    // The velocity: speed x (cos, sin)(heading) x the difficulty's speed scale, worked out when
    // the speed or the heading is set. The heading's cosine and sine are kept until it changes.
    float VX() const { return vx_; }
    float VY() const { return vy_; }
    void SetSpeed(float speed) {
        speed_ = speed;
        UpdateVelocity();
    }
    void SetHeading(float turns) {
        heading_ = turns;
        UpdateVelocity();
    }
    // Carries on the motion of the runner this one replaces: speed, heading and velocity as they
    // are (the velocity is not worked out again).
    void KeepMotionOf(const CBulletRunner& previous);

private:
    void UpdateVelocity();

    CEnemy* owner_;
    float vx_ = 0, vy_ = 0;
    float speed_ = 0;
    float heading_ = 0;
    // The heading whose cosine and sine are kept (NaN: none yet).
    float unitHeading_ = std::numeric_limits<float>::quiet_NaN();
    float unitX_ = 0, unitY_ = 0;
};

}  // namespace tolvimar
