/*
 * Visual effects run as tasks built on CEffectTask: explosions, corpses that drift or fall,
 * sparks, debris and click bursts. Each Update does nothing while the game is frozen. Otherwise it
 * advances `frame`, usually moves with the world's scroll, and deletes the task once its motion
 * has ended, its alpha has faded, it has left the screen or a frame limit has passed. Explosions
 * also drop items and clear nearby enemy bullets. Item positions come from the world's NextRandom,
 * while the look of an effect comes from g_Main's random, so pictures and sparks never use up play
 * draws.
 */
#include "shooting/effects/effects.h"

#include <algorithm>
#include <cstdint>
#include <numbers>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/task/task_cast.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"
#include "shooting/actors/collision.h"
#include "shooting/items/items.h"
#include "shooting/world.h"

namespace tolvimar {

// The last bullet effect made. CBulletEffect::Create compares each new request against it to skip
// repeats at the same spot.
LastBulletEffect g_LastBulletEffect;

namespace {

constexpr float kRadiansToDegrees = static_cast<float>(180.0 / std::numbers::pi);

uint32_t VisualRandom() {
    // Without g_Main this is 0, so the first spark picture is always chosen and a spark offset is
    // always -half.
    return g_Main ? g_Main->random.Next() : 0u;
}

// An offset in [-half, half) from a play draw, as the drops place their items.
float PlayOffset(uint32_t r, int32_t span) {
    // Example: span 240 and r 1000 give 1000 % 240 = 40, minus 120, so -80. The span must be
    // positive, because it is the modulus.
    return static_cast<float>(static_cast<int32_t>(r % static_cast<uint32_t>(span)) - span / 2);
}

// One of the four spark pictures, chosen by visual jitter.
CSprite* RandomSpark() {
    static constexpr WorldSprite kSparks[] = {WorldSprite::kSpark0, WorldSprite::kSpark1,
                                              WorldSprite::kSpark2, WorldSprite::kSpark3};
    // `& 3` keeps an index from 0 to 3.
    return &g_ShootingWorld->Sprite(kSparks[VisualRandom() & 3]);
}

// (x + r2 offset, y + r1 offset) within +-span/2: r1 (y) is drawn first, then r2 (x).
void ScatterPosition(float x, float y, int32_t span, float* outX, float* outY) {
    // The two draws are taken in this order and the first one goes to y. Swapping them would put
    // every item somewhere else under the same random sequence.
    const uint32_t r1 = g_ShootingWorld->NextRandom();
    const uint32_t r2 = g_ShootingWorld->NextRandom();
    *outX = x + PlayOffset(r2, span);
    *outY = y + PlayOffset(r1, span);
}

void ScatterItem(ItemKind kind, float x, float y, float z, int32_t span) {
    float ix, iy;
    ScatterPosition(x, y, span, &ix, &iy);
    CreateItem(kind, ix, iy, z);
}

void PlayWorldSound(WorldSound sound) {
    g_ShootingWorld->Sound(sound).Play(false, 0);
}

}  // namespace

// ---- the common members ----

CEffectTask::CEffectTask(CSprite* sprite, float x, float y, float z, float priority)
    : sprite(sprite), x(x), y(y), z(z) {
    kind = kTaskKind;
    SetPriority(priority);
}

bool CEffectTask::Frozen() {
    // Modal state or a running time stop freezes every effect here except CClickEffectSub, whose
    // Update does not check.
    return g_Main && (g_Main->modal || g_Main->timeStop > 0);
}

void CEffectTask::FollowScroll() {
    if (!g_ShootingWorld) return;
    x += g_ShootingWorld->scrollVelocity[0];
    y += g_ShootingWorld->scrollVelocity[1];
    z += g_ShootingWorld->scrollVelocity[2];
}

// A sprite known by handler slot is dropped once the handler's generation for that slot no longer
// matches, or once no handler exists. Setting the slot to -1 makes later calls return null without
// checking again. A sprite with no slot is returned as it is.
CSprite* CEffectTask::LiveSprite() {
    if (spriteSlot_ >= 0) {
        const CSpriteHandler* handler = g_Main && g_Main->media ? &g_Main->media->spriteHandler : nullptr;
        if (!handler || handler->Generation(spriteSlot_) != spriteGeneration_) {
            sprite = nullptr;
            spriteSlot_ = -1;
        }
    }
    return sprite;
}

bool CEffectTask::PastMotionEnd() {
    // Having no sprite counts as past the end, so callers delete the effect.
    if (!LiveSprite()) return true;
    sprite->SetMotion(motion);
    return sprite->IsPastMotionEnd(frame);
}

void CEffectTask::Draw3D(float alpha, float angle, int blend) {
    if (!LiveSprite()) return;
    sprite->SetMotion(motion);
    sprite->Draw3D(x, y, frame, z, alpha, scaleX, scaleY, angle, blend);
}

// ---- explosions ----

CEnemyCrash::CEnemyCrash(float x, float y, float z, float sx, float sy, int32_t dropType)
    : CEffectTask(nullptr, x, y, z, kTaskPriority) {
    scaleX = sx;
    scaleY = sy;
    if (!g_ShootingWorld) return;
    CShootingWorld& w = *g_ShootingWorld;
    const bool ex = g_GameData && g_GameData->GetExMode() != 0;
    sprite = &w.Sprite(ex ? WorldSprite::kFire9 : WorldSprite::kExplosion);
    PlayWorldSound(WorldSound::kCrash);
    new CSparkEffect(RandomSpark(), x, y, z, 32.0f, 32.0f, 16);
    // During fever, a single bonus drop becomes the ten-item scatter.
    if (w.feverRunning && dropType == kDropBonus) dropType = kDropTenOrBomb;
    switch (dropType) {
        case kDropBonus:
            CreateItem(ItemKind::kBonus, x, y, z);
            break;
        case kDropTuna:
            ScatterItem(ItemKind::kTuna, x, y, z, 240);
            break;
        case kDropOption:
            ScatterItem(ItemKind::kOption, x, y, z, 240);
            break;
        case kDropTenOrBomb:
            // Ten bonus items, each within ±40 of the centre.
            for (int i = 0; i < 10; ++i) ScatterItem(ItemKind::kBonus, x, y, z, 80);
            break;
        default:
            break;
    }
}

void CEnemyCrash::Update() {
    if (Frozen()) return;
    ++frame;
    FollowScroll();
    if (sprite) {
        sprite->SetMotion(0);
        sprite->Step3D(x, y, frame, z);
    }
    if (PastMotionEnd()) delete this;
}

void CEnemyCrash::Draw() {
    if (!sprite) return;
    sprite->SetMotion(0);
    sprite->Step3D(x, y, frame, z);
    Draw3D(1.0f, 0.0f, 0);
    // A half-alpha glow shows for the first 15 frames.
    if (frame < 15 && g_ShootingWorld) {
        CSprite& glow = g_ShootingWorld->Sprite(WorldSprite::kGlow);
        glow.SetMotion(0);
        glow.Draw3D(x, y, frame, z, 0.5f, 1.0f, 1.0f, 0.0f, 0);
    }
}

float CBigEnemyCrash::ScaleOf(int32_t extent, float size) {
    // The division by 128 is integer division done before the multiply. Extent 300 with size 1
    // gives 2 * 1 = 2.0. Extent 100 gives 0, which the clamp raises to 1.5.
    return std::clamp(static_cast<float>(extent / 128) * size, 1.5f, 3.0f);
}

CBigEnemyCrash::CBigEnemyCrash(float x, float y, float z, float sizeX, float sizeY, int32_t dropType,
                               int32_t left, int32_t top, int32_t right, int32_t bottom)
    : CEffectTask(nullptr, x, y, z, kTaskPriority) {
    scaleX = ScaleOf(right - left, sizeX);
    scaleY = ScaleOf(bottom - top, sizeY);
    if (!g_ShootingWorld) return;
    CShootingWorld& w = *g_ShootingWorld;
    sprite = &w.Sprite(WorldSprite::kExplosion);
    switch (dropType) {
        case kDropBonus: {
            // Strewn over the area grown by half; an empty or inverted area strews nothing.
            const int64_t area = int64_t(bottom - top) * int64_t(right - left);
            const int n = static_cast<int>(std::min<int64_t>(area / 200, kMaxBonusItems));
            // The bounds are scaled by 1.5. Left -40 and right 40 become -60 and 60, so the x
            // offsets run from 0 to 119 and items land from x - 60 to x + 59.
            const int32_t x0 = static_cast<int32_t>(1.5f * left), x1 = static_cast<int32_t>(1.5f * right);
            const int32_t y0 = static_cast<int32_t>(1.5f * top), y1 = static_cast<int32_t>(1.5f * bottom);
            for (int i = 0; i < n; ++i) {
                // The same order as ScatterPosition: the first draw goes to y.
                const uint32_t r1 = w.NextRandom();
                const uint32_t r2 = w.NextRandom();
                const int32_t ox = x1 > x0 ? static_cast<int32_t>(r2 % uint32_t(x1 - x0)) : 0;
                const int32_t oy = y1 > y0 ? static_cast<int32_t>(r1 % uint32_t(y1 - y0)) : 0;
                CreateItem(ItemKind::kBonus, x + x0 + ox, y + y0 + oy, z);
            }
            break;
        }
        case kDropTuna: {
            // The number of cans equals the difficulty value, or 0 without game data.
            const int cans = g_GameData ? g_GameData->GetDifficulty() : 0;
            for (int i = 0; i < cans; ++i) ScatterItem(ItemKind::kTuna, x, y, z, 240);
            break;
        }
        case kDropOption:
            ScatterItem(ItemKind::kOption, x, y, z, 240);
            break;
        case kDropTenOrBomb:
            ScatterItem(ItemKind::kBomb, x, y, z, 240);
            break;
        case kDropLife:
            ScatterItem(ItemKind::kLife, x, y, z, 240);
            break;
        default:
            break;
    }
    // Enemy bullets within reach become bonus items.
    const float cx = x, cy = y;
    TaskCast<IClearableBullet> asBullet;  // each type cast once
    TaskCast<CCollision> asBody;
    // A task is cleared only if both casts succeed and its distance from the centre is below the
    // square root of kClearRadiusSquared. The centre is copied into cx and cy because the lambda
    // captures by value.
    ForEachTaskOfKind(kEnemyBulletKind, [cx, cy, &asBullet, &asBody](Task* t) {
        auto* bullet = asBullet(t);
        auto* body = asBody(t);
        if (!bullet || !body) return;
        const float dx = body->x - cx, dy = body->y - cy;
        if (dx * dx + dy * dy >= kClearRadiusSquared) return;
        CreateItem(ItemKind::kBonus, body->x, body->y, body->z);
        bullet->Destroy();
    });
    new CSparkEffect(RandomSpark(), x, y, z, 64.0f, 64.0f, 32);
    // A script may have set the shake to the largest count: it stays there rather than wrapping.
    if (g_Main) g_Main->shakeFrames = std::min(g_Main->shakeFrames, INT32_MAX - 10) + 10;
    PlayWorldSound(WorldSound::kBigCrash);
}

void CBigEnemyCrash::Update() {
    if (Frozen()) return;
    ++frame;
    FollowScroll();
    if (PastMotionEnd()) delete this;
}

void CBigEnemyCrash::Draw() {
    Draw3D(1.0f, 0.0f, 0);
    if (!g_ShootingWorld) return;
    CSprite& glow = g_ShootingWorld->Sprite(WorldSprite::kGlow);
    if (frame < 15) {
        glow.SetMotion(0);
        glow.Draw3D(x, y, frame, z, 1.0f, 4.0f * scaleX, 4.0f * scaleY, 0.0f, 0);
    }
    if (frame < 60) {
        glow.SetMotion(1);
        glow.Draw3D(x, y, frame, z, 1.0f, scaleX, scaleX, 0.0f, 0);
    }
}

CHugeEnemyCrash::CHugeEnemyCrash(float x, float y, float z, float sizeX, float sizeY, int32_t dropType,
                                 int32_t)
    : CBigEnemyCrash(x, y, z, sizeX, sizeY, dropType, -64, -64, 64, 64) {
    // The base constructor set CBigEnemyCrash's priority; this replaces it with this class's own.
    SetPriority(kTaskPriority);
    // The base constructor has already played the big crash, so both sounds play.
    if (g_ShootingWorld) PlayWorldSound(WorldSound::kHugeCrash);
}

void CHugeEnemyCrash::Update() {
    if (Frozen()) return;
    // The task is deleted exactly when frame reaches kLife. Frozen frames are not counted, and
    // this effect does not follow the scroll.
    if (++frame == kLife) delete this;
}

void CHugeEnemyCrash::Draw() {
    if (frame > kLife - 1 || !g_ShootingWorld) return;
    CSprite& glow = g_ShootingWorld->Sprite(WorldSprite::kGlow);
    glow.SetMotion(3);
    glow.Draw3D(x, y, frame, z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

// ---- corpses ----

CEnemyDeath::CEnemyDeath(CSprite* sprite, int32_t m, float x, float y, float z)
    : CEffectTask(sprite, x, y, z, kTaskPriority) {
    kind = kTaskKind;
    motion = m;
}

void CEnemyDeath::Update() {
    if (Frozen()) return;
    ++frame;
    FollowScroll();
    x += driftX;
    y += driftY;
    z += driftZ;
    if (LiveSprite()) sprite->SetMotion(motion);
    // Each frame lowers alpha by 0.01 and turns the corpse by 0.02 radians. Draw converts the
    // rotation to degrees.
    alpha -= 0.01f;
    rotation += 0.02f;
    if (alpha <= 0.0f) delete this;
}

void CEnemyDeath::Draw() {
    Draw3D(alpha, rotation * kRadiansToDegrees, 0);
}

CEnemyDeath2::CEnemyDeath2(CSprite* sprite, int32_t m, float x, float y, float z, float angle)
    : CEffectTask(sprite, x, y, z, kTaskPriority),
      delay(static_cast<int32_t>(VisualRandom() % 60)),
      angle(angle) {
    motion = m;
}

void CEnemyDeath2::Update() {
    if (Frozen()) return;
    ++frame;
    // Example: with delay 10, the crash with a bonus drop comes at frame 70. From frame 71 the
    // corpse falls, its speed growing 2% every frame.
    if (frame == delay + 60) new CEnemyCrash(x, y, z, 1.0f, 1.0f, kDropBonus);
    if (frame > delay + 60) {
        fallSpeed *= 1.02f;
        y += fallSpeed;
    }
    if (frame > kLife) delete this;
}

void CEnemyDeath2::Draw() {
    // `angle` is taken in turns, so 0.25 draws at 90 degrees.
    Draw3D(1.0f, angle * 360.0f, 0);
}

// ---- small effects ----

CNormalMoveEffect::CNormalMoveEffect(CSprite* sprite, int32_t m, float x, float y, float z, float vx,
                                     float vy, float vz, float sx, float sy)
    : CEffectTask(sprite, x, y, z, kTaskPriority), vx(vx), vy(vy), vz(vz) {
    motion = m;
    scaleX = sx;
    scaleY = sy;
}

void CNormalMoveEffect::Update() {
    if (Frozen()) return;
    ++frame;
    // The end is checked before moving, so the frame that ends the motion does not move the
    // effect.
    if (PastMotionEnd()) {
        delete this;
        return;
    }
    x += vx;
    y += vy;
    z += vz;
}

void CNormalMoveEffect::Draw() {
    Draw3D(1.0f, 0.0f, 0);
}

// The result is null when the request repeats the last position and sprite. Such requests are
// counted, and once kMaxRepeats have been skipped the next one is created and the count starts
// again, so callers must accept null.
CBulletEffect* CBulletEffect::Create(CSprite* sprite, float x, float y, float z, float sx, float sy) {
    LastBulletEffect& last = g_LastBulletEffect;
    if (x == last.x && y == last.y && z == last.z && sprite == last.sprite && last.repeats < kMaxRepeats) {
        ++last.repeats;
        return nullptr;
    }
    last = LastBulletEffect{x, y, z, sprite, 0};
    return new CBulletEffect(sprite, x, y, z, sx, sy);
}

CBulletEffect::CBulletEffect(CSprite* sprite, float x, float y, float z, float sx, float sy)
    : CEffectTask(sprite, x, y, z, kTaskPriority) {
    scaleX = sx;
    scaleY = sy;
}

void CBulletEffect::Update() {
    if (Frozen()) return;
    ++frame;
    FollowScroll();
    if (PastMotionEnd()) delete this;
}

void CBulletEffect::Draw() {
    Draw3D(1.0f, 0.0f, 0);
}

CSparkEffect::CSparkEffect(CSprite* sprite, float x, float y, float z, float width, float height,
                           int32_t count)
    : CEffectTask(sprite, x, y, z, kTaskPriority), width(width), height(height), count(count) {}

void CSparkEffect::Update() {
    if (Frozen()) return;
    ++frame;
    FollowScroll();
    // Offsets fall in [-half, half). Width 32 gives hw 16 and x offsets from -16 to 15. Each
    // velocity is twice its offset, so sparks fly outward. vz is (0..63 − 32) × 0.5, which runs
    // from -16 to 15.5.
    const int32_t hw = static_cast<int32_t>(width) / 2, hh = static_cast<int32_t>(height) / 2;
    auto offset = [](int32_t half) {
        const uint32_t r = VisualRandom();
        return half > 0 ? static_cast<int32_t>(r % uint32_t(2 * half)) - half : 0;
    };
    for (int i = 0; i < 2; ++i) {
        const int32_t ox = offset(hw);
        const int32_t oy = offset(hh);
        const uint32_t rz = VisualRandom();
        new CSparkEffectSub(sprite, x + ox, y + oy, z, 2.0f * ox, 2.0f * oy,
                            (static_cast<int32_t>(rz & 63) - 32) * 0.5f);
    }
    // Two sparks come each frame until frame passes count / 2. For count 16, emitting stops after
    // frame 9.
    if (frame > count / 2) delete this;
}

CSparkEffectSub::CSparkEffectSub(CSprite* sprite, float x, float y, float z, float vx, float vy, float vz)
    : CEffectTask(sprite, x, y, z, kTaskPriority), vx(vx), vy(vy), vz(vz) {}

void CSparkEffectSub::Update() {
    if (Frozen()) return;
    ++frame;
    // Each frame the spark shrinks by 0.02 on each axis, gains 0.05 of y speed, and loses x and y
    // speed by dividing by 1.1, while z speed is kept. It is deleted when scaleX or alpha reaches
    // zero, or when it is more than 32 pixels outside the screen rectangle.
    scaleY -= 0.02f;
    vy += 0.05f;
    x += vx;
    y += vy;
    z += vz;
    scaleX -= 0.02f;
    FollowScroll();
    vx *= 1.0f / 1.1f;
    vy *= 1.0f / 1.1f;
    bool outside = false;
    if (g_ShootingWorld) {
        const auto& r = g_ShootingWorld->screenRect;
        outside = x < r.left - 32 || x > r.right + 32 || y < r.top - 32 || y > r.bottom + 32;
    }
    if (scaleX <= 0.0f || alpha <= 0.0f || outside) delete this;
}

void CSparkEffectSub::Draw() {
    Draw3D(alpha, 1.0f, 1);
}

CDebiriEffect::CDebiriEffect(CSprite* sprite, int32_t m, float x, float y, float vx, float vy)
    : CEffectTask(sprite, x, y, 0.0f, kTaskPriority), vx(vx), vy(vy) {
    motion = m;
}

void CDebiriEffect::Update() {
    if (Frozen()) return;
    ++frame;
    x += vx;
    y += vy;
    const float w = g_Main ? static_cast<float>(g_Main->screenWidth) : 0.0f;
    const float h = g_Main ? static_cast<float>(g_Main->screenHeight) : 0.0f;
    // Without g_Main the bounds are 0, so any positive position deletes the task at once.
    if (x < 0.0f || x > w || y < 0.0f || y > h) delete this;
}

void CDebiriEffect::Draw() {
    if (!sprite) return;
    sprite->SetMotion(motion);
    sprite->DrawAt(frame, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

CClickEffect::CClickEffect(CSprite* sprite, float x, float y, float width, float height)
    : CEffectTask(sprite, x, y, 0.0f, kTaskPriority), width(width), height(height) {
    // Example: 640 × 480 gives 307200 × 0.00125 = 384, halved to 192 particles at once. A small
    // area gives max(16, …) / 2 = 8.
    const int n = std::max(16, static_cast<int>(width * height * 0.00125f)) / 2;
    for (int i = 0; i < n; ++i) Emit();
}

void CClickEffect::Emit() {
    const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    const uint32_t rx = VisualRandom();
    const uint32_t ry = VisualRandom();
    const float px = w > 0 ? x + static_cast<float>(rx % uint32_t(w)) : x;
    const float py = h > 0 ? y + static_cast<float>(ry % uint32_t(h)) : y;
    // The velocity points away from the rectangle's centre, at a sixteenth of the x distance and
    // an eighth of the y distance per frame.
    new CClickEffectSub(sprite, px, py, (px - (x + width / 2)) / 16.0f, (py - (y + height / 2)) / 8.0f);
}

void CClickEffect::Update() {
    if (Frozen()) return;
    ++frame;
    Emit();
    // One more particle each frame until frame passes 8.
    if (frame > 8) delete this;
}

CClickEffectSub::CClickEffectSub(CSprite* sprite, float x, float y, float vx, float vy)
    : CEffectTask(sprite, x, y, 0.0f, kTaskPriority), vx(vx), vy(vy) {
    scaleX = scaleY = 0.3f;
}

// There is no Frozen check, so particles keep moving and fading while the game is frozen.
void CClickEffectSub::Update() {
    ++frame;
    scaleX += 0.01f;
    scaleY += 0.01f;
    alpha -= 0.01f;
    vy -= 0.1f;
    x += vx;
    y += vy;
    if (alpha <= 0.0f) delete this;
}

void CClickEffectSub::Draw() {
    if (!sprite) return;
    sprite->SetMotion(0);
    sprite->DrawAt(frame, x, y, alpha, scaleX, scaleY, 0.0f, 0);
}

}  // namespace tolvimar
