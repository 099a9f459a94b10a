#include "shooting/bullet_runner_base.h"

#include <bulletml/bulletmlerror.h>

#include <exception>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"

CBulletRunnerBase::CBulletRunnerBase(CBulletDocument* document) : BulletMLRunner(document) {}
CBulletRunnerBase::CBulletRunnerBase(BulletMLState* state) : BulletMLRunner(state) {}

bool CBulletRunnerBase::Run() {
    if (Running() || failed_) return !failed_;
    BeginStep();
    try {
        run();
    } catch (const BulletMLError& e) {
        failed_ = true;
        ShowFatalError("BulletML: %s", e.what());
    } catch (const std::exception& e) {
        failed_ = true;
        ShowFatalError("BulletML: %s", e.what());
    }
    if (EndStep()) return false;
    return !failed_;
}

bool CBulletRunnerBase::TakeVanish() {
    const bool v = vanishRequested_;
    vanishRequested_ = false;
    return v;
}

double CBulletRunnerBase::getRand() {
    return g_ShootingWorld ? g_ShootingWorld->RandomUnit() : 0.0;
}
