#include "shooting/effects/normal_effect.h"

#include "core/app/cmain.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"

namespace {

CSpriteHandler* Sprites() {
    return g_Main && g_Main->media ? &g_Main->media->spriteHandler : nullptr;
}

CSprite* SlotSprite(int slot) {
    return Sprites() ? Sprites()->Get(slot) : nullptr;
}

}  // namespace

namespace tolvimar {

CNormalEffect::CNormalEffect(int spriteSlot, int motion, float x, float y, float z)
    : sprite_(SlotSprite(spriteSlot)),
      slot_(spriteSlot),
      generation_(Sprites() ? Sprites()->Generation(spriteSlot) : 0),
      motion_(motion),
      x_(x),
      y_(y),
      z_(z) {
    kind = kTaskKind;
    SetPriority(kCreationPriority);
}

CNormalEffect::CNormalEffect(CSprite* sprite, int motion, float x, float y, float z)
    : sprite_(sprite), slot_(-1), generation_(0), motion_(motion), x_(x), y_(y), z_(z) {
    kind = kTaskKind;
    SetPriority(kCreationPriority);
}

CSprite* CNormalEffect::LiveSprite() const {
    if (slot_ < 0) return sprite_;
    return sprite_ && Sprites() && Sprites()->Generation(slot_) == generation_ ? sprite_ : nullptr;
}

void CNormalEffect::Update() {
    CSprite* sprite = LiveSprite();
    ++frame_;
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
