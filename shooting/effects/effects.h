// The short-lived visual tasks of the shooting game: explosions (which also drop items and, when
// large, turn nearby enemy bullets into bonus items), corpses, puffs, sparks, smoke, debris and
// the click burst of chosen buttons. None can be hit; each ends by its own timer or motion.
//
// Play randomness (drop positions) comes from the world's generator; visual jitter (spark
// offsets and sprites, click particles, the corpse delay) from CMain's. Every update but the
// click particle's stands still under a modal screen or a time stop.
#pragma once

#include <cstdint>

#include "core/task/task.h"

class CSprite;

namespace tolvimar {

// The members every effect has: its sprite (not owned), frame counter, position, scales, motion.
class CEffectTask : public Task {
public:
    static constexpr int32_t kTaskKind = 20;

    CEffectTask(CSprite* sprite, float x, float y, float z, float priority);
    void Update() override {}
    void Draw() override {}

    CSprite* sprite;
    int32_t frame = 0;
    float x, y, z;
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t motion = 0;

    // The sprite was taken from the sprite handler's slot at that release count: once a script
    // releases the slot, the effect shows nothing rather than a freed sprite.
    void FollowSlot(int32_t slot, uint32_t generation) {
        spriteSlot_ = slot;
        spriteGeneration_ = generation;
    }

protected:
    // The sprite, dropped first when its slot has released it.
    CSprite* LiveSprite();
    // A modal screen or a time stop holds the effect.
    static bool Frozen();
    void FollowScroll();
    // The motion made current and the frame counter beyond its end (never for skeletons).
    bool PastMotionEnd();
    void Draw3D(float alpha, float angle, int blend);

private:
    int32_t spriteSlot_ = -1;
    uint32_t spriteGeneration_ = 0;
};

// Drop types of the explosions.
enum DropType : int32_t {
    kDropNone = 0,
    kDropBonus = 1,
    kDropTuna = 2,
    kDropOption = 3,
    kDropTenOrBomb = 4,
    kDropLife = 5
};

// A small explosion: crash sound, 16 sparks and its drop (during fever a single bonus item
// becomes ten).
class CEnemyCrash : public CEffectTask {
public:
    static constexpr float kTaskPriority = 530.0f;
    CEnemyCrash(float x, float y, float z, float scaleX, float scaleY, int32_t dropType);
    void Update() override;
    void Draw() override;
};

// A large explosion over an area relative to its position: scaled by the area, items strewn over
// the area grown by half, enemy bullets within reach turned into bonus items, 32 sparks, a quake.
class CBigEnemyCrash : public CEffectTask {
public:
    static constexpr float kTaskPriority = 550.0f;
    static constexpr int kMaxBonusItems = 50;
    static constexpr float kClearRadiusSquared = 100000.0f;
    CBigEnemyCrash(float x, float y, float z, float sizeX, float sizeY, int32_t dropType, int32_t left,
                   int32_t top, int32_t right, int32_t bottom);
    void Update() override;
    void Draw() override;

    // The scale of one axis: (extent / 128, truncated) x size, kept within 1.5..3.0.
    static float ScaleOf(int32_t extent, float size);
};

// A large explosion over -64..64 with a sound of its own, shown as a 240-frame glow that does not
// follow the scroll.
class CHugeEnemyCrash : public CBigEnemyCrash {
public:
    static constexpr float kTaskPriority = 1100.0f;
    static constexpr int32_t kLife = 240;
    CHugeEnemyCrash(float x, float y, float z, float sizeX, float sizeY, int32_t dropType,
                    int32_t ignored = 0);
    void Update() override;
    void Draw() override;
};

// The task kind of enemy bullets.
constexpr int32_t kEnemyBulletKind = 24;

// What a large explosion does to an enemy bullet within reach (after placing a bonus item at it).
class IClearableBullet {
public:
    virtual ~IClearableBullet() = default;
    virtual void Destroy() = 0;
};

// A corpse that drifts, turns and fades out over 100 frames.
class CEnemyDeath : public CEffectTask {
public:
    static constexpr int32_t kTaskKind = 23;
    static constexpr float kTaskPriority = 550.0f;
    CEnemyDeath(CSprite* sprite, int32_t motion, float x, float y, float z);
    void Update() override;
    void Draw() override;

    float driftX = 1.0f, driftY = 2.0f, driftZ = 1.0f;
    float alpha = 1.0f;
    float rotation = 0.0f;  // radians
};

// A corpse that explodes after 60 + (0..59) frames, then falls faster and faster; gone after 480.
class CEnemyDeath2 : public CEffectTask {
public:
    static constexpr float kTaskPriority = 530.0f;
    static constexpr int32_t kLife = 480;
    CEnemyDeath2(CSprite* sprite, int32_t motion, float x, float y, float z, float angle);
    void Update() override;
    void Draw() override;

    int32_t delay;
    float fallSpeed = 1.0f;
    float angle;  // turns
};

// A one-shot animation moving by its velocity (smoke and similar).
class CNormalMoveEffect : public CEffectTask {
public:
    static constexpr float kTaskPriority = 1100.0f;
    CNormalMoveEffect(CSprite* sprite, int32_t motion, float x, float y, float z, float vx, float vy,
                      float vz, float scaleX, float scaleY);
    void Update() override;
    void Draw() override;

    float vx, vy, vz;
};

// The puff of a bullet fired or hitting. Of a run of identical puffs (same place, same sprite) the
// first is shown, up to 8 following ones are refused, and the next is shown again.
class CBulletEffect : public CEffectTask {
public:
    static constexpr float kTaskPriority = 1105.0f;
    static constexpr int32_t kMaxRepeats = 8;
    // The puff, or null when it repeats the last one.
    static CBulletEffect* Create(CSprite* sprite, float x, float y, float z, float scaleX, float scaleY);
    void Update() override;
    void Draw() override;

private:
    CBulletEffect(CSprite* sprite, float x, float y, float z, float scaleX, float scaleY);
};

// The last puff made: where, with which sprite, and how many identical ones were refused since.
struct LastBulletEffect {
    float x = 0, y = 0, z = 0;
    CSprite* sprite = nullptr;
    int32_t repeats = 0;
};
extern LastBulletEffect g_LastBulletEffect;

// Emits two sparks a frame around its position until the frame counter passes count / 2.
class CSparkEffect : public CEffectTask {
public:
    static constexpr float kTaskPriority = 1105.0f;
    CSparkEffect(CSprite* sprite, float x, float y, float z, float width, float height, int32_t count);
    void Update() override;

    float width, height;
    int32_t count;
};

// A spark: shrinks by 0.02 a frame, falls and slows; drawn additively.
class CSparkEffectSub : public CEffectTask {
public:
    static constexpr float kTaskPriority = 700.0f;
    CSparkEffectSub(CSprite* sprite, float x, float y, float z, float vx, float vy, float vz);
    void Update() override;
    void Draw() override;

    float vx, vy, vz;
    float alpha = 1.0f;
};

// A piece of debris moving in screen pixels; it ends once it leaves the screen.
class CDebiriEffect : public CEffectTask {
public:
    static constexpr float kTaskPriority = 1100.0f;
    CDebiriEffect(CSprite* sprite, int32_t motion, float x, float y, float vx, float vy);
    void Update() override;
    void Draw() override;

    float vx, vy;
};

// The burst over a chosen button (screen pixels): max(16, w x h x 0.00125) / 2 particles at once,
// then one a frame for 9 frames.
class CClickEffect : public CEffectTask {
public:
    static constexpr float kTaskPriority = 1105.0f;
    CClickEffect(CSprite* sprite, float x, float y, float width, float height);
    void Update() override;

    float width, height;

private:
    void Emit();
};

// A click particle: grows, fades over 100 frames and rises; it runs also under modal screens.
class CClickEffectSub : public CEffectTask {
public:
    static constexpr float kTaskPriority = 7010.0f;
    CClickEffectSub(CSprite* sprite, float x, float y, float vx, float vy);
    void Update() override;
    void Draw() override;

    float vx, vy;
    float alpha = 1.0f;
};

}  // namespace tolvimar
