/*
 * Runs the one-shot animations that scripts create. Each constructor binds either a watched
 * sprite-handler slot or a world sprite, and LiveSprite prefers the world sprite. Update and Draw
 * both set the motion before using the sprite, so neither relies on a motion a previous call left
 * on it; the 2D kind differs only in its draw call.
 */
#include "shooting/effects/normal_effect.h"

#include "core/app/cmain.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"

namespace {

// Null before the application or its media exists; a slot effect made then holds an empty slot
// sprite and ends at its first update.
CSpriteHandler* Sprites() {
    return g_Main && g_Main->media ? &g_Main->media->spriteHandler : nullptr;
}

}  // namespace

namespace tolvimar {

CNormalEffect::CNormalEffect(int spriteSlot, int motion, float x, float y, float z)
    : slotSprite_(Sprites() ? CSlotSprite(*Sprites(), spriteSlot) : CSlotSprite()),
      motion_(motion),
      x_(x),
      y_(y),
      z_(z) {
    kind = kTaskKind;
    SetPriority(kCreationPriority);
}

CNormalEffect::CNormalEffect(CSprite* sprite, int motion, float x, float y, float z)
    : worldSprite_(sprite), motion_(motion), x_(x), y_(y), z_(z) {
    kind = kTaskKind;
    SetPriority(kCreationPriority);
}

CSprite* CNormalEffect::LiveSprite() const {
    return worldSprite_ ? worldSprite_ : slotSprite_.Get();
}

void CNormalEffect::Update() {
    // Returning before the counter rises lets the animation resume exactly where it stopped.
    if (g_Main && (g_Main->modal || g_Main->timeStop > 0)) return;  // paused or in a time stop
    CSprite* sprite = LiveSprite();
    ++frame_;
    // Without a sprite no motion end can be read, so the effect ends at once.
    if (!sprite) {
        delete this;
        return;
    }
    sprite->SetMotion(motion_);
    if (sprite->IsPastMotionEnd(frame_)) delete this;
}

void CNormalEffect::Draw() {
    CSprite* sprite = LiveSprite();
    if (!sprite) return;
    sprite->SetMotion(motion_);
    sprite->Draw3D(x_, y_, frame_, z_, 1.0f, scaleX, scaleY, 0.0f, 0);
}

CNormalEffect2D::CNormalEffect2D(int spriteSlot, int motion, float x, float y)
    : CNormalEffect(spriteSlot, motion, x, y, 0.0f) {}

CNormalEffect2D::CNormalEffect2D(CSprite* sprite, int motion, float x, float y)
    : CNormalEffect(sprite, motion, x, y, 0.0f) {}

void CNormalEffect2D::Draw() {
    CSprite* sprite = LiveSprite();
    if (!sprite) return;
    sprite->SetMotion(motion_);
    sprite->DrawAt(frame_, x_, y_, 1.0f, scaleX, scaleY, 0.0f, 0);
}

}  // namespace tolvimar
