// Enemy bullets: task kind 24 on the collision base. One class covers the ordinary bullets: a
// type (0 to 37) picks the sprite motion, the firing sound, the muzzle puff and a few behaviours;
// per-bullet numbers give direction, speed, acceleration, spin, a delay after which the bullet
// aims once at the player and a delay during which it stays and keeps aiming. Subclasses make a
// stationary horizontal laser, a homing missile, a homing laser with its fading trail and a bullet
// moving by polar coordinates.
//
// Live bullets are capped (300, 1000 in EX mode): the factories test the cap before anything is
// made and return null for a refused bullet, which never counts. On easy and normal a plain
// bullet fired too near the player is refused the same way: only its firing sound and puffs show.
//
// What the sprite's frame decides for play (the hit rectangles) is worked out at the end of every
// update, drawn or not, so a skipped frame never changes play; Draw only shows the bullet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shooting/actors/bullet_contact.h"
#include "shooting/actors/collision.h"
#include "shooting/effects/effects.h"

namespace tolvimar {

// Live bullets of every class: +1 for an accepted bullet, -1 when it is destroyed.
extern int32_t g_BulletCount;

// What a bullet is made of; a value not given is 0.
struct BulletParams {
    int32_t type = 0;
    float x = 0, y = 0, z = CCollision::kGamePlaneZ;
    float direction = 0;  // turns: 0 = +x, 0.25 = +y (down the screen)
    float speed = 0;      // pixels a frame before the difficulty's speed scale
    float acceleration = 0;
    float spin = 0;  // turns a frame, shrinking by 1/1.05 a frame
    float homingDelay = 0;
    float aimDelay = 0;
    bool quiet = false;  // no type row (sound, puff, hit points) and no near-player rule

    // A bullet flying straight: no acceleration, spin or delays.
    static BulletParams Straight(int32_t type, float x, float y, float z, float direction, float speed) {
        BulletParams p;
        p.type = type;
        p.x = x;
        p.y = y;
        p.z = z;
        p.direction = direction;
        p.speed = speed;
        return p;
    }
};

class CBullet : public CCollision, public IGrazableBullet {
public:
    static constexpr int32_t kTaskKind = kEnemyBulletKind;
    static constexpr float kTaskPriority = 1150.0f;
    static constexpr int32_t kCap = 300;
    static constexpr int32_t kExCap = 1000;
    static constexpr int32_t kLastType = 37;
    static constexpr int32_t kMargin = 32;
    static constexpr int32_t kSpinMargin = 512;
    static constexpr float kSpinDecay = 0.9523809523809523f;  // 1 / 1.05

    // The bullet, or null when the cap refuses it or the near-player rule removes it at once.
    static CBullet* Create(CSprite* sprite, const BulletParams& p);
    // A bullet of the world's bullet sprite (null without a world or when refused).
    static CBullet* Fire(const BulletParams& p);
    // Whether a new bullet would be refused now: more than 300 live (1000 in EX mode).
    static bool CapReached();
    // Whether the near-player rule removes a bullet of this type fired at (x, y): difficulty at
    // most 3, a type below 10 without hit points, a player whose drawn position lies closer than
    // 100 pixels (easy) or 80 (normal) on both axes, distances truncated toward zero.
    static bool TooNearPlayer(int32_t type, float x, float y);

    ~CBullet() override;
    void Update() override;
    void Draw() override;
    // Shots: only a shootable bullet loses hit points; at 0 or below it is destroyed.
    virtual void Damage(int32_t amount);
    // A puff at the position, then the bullet deletes itself.
    void Destroy() override;
    // The player's graze box met the bullet: the first time sound, puff and score (true); later a
    // spark only (false).
    bool Graze() override;

    int32_t type;
    bool grazed = false;
    int32_t hitPoints = 0;
    float acceleration;
    float accelX = 0, accelY = 0;
    float spin;
    float homingDelay;
    float aimDelay;
    float spriteScale = 1.0f;
    bool bounce = false;
    float speed;
    int32_t margin = kMargin;

protected:
    // Steps 1, 3, 4 and 5 of the making of a bullet; the factories test the cap and the
    // near-player rule first. Counts the bullet in.
    CBullet(CSprite* sprite, const BulletParams& p);

    static bool Frozen();
    static float SpeedScale();
    // The player's drawn position; false without a player.
    static bool PlayerPosition(float& px, float& py);
    // The rectangles of the sprite's frame for the current motion and frame counter.
    void WorkOutHitRects();
    // The motion made current when the sprite holds it, then the draw at the position.
    void DrawSprite(float alpha, float scale, float degrees, int blend);

private:
    // The type's row: sound, sprite angle, puff, hit points, bounce.
    void ApplyTypeRow();
    void AimAtPlayer(float px, float py);
};

// A laser lying still: a warning line for 59 frames, then the beam until its 180th frame. Three
// hits shoot it down.
class CHorizonalLaser1 : public CBullet {
public:
    static constexpr int32_t kWarningFrames = 60;
    static constexpr int32_t kLastFrame = 180;
    static CHorizonalLaser1* Create(CSprite* sprite, float x, float y, float direction);
    void Update() override;
    void Draw() override;

protected:
    CHorizonalLaser1(CSprite* sprite, const BulletParams& p);
};

// A homing missile: it drifts and slows, then thrusts along a heading that turns toward the
// player, then flies on straight. Shot down, it explodes with one bonus item.
class CMissileBullet : public CBullet {
public:
    static constexpr float kTurnRate = 0.1f;
    static constexpr float kOutsideMargin = 256.0f;
    // (type, x, y, direction in turns, speed) as for a bullet on the game plane.
    static CMissileBullet* Create(CSprite* sprite, int32_t type, float x, float y, float direction,
                                  float speed, float thrust, float maxSpeed, int32_t driftFrames,
                                  int32_t homingFrames);
    void Update() override;
    void Draw() override;
    void Destroy() override;

    float heading;  // radians
    float turnRate = kTurnRate;
    float thrust, maxSpeed;
    int32_t driftFrames, homingFrames;

protected:
    CMissileBullet(CSprite* sprite, const BulletParams& p, float thrust, float maxSpeed, int32_t driftFrames,
                   int32_t homingFrames);
    // The heading turned toward t (radians): at once when less than one whole radian off,
    // else by the turn rate after bringing it within pi of t.
    void TurnToward(float t);
    // The wrap within pi of t, then one step of the turn rate toward it.
    void StepToward(float t);
    // Each component within |trunc(maxSpeed x cos heading)| and |trunc(maxSpeed x sin heading)|.
    void ClampVelocity();
};

// A homing laser: a missile of the bullet sprite, drawn additively, that turns by exactly its
// turn rate, leaves a trail segment every fifth frame and cannot be shot down. Its previous
// position (prevX, prevY) is the start of the trail.
class CHormingLaser : public CMissileBullet {
public:
    static constexpr float kDefaultTurnRate = 0.03f;
    static constexpr int32_t kTrailEvery = 5;
    static CHormingLaser* Create(CSprite* sprite, int32_t type, float x, float y, float direction,
                                 float speed, float thrust, float maxSpeed, int32_t driftFrames,
                                 int32_t homingFrames, float turnRate = kDefaultTurnRate);
    void Update() override;
    void Draw() override;

protected:
    using CMissileBullet::CMissileBullet;
};

// One segment of a homing laser's trail: it stands, hurts for 30 frames, then fades out. Segments
// count against the bullet cap.
class CLaserEffect : public CBullet {
public:
    static constexpr int32_t kHurtFrames = 30;
    static CLaserEffect* Create(CSprite* sprite, int32_t motion, float x, float y, float z, float angle);
    void Update() override;
    void Draw() override;

    float alpha = 0.8f;

protected:
    CLaserEffect(CSprite* sprite, const BulletParams& p);
};

// A bullet moving by polar coordinates without the difficulty's speed scale; the emitters turn
// and speed it through turnSpeed and speedChange. direction and speed are the inherited members.
class CBullet2 : public CBullet {
public:
    // The world's bullet sprite; null when refused.
    static CBullet2* Create(int32_t type, float x, float y, float z, float direction, float speed);
    // Whether a bullet of these parameters is refused now: by the cap, or by the near-player rule
    // (its firing sound and puffs then show).
    static bool Refuses(const BulletParams& p);
    void Update() override;

    float turnSpeed = 0;
    float speedChange = 0;

protected:
    CBullet2(CSprite* sprite, const BulletParams& p);
};

// n polar bullets of type 1 spread evenly over `spread` turns around `centre`; one at the centre
// for n = 1, none for n <= 0.
void FireBullet2Fan(int32_t count, float x, float y, float z, float centre, float spread, float speed);

// An enemy bullet goes through its own destroy and leaves a bonus item where it was (a missile's
// explosion adds its own); false, and nothing done, for any other task.
bool ClearIntoBonusItem(Task* task);

// One bullet per record of a glyph list around (x, y): a 32-bit count, then 20-byte records
// {int32 type, 8 unused bytes, float px, float py}, little-endian. Each bullet flies outward from
// the origin at the length of (px, py). Records beyond the buffer are not read; returns how many
// records were read.
int32_t FireFontBullets(const uint8_t* list, size_t size, float x, float y);

}  // namespace tolvimar
