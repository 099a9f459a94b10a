// Bullet emitters: small tasks that fire a timed pattern on behalf of the enemy that was current
// when a script made them (two counter-rotating spirals, overtaking fans, a character grid fired
// row by row or column by column, a single delayed shot, a star of placed bullets). Each fires
// from its owner's shown position plus its own offset and ends with its pattern or, on its next
// update, with its owner. The owner is held by a checked handle, so an emitter outlives nothing
// it points at.
//
// Every emitter but the star emitter keeps kind 0 and priority 0.5: the stage's kind-based
// clean-ups never delete them, they end by their owner's test. All stand still under a modal
// screen or a time stop. Their bullets are polar bullets of the world's bullet sprite, refused
// by the cap like any other bullet; a refused bullet is skipped and the pattern goes on.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "shooting/actors/bullet.h"

namespace tolvimar {

class CEnemy;

// What every emitter has: its owner, its offset from the owner and the common frame rule.
class CBulletEmitter : public Task {
public:
    ~CBulletEmitter() override { --live_; }
    void Update() final;
    void Draw() override {}
    // Emitters alive at once.
    static int32_t Alive() { return live_; }

    TaskHandle owner;
    float offsetX = 0, offsetY = 0;

protected:
    // Tied to the current enemy; use Tie() to refuse when no enemy was ever current.
    CBulletEmitter(float offsetX, float offsetY);
    // Whether a new emitter may be made: an enemy has been current at some time (it may be gone
    // by now; the emitter then ends at its first update without firing).
    static bool CanTie();
    // One frame of the pattern from the origin (owner's shown position plus the offsets). An
    // emitter that ends deletes itself and returns.
    virtual void Step(float x, float y, float z) = 0;

private:
    static inline int32_t live_ = 0;
};

// Two spirals of `ways` bullets each, every `interval` frames, turning by their own steps; 51
// volleys in all.
class CBiDirectionalSpiralShooter : public CBulletEmitter {
public:
    static constexpr int32_t kWays = 4;
    static constexpr int32_t kInterval = 5;
    static constexpr int32_t kLastVolley = 50;
    static constexpr int32_t kBulletType = 3;
    static CBiDirectionalSpiralShooter* Create(float offsetX, float offsetY, float speed, float step1,
                                               float step2);

    float phase[2] = {0, 0};
    float step[2];
    float speed;
    int32_t ways = kWays;
    int32_t interval = kInterval;
    int32_t intervalCounter = 0;
    int32_t volleys = 0;

protected:
    CBiDirectionalSpiralShooter(float offsetX, float offsetY, float speed, float step1, float step2);
    void Step(float x, float y, float z) override;
};

// Ten fans of eight, one every four frames, each one faster, all aimed where the player was at
// the first frame; the emitter then idles until its lifetime ends.
class COvertakingShooter : public CBulletEmitter {
public:
    static COvertakingShooter* SpawnOne(float offsetX, float offsetY);
    // `count` emitters; emitter i sits at x offset (i + 1) x 2 / (count + 1) - 1 (the caller's x
    // offset is not used) and at the given y offset.
    static void Spawn(int32_t count, float offsetY);

    float spread = 0.2f;
    float baseSpeed = 5.0f;
    int32_t perFan = 8;
    int32_t lifetime = 240;
    float speedStep = 1.0f;
    float directionStep = 0.0f;
    int32_t fans = 10;
    int32_t interval = 4;
    float aim = 0;
    int32_t frame = 0;

protected:
    using CBulletEmitter::CBulletEmitter;
    void Step(float x, float y, float z) override;
};

// A character grid, row after row (no separators); every character but a space fires a bullet.
struct PatternGrid {
    const char* cells;
    int32_t width, height;
};
// Grid 1 spells BULLET in its last five rows; grids 2 to 6 are 30 x 21 figures and letter pairs.
// Numbers outside 1..6 give an empty grid.
PatternGrid GetPatternGrid(int32_t number);

// Fires the grid's rows from the last up to the first, one every `interval` frames; the bullet of
// column c flies at ((width - 1 - c) / (width - 1) - 0.5) x spread + centre.
class CPatternShooter : public CBulletEmitter {
public:
    static constexpr int32_t kBulletType = 1;
    static CPatternShooter* Create(const PatternGrid& grid, float offsetX, float offsetY, float centre,
                                   float spread, float speed, int32_t interval);

    float centre, spread, speed;
    int32_t interval;
    PatternGrid grid;
    int32_t frame = 0;

protected:
    CPatternShooter(const PatternGrid& grid, float offsetX, float offsetY, float centre, float spread,
                    float speed, int32_t interval);
    void Step(float x, float y, float z) override;
    // The direction of the cell k of a line of n cells.
    float DirectionOf(int32_t k, int32_t n) const;
};

// The same grid fired column by column from the first, the top row's bullet at centre + spread / 2.
class CPatternShooterVertical : public CPatternShooter {
public:
    static CPatternShooterVertical* Create(const PatternGrid& grid, float offsetX, float offsetY,
                                           float centre, float spread, float speed, int32_t interval);

protected:
    using CPatternShooter::CPatternShooter;
    void Step(float x, float y, float z) override;
};

// Calls a bullet function once from the origin, then waits out its duration.
class CAnyShooter : public CBulletEmitter {
public:
    using Function = void (*)(float x, float y, float z);
    static constexpr int32_t kDuration = 20;
    static CAnyShooter* Create(Function function, float offsetX, float offsetY);

    Function function;
    int32_t duration = kDuration;
    int32_t frame = 0;

protected:
    CAnyShooter(Function function, float offsetX, float offsetY);
    void Step(float x, float y, float z) override;
};

// One placed bullet of type 4 aimed at the player: 30 frames of flight, 90 at rest, then on.
void FireAimedPlacedBullet(float x, float y, float z);

// Walks the outline of a five-point star every `interval` frames for `period` frames and places a
// bullet at each point through its bullet function; the bullets leave together `wait` frames
// after the star is complete. Kind 26, so a stage's end deletes it.
class CStarPlacedShooter : public CBulletEmitter {
public:
    static constexpr int32_t kTaskKind = 26;
    static constexpr float kPriority = 1150.0f;
    static constexpr int32_t kPeriod = 100;
    static constexpr int32_t kWait = 30;
    static constexpr int32_t kInterval = 2;
    static constexpr int32_t kLifetime = 250;
    static constexpr int32_t kTwiceLifetime = 400;
    static constexpr float kTurnOffset = 0.4f;
    // The outline, radius 1: six points traced edge by edge, the last equal to the first.
    static const float kOutline[6][2];

    using Function = void (*)(CStarPlacedShooter& emitter, float x, float y, float z);
    // One star of placed bullets (phase 0, offset +0.4, lifetime 250).
    static void Spawn(int32_t type, float offsetX, float offsetY, float size, float speed);
    // That star and a second one 1.5 times larger and faster, phase 0.5, offset -0.4.
    static void SpawnPair(int32_t type, float offsetX, float offsetY, float size, float speed);
    // As Spawn and SpawnPair with five twice-stopping bullets at each point, lifetime 400.
    static void SpawnTwice(int32_t type, float offsetX, float offsetY, float size, float speed);
    static void SpawnTwicePair(int32_t type, float offsetX, float offsetY, float size, float speed);
    static CStarPlacedShooter* Create(Function function, int32_t type, float offsetX, float offsetY,
                                      float size, float speed, float phase, float turnOffset,
                                      int32_t lifetime);

    float phase;
    float size;
    int32_t period = kPeriod;
    int32_t wait = kWait;
    int32_t interval = kInterval;
    int32_t lifetime;
    int32_t frame = 0;
    int32_t type;
    float speed;
    float turnOffset;
    Function function;
    float originX = 0, originY = 0, originZ = 0;

protected:
    CStarPlacedShooter(Function function, int32_t type, float offsetX, float offsetY, float size, float speed,
                       float phase, float turnOffset, int32_t lifetime);
    void Step(float x, float y, float z) override;
};

// A polar bullet that stops at its frame `stopAt` and flies on with its speed `pause` frames later.
class CPlacedBullet : public CBullet2 {
public:
    static CPlacedBullet* Create(int32_t type, float x, float y, float z, float direction, float speed,
                                 int32_t stopAt, int32_t pause);
    void Update() override;

    int32_t stopAt, pause;
    float savedSpeed;
    int32_t counter = 0;

protected:
    CPlacedBullet(const BulletParams& p, int32_t stopAt, int32_t pause);
};

// A polar bullet made at rest: at frame a it flies (direction1, speed1), b frames later it
// stops, c frames after that it flies (direction2, speed2).
class CPlacedTwiceBullet : public CBullet2 {
public:
    static CPlacedTwiceBullet* Create(int32_t type, float x, float y, float z, float direction1,
                                      float direction2, float speed1, float speed2, int32_t a, int32_t b,
                                      int32_t c);
    void Update() override;

    float direction1, direction2, speed1, speed2;
    int32_t a, b, c;
    int32_t counter = 0;

protected:
    CPlacedTwiceBullet(const BulletParams& p);
};

}  // namespace tolvimar
