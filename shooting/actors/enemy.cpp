#include "shooting/actors/enemy.h"

#include <cmath>
#include <numbers>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/task/task_cast.h"
#include "media/layer/object_handlers.h"
#include "media/media_objects.h"
#include "media/sprite.h"
#include "shooting/actors/actor_seams.h"
#include "shooting/actors/bullet_runner.h"
#include "shooting/effects/effects.h"
#include "shooting/hud/banners.h"
#include "shooting/hud/score.h"
#include "shooting/script_context.h"
#include "shooting/world.h"

namespace tolvimar {

ShootingActorSeams g_ShootingActorSeams;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

}  // namespace

void PlaySoundEffectSlot(int32_t slot) {
    if (!g_Main || !g_Main->media) return;
    CSE* se = g_Main->media->sounds.seHandler.Get(slot);
    if (!se || !se->loaded || se->restartGuard > 0) return;
    se->Play(false, 0);
    se->restartGuard = CSound::kRestartGuard;
    se->ApplyVolume();
}

void ReplayVoiceSlot(int32_t slot) {
    if (!g_Main || !g_Main->media) return;
    if (CVoice* voice = g_Main->media->sounds.voiceHandler.Get(slot)) voice->Replay();
}

CEnemy::CEnemy(CSprite* s, int32_t m, float x_, float y_, float z_, float parameter)
    : CCollision(x_, y_, s, z_), shownMotion_(m) {
    kind = kTaskKind;
    SetPriority(kPriority);
    motion = m;
    direction = parameter;
}

CEnemy::~CEnemy() = default;  // the coroutine and the runner are released by their holders

namespace {

// With thousands of bullets, the state each runner's run reads first lies in objects across the
// heap, and each run would begin by waiting on memory. The tasks after this one update next: when
// they are enemies with runners, the second one's library state and the first one's changes under
// way (named by its state, asked for during the last update) are asked for while this one updates.
// With fewer tasks (g_RunnerFetchAheadTasks) that state mostly stays in the caches and the
// look-ahead costs more than it saves.
void FetchAhead(const Task& self) {
    if (g_TaskCount < g_RunnerFetchAheadTasks) return;
    static TaskCast<CEnemy> asEnemy;  // the update walk runs on one thread
    Task* next = self.NextLinked();
    if (CEnemy* e = asEnemy(next))
        if (const CBulletRunner* runner = e->Runner())
            CBulletRunnerBase::PrefetchChanges(runner->LibraryState());
    if (CEnemy* e = asEnemy(next ? next->NextLinked() : nullptr))
        if (const CBulletRunner* runner = e->Runner()) runner->PrefetchState();
}

}  // namespace

// Measured on this engine's shooting frame: 2,000 runner bullets alone updated ~20 % slower with
// the look-ahead, 10,000 in a whole shooting frame's update ~15-35 % faster.
int32_t g_RunnerFetchAheadTasks = 4096;

bool CEnemy::Frozen() {
    return g_Main && (g_Main->modal || g_Main->timeStop > 0);
}

void CEnemy::SetScript(const char* function) {
    coroutine_.reset();
    scriptFailed_ = true;
    if (!g_ShootingWorld || !g_ShootingWorld->Lua()) return;
    coroutine_.reset(CScriptCoroutine::Create(g_ShootingWorld->Lua(), function));
    if (!coroutine_) return;
    scriptFailed_ = false;
    coroutine_->PushNumber(motion);
    coroutine_->PushNumber(x);
    coroutine_->PushNumber(y);
    coroutine_->PushNumber(z);
    coroutine_->PushNumber(direction);
}

void CEnemy::AttachBulletML(int32_t documentIndex) {
    auto* enemy = g_CurrentEnemy.As<CEnemy>();
    if (!enemy || !g_ShootingWorld) return;
    if (documentIndex < 0 || documentIndex >= CShootingWorld::kBulletDocumentSlots) return;
    CBulletDocument* document = g_ShootingWorld->BulletDocument(documentIndex);
    if (!document) return;
    enemy->scriptBulletML = 1;
    auto* runner = new CBulletRunner(document, enemy);
    // A new pattern goes on from the old one's speed and heading, and the enemy keeps moving.
    if (enemy->runner_) runner->KeepMotionOf(*enemy->runner_);
    enemy->runner_.reset(runner);
}

void CEnemy::AdoptRunner(CBulletRunner* runner) {
    runner_.reset(runner);
}

void CEnemy::SetSpriteFromSlot(int32_t slot) {
    CSpriteHandler* handler = g_Main && g_Main->media ? &g_Main->media->spriteHandler : nullptr;
    CSprite* s = handler ? handler->Get(slot) : nullptr;
    spriteSlot_ = s ? slot : -1;
    spriteGeneration_ = s ? handler->Generation(slot) : 0;
    SetSprite(s);
}

void CEnemy::ShareSpriteOf(const CEnemy& other) {
    sprite = other.sprite;
    spriteSlot_ = other.spriteSlot_;
    spriteGeneration_ = other.spriteGeneration_;
    CheckSpriteSlot();
}

void CEnemy::CheckSpriteSlot() {
    if (spriteSlot_ < 0 || LiveSprite()) return;
    spriteSlot_ = -1;
    sprite = nullptr;
}

bool CEnemy::StepRunner() {
    const TaskLife self(*this);
    const bool ok = runner_->Run();
    if (!self.Alive()) return false;  // deleted during the run; the runner went with it
    if (!ok) {
        runner_.reset();  // a library error ended it
        return true;
    }
    if (runner_->TakeVanish() && !scriptBulletML) {
        delete this;
        return false;
    }
    x += runner_->VX();
    y += runner_->VY();
    return true;
}

void CEnemy::Update() {
    FetchAhead(*this);
    if (Frozen()) return;
    CheckSpriteSlot();
    ++frame;
    prevX = DrawnX();
    prevY = DrawnY();
    prevZ = DrawnZ();
    if (beamHitCountdown > 0) --beamHitCountdown;
    if ((coroutine_ || scriptFailed_) && !RunScript()) return;  // most runner bullets have no script
    // The script may have released the slot.
    CheckSpriteSlot();
    x += vx;
    y += vy;
    if (attachToStage && g_ShootingWorld) {
        x += g_ShootingWorld->scrollVelocity[0];
        y += g_ShootingWorld->scrollVelocity[1];
        z += g_ShootingWorld->scrollVelocity[2];
    }
    if (moveAngle) {
        const float dx = DrawnX() - prevX, dy = DrawnY() - prevY;
        if (dx != 0 || dy != 0) angle = autoLeftRight ? 2.0f : 1.5f - std::atan2(dy, dx) / kTwoPi;
    }
    if (runner_ && !StepRunner()) return;
    if (damageMotionTimer > 0) --damageMotionTimer;
    if (IsOutside(static_cast<float>(margin))) {
        delete this;
        return;
    }
    WorkOutFrame();
}

void CRunnerBullet::Update() {
    FetchAhead(*this);
    if (Frozen()) return;
    ++frame;
    prevX = DrawnX();
    prevY = DrawnY();
    prevZ = DrawnZ();
    if (beamHitCountdown > 0) --beamHitCountdown;
    x += vx;
    y += vy;
    // StepRunner, inlined: the runner's own final class is stepped without a call through the
    // enemy. No script reaches a runner bullet, so its vanish always deletes it.
    if (CBulletRunner* runner = runner_.get()) {
        const TaskLife self(*this);
        const bool ok = runner->Run();
        if (!self.Alive()) return;  // deleted during the run; the runner went with it
        if (!ok) [[unlikely]] {
            runner_.reset();  // a library error ended it
        } else {
            runner = runner_.get();
            if (runner->TakeVanish() && !scriptBulletML) [[unlikely]] {
                delete this;
                return;
            }
            x += runner->VX();
            y += runner->VY();
        }
    }
    if (IsOutside(static_cast<float>(margin))) {
        delete this;
        return;
    }
    // WorkOutFrame's start, inlined: without a shown sprite it only clears the frame's flash.
    if (!visible || !sprite) {
        flashThisFrame_ = overlayThisFrame_ = false;
        shakeX_ = shakeY_ = 0.0f;
        return;
    }
    WorkOutFrame();
}

bool CEnemy::RunScript() {
    if (!coroutine_) {
        if (!scriptFailed_) return true;
        delete this;  // a coroutine that could not be made counts as ended
        return false;
    }
    TaskHandle self = Handle();
    g_CurrentEnemy = self;
    const bool yielded = coroutine_->Resume();
    if (!self) return false;  // its own script deleted it
    if (!yielded) {
        delete this;
        return false;
    }
    return true;
}

void CEnemy::WorkOutFrame() {
    flashThisFrame_ = overlayThisFrame_ = false;
    shakeX_ = shakeY_ = 0.0f;
    if (!visible || !sprite) return;  // the flash stays until a frame is shown
    if (autoLeftRight) {
        const float d = DrawnX() - prevX;
        if (d >= 1.0f)
            facing = -1;
        else if (d <= -1.0f)
            facing = 1;
    }
    if (damageMotion != -1 && hitFlash) {
        if (damageMotionTimer == 0) {
            damageMotionTimer = kDamageMotionFrames;
            frame = 0;
        }
        shownMotion_ = damageMotion;
    } else {
        shownMotion_ = damageMotionTimer > 0 ? damageMotion : motion;
    }
    if (sprite->kind == CSprite::kProfile) {
        sprite->SetMotion(shownMotion_);
        sprite->Step3D(DrawnX(), DrawnY(), frame, DrawnZ());
    }
    CopyHitRects();
    flashThisFrame_ = hitFlash != 0;
    // The flash's shake is drawn from the visual generator here, drawn or not, so a skipped draw
    // leaves the generator where a shown one does.
    shakeX_ = shakeY_ = 0.0f;
    if (flashThisFrame_ && g_Main) {
        shakeX_ = static_cast<float>(static_cast<int>(g_Main->random.Next() & 7) - 4);
        shakeY_ = static_cast<float>(static_cast<int>(g_Main->random.Next() & 7) - 4);
    }
    overlayThisFrame_ = hitFlash && !flashDrawn;
    flashDrawn = overlayThisFrame_ ? 1 : 0;
    if (hitFlash) hitFlag = 1;
    hitFlash = 0;
}

void CEnemy::Draw() {
    CheckSpriteSlot();
    if (!visible || !sprite) return;
    sprite->SetMotion(shownMotion_);
    const float dx = DrawnX() + shakeX_, dy = DrawnY() + shakeY_, dz = DrawnZ();
    const float degrees = angle * 360.0f;
    sprite->Draw3D(dx, dy, frame, dz, alpha, static_cast<float>(facing) * scaleX, scaleY, degrees, 0);
    if (overlayThisFrame_)
        sprite->Draw3D(dx, dy, frame, dz, 0.5f, static_cast<float>(facing) * scaleX, scaleY, degrees, 1);
}

void CEnemy::Damage(int32_t amount) {
    if (hitPoints < 1) return;
    hitFlash = 1;
    hitPoints -= amount;
    if (hitPoints > 0) {
        x += knockBackX;
        y += knockBackY;
    } else {
        Kill();
    }
}

void CEnemy::Kill() {
    if (deathVoice != -1) ReplayVoiceSlot(deathVoice);
    if (deathSound != -1) PlaySoundEffectSlot(deathSound);
    ScoreKill();
    Die();
}

void CEnemy::ScoreKill() {
    const bool ex = g_GameData && g_GameData->GetExMode() == 1;
    float m = 1.0f;
    int32_t combo = 0;
    if (ex && g_ShootingActorSeams.comboCount && g_ShootingActorSeams.comboCount(combo))
        m = static_cast<float>(combo) * 0.02f;
    const float product = static_cast<float>(scoreValue) * m;
    // Truncated toward zero; a product beyond the int range (a script's huge score) saturates.
    const int32_t points = product >= 2147483520.0f    ? 2147483647
                           : product <= -2147483648.0f ? -2147483647 - 1
                                                       : static_cast<int32_t>(product);
    AddWorldScore(points);
    ShowScorePopup(points, DrawnX(), DrawnY(), DrawnZ());
    if (ex && g_ShootingActorSeams.addCombo) g_ShootingActorSeams.addCombo(1);
}

// Explosions, drops and corpses appear where the enemy is shown: a child's own position is
// relative to its parent.
void CEnemy::Die() {
    new CEnemyCrash(DrawnX(), DrawnY(), DrawnZ(), explosionSize, explosionSize, dropType);
    if (deathMotion != -1)
        HandSpriteSlotTo(*new CEnemyDeath(LiveSprite(), deathMotion, DrawnX(), DrawnY(), DrawnZ()));
    delete this;
}

void CEnemy::Vanish() {
    new CEnemyCrash(DrawnX(), DrawnY(), DrawnZ(), explosionSize, explosionSize, kDropNone);
    delete this;
}

}  // namespace tolvimar
