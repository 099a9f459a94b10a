/*
 * Answers the BulletML library on behalf of an enemy and turns its fire commands into bullets.
 * Directions cross the library boundary as degrees and are kept as turns (degrees / 360). Each
 * speed or heading change goes through UpdateVelocity, which caches the heading's cosine and sine
 * and applies the game's speed factor. Plain bullets leave through the fireBullet seam at the
 * owner's drawn position. A bullet with actions first passes RunnerBulletAdmitted, then becomes a
 * CRunnerBullet child that adopts a new runner built on the state it was handed.
 */
#include "shooting/actors/bullet_runner.h"

#include <cmath>
#include <numbers>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "shooting/actors/actor_seams.h"
#include "shooting/actors/enemy.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"

namespace tolvimar {

CBulletRunner::CBulletRunner(CBulletDocument* document, CEnemy* owner)
    : CBulletRunnerOf(document), owner_(owner) {}

CBulletRunner::CBulletRunner(BulletMLState* state, CEnemy* owner) : CBulletRunnerOf(state), owner_(owner) {}

double CBulletRunner::BulletDirection() {
    // heading_ is in turns, so 0.25 turns is returned as 90 degrees.
    return heading_ * 360.0;
}

double CBulletRunner::AimDirection() {
    double px = 0, py = 0;
    // Without a world or an aimed player the target stays at (0, 0).
    if (const IShootingPlayer* p = g_ShootingWorld ? g_ShootingWorld->AimedPlayer() : nullptr) {
        px = p->DrawnX();
        py = p->DrawnY();
    }
    // The radians from atan2 become degrees: a player straight below the owner (dx 0, dy positive)
    // gives 90.
    return std::atan2(py - owner_->DrawnY(), px - owner_->DrawnX()) * 360.0 / (2.0 * std::numbers::pi);
}

double CBulletRunner::BulletSpeed() {
    return speed_;
}

double CBulletRunner::RankOf(int difficulty) {
    return difficulty == 2 ? 0.0 : difficulty == 4 ? 1.0 : 0.5;
}

double CBulletRunner::Rank() {
    // With no game data the difficulty counts as 3, which RankOf maps to 0.5.
    return RankOf(g_GameData ? g_GameData->GetDifficulty() : 3);
}

void CBulletRunner::FireBullet(double direction, double speed) {
    if (g_ShootingActorSeams.fireBullet) {
        // The seam takes turns, so 180 degrees goes in as 0.5. Nothing is fired when no seam is
        // set.
        g_ShootingActorSeams.fireBullet(owner_->DrawnX(), owner_->DrawnY(), owner_->DrawnZ(),
                                        static_cast<float>(direction / 360.0), static_cast<float>(speed));
    }
}

bool CBulletRunner::RunnerBulletAdmitted() {
    // These counters are static, so every runner shares them: made counts admissions within the
    // frame number held in frame, and it restarts at 0 when the frame counter moves on.
    static int32_t frame = -1, made = 0;
    const int32_t now = g_Main ? g_Main->frameCount : 0;
    if (now != frame) {
        frame = now;
        made = 0;
    }
    if (CRunnerBullet::Alive() < CRunnerBullet::kMaxAlive && made < CRunnerBullet::kMaxMadePerFrame) {
        ++made;
        return true;
    }
    CBulletDocument* document = Document();
    // With a document, the error shows only when TakeFirstCapReport returns true. Without a
    // document it shows on every refusal.
    if (!document || document->TakeFirstCapReport())
        ShowFatalError(
            "BulletML:\"%s\" fires more bullets with actions than %d alive or %d a frame: the rest are "
            "not made",
            document ? ShownPath(document->Name()).c_str() : "", CRunnerBullet::kMaxAlive,
            CRunnerBullet::kMaxMadePerFrame);
    return false;
}

void CBulletRunner::FireRunner(BulletMLState* state, double direction, double speed) {
    if (!RunnerBulletAdmitted()) {
        // No runner will take a refused state, so it is deleted here.
        delete state;
        return;
    }
    CSprite* sprite = g_ShootingWorld ? &g_ShootingWorld->Sprite(WorldSprite::kBullet) : nullptr;
    const float turns = static_cast<float>(direction / 360.0);
    auto* child = new CRunnerBullet(sprite, owner_->DrawnX(), owner_->DrawnY(), owner_->DrawnZ(), turns);
    if (!child) {  // no task memory: the state has no taker
        delete state;
        return;
    }
    auto* runner = new CBulletRunner(state, child);
    // Each setter works out the velocity from both speed and heading, so after the two calls vx_
    // and vy_ match both values.
    runner->SetHeading(turns);
    runner->SetSpeed(static_cast<float>(speed));
    // The child takes the runner; as its owner it releases the runner in its destructor.
    child->AdoptRunner(runner);
}

int CBulletRunner::getTurn() {
    // The library's turn is the owner's frame counter.
    return owner_->frame;
}

void CBulletRunner::ChangeDirection(double direction) {
    SetHeading(static_cast<float>(direction / 360.0));
}

void CBulletRunner::ChangeSpeed(double speed) {
    SetSpeed(static_cast<float>(speed));
}

double CBulletRunner::BulletSpeedX() {
    return vx_;
}

double CBulletRunner::BulletSpeedY() {
    return vy_;
}

void CBulletRunner::KeepMotionOf(const CBulletRunner& previous) {
    vx_ = previous.vx_;
    vy_ = previous.vy_;
    speed_ = previous.speed_;
    heading_ = previous.heading_;
    unitHeading_ = previous.unitHeading_;
    unitX_ = previous.unitX_;
    unitY_ = previous.unitY_;
}

void CBulletRunner::UpdateVelocity() {
    // A speed change keeps the heading: only a new heading needs the table again.
    if (!(heading_ == unitHeading_)) {
        // unitHeading_ starts as NaN, which never equals heading_, so the first call always fills
        // the cache. A heading of 0.25 turns gives pi/2, so unitX_ is about 0 and unitY_ about 1.
        const SinCos u = FastSinCos(heading_ * (2.0f * std::numbers::pi_v<float>));
        unitHeading_ = heading_;
        unitX_ = u.cos;
        unitY_ = u.sin;
    }
    // For speed 2, heading 0 and a speed factor of 1.5, vx_ is 3 and vy_ is 0.
    const float scale = g_GameData ? g_GameData->speedFactor : 1.0f;
    vx_ = speed_ * unitX_ * scale;
    vy_ = speed_ * unitY_ * scale;
}

}  // namespace tolvimar
