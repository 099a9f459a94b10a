// The enemy kinds built on the scripted enemy, and how the enemy creators of the script API make
// each of them:
// - a child rides on the enemy that was current when it was made (its parent) and dies when the
//   parent is gone; a worker is an invisible, untouchable child that only runs its script;
// - a large enemy explodes over its whole area and can hand over to a next phase;
// - a snake head drags up to 50 tail segments along its own past path;
// - a boss feeds a life gauge, chains its phases and starts the stage-clear tally after the last;
// - four kinds carry a Box2D body that moves them (the physics world steps in EX mode only).
// Every reference to another task (parent, segments, gauge) is a checked handle.
#pragma once

#include <array>
#include <cstdint>

#include "core/task/task.h"
#include "shooting/actors/enemy.h"

namespace tolvimar {

enum class EnemyKind : int {
    kPlain,
    kChild,
    kWorker,
    kSnake,
    kLarge,
    kBoss,
    kCircleBody,
    kDynamicBody,
    kDynamicBigBody,
    kStaticBigBody,
    kCount
};

// The enemy of a kind at (x, y, z) with its motion and script parameter; `parent` is the enemy
// that was current at creation (children and workers ride on it). Bodies are made at once. Null
// when no task memory is left.
using EnemyMaker = CEnemy* (*)(int32_t motion, float x, float y, float z, float parameter, TaskHandle parent);
extern const EnemyMaker g_EnemyMakers[static_cast<int>(EnemyKind::kCount)];

CEnemy* MakeEnemy(EnemyKind kind, int32_t motion, float x, float y, float z, float parameter,
                  TaskHandle parent);

// The boss's task kind and priority; the large kinds' off-field margin and explosion size.
constexpr int32_t kBossTaskKind = 25;
constexpr float kBossPriority = 995.0f;
constexpr int32_t kLargeMargin = 256;
constexpr float kLargeExplosionSize = 2.0f;

// Rides on its parent: its own position is relative to the parent's shown position. A BulletML
// runner steps twice a frame on a child. When the parent is gone the child dies (explosion and
// drop, no score) on its next update.
class CChildEnemy : public CEnemy {
public:
    CChildEnemy(int32_t motion, float x, float y, float z, float parameter, TaskHandle parent);
    void Update() override;
    // The parent's status while it lives, else 0.
    int32_t GetParentStatus() override;

    TaskHandle parent;
};

// Invisible, untouchable and never culled: runs its script in its parent's frame of reference
// (acting on itself as the current enemy) and ends with its script or its parent.
class CEnemyWorker : public CEnemy {
public:
    CEnemyWorker(int32_t motion, float x, float y, float z, float parameter, TaskHandle parent);
    void Update() override;
    void Draw() override {}

    TaskHandle parent;
};

// Explodes over the area of its hit rectangles (at least -64..64). With a next function it hands
// over to a new large enemy at its place running that function.
class CBigEnemy : public CEnemy {
public:
    CBigEnemy(CSprite* sprite, int32_t motion, float x, float y, float z, float parameter);
    void Die() override;
    void Vanish() override;

    static constexpr int32_t kMinArea = 64;
};

class CSnakeEnemyChild;

class CSnakeEnemy : public CBigEnemy {
public:
    static constexpr int kMaxSegments = 50;
    static constexpr int kHistory = 500;

    CSnakeEnemy(int32_t motion, float x, float y, float z, float parameter);
    // A head gone any other way (out of the field, cleared) takes its remaining segments with it:
    // nothing moves them any more (they stood frozen where it left, through the stage's clear).
    ~CSnakeEnemy() override;
    void Update() override;
    // The head's death makes every remaining segment vanish first.
    void Die() override;
    // A segment behind the last one (nothing once there are 50): a quarter of the head's hit
    // points and (difficulty - 1) x half the head's score, placed `spacing` frames of path behind
    // the segment ahead of it and drawn below it. The running spacing is kept inside the path.
    void AddTale(int32_t motion, int32_t spacing) override;

    struct Segment {
        TaskHandle segment;
        int32_t spacing = 0;
        uint8_t active = 0;
    };
    std::array<Segment, kMaxSegments> segments{};
    int32_t segmentCount = 0;
    // The head's positions of the last frames, entry 0 the newest.
    std::array<float, kHistory> historyX{}, historyY{}, historyZ{};
};

// A snake's segment: moved by its head only; shot down it explodes like a large enemy; when the
// head dies it falls away as a corpse.
class CSnakeEnemyChild : public CBigEnemy {
public:
    CSnakeEnemyChild(int32_t motion, float x, float y, float z);
    void Vanish() override;
};

// A boss (task kind 25): no culling, no runner, no stage scroll; hits also lower its life gauge
// (below 0 never). A kill scores without explosion; with a next function the next phase takes over
// the gauge, else the gauge closes and the stage-clear tally starts.
class CBossEnemy : public CEnemy {
public:
    CBossEnemy(float x, float y, float z);
    void Update() override;
    void Damage(int32_t amount) override;
    void Kill() override;
    // A new gauge task with the frame picture at (x, y) becomes the boss's gauge (an older one
    // stays where it is).
    void LoadLifeGauge(const char* picture, int32_t x, int32_t y) override;
    void CloseLifeBar() override;
};

// What the body kinds share: the body moves them (32 pixels a metre; the body's angle, counter-
// clockwise in radians, becomes turns), a hit pushes an awake dynamic body to the right, and
// setting a sprite adds a box fixture from its first hit rectangle.
template <class Base>
class CBodyEnemy : public Base {
public:
    enum class SpriteFrame { kKeepRects, kFrame0, kFrame1 };

    CBodyEnemy(int32_t motion, float x, float y, float z, float parameter, bool dynamic, float push,
               SpriteFrame spriteFrame);
    void Update() override;
    void Damage(int32_t amount) override;
    void SetSprite(CSprite* s) override;

    static constexpr float kTorque = 0.1f;

private:
    float push_;
    SpriteFrame spriteFrame_;
};

extern template class CBodyEnemy<CEnemy>;
extern template class CBodyEnemy<CBigEnemy>;

class CCircleBodyEnemy : public CBodyEnemy<CEnemy> {
public:
    CCircleBodyEnemy(int32_t motion, float x, float y, float z, float parameter);
};

class CDynamicBodyEnemy : public CBodyEnemy<CEnemy> {
public:
    CDynamicBodyEnemy(int32_t motion, float x, float y, float z, float parameter);
};

class CDynamicBigBodyEnemy : public CBodyEnemy<CBigEnemy> {
public:
    CDynamicBigBodyEnemy(int32_t motion, float x, float y, float z, float parameter);
};

class CStaticBigBodyEnemy : public CBodyEnemy<CBigEnemy> {
public:
    CStaticBigBodyEnemy(int32_t motion, float x, float y, float z, float parameter);
};

// The pushes of a hit, in newton-seconds.
constexpr float kBodyPush = 3.125f;
constexpr float kStaticBodyPush = 31.25f;

}  // namespace tolvimar
