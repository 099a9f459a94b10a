// One-shot sprite animations that scripts create: the sprite's motion plays once from frame 0 and
// the effect deletes itself past the motion's end; it stands still while the game is paused or a
// bomb stops time. The 3D kind is drawn projected at (x, y, z), the 2D kind at screen (x, y).
#pragma once

#include "core/task/task.h"
#include "media/layer/object_handlers.h"

class CSprite;

namespace tolvimar {

class CNormalEffect : public Task {
public:
    static constexpr int32_t kTaskKind = 20;
    static constexpr float kCreationPriority = 1100.0f;

    // Shows the sprite of a slot of the application's sprite handler. An empty slot (or a slot
    // emptied while the effect lives) makes an effect that draws nothing and ends at its first
    // update.
    CNormalEffect(int spriteSlot, int motion, float x, float y, float z);
    // Shows a sprite the world keeps for its whole life (no slot to watch).
    CNormalEffect(CSprite* sprite, int motion, float x, float y, float z);
    void Update() override;
    void Draw() override;

    float scaleX = 1.0f, scaleY = 1.0f;

protected:
    // The slot's sprite while it still holds the one the effect was made with.
    CSprite* LiveSprite() const;

    CSlotSprite slotSprite_;          // a slot's sprite, checked
    CSprite* worldSprite_ = nullptr;  // or a sprite of the world
    int motion_;
    int frame_ = 0;
    float x_, y_, z_;
};

class CNormalEffect2D : public CNormalEffect {
public:
    CNormalEffect2D(int spriteSlot, int motion, float x, float y);
    CNormalEffect2D(CSprite* sprite, int motion, float x, float y);
    void Draw() override;
};

}  // namespace tolvimar
