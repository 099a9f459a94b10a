/*
 * Runs the bombs as self-deleting tasks. CBomb1 darkens the screen, draws the cut-in and spawns
 * two streaks an update, then at frame 75 creates CBomb1B with the same picture and deletes
 * itself. CBombStage's update animates the picture, damages enemies and turns bullets into bonus
 * items each frame, and every 20 frames spawns a star ring, with an explosion at a random screen
 * point on every second ring. Each of these tasks returns at once while CMain is modal.
 * InstallPlayerBombs points the player's seams at CBomb1 and CBomb1C.
 */
#include "shooting/actors/bombs.h"

#include <numbers>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/global_flag.h"
#include "core/task/task_cast.h"
#include "core/util/fastmath.h"
#include "media/surface.h"
#include "platform/plat.h"
#include "shooting/actors/bullet.h"
#include "shooting/actors/enemy.h"
#include "shooting/actors/player.h"
#include "shooting/effects/effects.h"
#include "shooting/stage_seams.h"
#include "shooting/world.h"

namespace tolvimar {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kDegreesPerTurn = 360.0f;
// Half-opaque black over the screen during the freeze.
constexpr int kCoverAlpha = 127;
constexpr int kAdditive = 1;
constexpr int32_t kFirstBombMedal = 0;
// Task kind that Strike treats as a boss beside CEnemy's own kind.
constexpr int32_t kBossKind = 25;

bool Modal() {
    return g_Main && g_Main->modal;
}

void SetBombRunning(uint8_t on) {
    if (g_ShootingWorld) g_ShootingWorld->bombRunning = on;
}

void PlayWorldSound(WorldSound which) {
    if (g_ShootingWorld) g_ShootingWorld->Sound(which).Play(false, 0);
}

CSprite* SharedSprite(WorldSprite which) {
    return g_ShootingWorld ? &g_ShootingWorld->Sprite(which) : nullptr;
}

// Effects only; without CMain every draw is 0, which puts every streak at x -1024.
uint32_t VisualRandom() {
    return g_Main ? g_Main->random.Next() : 0;
}

// left + (a draw modulo the span), or left for an empty or inverted span.
int32_t PointWithin(int32_t low, int32_t high, uint32_t r) {
    // Example: low 16, high 464, r 1000 gives 16 + 1000 % 448 = 16 + 104 = 120.
    return high > low ? low + static_cast<int32_t>(r % static_cast<uint32_t>(high - low)) : low;
}

}  // namespace

// ---- the freeze ----

CBomb1::CBomb1(CSprite* p) : picture(p) {
    kind = kBombKind;
    SetPriority(kPriority);
    // Only CBombStage's destructor clears it, so it stays set through the hand-over to CBomb1B.
    SetBombRunning(1);
    if (picture) picture->centred = 1;
    PlayWorldSound(WorldSound::kPlayerBomb);
    // The bomb's own tasks test only Modal, so this stop holds the rest of the game while the bomb
    // runs on.
    if (g_Main) g_Main->timeStop = kTimeStop;
}

void CBomb1::Update() {
    if (Modal()) return;
    ++frame;
    // Each streak uses three draws: x from -1024 to 1023, y from -572 to 571, z from 512 to 2047.
    for (int i = 0; i < 2; ++i) {
        const uint32_t r1 = VisualRandom(), r2 = VisualRandom(), r3 = VisualRandom();
        new CBombLine(static_cast<float>(static_cast<int32_t>(r3 & 2047u) - 1024),
                      static_cast<float>(static_cast<int32_t>(r2 % 1144u) - 572),
                      static_cast<float>(static_cast<int32_t>(r1 % 1536u) + 512));
    }
    // The damage stage is created before this task is deleted, and nothing is touched after the
    // delete.
    if (frame == kLastFrame) {
        new CBomb1B(picture);
        delete this;
    }
}

void CBomb1::Draw() {
    if (g_Main) {
        const int ox = DrawOffsetX(), oy = DrawOffsetY();
        // Alpha 127 for the cover, then back to opaque for everything drawn after.
        SetBlend(0, kCoverAlpha);
        plat::FillRect(ox, oy, ox + g_Main->screenWidth, oy + g_Main->screenHeight, plat::MakeColor(0, 0, 0));
        SetBlend(0, 255);
    }
    if (CSprite* cutIn = g_ShootingWorld ? g_ShootingWorld->CutInSprite() : nullptr) {
        cutIn->SetMotion(0);
        cutIn->Draw(static_cast<int>(frame), 0, 400, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    }
}

CBombLine::CBombLine(float px, float py, float pz)
    : sprite(SharedSprite(WorldSprite::kBullet)), x(px), y(py), z(pz) {
    kind = kBombKind;
    SetPriority(kPriority);
    if (sprite) sprite->centred = 1;
}

void CBombLine::Update() {
    if (Modal()) return;
    // Deleted in the update that takes frame to 15.
    if (++frame > kLastFrame) delete this;
}

void CBombLine::Draw() {
    if (!sprite) return;
    sprite->SetMotion(24);
    sprite->Draw3D(x, y, static_cast<int>(frame), z, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

// ---- the damage stage ----

CBombStage::CBombStage(CSprite* p, int32_t fadeFrames, int32_t fadeTotal, float turn)
    : picture(p), fadeFrames_(fadeFrames), fadeTotal_(fadeTotal), turn_(turn) {
    kind = kBombKind;
    SetPriority(kPriority);
    SetBombRunning(1);
    // The quake lasts the stage's 240 frames.
    if (g_Main) g_Main->ShakeScreen(static_cast<int>(kLastFrame), 8);
    PlayWorldSound(WorldSound::kPlayerBomb2);
}

CBombStage::~CBombStage() {
    SetBombRunning(0);
}

void CBombStage::Update() {
    if (Modal()) return;
    ++frame;
    Animate();
    Strike();
    // Frame 241 is the last update: Finished runs, the task deletes itself and returns before
    // Ring, so the last ring is at frame 240.
    if (frame > kLastFrame) {
        Finished();
        delete this;
        return;
    }
    if (frame % kRingEvery == 0) Ring();
}

// Fades in shrinking from twice the size, holds, then shrinks and fades out while turning. The
// halved products are whole numbers before they are divided.
void CBombStage::Animate() {
    const int32_t f = static_cast<int32_t>(frame);
    // With fadeFrames 30 and fadeTotal 465: f 1 gives 60*1/2 = 30, b = 30/465, about 0.065, scale
    // 1.935; f 30 gives 31*30/2 = 465, b 1, scale 1. Frames after the fade and before 180 leave
    // scale and alpha as they are.
    if (f >= 1 && f <= fadeFrames_) {
        const float b =
            static_cast<float>((2 * fadeFrames_ + 1 - f) * f / 2) / static_cast<float>(fadeTotal_);
        scale = 2.0f - b;
        alpha = b;
    } else if (f >= static_cast<int32_t>(kFadeOutFrom)) {
        // Uses 1830 whatever fadeTotal_ is: f 180 gives b 1, f 240 gives 61*60/2 = 1830, so b 0.
        const float b = 1.0f - static_cast<float>((301 - f) * (f - 180) / 2) / 1830.0f;
        scale = alpha = b;
        angle += turn_;
    }
}

// Every collidable enemy and boss on the game plane takes the damage; every enemy bullet becomes
// a bonus item, wherever it is.
void CBombStage::Strike() {
    // Difficulty value 2 gets kEasyDamage (4) per update, every other value kDamage (2).
    const int32_t damage = g_GameData && g_GameData->GetDifficulty() == 2 ? kEasyDamage : kDamage;
    TaskCast<CEnemy> asEnemy;  // each type cast once
    ForEachTask([damage, &asEnemy](Task* t) {
        // Tasks of any other kind are offered to ClearIntoBonusItem, which changes only bullets.
        if (t->kind == CEnemy::kTaskKind || t->kind == kBossKind) {
            auto* enemy = asEnemy(t);
            if (enemy && enemy->collidable && enemy->DrawnZ() == CCollision::kGamePlaneZ)
                enemy->Damage(damage);
        } else {
            ClearIntoBonusItem(t);
        }
    });
}

void CBombStage::Ring() {
    // Ring runs at frames 20, 40, ..., 240; the explosion comes on every second call, at 40, 80,
    // ..., 240.
    if (frame % kExplosionEvery == 0 && g_ShootingWorld) {
        const CShootingWorld::Rect& r = g_ShootingWorld->screenRect;
        // y is drawn before x from the world's generator, so the order fixes which draw lands on
        // which axis.
        const int32_t y = PointWithin(r.top, r.bottom, g_ShootingWorld->NextRandom());
        const int32_t x = PointWithin(r.left, r.right, g_ShootingWorld->NextRandom());
        new CBigEnemyCrash(static_cast<float>(x), static_cast<float>(y), CCollision::kGamePlaneZ, 1.5f, 1.5f,
                           kDropBonus, -64, -64, 64, 64);
    }
    // Five stars 0.2 turns apart, the ring turned by 0.005 turns per frame: frame 20 starts at
    // 0.1, frame 40 at 0.2.
    const float first = static_cast<float>(frame) * 0.005f;
    for (int i = 0; i < 5; ++i) new CBombStar(first + 0.2f * static_cast<float>(i));
}

void CBombStage::Draw() {
    // The angle is kept in turns and drawn in degrees.
    if (picture)
        picture->Draw(static_cast<int>(frame), 512, 288, alpha, scale, scale, angle * kDegreesPerTurn, 0);
}

// 465 is 1 + 2 + ... + 30, the sum the fade-in divides by.
CBomb1B::CBomb1B(CSprite* p) : CBombStage(p, 30, 465, 0.01f) {
    if (picture) picture->centred = 1;
}

// The additive flash fades and grows a frame at a time from the frame after the one it was first
// shown in, and holds still under the pause menu as the bomb does. It steps in the update, so that
// a frame left undrawn changes nothing later frames show.
void CBomb1B::Update() {
    // Each step takes 0.05 from the flash's alpha and adds 0.05 to its scale.
    if (FlashShown() && !Modal()) {
        flashAlpha -= 0.05f;
        flashScale += 0.05f;
    }
    CBombStage::Update();
}

void CBomb1B::Draw() {
    CBombStage::Draw();
    if (FlashShown() && picture)
        picture->Draw(static_cast<int>(frame), 512, 288, flashAlpha, flashScale, flashScale,
                      angle * kDegreesPerTurn, kAdditive);
}

void CBomb1B::Finished() {
    // Reached only through Finished, once per player bomb that runs its full 241 updates.
    AwardMedal(kFirstBombMedal);
}

// The picture is drawn centred on the screen like the player's.
CBomb1C::CBomb1C(const std::string& file) : CBombStage(nullptr, 60, 1830, 0.1f) {
    ownPicture.Load(true, false, true, false, file.c_str());
    ownPicture.centred = 1;
    picture = &ownPicture;
    if (g_GlobalFlag) g_GlobalFlag->RegisterPicture(file);
}

// ---- the stars ----

CBombStar::CBombStar(float direction) : sprite(SharedSprite(WorldSprite::kStar)) {
    kind = kBombKind;
    SetPriority(kPriority);
    // Direction is in turns; the star leaves the origin at 8 units an update.
    vx = 8.0f * FastCos(kTwoPi * direction);
    vy = 8.0f * FastSin(kTwoPi * direction);
}

void CBombStar::Update() {
    if (Modal()) return;
    ++frame;
    x += vx;
    y += vy;
    // Deleted in the update that takes frame to 101.
    if (frame > kLastFrame) delete this;
}

void CBombStar::Draw() {
    if (!sprite) return;
    // Scale grows 0.025 a frame, reaching 2.5 at frame 100.
    const float s = static_cast<float>(frame) * 0.025f;
    sprite->SetMotion(0);
    sprite->Draw3D(x, y, static_cast<int>(frame), z, 1.0f, s, s, 0.0f, 0);
}

void InstallPlayerBombs() {
    // Each call makes a new task that owns and deletes itself.
    g_PlayerSeams.startBomb = [](CSprite* picture) { new CBomb1(picture); };
    g_PlayerSeams.startScriptBomb = [](const std::string& file) { new CBomb1C(file); };
}

}  // namespace tolvimar
