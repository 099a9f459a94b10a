#include "shooting/bullet_runner_base.h"

#include <bulletml/bulletmlerror.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"

namespace {

constexpr double kMaxSpeed = 1e4;

// A direction within [0, 360); an infinite or undefined one is 0.
double Degrees(double direction) {
    // Within one turn either way fmod would return the value itself.
    if (direction >= 0 && direction < 360.0) return direction;
    if (direction < 0 && direction > -360.0) return direction + 360.0;
    // A relative turn past a whole one; the subtraction is exact, as fmod is.
    if (direction >= 360.0 && direction < 720.0) return direction - 360.0;
    if (!std::isfinite(direction)) return 0;
    const double d = std::fmod(direction, 360.0);
    return d < 0 ? d + 360.0 : d;
}

double Speed(double speed) {
    return std::isnan(speed) ? 0 : std::clamp(speed, -kMaxSpeed, kMaxSpeed);
}

CBulletDocument* DocumentOf(BulletMLState* state) {
    return state ? dynamic_cast<CBulletDocument*>(state->getBulletML()) : nullptr;
}

}  // namespace

CBulletRunnerBase::CBulletRunnerBase(CBulletDocument* document)
    : BulletMLRunner(document), document_(document) {}
CBulletRunnerBase::CBulletRunnerBase(BulletMLState* state) : CBulletRunnerBase(state, DocumentOf(state)) {}
CBulletRunnerBase::CBulletRunnerBase(BulletMLState* state, CBulletDocument* document)
    : BulletMLRunner(state), document_(document) {}

void CBulletRunnerBase::Fail(const char* error) {
    failed_ = true;
    // Told once for a document, however many runners it ends.
    if (!document_ || document_->TakeFirstRunError())
        ShowFatalError("BulletML:\"%s\" %s", document_ ? ShownPath(document_->Name()).c_str() : "", error);
}

void CBulletRunnerBase::StepBudgetSpent() {
    throw BulletMLError("more than " + std::to_string(kMaxStepsPerRun) +
                        " steps in one frame (a repeat or reference that never waits?)");
}

void CBulletRunnerBase::CountFire() {
    CountStep();
    if (++fires_ > kMaxFiresPerRun)
        throw BulletMLError("more than " + std::to_string(kMaxFiresPerRun) + " bullets fired in one frame");
}

double CBulletRunnerBase::getRand() {
    return g_ShootingWorld ? g_ShootingWorld->RandomUnit() : 0.0;
}

double CBulletRunnerBase::getRank() {
    CountStep();
    if (!rankKnown_) {
        const double rank = Rank();
        rank_ = std::isfinite(rank) ? rank : 0;
        rankKnown_ = true;
    }
    return rank_;
}

double CBulletRunnerBase::getBulletDirection() {
    return Degrees(BulletDirection());
}

double CBulletRunnerBase::getAimDirection() {
    return Degrees(AimDirection());
}

double CBulletRunnerBase::getBulletSpeed() {
    return Speed(BulletSpeed());
}

double CBulletRunnerBase::getBulletSpeedX() {
    return Speed(BulletSpeedX());
}

double CBulletRunnerBase::getBulletSpeedY() {
    return Speed(BulletSpeedY());
}

void CBulletRunnerBase::createSimpleBullet(double direction, double speed) {
    CountFire();
    FireBullet(Degrees(direction), Speed(speed));
}

void CBulletRunnerBase::createBullet(BulletMLState* state, double direction, double speed) {
    try {
        CountFire();
    } catch (...) {
        delete state;
        throw;
    }
    FireRunner(state, Degrees(direction), Speed(speed));
}

void CBulletRunnerBase::doChangeDirection(double direction) {
    if (std::isfinite(direction)) ChangeDirection(Degrees(direction));
}

void CBulletRunnerBase::doChangeSpeed(double speed) {
    if (std::isfinite(speed)) ChangeSpeed(Speed(speed));
}
