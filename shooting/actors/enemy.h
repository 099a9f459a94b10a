// The scripted enemy and the base of every enemy kind. Three sources move it at once: its own Lua
// coroutine, resumed once a frame with g_CurrentEnemy naming it, which steers it through the
// script functions; an optional BulletML runner that fires and moves it; and its own velocity,
// plus the stage's scroll when attached to the stage. Shots, beams, options and bombs damage it;
// when its hit points run out it scores, explodes with its drop and may leave a corpse.
//
// What drawing decides for play (facing, the damage motion and its timer, the hit rectangles of
// the shown frame, the hit flag) is worked out at the end of every update, drawn or not, so a
// skipped frame never changes play; Draw only shows it.
#pragma once

#include <cstdint>
#include <string>

#include "shooting/actor_caps.h"
#include "shooting/actors/collision.h"
#include "shooting/actors/life_gauge.h"
#include "shooting/bullet_runner_base.h"
#include "shooting/script_coroutine.h"

class CBulletDocument;

namespace tolvimar {

class CBulletRunner;

class CEnemy : public CCollision {
public:
    static constexpr int32_t kTaskKind = 22;
    static constexpr float kPriority = 1002.0f;
    static constexpr int32_t kDamageMotionFrames = 8;
    static constexpr int32_t kDefaultMargin = 16;

    // Links the enemy in at kind 22, priority 1002; the parameter is kept as `direction`.
    CEnemy(CSprite* sprite, int32_t motion, float x, float y, float z, float parameter);
    ~CEnemy() override;

    void Update() override;
    void Draw() override;

    // A new coroutine on the named global function (replacing any), given (motion, x, y, z,
    // parameter) at its first resume, which comes with the next update.
    void SetScript(const char* function);
    // Gives g_CurrentEnemy a runner on the world's document of that slot (replacing any, whose
    // speed, heading and velocity it takes on) and marks it attached by a script. An empty slot or a number
    // outside the ten attaches nothing.
    static void AttachBulletML(int32_t documentIndex);
    // Takes a runner (made on a fired bullet's state); its vanish command deletes the enemy.
    void AdoptRunner(CBulletRunner* runner);
    bool HasRunner() const { return runner_ != nullptr; }
    // The runner (its speed, heading and velocity move the enemy); null when there is none.
    CBulletRunner* Runner() const { return runner_.get(); }
    bool HasScript() const { return coroutine_ != nullptr; }

    virtual void Damage(int32_t amount);
    virtual void Kill();
    virtual void Die();
    virtual void Vanish();
    virtual void LoadLifeGauge(const char* picture, int32_t x, int32_t y) {}
    virtual int32_t GetParentStatus() { return 0; }
    virtual void SetSprite(CSprite* s) { sprite = s; }
    // A tail segment showing the motion, `spacing` frames of path behind the one ahead of it.
    virtual void AddTale(int32_t motion, int32_t spacing) {}
    virtual void CloseLifeBar() {}

    // SetSprite with the sprite of a slot of the application's sprite handler; the enemy drops it
    // (draws nothing) once the slot is released.
    void SetSpriteFromSlot(int32_t slot);
    // Shows the other enemy's sprite (and drops it with that sprite's slot, like the other does).
    void ShareSpriteOf(const CEnemy& other);
    // The motion shown by the last worked-out frame.
    int32_t ShownMotion() const { return shownMotion_; }

    // What every update of a runner's bullet reads or writes comes first, on the cache line that
    // follows the position (40 bytes): thousands of them update each frame.
protected:
    BulletRunnerPtr<CBulletRunner> runner_;

public:
    int32_t beamHitCountdown = 0;
    int32_t margin = kDefaultMargin;
    uint8_t moveAngle = 0;
    uint8_t attachToStage = 0;
    uint8_t autoLeftRight = 0;
    uint8_t visible = 1;
    uint8_t hitFlash = 0;
    uint8_t flashDrawn = 0;
    uint8_t hitFlag = 0;
    uint8_t scriptBulletML = 0;

protected:
    float shakeX_ = 0.0f, shakeY_ = 0.0f;  // the flash's shake of the worked-out frame
    bool flashThisFrame_ = false;
    bool overlayThisFrame_ = false;
    bool scriptFailed_ = false;  // a script was set but its coroutine could not be made

public:
    int32_t damageMotionTimer = 0;
    int32_t damageMotion = -1;
    int32_t facing = 1;

protected:
    // The gameplay half of drawing: facing, the shown motion and its timer, the hit rectangles of
    // the shown frame, the flash of this frame and the hit flag.
    void WorkOutFrame();
    // Whether the application holds the shooting tasks still (modal screen or time stop).
    static bool Frozen();
    // One resume of the coroutine (when there is one) with g_CurrentEnemy naming this enemy; an
    // ended script, or one whose coroutine could not be made, deletes the enemy. False when the
    // enemy is gone.
    bool RunScript();
    // One step of the runner and its movement; false when the enemy was deleted.
    bool StepRunner();

    // Forgets a slot sprite whose slot was released since it was set.
    void CheckSpriteSlot();
    // The kill's score: the value (times the combo's multiplier in EX mode) added to the score and
    // shown at the enemy, and the combo's tick.
    void ScoreKill();

    ScriptCoroutinePtr coroutine_;
    int32_t shownMotion_;

public:
    int32_t hitPoints = 1000;
    float knockBackX = 0, knockBackY = 0;
    int32_t status = 0;
    float explosionSize = 1.0f;
    int32_t deathMotion = -1;
    int32_t deathVoice = -1;
    int32_t deathSound = -1;
    int32_t dropType = 1;
    int32_t scoreValue = 500;
    float alpha = 1.0f;
    TaskHandle lifeGauge;
    std::string nextFunction;
    uint8_t nextFunctionFlag = 0;
    std::string timeOverFunction;  // kept for bosses; nothing runs it
};

// A bullet with actions of its own, fired by a runner: an enemy of the bullet sprite (motion 3)
// that only its runner moves. No script runs on it and none can reach it, so what only scripts set
// (a script, a slot sprite, riding the stage, turning to its path, a damage motion) keeps its
// starting value, and its update leaves out those steps; the rest is the enemy's update, in the
// same order, with the same results.
class CRunnerBullet final : public CEnemy {
public:
    CRunnerBullet(CSprite* sprite, float x, float y, float z, float parameter)
        : CEnemy(sprite, kMotion, x, y, z, parameter) {
        ++live_;
    }
    ~CRunnerBullet() override { --live_; }
    void Update() override;

    static constexpr int32_t kMotion = 3;
    // Bullets with actions of their own alive at once, and made in one frame: a document whose
    // bullets fire more such bullets would otherwise double them every frame (each new one takes
    // its first step in the frame it is made) until memory runs out. Past either, a fire is refused.
    static constexpr int32_t kMaxAlive = kRunnerBulletCap.maxAlive;
    static constexpr int32_t kMaxMadePerFrame = kRunnerBulletCap.maxPerFrame;
    static int32_t Alive() { return live_; }

private:
    static inline int32_t live_ = 0;
};

// From this many tasks on, an enemy's update asks the cache for the runner state of the enemies
// that update after it (their results are the same either way; tests lower it to reach the
// look-ahead with few bullets).
extern int32_t g_RunnerFetchAheadTasks;

// Plays a numbered sound effect or voice of the application once from its start (the same play as
// the script functions): an effect only when its restart guard has run out.
void PlaySoundEffectSlot(int32_t slot);
void ReplayVoiceSlot(int32_t slot);

}  // namespace tolvimar
