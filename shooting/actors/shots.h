// The player's shots: the straight shot of the fans and rows, the option units' shot, the piercing
// shot and its option twin, the charged beam and the lock-on laser. Each is a task on the
// collision base that counts its frames (also while paused), tests the task list for enemies,
// bosses and shootable enemy bullets, damages what it meets, leaves a spark and flies until it
// hits or leaves the field.
//
// A shot is never made while the game is paused or a time stop runs: the factories refuse it
// before anything is allocated and return null.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "shooting/actors/collision.h"

class CSprite;

namespace tolvimar {

class CEnemy;

// Whether an enemy can be locked onto: collidable, with hit points left, on the playing plane and
// with its drawn height strictly inside the field.
bool Lockable(const CEnemy& enemy);

class CPlayerShot : public CCollision {
public:
    static constexpr int32_t kTaskKind = 16;
    static constexpr float kTaskPriority = 1005.0f;
    static constexpr float kSpeed = 20.4f;
    static constexpr float kFastSpeed = 40.4f;

    // Whether a new shot would be refused now (pause or time stop).
    static bool Refused();

    void Draw() override;

protected:
    CPlayerShot(CSprite* sprite, int32_t motion, float x, float y, float z, float vx, float vy, HitRect box,
                float priority);
    // Steps the frame counter; true while the pause or a time stop holds the shot.
    bool Held();
    // The shot's spark (the world's shot crash sprite, scale 3) and, when asked, its sound.
    void Spark(float sparkVx, float sparkVy, bool sound) const;
    // What a first-target walk met, and how it tests shootable bullets.
    enum class Met { kNothing, kEnemy, kBullet };
    enum class Bullets { kIgnored, kFirstRect, kAllRects };
    // Walks the task list from its head to the first enemy or boss it touches (or shootable
    // bullet, as asked) and gives it the damage; the rest of the list is not tested.
    Met HitFirst(int32_t damage, Bullets bullets);
    // Moves by the velocity; true (and the shot is deleted) when it left the field by the margin.
    bool MoveAndLeave(float margin);
};

// The straight shot: 20.4 a frame along a direction in turns (3.0 is straight ahead). Stops at the
// first enemy, boss or shootable bullet in list order.
class CShot1 : public CPlayerShot {
public:
    static constexpr float kMargin = 16.0f;
    static CShot1* Create(CSprite* sprite, int32_t motion, float x, float y, float z, float direction);
    void Update() override;

private:
    CShot1(CSprite* sprite, int32_t motion, float x, float y, float z, float direction);
};

// An option unit's shot: flies right, moves before it tests, stops at the first target.
class COptionShot1 : public CPlayerShot {
public:
    static constexpr int32_t kMotion = 20;
    static constexpr float kTaskPriority = 999.0f;
    static constexpr float kMargin = 16.0f;
    static COptionShot1* Create(CSprite* sprite, float x, float y, float z);
    void Update() override;

private:
    COptionShot1(CSprite* sprite, float x, float y, float z);
};

// The piercing shot: every enemy and boss it overlaps takes 1 every frame; bullets are not tested.
// Its option twin stops at the first enemy or boss.
class CShot5 : public CPlayerShot {
public:
    static constexpr int32_t kMotion = 32;
    static constexpr float kMargin = 60.0f;
    static CShot5* Create(CSprite* sprite, float x, float y, float z);
    void Update() override;

protected:
    CShot5(CSprite* sprite, float x, float y, float z);
};

class CShot5option : public CShot5 {
public:
    static CShot5option* Create(CSprite* sprite, float x, float y, float z);
    void Update() override;

private:
    CShot5option(CSprite* sprite, float x, float y, float z) : CShot5(sprite, x, y, z) {}
};

// The charged beam: 24 a frame straight ahead with a power of 3 that falls by 1 on every frame
// without a hit, to no less than 1. Stops at the first enemy, boss or shootable bullet; deleted
// when the player is gone.
class CBeam1 : public CPlayerShot {
public:
    static constexpr int32_t kTaskKind = 17;
    static constexpr float kSpeed = 24.0f;
    static constexpr float kMargin = 64.0f;
    static constexpr int32_t kStartPower = 3;
    static constexpr int kBurstParticles = 8;
    static CBeam1* Create(CSprite* sprite, int32_t motion, float x, float y, float z);
    void Update() override;
    // Debris when the effect mode allows (above 1), then the beam is deleted.
    static void Burst(CBeam1* beam);
    // Bursts every charged beam in flight.
    static void BurstAll();

    int32_t power = kStartPower;

private:
    CBeam1(CSprite* sprite, int32_t motion, float x, float y, float z);
    void HitSpark(float sparkVx, float sparkVyFactor);
};

// The lock-on laser: it locks onto the first enemy or boss on the playing plane inside the field's
// height that no other laser locked during the last 15 frames, swings back 256 behind its start
// and curves onto the target in 30 frames, then glows for 10 more. It damages everything it
// overlaps every frame, also during a time stop (only the pause holds it); a target deleted on the
// way is forgotten and the laser ends where the target was last seen. The trail's last step (kept
// in the velocity, its angle in radians) and the glow's size are worked out in the update, so a
// frame left undrawn changes nothing.
class CBeam6 : public CPlayerShot {
public:
    static constexpr int32_t kMarkerMotion = 39;
    static constexpr int32_t kLockFrames = 15;
    static constexpr int32_t kFlightFrames = 30;
    static constexpr int32_t kGlowFrames = 10;
    static constexpr float kSwingBack = 256.0f;
    static constexpr float kIdleSpeed = 60.4f;

    // Null when refused, or when no enemy can be locked (then nothing is heard either).
    static CBeam6* Create(CSprite* sprite, int32_t motion, float x, float y, float z);
    // The first enemy or boss a new laser would lock onto, or null.
    static CEnemy* FindTarget();
    void Update() override;
    void Draw() override;

    // A point of the curve from the start through the swing-back point to the target point.
    struct Point {
        float x, y;
    };
    Point CurveAt(float t) const;

    TaskHandle target;
    Point start, goal;
    float markerScale = 2.0f, markerAlpha = 1.0f;
    bool hit = false;
    float glowScaleX = 0, glowScaleY = 0;

private:
    CBeam6(CSprite* sprite, int32_t motion, float x, float y, float z, CEnemy& target);
    // Calls fn(from, step, alpha in hundredths) for each segment of the trail, from the head back.
    template <typename F>
    void ForEachTrailSegment(F&& fn) const;
};

}  // namespace tolvimar
