#include "shooting/actors/enemy_kinds.h"
#include "shooting/hud/stage_clear.h"

namespace tolvimar {

CBossEnemy::CBossEnemy(float px, float py, float pz) : CEnemy(nullptr, 0, px, py, pz, 0.0f) {
    kind = kBossTaskKind;
    SetPriority(kBossPriority);
    checkOutside = false;
    glow = 0;
}

// No previous position, stage scroll, turning, runner, damage-motion countdown or culling.
void CBossEnemy::Update() {
    if (Frozen()) return;
    CheckSpriteSlot();
    ++frame;
    if (beamHitCountdown > 0) --beamHitCountdown;
    if (!RunScript()) return;
    // The script may have released the slot.
    CheckSpriteSlot();
    x += vx;
    y += vy;
    WorkOutFrame();
}

// The gauge takes every hit, also those after the boss's own hit points ran out and the killing one.
void CBossEnemy::Damage(int32_t amount) {
    if (auto* gauge = lifeGauge.As<ILifeGauge>()) gauge->TakeHit(static_cast<float>(amount));
    CEnemy::Damage(amount);
}

void CBossEnemy::Kill() {
    ScoreKill();
    if (!nextFunction.empty()) {
        if (auto* next = new CBossEnemy(x, y, z)) {
            next->ShareSpriteOf(*this);
            next->lifeGauge = lifeGauge;
            next->SetScript(nextFunction.c_str());
        }
    } else {
        CloseLifeBar();
        new CStageClear(true);
    }
    delete this;
}

void CBossEnemy::LoadLifeGauge(const char* picture, int32_t gx, int32_t gy) {
    if (auto* gauge = new CBossLife(picture, static_cast<float>(gx), static_cast<float>(gy)))
        lifeGauge = gauge->Handle();
}

void CBossEnemy::CloseLifeBar() {
    if (auto* gauge = lifeGauge.As<ILifeGauge>()) gauge->Close();
}

}  // namespace tolvimar
