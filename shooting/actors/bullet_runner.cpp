#include "shooting/actors/bullet_runner.h"

#include <cmath>
#include <numbers>

#include "core/save/game_data.h"
#include "shooting/actors/actor_seams.h"
#include "shooting/actors/enemy.h"
#include "shooting/world.h"

namespace tolvimar {

CBulletRunner::CBulletRunner(CBulletDocument* document, CEnemy* owner)
    : CBulletRunnerBase(document), owner_(owner) {}

CBulletRunner::CBulletRunner(BulletMLState* state, CEnemy* owner) : CBulletRunnerBase(state), owner_(owner) {}

double CBulletRunner::BulletDirection() {
    return owner_->heading * 360.0;
}

double CBulletRunner::AimDirection() {
    double px = 0, py = 0;
    if (g_ShootingWorld) {
        if (const auto* p = dynamic_cast<const IShootingPlayer*>(g_ShootingWorld->player.Get())) {
            px = p->DrawnX();
            py = p->DrawnY();
        }
    }
    return std::atan2(py - owner_->DrawnY(), px - owner_->DrawnX()) * 360.0 / (2.0 * std::numbers::pi);
}

double CBulletRunner::BulletSpeed() {
    return owner_->speed;
}

double CBulletRunner::RankOf(int difficulty) {
    return difficulty == 2 ? 0.0 : difficulty == 4 ? 1.0 : 0.5;
}

double CBulletRunner::Rank() {
    return RankOf(g_GameData ? g_GameData->GetDifficulty() : 3);
}

void CBulletRunner::FireBullet(double direction, double speed) {
    if (g_ShootingActorSeams.fireBullet) {
        g_ShootingActorSeams.fireBullet(owner_->DrawnX(), owner_->DrawnY(), owner_->DrawnZ(),
                                        static_cast<float>(direction / 360.0), static_cast<float>(speed));
    }
}

void CBulletRunner::FireRunner(BulletMLState* state, double direction, double speed) {
    CSprite* sprite = g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kBullet) : nullptr;
    const float turns = static_cast<float>(direction / 360.0);
    auto* child = new CEnemy(sprite, 3, owner_->DrawnX(), owner_->DrawnY(), owner_->DrawnZ(), turns);
    if (!child) {  // no task memory: the state has no taker
        delete state;
        return;
    }
    child->heading = turns;
    child->UpdateVelocity();
    child->speed = static_cast<float>(speed);
    child->UpdateVelocity();
    child->AdoptRunner(new CBulletRunner(state, child));
}

int CBulletRunner::getTurn() {
    return owner_->frame;
}

void CBulletRunner::ChangeDirection(double direction) {
    owner_->heading = static_cast<float>(direction / 360.0);
    owner_->UpdateVelocity();
}

void CBulletRunner::ChangeSpeed(double speed) {
    owner_->speed = static_cast<float>(speed);
    owner_->UpdateVelocity();
}

double CBulletRunner::BulletSpeedX() {
    return owner_->runnerVX;
}

double CBulletRunner::BulletSpeedY() {
    return owner_->runnerVY;
}

}  // namespace tolvimar
