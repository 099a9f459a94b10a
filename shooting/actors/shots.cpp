#include "shooting/actors/shots.h"

#include <cmath>
#include <numbers>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "media/sprite.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/enemy_kinds.h"
#include "shooting/actors/actor_seams.h"
#include "shooting/effects/effects.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr float kSparkScale = 3.0f;

CEnemy* AsEnemy(Task* t) {
    return t->kind == CEnemy::kTaskKind || t->kind == kBossTaskKind ? dynamic_cast<CEnemy*>(t) : nullptr;
}

CBullet* AsShootableBullet(Task* t) {
    if (t->kind != kEnemyBulletKind) return nullptr;
    auto* b = dynamic_cast<CBullet*>(t);
    return b && b->hitPoints > 0 ? b : nullptr;
}

uint32_t VisualRandom() {
    return g_Main ? g_Main->random.Next() : 0;
}

// One debris particle of a beam, its six values drawn in order; a burst throws its debris back
// and slower.
void Debris(float x, float y, float z, bool burst) {
    if (!g_ShootingWorld) return;
    const uint32_t r1 = VisualRandom(), r2 = VisualRandom(), r3 = VisualRandom();
    const uint32_t r4 = VisualRandom(), r5 = VisualRandom(), r6 = VisualRandom();
    const float vz = static_cast<float>(static_cast<int32_t>(r1 & 7) - 4);
    float vy, vx, ox;
    if (burst) {
        vy = static_cast<float>(static_cast<int32_t>(r2 % 50) - 10) * 0.1f;
        vx = static_cast<float>(static_cast<int32_t>(r3 % 80) + 80) * 0.1f;
        ox = static_cast<float>(static_cast<int32_t>(r5 & 31) - 16 - 128);
    } else {
        vy = static_cast<float>(static_cast<int32_t>(r2 % 160) - 80) * 0.5f;
        vx = static_cast<float>(static_cast<int32_t>(r3 % 160) - 160) * 0.5f;
        ox = static_cast<float>(static_cast<int32_t>(r5 & 31) - 16);
    }
    const float oy = static_cast<float>(static_cast<int32_t>(r4 & 15) - 8);
    auto which = static_cast<WorldSprite>(static_cast<int>(WorldSprite::kSpark0) + static_cast<int>(r6 & 3));
    new CSparkEffectSub(&g_ShootingWorld->Sprite(which), x + ox, y + oy, z, vx, vy, vz);
}

}  // namespace

bool CPlayerShot::Refused() {
    return g_Main && (g_Main->modal || g_Main->timeStop > 0);
}

CPlayerShot::CPlayerShot(CSprite* s, int32_t m, float px, float py, float pz, float pvx, float pvy, HitRect box,
                         float priority)
    : CCollision(px, py, s, pz) {
    kind = kTaskKind;
    SetPriority(priority);
    motion = m;
    vx = pvx;
    vy = pvy;
    hitRects[0] = box;
    hitRectCount = 1;
}

bool CPlayerShot::Held() {
    ++frame;
    return Refused();
}

void CPlayerShot::Spark(float sparkVx, float sparkVy, bool sound) const {
    if (!g_ShootingWorld) return;
    new CNormalMoveEffect(&g_ShootingWorld->Sprite(WorldSprite::kShotCrash), 0, x, y, z, sparkVx, sparkVy, 0,
                          kSparkScale, kSparkScale);
    if (sound) g_ShootingWorld->Sound(WorldSound::kShotCrash).Play(false, 0);
}

CPlayerShot::Met CPlayerShot::HitFirst(int32_t damage, Bullets bullets) {
    Met met = Met::kNothing;
    ForEachTask([&](Task* t) {
        if (met != Met::kNothing) return;
        if (CEnemy* e = AsEnemy(t)) {
            if (!HitTest(*e)) return;
            met = Met::kEnemy;
            e->Damage(damage);
        } else if (bullets != Bullets::kIgnored) {
            CBullet* b = AsShootableBullet(t);
            if (!b || !(bullets == Bullets::kFirstRect ? HitTestFirstRect(*b) : HitTest(*b))) return;
            met = Met::kBullet;
            b->Damage(damage);
        }
    });
    return met;
}

bool CPlayerShot::MoveAndLeave(float margin) {
    x += vx;
    y += vy;
    z += vz;
    if (!IsOutside(margin)) return false;
    delete this;
    return true;
}

void CPlayerShot::Draw() {
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(x, y, frame, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

// ---- the straight shot ----

CShot1* CShot1::Create(CSprite* s, int32_t m, float px, float py, float pz, float direction) {
    return Refused() ? nullptr : new CShot1(s, m, px, py, pz, direction);
}

CShot1::CShot1(CSprite* s, int32_t m, float px, float py, float pz, float d)
    : CPlayerShot(s, m, px, py, pz, kSpeed * FastCos(2.0f * std::numbers::pi_v<float> * d),
                  kSpeed * FastSin(2.0f * std::numbers::pi_v<float> * d), {-10, -10, 10, 10}, kTaskPriority) {
    direction = d;
}

void CShot1::Update() {
    if (Held()) return;
    if (HitFirst(1, Bullets::kFirstRect) != Met::kNothing) {
        Spark(-0.25f * vx, 0, true);
        delete this;
        return;
    }
    MoveAndLeave(kMargin);
}

// ---- the option units' shot ----

COptionShot1* COptionShot1::Create(CSprite* s, float px, float py, float pz) {
    return Refused() ? nullptr : new COptionShot1(s, px, py, pz);
}

COptionShot1::COptionShot1(CSprite* s, float px, float py, float pz)
    : CPlayerShot(s, kMotion, px, py, pz, kSpeed, 0, {-4, -4, 4, 4}, kTaskPriority) {}

void COptionShot1::Update() {
    if (Held()) return;
    x += vx;
    y += vy;
    z += vz;
    if (checkOutside && g_ShootingWorld) {
        const auto& s = g_ShootingWorld->screenRect;
        const float px = DrawnX(), py = DrawnY();
        if (px > static_cast<float>(s.right) + kMargin || static_cast<float>(s.top) - kMargin > py ||
            py > static_cast<float>(s.bottom) + kMargin) {
            delete this;
            return;
        }
    }
    if (HitFirst(1, Bullets::kAllRects) != Met::kNothing) {
        Spark(0.5f * vx, 0.5f * vy, true);
        delete this;
    }
}

// ---- the piercing shot and its option twin ----

CShot5* CShot5::Create(CSprite* s, float px, float py, float pz) {
    return Refused() ? nullptr : new CShot5(s, px, py, pz);
}

CShot5::CShot5(CSprite* s, float px, float py, float pz)
    : CPlayerShot(s, kMotion, px, py, pz, kFastSpeed, 0, {-20, -6, 20, 6}, kTaskPriority) {}

void CShot5::Update() {
    if (Held()) return;
    ForEachTask([&](Task* t) {
        CEnemy* e = AsEnemy(t);
        if (!e || !HitTest(*e)) return;
        e->Damage(1);
        Spark(-0.25f * vx, 0, false);
    });
    MoveAndLeave(kMargin);
}

CShot5option* CShot5option::Create(CSprite* s, float px, float py, float pz) {
    return Refused() ? nullptr : new CShot5option(s, px, py, pz);
}

void CShot5option::Update() {
    if (Held()) return;
    if (HitFirst(1, Bullets::kIgnored) != Met::kNothing) {
        Spark(-0.25f * vx, 0, true);
        delete this;
        return;
    }
    MoveAndLeave(kMargin);
}

// ---- the charged beam ----

CBeam1* CBeam1::Create(CSprite* s, int32_t m, float px, float py, float pz) {
    return Refused() ? nullptr : new CBeam1(s, m, px, py, pz);
}

CBeam1::CBeam1(CSprite* s, int32_t m, float px, float py, float pz)
    : CPlayerShot(s, m, px, py, pz, kSpeed, 0, {-24, -16, 48, 16}, CPlayerShot::kTaskPriority) {
    kind = kTaskKind;
}

void CBeam1::HitSpark(float sparkVx, float sparkVyFactor) {
    vy = static_cast<float>(static_cast<int32_t>(VisualRandom() & 15) - 8);
    if (!g_ShootingWorld) return;
    new CNormalMoveEffect(&g_ShootingWorld->Sprite(WorldSprite::kBeamCrash), 0, x, y, z, sparkVx,
                          sparkVyFactor * vy, 0, 2.0f, 2.0f);
    g_ShootingWorld->Sound(WorldSound::kBeamCrash).Play(false, 0);
}

void CBeam1::Update() {
    if (Held()) return;
    if (!g_ShootingWorld || !g_ShootingWorld->player.Get()) {
        delete this;
        return;
    }
    const Met met = HitFirst(power, Bullets::kAllRects);
    if (met == Met::kEnemy) {
        HitSpark(1.0f, 0.5f);
        Debris(x, y, z, false);
        if (g_GameData && g_GameData->GetExMode() == 1 && g_ShootingActorSeams.addCombo)
            g_ShootingActorSeams.addCombo(0);
        delete this;
        return;
    }
    if (met == Met::kBullet) {
        HitSpark(2.0f, 0.25f);
        delete this;
        return;
    }
    if (power > 1) --power;
    MoveAndLeave(kMargin);
}

void CBeam1::Burst(CBeam1* beam) {
    if (!beam) return;
    if (g_GlobalConfig && g_GlobalConfig->effectMode > 1)
        for (int i = 0; i < kBurstParticles; ++i) Debris(beam->x, beam->y, beam->z, true);
    delete beam;
}

void CBeam1::BurstAll() {
    ForEachTaskOfKind(kTaskKind, [](Task* t) { Burst(dynamic_cast<CBeam1*>(t)); });
}

}  // namespace tolvimar
