/*
 * Creates, moves and retires enemy bullets and the effects they make. Each Create first checks the
 * live-bullet count against a cap and, unless the bullet is quiet, a near-player rule that swaps a
 * bullet fired too close to the player for its effects and a puff; either check returns null with
 * no bullet. CBullet's constructor counts itself into g_BulletCount and its destructor counts out,
 * so every subclass that deletes itself keeps the count right. A bullet's update moves it by
 * velocity and acceleration, with optional aiming, spin and homing, removes it once outside the
 * screen margin unless it bounces, and then copies hit rectangles from the stepped sprite. The
 * lasers, missile, homing laser with its trail, and the polar bullet override Update and Draw on
 * this base; free helpers fire fans, turn bullets into bonus items and fire patterns from a byte
 * list.
 */
#include "shooting/actors/bullet.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/app/cmain.h"
#include "core/config/global_config.h"
#include "core/save/game_data.h"
#include "core/util/fastmath.h"
#include "media/sprite.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/score.h"
#include "shooting/items/items.h"
#include "shooting/world.h"

namespace tolvimar {

// Live objects of CBullet and every subclass; CapReached compares it with the cap.
int32_t g_BulletCount = 0;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;

// Which effect sprite, if any, a bullet type makes when fired.
enum class Puff : uint8_t { kNone, kFire, kGlow };

// One row of the bullet types: the firing sound's slot (-1: none), whether the sprite faces the
// flight (angle 1.5 - direction), the puff and its scale, hit points and bouncing.
struct TypeRow {
    // Index into the world's bullet sounds, or -1 for none.
    int8_t sound;
    bool facesFlight;
    Puff puff;
    float puffScale;
    // Above 0 makes the type shootable by Damage and exempts it from the near-player rule.
    int8_t hitPoints;
    bool bounce;
};

constexpr TypeRow kNoRow{-1, false, Puff::kNone, 0.0f, 0, false};
constexpr TypeRow Row(int8_t sound, bool faces, Puff puff, float scale, int8_t hp = 0, bool bounce = false) {
    return TypeRow{sound, faces, puff, scale, hp, bounce};
}

// Indexed by bullet type; types without a sound or puff of their own use kNoRow.
constexpr TypeRow kTypeRows[CBullet::kLastType + 1] = {
    Row(0, false, Puff::kFire, 1.0f),           // 0
    Row(1, false, Puff::kFire, 2.0f),           // 1
    Row(2, false, Puff::kFire, 3.0f),           // 2
    Row(3, true, Puff::kFire, 1.0f),            // 3
    Row(4, true, Puff::kFire, 1.0f),            // 4
    kNoRow,                                     // 5
    Row(4, false, Puff::kFire, 1.0f, 0, true),  // 6: bounces
    Row(7, false, Puff::kFire, 1.0f, 1),        // 7: shootable
    Row(8, true, Puff::kFire, 3.0f),            // 8
    Row(4, true, Puff::kNone, 0.0f),            // 9
    Row(10, true, Puff::kFire, 1.0f),           // 10
    kNoRow,                                     // 11
    Row(7, false, Puff::kFire, 1.0f, 1),        // 12: shootable
    Row(10, true, Puff::kGlow, 0.5f),           // 13
    kNoRow,                                     // 14
    kNoRow,                                     // 15
    kNoRow,                                     // 16
    Row(10, false, Puff::kNone, 0.0f),          // 17
    Row(10, true, Puff::kGlow, 0.5f),           // 18
    Row(19, true, Puff::kFire, 1.0f),           // 19
    kNoRow,
    kNoRow,
    kNoRow,
    kNoRow,
    kNoRow,                            // 20-24
    Row(25, true, Puff::kFire, 1.0f),  // 25
    Row(25, true, Puff::kFire, 1.0f),  // 26
    kNoRow,
    kNoRow,
    kNoRow,
    kNoRow,
    kNoRow,  // 27-31
    kNoRow,
    kNoRow,
    kNoRow,
    kNoRow,
    kNoRow,                            // 32-36
    Row(25, true, Puff::kFire, 1.0f),  // 37
};

const TypeRow& RowOf(int32_t type) {
    // Types outside 0..kLastType read kNoRow.
    return type >= 0 && type <= CBullet::kLastType ? kTypeRows[type] : kNoRow;
}

// Truncation toward zero; false for a value outside the int range (a NaN too).
bool Truncate(float v, int32_t& out) {
    // Both bounds are exactly plus and minus 2^31 as floats, so any value that passes converts
    // without overflow.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t Difficulty() {
    // Without game data difficulty counts as 3.
    return g_GameData ? g_GameData->GetDifficulty() : 3;
}

bool ExMode() {
    return g_GameData && g_GameData->GetExMode() != 0;
}

uint32_t VisualRandom() {
    return g_Main ? g_Main->random.Next() : 0u;
}

void MakePuff(WorldSprite which, float x, float y, float z, float scale) {
    if (g_ShootingWorld) CBulletEffect::Create(&g_ShootingWorld->Sprite(which), x, y, z, scale, scale);
}

// The firing sound and puff of a type's row (shared by accepted bullets and those the near-player
// rule removes at once).
void FireEffects(const TypeRow& row, float x, float y, float z) {
    if (!g_ShootingWorld) return;
    if (row.sound >= 0) {
        if (CSound* s = g_ShootingWorld->BulletSound(row.sound)) s->Play(false, 0);
    }
    if (row.puff == Puff::kFire) MakePuff(WorldSprite::kMuzzleFire, x, y, z, row.puffScale);
    if (row.puff == Puff::kGlow) MakePuff(WorldSprite::kGlow, x, y, z, row.puffScale);
}

CSprite* WorldSpriteOrNull(WorldSprite which) {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(which) : nullptr;
}

// The bullet that the near-player rule removes: the type's effects, then the destroy puff.
bool RefusedNearPlayer(const BulletParams& p) {
    // Quiet bullets, such as trail segments, skip the rule.
    if (p.quiet || !CBullet::TooNearPlayer(p.type, p.x, p.y)) return false;
    FireEffects(RowOf(p.type), p.x, p.y, p.z);
    MakePuff(WorldSprite::kMuzzleFire, p.x, p.y, p.z, 1.0f);
    return true;
}

}  // namespace

// ---- the bullet ----

bool CBullet::CapReached() {
    // Strictly greater: with a cap of N, creation still succeeds at N live bullets and makes N+1.
    return g_BulletCount > (ExMode() ? kExCap : kCap);
}

bool CBullet::TooNearPlayer(int32_t type, float x, float y) {
    const int32_t difficulty = Difficulty();
    // Exempt: difficulty above 3, types 10 and up, and shootable types.
    if (difficulty > 3 || type >= 10 || RowOf(type).hitPoints > 0) return false;
    float px = 0, py = 0;
    if (!PlayerPosition(px, py)) return false;
    // Reach is 100 at difficulty 2 or lower, 80 at 3.
    const int32_t reach = difficulty <= 2 ? 100 : 80;
    int32_t dx = 0, dy = 0;
    // A distance outside the int range or NaN counts as not near.
    if (!Truncate(py - y, dy) || !Truncate(px - x, dx)) return false;
    // Example: player at (300, 400), bullet at (250.7, 470.2): dy -70.2 truncates to -70, dx 49.3
    // to 49; both are under 80, so on difficulty 3 the bullet is refused.
    return std::abs(dy) < reach && std::abs(dx) < reach;
}

CBullet* CBullet::Create(CSprite* s, const BulletParams& p) {
    // The cap is tested first, so a bullet refused for the cap makes no sound or puff.
    if (CapReached() || RefusedNearPlayer(p)) return nullptr;
    return new CBullet(s, p);
}

CBullet* CBullet::Fire(const BulletParams& p) {
    if (!g_ShootingWorld) return nullptr;
    return Create(&g_ShootingWorld->Sprite(WorldSprite::kBullet), p);
}

CBullet::CBullet(CSprite* s, const BulletParams& p)
    : CCollision(p.x, p.y, s, p.z),
      type(p.type),
      acceleration(p.acceleration),
      spin(p.spin),
      homingDelay(p.homingDelay),
      aimDelay(p.aimDelay),
      speed(p.speed) {
    kind = kTaskKind;
    SetPriority(kTaskPriority);
    direction = p.direction;
    motion = p.type;
    // Counted here and uncounted in the destructor, so the pair stays balanced for any object that
    // was built.
    ++g_BulletCount;
    // Direction is in turns; velocity and acceleration share the heading and the game's speed
    // factor. Example: speed 4, direction 0.25 gives a pi/2, vx about 0, vy 4 times the factor.
    const float a = direction * kTwoPi, scale = SpeedScale();
    const float c = FastCos(a), sn = FastSin(a);
    vx = speed * c * scale;
    vy = speed * sn * scale;
    accelX = acceleration * c * scale;
    accelY = acceleration * sn * scale;
    // A 4 by 4 default box, replaced once a loaded sprite's rectangles are copied.
    hitRects[0] = {-2, -2, 2, 2};
    hitRectCount = 1;
    // Quiet bullets get no sound, puff, facing, hit points or bounce.
    if (!p.quiet) ApplyTypeRow();
    // A NaN spin compares unequal to zero too, so it gets the wider margin like any spinning
    // bullet.
    if (spin != 0.0f || std::isnan(spin)) margin = kSpinMargin;
}

CBullet::~CBullet() {
    --g_BulletCount;
}

void CBullet::ApplyTypeRow() {
    const TypeRow& row = RowOf(type);
    FireEffects(row, x, y, z);
    // Example: direction 0.25 gives angle 1.25.
    if (row.facesFlight) angle = 1.5f - direction;
    hitPoints = row.hitPoints;
    bounce = row.bounce;
}

bool CBullet::Frozen() {
    // Frozen during a modal screen or a time stop.
    return g_Main && (g_Main->modal || g_Main->timeStop > 0);
}

float CBullet::SpeedScale() {
    return g_GameData ? g_GameData->speedFactor : 1.0f;
}

bool CBullet::PlayerPosition(float& px, float& py) {
    // False without a world or a live player; callers then keep their current course.
    const auto* p = g_ShootingWorld ? g_ShootingWorld->player.As<IShootingPlayer>() : nullptr;
    if (!p) return false;
    px = p->DrawnX();
    py = p->DrawnY();
    return true;
}

void CBullet::AimAtPlayer(float px, float py) {
    const float a = std::atan2(py - y, px - x), scale = SpeedScale();
    const float c = std::cos(a), sn = std::sin(a);
    vx = speed * c * scale;
    vy = speed * sn * scale;
    accelX = acceleration * c * scale;
    accelY = acceleration * sn * scale;
    // Same turns form as facesFlight, taken from the aimed angle.
    angle = 1.5f - a / kTwoPi;
}

void CBullet::Update() {
    ++frame;  // also while paused
    if (Frozen()) return;
    float px = 0, py = 0;
    const bool player = PlayerPosition(px, py);
    // While the delay runs the bullet only re-aims and does not move; 2.5 gives three aiming
    // updates (2.5, 1.5, 0.5) before it goes below zero.
    if (aimDelay > 0.0f) {
        if (player) AimAtPlayer(px, py);
        aimDelay -= 1.0f;
        WorkOutHitRects();
        return;
    }
    // Spin rebuilds velocity from speed each update, dropping any acceleration gained before, and
    // decays by kSpinDecay; a negative spin is zeroed after its first step.
    if (spin != 0.0f) {
        direction += spin;
        const float a = direction * kTwoPi, scale = SpeedScale();
        vx = speed * FastCos(a) * scale;
        vy = speed * FastSin(a) * scale;
        angle = 1.5f - direction;
        spin *= kSpinDecay;
        if (spin < 0.0f) spin = 0.0f;
    }
    vx += accelX;
    vy += accelY;
    x += vx;
    y += vy;
    // Homing fires once, when the delay lands exactly on 0: a delay of 2.5 steps 1.5, 0.5, -0.5
    // and never homes.
    if (homingDelay > 0.0f) {
        homingDelay -= 1.0f;
        if (homingDelay == 0.0f && player) {
            const float a = std::atan2(py - y, px - x), scale = SpeedScale();
            vx = speed * std::cos(a) * scale;
            vy = speed * std::sin(a) * scale;
            // Homing ends any spin.
            spin = 0.0f;
            angle = 1.5f - a / kTwoPi;
        }
    }
    if (bounce) {
        // Only the height is tested, and a bouncing bullet is never culled here.
        if (checkOutside && g_ShootingWorld) {
            const auto& s = g_ShootingWorld->screenRect;
            const float dy = DrawnY(), m = static_cast<float>(margin);
            // Uses the drawn height, and vy flips each update the bullet is beyond the top or
            // bottom margin.
            if (dy > static_cast<float>(s.bottom) + m || dy < static_cast<float>(s.top) - m) vy = -vy;
        }
    } else if (IsOutside(static_cast<float>(margin))) {
        // Nothing may touch members after the delete.
        delete this;
        return;
    }
    WorkOutHitRects();
}

void CBullet::WorkOutHitRects() {
    // Without a loaded sprite the hit rectangles stay as they are.
    if (!sprite || !sprite->loaded) return;
    // Only profile sprites are stepped, and only motions 0 to 100 are selected.
    if (sprite->kind == CSprite::kProfile) {
        if (motion >= 0 && motion <= 100) sprite->SetMotion(motion);
        sprite->Step3D(x, y, frame, z);
    }
    CopyHitRects();
}

void CBullet::DrawSprite(float alpha, float scale, float degrees, int blend) {
    if (!sprite) return;
    if (motion >= 0 && motion <= 100) sprite->SetMotion(motion);
    sprite->Draw3D(x, y, frame, z, alpha, scale, scale, degrees, blend);
}

void CBullet::Draw() {
    // The angle is in turns here.
    DrawSprite(1.0f, spriteScale, angle * 360.0f, 0);
}

void CBullet::Damage(int32_t amount) {
    // A bullet with no hit points ignores damage.
    if (hitPoints <= 0) return;
    hitPoints -= amount;
    // Destroy deletes the bullet; callers must not use it afterwards.
    if (hitPoints <= 0) Destroy();
}

void CBullet::Destroy() {
    MakePuff(WorldSprite::kMuzzleFire, x, y, z, 1.0f);
    delete this;
}

bool CBullet::Graze() {
    if (!g_ShootingWorld) return false;
    CShootingWorld& w = *g_ShootingWorld;
    // The first graze of a bullet scores and returns true; later ones only throw sparks and return
    // false. Points: Ex mode 100 plus the world's Ex graze count, otherwise (difficulty - 1) *
    // 100, so 200 at difficulty 3 and 0 at difficulty 1.
    if (!grazed) {
        w.Sound(WorldSound::kGraze).Play(false, 0);
        MakePuff(WorldSprite::kGrazePuff, x, y, z, 2.0f);
        grazed = true;
        const int32_t points = ExMode() ? 100 + w.exGrazeCount : (Difficulty() - 1) * 100;
        AddWorldScore(points);
        ShowScorePopup(points, x, y - 48.0f, z);
        return true;
    }
    // Visual jitter: CMain's generator, z first, then y, then x, then the picture.
    const float sz = static_cast<float>(static_cast<int32_t>(VisualRandom() & 7) - 4);
    // sz falls in -4..3, sy in -20..19.75 and sx in -40..-0.25, so sparks always drift to the
    // left.
    const float sy = static_cast<float>(static_cast<int32_t>(VisualRandom() % 160) - 80) * 0.25f;
    const float sx = static_cast<float>(static_cast<int32_t>(VisualRandom() % 160) - 160) * 0.25f;
    static constexpr WorldSprite kSparks[] = {WorldSprite::kSpark0, WorldSprite::kSpark1,
                                              WorldSprite::kSpark2, WorldSprite::kSpark3};
    // The fourth draw picks one of the four spark sprites.
    new CSparkEffectSub(&w.Sprite(kSparks[VisualRandom() & 3]), x, y, z, sx, sy, sz);
    return false;
}

// ---- the horizontal laser ----

CHorizonalLaser1* CHorizonalLaser1::Create(CSprite* s, float x, float y, float direction) {
    // Type 0, speed 2, on the game plane; the laser never moves, so the speed is unused by its own
    // update.
    const BulletParams p = BulletParams::Straight(0, x, y, kGamePlaneZ, direction, 2.0f);
    if (CapReached() || RefusedNearPlayer(p)) return nullptr;
    return new CHorizonalLaser1(s, p);
}

CHorizonalLaser1::CHorizonalLaser1(CSprite* s, const BulletParams& p) : CBullet(s, p) {
    // Three hits to destroy, with an 8 by 8 box.
    hitPoints = 3;
    hitRects[0] = {-4, -4, 4, 4};
}

void CHorizonalLaser1::Update() {
    // Unlike CBullet, frame does not advance while frozen.
    if (Frozen()) return;
    ++frame;
    // Warning motion 1 for the first kWarningFrames, then motion 0 until it expires.
    motion = frame < kWarningFrames ? 1 : 0;
    if (frame > kLastFrame) {
        delete this;
        return;
    }
    WorkOutHitRects();
}

void CHorizonalLaser1::Draw() {
    // The angle member is handed to the draw as radians.
    DrawSprite(1.0f, 1.0f, angle * kRadiansToDegrees, 0);
}

// ---- the missile ----

CMissileBullet* CMissileBullet::Create(CSprite* s, int32_t type, float x, float y, float direction,
                                       float speed, float thrust, float maxSpeed, int32_t driftFrames,
                                       int32_t homingFrames) {
    const BulletParams p = BulletParams::Straight(type, x, y, kGamePlaneZ, direction, speed);
    if (CapReached() || RefusedNearPlayer(p)) return nullptr;
    return new CMissileBullet(s, p, thrust, maxSpeed, driftFrames, homingFrames);
}

CMissileBullet::CMissileBullet(CSprite* s, const BulletParams& p, float thrust_, float maxSpeed_,
                               int32_t drift, int32_t homing)
    : CBullet(s, p),
      heading(p.direction * kTwoPi),
      thrust(thrust_),
      maxSpeed(maxSpeed_),
      driftFrames(drift),
      homingFrames(homing) {
    hitPoints = 3;
    hitRects[0] = {-4, -4, 4, 4};
}

// Wraps the heading by a full turn when it is more than pi from the target so the step goes the
// short way, then moves turnRate toward it. Example: heading 3.0, target -3.0: 3.0 - pi is above
// -3.0, so heading becomes about -3.28, below -3.0, and turnRate is added.
void CMissileBullet::StepToward(float t) {
    if (heading - kPi > t) {
        heading -= kTwoPi;
    } else if (heading + kPi < t) {
        heading += kTwoPi;
    }
    if (heading > t) {
        heading -= turnRate;
    } else {
        heading += turnRate;
    }
}

void CMissileBullet::TurnToward(float t) {
    // The difference truncated to whole radians: anything under one radian counts as none.
    if (turnRate > std::fabs(std::trunc(t - heading))) {
        heading = t;
        return;
    }
    StepToward(t);
}

void CMissileBullet::ClampVelocity() {
    // Per-axis bounds are maxSpeed's components along the heading, truncated to whole numbers:
    // maxSpeed 6 at heading 0 gives bx 6 and by 0, forcing vy to 0.
    const float bx = std::fabs(std::trunc(maxSpeed * std::cos(heading)));
    const float by = std::fabs(std::trunc(maxSpeed * std::sin(heading)));
    vx = vx > bx ? bx : (vx < -bx ? -bx : vx);
    vy = vy > by ? by : (vy < -by ? -by : vy);
}

void CMissileBullet::Update() {
    if (Frozen()) return;
    ++frame;
    float px = 0, py = 0;
    const bool player = PlayerPosition(px, py);
    // While drifting the missile slows and turns but neither thrusts nor is culled.
    if (driftFrames > 0) {
        --driftFrames;
        vx *= kSpinDecay;
        vy *= kSpinDecay;
        if (player) TurnToward(std::atan2(py - y, px - x));
    } else {
        if (homingFrames > 0) {
            --homingFrames;
            if (player) TurnToward(std::atan2(py - y, px - x));
        }
        const float c = std::cos(heading), sn = std::sin(heading);
        vx += thrust * c;
        vy += thrust * sn;
        ClampVelocity();
        // Smoke every third update, 32 units behind and moving back at 8.
        if (frame % 3 == 0 && g_ShootingWorld) {
            auto* smoke =
                new CNormalMoveEffect(&g_ShootingWorld->Sprite(WorldSprite::kSmoke), 0, x - 32.0f * c,
                                      y - 32.0f * sn, z, -8.0f * c, -8.0f * sn, 0.0f, 1.0f, 1.0f);
            if (smoke) smoke->SetPriority(545.0f);
        }
        if (IsOutside(kOutsideMargin)) {
            delete this;
            return;
        }
    }
    x += vx;
    y += vy;
    // Kept in radians; Draw converts with kRadiansToDegrees.
    angle = kPi - heading;
    WorkOutHitRects();
}

void CMissileBullet::Draw() {
    // The glow is drawn only for effect modes above 1.
    if (g_GlobalConfig && g_GlobalConfig->effectMode > 1) {
        if (CSprite* flash = WorldSpriteOrNull(WorldSprite::kEnemyFlash))
            flash->Draw3D(x, y, frame, z, 0.5f, 0.4f, 0.4f, 0.0f, 0);
    }
    DrawSprite(1.0f, 1.0f, angle * kRadiansToDegrees, 0);
}

void CMissileBullet::Destroy() {
    // Destruction leaves a crash that drops a bonus instead of the plain puff.
    new CEnemyCrash(x, y, z, 0.5f, 0.5f, kDropBonus);
    delete this;
}

// ---- the homing laser ----

CHormingLaser* CHormingLaser::Create(CSprite* s, int32_t type, float x, float y, float direction, float speed,
                                     float thrust, float maxSpeed, int32_t driftFrames, int32_t homingFrames,
                                     float rate) {
    const BulletParams p = BulletParams::Straight(type, x, y, kGamePlaneZ, direction, speed);
    if (CapReached() || RefusedNearPlayer(p)) return nullptr;
    auto* laser = new CHormingLaser(s, p, thrust, maxSpeed, driftFrames, homingFrames);
    if (!laser) return nullptr;
    laser->turnRate = rate;
    laser->prevX = x;
    laser->prevY = y;
    // No hit points, so Damage leaves the homing laser alone.
    laser->hitPoints = 0;
    // The starting angle is the direction in turns; Update replaces it from the velocity.
    laser->angle = direction;
    return laser;
}

void CHormingLaser::Update() {
    if (Frozen()) return;
    ++frame;
    // Every kTrailEvery updates a segment is left at the current spot with this laser's sprite,
    // motion and angle.
    if (frame % kTrailEvery == 0) CLaserEffect::Create(sprite, motion, x, y, z, angle);
    prevX = x;
    prevY = y;
    if (driftFrames > 0) {
        --driftFrames;
        vx *= kSpinDecay;
        vy *= kSpinDecay;
    } else {
        float px = 0, py = 0;
        if (homingFrames > 0) {
            --homingFrames;
            if (PlayerPosition(px, py)) StepToward(std::atan2(py - y, px - x));
        }
        // Velocity is set from thrust along the heading each update rather than added to it.
        vx = thrust * std::cos(heading);
        vy = thrust * std::sin(heading);
        ClampVelocity();
        if (IsOutside(kOutsideMargin)) {
            delete this;
            return;
        }
    }
    x += vx;
    y += vy;
    // Turns form of the actual flight direction, as in facesFlight.
    angle = 1.5f - std::atan2(vy, vx) / kTwoPi;
    WorkOutHitRects();
}

void CHormingLaser::Draw() {
    if (CSprite* flash = WorldSpriteOrNull(WorldSprite::kEnemyFlash))
        flash->Draw3D(x, y, frame, z, 0.5f, 0.4f, 0.4f, 0.0f, 0);
    // Blend 1 draws the laser additively.
    DrawSprite(1.0f, 1.0f, angle * 360.0f, 1);
}

// ---- the trail segment ----

CLaserEffect* CLaserEffect::Create(CSprite* s, int32_t m, float x, float y, float z, float a) {
    // Only the cap applies; a quiet segment skips the near-player rule and all firing effects.
    if (CapReached()) return nullptr;
    BulletParams p = BulletParams::Straight(m, x, y, z, a, 2.0f);
    p.quiet = true;
    return new CLaserEffect(s, p);
}

CLaserEffect::CLaserEffect(CSprite* s, const BulletParams& p) : CBullet(s, p) {
    angle = p.direction;
}

void CLaserEffect::Update() {
    if (Frozen()) return;
    ++frame;
    // After kHurtFrames the segment stops colliding and fades by 0.01 an update until deleted.
    if (frame > kHurtFrames) {
        collidable = false;
        alpha -= 0.01f;
        if (alpha <= 0.0f) {
            delete this;
            return;
        }
    }
    if (IsOutside(static_cast<float>(kMargin))) {
        delete this;
        return;
    }
    WorkOutHitRects();
}

void CLaserEffect::Draw() {
    DrawSprite(alpha, 0.5f, angle * 360.0f, 1);
}

// ---- the polar bullet ----

CBullet2* CBullet2::Create(int32_t type, float x, float y, float z, float direction, float speed) {
    const BulletParams p = BulletParams::Straight(type, x, y, z, direction, speed);
    if (Refuses(p)) return nullptr;
    return new CBullet2(WorldSpriteOrNull(WorldSprite::kBullet), p);
}

bool CBullet2::Refuses(const BulletParams& p) {
    return CapReached() || RefusedNearPlayer(p);
}

CBullet2::CBullet2(CSprite* s, const BulletParams& p) : CBullet(s, p) {}

// Moves by speed along the direction with no speed factor, then turns and changes speed after the
// move.
void CBullet2::Update() {
    ++frame;  // also while paused
    if (Frozen()) return;
    const float a = direction * kTwoPi;
    x += std::cos(a) * speed;
    y += std::sin(a) * speed;
    direction += turnSpeed;
    speed += speedChange;
    if (IsOutside(static_cast<float>(margin))) {
        delete this;
        return;
    }
    WorkOutHitRects();
}

void FireBullet2Fan(int32_t count, float x, float y, float z, float centre, float spread, float speed) {
    if (count <= 0) return;
    if (count == 1) {
        CBullet2::Create(1, x, y, z, centre, speed);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Example: count 3, spread 0.5, centre 0.25 gives directions 0.0, 0.25 and 0.5; every
        // bullet is type 1.
        const float d = (static_cast<float>(i) / static_cast<float>(count - 1) - 0.5f) * spread + centre;
        CBullet2::Create(1, x, y, z, d, speed);
    }
}

bool ClearIntoBonusItem(Task* task) {
    // The kind is tested before the cast; any other task is left alone and false returned.
    auto* bullet = task->kind == CBullet::kTaskKind ? dynamic_cast<CBullet*>(task) : nullptr;
    if (!bullet) return false;
    // The position is read before Destroy deletes the bullet.
    const float x = bullet->x, y = bullet->y, z = bullet->z;
    bullet->Destroy();
    CreateItem(ItemKind::kBonus, x, y, z);
    return true;
}

// Layout: a 4-byte count, then 20-byte records with the type at byte 0, x at 12 and y at 16; bytes
// 4 to 11 of a record are not read. memcpy allows unaligned data and reads in native byte order.
int32_t FireFontBullets(const uint8_t* list, size_t size, float x, float y) {
    constexpr size_t kRecord = 20;
    if (!list || size < 4) return 0;
    int32_t count = 0;
    std::memcpy(&count, list, 4);
    if (count <= 0) return 0;
    // The count is clamped to the records that fit: size 50 holds (50 - 4) / 20 = 2.
    const size_t available = (size - 4) / kRecord;
    const size_t n = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* r = list + 4 + i * kRecord;
        int32_t type = 0;
        float px = 0, py = 0;
        std::memcpy(&type, r, 4);
        std::memcpy(&px, r + 12, 4);
        std::memcpy(&py, r + 16, 4);
        // Outward from the origin (the angle of the point, in turns) at the point's distance.
        const float d = px * px + py * py;
        // Example: point (3, 4) gives speed 5; the zero point gets speed 0 without a square root.
        CBullet::Fire(BulletParams::Straight(type, x + px, y + py, CCollision::kGamePlaneZ,
                                             std::atan2(py, px) / kTwoPi, d == 0.0f ? 0.0f : FastSqrt(d)));
    }
    // The number of records handed to Fire, including any that Fire refused.
    return static_cast<int32_t>(n);
}

}  // namespace tolvimar
