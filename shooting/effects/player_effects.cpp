/*
 * Runs the effects around the player. CPlayerEffect looks up the world's player on every update
 * and draw and places its sprite at the player's drawn position plus its offset. The stars and the
 * lost option unit are CEffectTask kinds that move by their own velocity and end when their alpha
 * or frame count runs out. The stars stop only under a modal screen; the option unit also stops in
 * a time stop, through Frozen.
 */
#include "shooting/effects/player_effects.h"

#include "core/app/cmain.h"
#include "media/sprite.h"
#include "shooting/actors/collision.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr float kStarFade = 0.04f;
constexpr float kStarTurn = 0.01f;
constexpr float kStarScale = 0.1f;
constexpr float kDegreesPerTurn = 360.0f;
constexpr float kTumbleGrowth = 0.01f;
constexpr float kTumbleTurn = 0.1f;

// Null when there is no world or its player does not resolve to a CCollision, which ends any
// CPlayerEffect.
const CCollision* WorldPlayer() {
    return g_ShootingWorld ? g_ShootingWorld->player.As<CCollision>() : nullptr;
}

}  // namespace

// ---- the effect riding on the player ----

CPlayerEffect::CPlayerEffect(CSprite* s, float ox, float oy, float sx, float sy, bool looping, bool deleting)
    : sprite(s), offsetX(ox), offsetY(oy), scaleX(sx), scaleY(sy), loop(looping), deleteAtEnd(deleting) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
}

bool CPlayerEffect::PastEnd() const {
    // A looping or sprite-less effect is never past its end; otherwise the motion is set first
    // because the end test reads the sprite's current motion.
    if (loop || !sprite) return false;
    sprite->SetMotion(motion);
    return sprite->IsPastMotionEnd(frame);
}

void CPlayerEffect::Update() {
    if (g_Main && (g_Main->modal || g_Main->timeStop > 0)) return;
    // An effect not asked to delete itself stays alive but stops here, and Draw hides it.
    if (PastEnd()) {
        if (deleteAtEnd) delete this;
        return;
    }
    const CCollision* player = WorldPlayer();
    if (!player) {
        delete this;
        return;
    }
    ++frame;
    motion = 0;
    // Only skeleton sprites are stepped, following the player's drawn position.
    if (sprite && sprite->kind == CSprite::kSkeleton)
        sprite->Step3D(player->DrawnX() + offsetX, player->DrawnY() + offsetY, frame, player->DrawnZ());
}

void CPlayerEffect::Draw() {
    if (!sprite || PastEnd()) return;
    const CCollision* player = WorldPlayer();
    if (!player) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(player->DrawnX() + offsetX, player->DrawnY() + offsetY, frame, player->DrawnZ(), alpha,
                   scaleX, scaleY, 0.0f, 0);
}

// ---- the entry's star ----

CStarEffect3D::CStarEffect3D(CSprite* s, float x, float y, float z) : CEffectTask(s, x, y, z, kTaskPriority) {
    scaleX = scaleY = kStarScale;
}

void CStarEffect3D::Update() {
    if (g_Main && g_Main->modal) return;
    ++frame;
    alpha -= kStarFade;
    angle += kStarTurn;
    x += vx;
    y += vy;
    // Fading 0.04 a frame from 1.0, alpha reaches zero after about 25 updates; float rounding can
    // add one.
    if (alpha <= 0.0f) delete this;
}

void CStarEffect3D::Draw() {
    Draw3D(alpha, angle * kDegreesPerTurn, 0);
}

// ---- the lost option unit ----

COptionDeadEffect::COptionDeadEffect(CSprite* s, float x, float y, float z)
    : CEffectTask(s, x, y, z, kTaskPriority) {
    motion = kMotion;
}

void COptionDeadEffect::Update() {
    if (Frozen()) return;
    ++frame;
    x += vx;
    y += vy;
    z += vz;
    scaleX += kTumbleGrowth;
    scaleY += kTumbleGrowth;
    angle += kTumbleTurn;
    // The frame counter reaches 121 on the 121st update, which deletes the unit.
    if (frame > kFrames) delete this;
}

void COptionDeadEffect::Draw() {
    Draw3D(1.0f, angle * kDegreesPerTurn, 0);
}

}  // namespace tolvimar
