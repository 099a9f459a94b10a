/*
 * Creates and runs the player's shots. Each factory checks Refused before allocating; after that
 * the shot lives as a task whose Update counts its frame, walks the task list through a Targets
 * helper to damage enemies, bosses or shootable bullets, then moves and deletes itself on a hit or
 * once it is off the field. CPlayerShot supplies the shared steps: holding, sparks, the first-hit
 * walk, moving and drawing. The lock-on laser works out its curve position, trail step and glow
 * size in Update, so its Draw only reads them. Debris, hit-spark jitter and glow sizes come from
 * the main application's random source.
 */
#include "shooting/actors/shots.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/task/task_cast.h"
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

// What a shot's walk meets: an enemy, or a bullet it can shoot down. A walk passes thousands of
// bullets of one type, each cast once per walk.
class Targets {
public:
    // The kind is compared before casting, so only enemy and boss tasks reach the cast.
    CEnemy* Enemy(Task* t) {
        return t->kind == CEnemy::kTaskKind || t->kind == kBossTaskKind ? enemy_(t) : nullptr;
    }
    // Only enemy bullets with hit points above 0 count; a bullet at 0 is passed over like any
    // other task.
    CBullet* ShootableBullet(Task* t) {
        if (t->kind != kEnemyBulletKind) return nullptr;
        CBullet* b = bullet_(t);
        return b && b->hitPoints > 0 ? b : nullptr;
    }

private:
    TaskCast<CEnemy> enemy_;
    TaskCast<CBullet> bullet_;
};

// Without a main application every draw is 0, so debris and glow sizes fall to the low end of
// their ranges.
uint32_t VisualRandom() {
    return g_Main ? g_Main->random.Next() : 0;
}

// One debris particle of a beam, its six values drawn in order; a burst throws its debris back
// and slower.
void Debris(float x, float y, float z, bool burst) {
    // All six draws happen before the branch, so each particle takes exactly six values whether or
    // not it bursts.
    if (!g_ShootingWorld) return;
    const uint32_t r1 = VisualRandom(), r2 = VisualRandom(), r3 = VisualRandom();
    const uint32_t r4 = VisualRandom(), r5 = VisualRandom(), r6 = VisualRandom();
    // The masked value is cast to signed before subtracting so it cannot wrap: vz is -4..3, and a
    // burst gives vx (r3%80+80)*0.1 = 8.0..15.9 and ox -144..-113, while a plain particle gives vx
    // -80..-0.5.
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
    // One of four spark sprites starting at kSpark0, picked by the low two bits.
    auto which = static_cast<WorldSprite>(static_cast<int>(WorldSprite::kSpark0) + static_cast<int>(r6 & 3));
    new CSparkEffectSub(&g_ShootingWorld->Sprite(which), x + ox, y + oy, z, vx, vy, vz);
}

}  // namespace

bool CPlayerShot::Refused() {
    // Without a main application nothing is refused.
    return g_Main && (g_Main->modal || g_Main->timeStop > 0);
}

CPlayerShot::CPlayerShot(CSprite* s, int32_t m, float px, float py, float pz, float pvx, float pvy, HitRect box,
                         float priority)
    : CCollision(px, py, s, pz) {
    // The shot kind is set here; CBeam1 overwrites it with its own kind afterwards.
    kind = kTaskKind;
    SetPriority(priority);
    motion = m;
    vx = pvx;
    vy = pvy;
    hitRects[0] = box;
    hitRectCount = 1;
}

bool CPlayerShot::Held() {
    // The count rises before the check, so paused frames still advance the frame that Draw
    // animates with.
    ++frame;
    return Refused();
}

void CPlayerShot::Spark(float sparkVx, float sparkVy, bool sound) const {
    if (!g_ShootingWorld) return;
    new CNormalMoveEffect(&g_ShootingWorld->Sprite(WorldSprite::kShotCrash), 0, x, y, z, sparkVx, sparkVy, 0,
                          kSparkScale, kSparkScale);
    if (sound) g_ShootingWorld->Sound(WorldSound::kShotCrash).Play(false, 0);
}

// The met flag makes every later callback return at once, which is how the walk stops at the first
// target. Because of the else-if, an enemy or boss task is never tested as a bullet.
CPlayerShot::Met CPlayerShot::HitFirst(int32_t damage, Bullets bullets) {
    Met met = Met::kNothing;
    Targets targets;
    ForEachTask([&](Task* t) {
        if (met != Met::kNothing) return;
        if (CEnemy* e = targets.Enemy(t)) {
            if (!HitTest(*e)) return;
            met = Met::kEnemy;
            e->Damage(damage);
        } else if (bullets != Bullets::kIgnored) {
            CBullet* b = targets.ShootableBullet(t);
            if (!b || !(bullets == Bullets::kFirstRect ? HitTestFirstRect(*b) : HitTest(*b))) return;
            met = Met::kBullet;
            b->Damage(damage);
        }
    });
    return met;
}

// After the delete the caller must not touch the shot; every caller returns straight away.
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

// The direction is in turns: d = 3.0 gives 6π radians, so vx = 20.4 and vy = 0, straight right.
CShot1::CShot1(CSprite* s, int32_t m, float px, float py, float pz, float d)
    : CPlayerShot(s, m, px, py, pz, kSpeed * FastCos(2.0f * std::numbers::pi_v<float> * d),
                  kSpeed * FastSin(2.0f * std::numbers::pi_v<float> * d), {-10, -10, 10, 10}, kTaskPriority) {
    direction = d;
}

void CShot1::Update() {
    if (Held()) return;
    // The test runs before the move, so a target overlapping the spawn point is hit on the first
    // frame; the spark drifts back at a quarter of vx (-5.1 when flying straight).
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
    // Only the right, top and bottom edges are tested, against the drawn position; the left edge
    // is never checked.
    if (checkOutside && g_ShootingWorld) {
        const auto& s = g_ShootingWorld->screenRect;
        const float px = DrawnX(), py = DrawnY();
        if (px > static_cast<float>(s.right) + kMargin || static_cast<float>(s.top) - kMargin > py ||
            py > static_cast<float>(s.bottom) + kMargin) {
            delete this;
            return;
        }
    }
    // Bullets are tested with all of their rects here, unlike the straight shot.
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
    Targets targets;
    // There is no early stop: every overlapping enemy takes 1 and gets a silent spark each frame,
    // and hitting never deletes the shot, so it ends only past the 60 margin.
    ForEachTask([&](Task* t) {
        CEnemy* e = targets.Enemy(t);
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
    // Bullets are ignored, and the first enemy or boss met ends the shot.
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
    // This separate kind lets BurstAll find beams by kind.
    kind = kTaskKind;
}

void CBeam1::HitSpark(float sparkVx, float sparkVyFactor) {
    // vy is redrawn as -8..7 before the spark, so with a factor of 0.5 the spark's y speed is
    // -4..3.5; the beam is deleted right afterwards, so the new vy never moves it.
    vy = static_cast<float>(static_cast<int32_t>(VisualRandom() & 15) - 8);
    if (!g_ShootingWorld) return;
    new CNormalMoveEffect(&g_ShootingWorld->Sprite(WorldSprite::kBeamCrash), 0, x, y, z, sparkVx,
                          sparkVyFactor * vy, 0, 2.0f, 2.0f);
    g_ShootingWorld->Sound(WorldSound::kBeamCrash).Play(false, 0);
}

void CBeam1::Update() {
    if (Held()) return;
    // A beam whose player is gone is removed without a spark.
    if (!g_ShootingWorld || !g_ShootingWorld->player.Get()) {
        delete this;
        return;
    }
    // The power is the damage: a hit on the first update deals 3, on the second 2, and from the
    // third on 1.
    const Met met = HitFirst(power, Bullets::kAllRects);
    if (met == Met::kEnemy) {
        HitSpark(1.0f, 0.5f);
        Debris(x, y, z, false);
        // A combo is added only for enemy hits, only in EX mode 1, and only when the seam is
        // filled.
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
    // A null beam is ignored; the debris count is kBurstParticles, thrown only above effect mode
    // 1.
    if (!beam) return;
    if (g_GlobalConfig && g_GlobalConfig->effectMode > 1)
        for (int i = 0; i < kBurstParticles; ++i) Debris(beam->x, beam->y, beam->z, true);
    delete beam;
}

void CBeam1::BurstAll() {
    // A task of this kind that is not a CBeam1 casts to null, which Burst skips.
    ForEachTaskOfKind(kTaskKind, [](Task* t) { Burst(dynamic_cast<CBeam1*>(t)); });
}

// ---- the lock-on laser ----

namespace {

constexpr float kMarkerShrink = 1.0f / 1.1f;
constexpr float kMarkerFade = 0.1f;
constexpr int32_t kTrailAlphaStep = 5;  // hundredths
constexpr float kSegmentLength = 32.0f;
constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;

}  // namespace

bool Lockable(const CEnemy& e) {
    // The plane test is an exact float comparison, and the height must lie strictly between top
    // and bottom; x is never tested.
    if (!e.collidable || e.hitPoints <= 0 || e.DrawnZ() != CCollision::kGamePlaneZ || !g_ShootingWorld)
        return false;
    const auto& r = g_ShootingWorld->screenRect;
    return static_cast<float>(r.top) < e.DrawnY() && e.DrawnY() < static_cast<float>(r.bottom);
}

CEnemy* CBeam6::FindTarget() {
    CEnemy* found = nullptr;
    Targets targets;
    ForEachTask([&found, &targets](Task* t) {
        if (found) return;
        CEnemy* e = targets.Enemy(t);
        // List order decides: the first lockable enemy or boss whose countdown is 0.
        if (e && e->beamHitCountdown == 0 && Lockable(*e)) found = e;
    });
    return found;
}

CBeam6* CBeam6::Create(CSprite* s, int32_t m, float px, float py, float pz) {
    if (Refused()) return nullptr;
    CEnemy* target = FindTarget();
    // With no target the constructor never runs, so no sound plays.
    return target ? new CBeam6(s, m, px, py, pz, *target) : nullptr;
}

CBeam6::CBeam6(CSprite* s, int32_t m, float px, float py, float pz, CEnemy& locked)
    : CPlayerShot(s, m, px, py, pz, kIdleSpeed, 0, {-10, -10, 10, 10}, kTaskPriority),
      target(locked.Handle()),
      start{px, py},
      goal{locked.DrawnX(), locked.DrawnY()} {
    // Leaving the field never removes the laser; only its frame count ends it.
    checkOutside = false;
    // Setting the countdown makes FindTarget skip this enemy for other lasers.
    locked.beamHitCountdown = kLockFrames;
    if (g_ShootingWorld) {
        g_ShootingWorld->Sound(WorldSound::kLockOn).Play(false, 0);
        g_ShootingWorld->Sound(WorldSound::kLaser).Play(false, 0);
    }
}

CBeam6::Point CBeam6::CurveAt(float t) const {
    // A quadratic Bézier whose control point sits 256 left of the start at mid-height. For start
    // (0,0) and goal (400,0), t = 0.5 gives x = 0 - 128 + 100 = -28.
    const Point control{start.x - kSwingBack, (start.y + goal.y) * 0.5f};
    const float u = 1.0f - t;
    return {u * u * start.x + 2.0f * t * u * control.x + t * t * goal.x,
            u * u * start.y + 2.0f * t * u * control.y + t * t * goal.y};
}

// Back along the curve from the head in steps of 1/30, one step for each frame lived; the first
// segment is opaque (fading after the arrival), each further one 0.05 fainter.
template <typename F>
void CBeam6::ForEachTrailSegment(F&& fn) const {
    // No segments appear before the first frame. After arrival alpha drops 10 per frame, so at
    // frame 35 it starts at 50 and draws 10 segments (50, 45, … 5). At most 20 segments ever have
    // alpha above 0, and from frame 40 there are none.
    const int32_t lived = std::max(frame, 0);
    const int32_t head = std::min(lived, kFlightFrames);
    int32_t alpha = 100 - std::max(lived - kFlightFrames, 0) * 10;
    Point from = CurveAt(static_cast<float>(head) / kFlightFrames);
    for (int32_t k = 1; k <= head && alpha > 0; ++k, alpha -= kTrailAlphaStep) {
        const Point to = CurveAt(static_cast<float>(head - k) / kFlightFrames);
        fn(from, Point{to.x - from.x, to.y - from.y}, alpha);
        from = to;
    }
}

void CBeam6::Update() {
    hit = false;
    // Only the pause holds the laser; unlike Held, a time stop does not.
    if (g_Main && g_Main->modal) return;
    ++frame;
    // markerAlpha falls 0.1 per frame after arrival, reaching 0 by frame 40.
    if (frame > kFlightFrames) markerAlpha -= kMarkerFade;
    if (auto* t = target.As<CCollision>()) {
        goal = {t->DrawnX(), t->DrawnY()};
    } else {
        // A deleted target is forgotten, and goal keeps the last drawn position seen.
        target = {};
    }
    // The position is clamped at t = 1, so after arrival the laser stays on the goal.
    const Point p = CurveAt(static_cast<float>(std::min(frame, kFlightFrames)) / kFlightFrames);
    x = p.x;
    y = p.y;
    markerScale *= kMarkerShrink;

    Targets targets;
    // Every overlapping enemy and first-rect bullet takes 1 each frame; only enemy hits set hit,
    // which drives the glow.
    ForEachTask([this, &targets](Task* t) {
        if (CEnemy* e = targets.Enemy(t)) {
            if (!HitTest(*e)) return;
            e->Damage(1);
            Spark(-0.25f * vx, 0, false);
            hit = true;
        } else if (CBullet* b = targets.ShootableBullet(t); b && HitTestFirstRect(*b)) {
            b->Damage(1);
            Spark(-0.25f * vx, 0, false);
        }
    });

    // The step of the trail's last segment, and the glow's size for this frame.
    ForEachTrailSegment([this](Point, Point step, int32_t) {
        vx = step.x;
        vy = step.y;
        angle = 2.0f * std::numbers::pi_v<float> - std::atan2(step.y, step.x);
    });
    if (hit || frame >= kFlightFrames) {
        // Each scale is 0.1..0.9, redrawn every frame while glowing.
        glowScaleX = static_cast<float>(VisualRandom() % 9 + 1) * 0.1f;
        glowScaleY = static_cast<float>(VisualRandom() % 9 + 1) * 0.1f;
    }
    // Deleted once frame passes 40, when the glow ends.
    if (frame > kFlightFrames + kGlowFrames) delete this;
}

void CBeam6::Draw() {
    if (sprite) {
        sprite->SetMotion(kMarkerMotion);
        // markerScale is divided by 1.1 each update, so the marker shrinks from 3 toward 1; its
        // rotation is frame/30 radians given in degrees.
        const float marker = markerScale + 1.0f;
        sprite->Draw3D(goal.x, goal.y, 0, z, markerAlpha, marker, marker,
                       static_cast<float>(frame) / kFlightFrames * kRadiansToDegrees, 0);
        sprite->SetMotion(motion);
        ForEachTrailSegment([this](Point from, Point step, int32_t alpha) {
            // Each segment sprite is stretched by its length over 32 and turned by atan2 in
            // degrees, not negated as in the angle field.
            const float scale = std::hypot(step.x, step.y) / kSegmentLength;
            sprite->Draw3D(from.x, from.y, frame, z, static_cast<float>(alpha) * 0.01f, scale, scale,
                           std::atan2(step.y, step.x) * kRadiansToDegrees, 1);
        });
    }
    if ((hit || frame >= kFlightFrames) && g_ShootingWorld) {
        CSprite& glow = g_ShootingWorld->Sprite(WorldSprite::kGlow);
        glow.SetMotion(0);
        // The glow's animation frame counts from the arrival.
        glow.Draw3D(x, y, std::max(frame - kFlightFrames, 0), z, 1.0f, glowScaleX, glowScaleY, 0.0f, 1);
    }
}

}  // namespace tolvimar
