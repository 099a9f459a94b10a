// The ship the player steers. A life is a chain of state tasks that replace each other: the
// entering state flies in from the left, the normal state can be hit and grazes, the dying state
// tumbles away, the returning state flies in again after a death and cannot be hit for its first
// 241 frames. Each state builds the next from its own fields and deletes itself; the world's
// `player` names the current state (none between a death and the next state). The EX twins
// fly faster and fire the EX volley.
//
// What the player fires, its option units' fighting and drawing, and its bombs belong to parts
// built beside it: the player reaches them through PlayerSeams. Its input comes from the
// application's input object, so recorded and scripted input drive it; nothing that play
// depends on is worked out while drawing.
#pragma once

#include <cstdint>
#include <string>

#include "shooting/actors/collision.h"
#include "shooting/world.h"

class CInput;
class CSprite;

namespace tolvimar {

class CPlayer;
class CPlayerEffect;

// An option unit flying beside the player. The player keeps two; `optionCount` says how many
// are in use, from the first. Its behaviour lives in shooting/actors/options.cpp and volleys.cpp.
struct OptionUnit {
    // One frame of the unit: its own fight (by the player's type) and one step toward the place.
    void MoveToward(float targetX, float targetY, float speed);
    void Draw() const;
    // The unit's shot (nothing without a player in the world).
    void Fire() const;

    float x = 0, y = 0, z = 0;
    int32_t flash = 0;
    float heat = 0;
    float alpha = 0;
    uint8_t active = 0;
    TaskHandle target;
};

// The player's volleys, option units and bombs, filled by the parts that build them. An empty
// entry means that part is not in this build: nothing is fired, the units stay where they are
// and no bomb starts (the stock is then not spent).
struct PlayerSeams {
    // One shot volley of the player's type (EX when player.IsEx()); with options the units fire.
    void (*fireShot)(CPlayer& player, bool withOptions) = nullptr;
    // One charged volley.
    void (*fireChargedVolley)(CPlayer& player, bool withOptions) = nullptr;
    // Bursts the charged beams in flight (the charge of types 0 and 1 was let go).
    void (*burstChargedBeams)() = nullptr;
    // One step of the units in use toward their normal or charged formation.
    void (*formOptions)(CPlayer& player, bool charged) = nullptr;
    // Draws the units in use.
    void (*drawOptions)(CPlayer& player) = nullptr;
    // The player's bomb showing one of the character's bomb pictures.
    void (*startBomb)(CSprite* picture) = nullptr;
    // The script's bomb with a picture file of its own.
    void (*startScriptBomb)(const std::string& pictureFile) = nullptr;
};
extern PlayerSeams g_PlayerSeams;

// The fields one state hands to the next.
struct PlayerFields {
    CInput* input = nullptr;
    CSprite* sprite = nullptr;
    int32_t optionCount = 0;
    int32_t bombs = 0;
    bool normalPlay = true;
    int32_t bombPicture = 0;
};

class CPlayer : public CCollision, public IShootingPlayer {
public:
    static constexpr int32_t kTaskKind = 10;
    static constexpr float kPriority = 1000.0f;
    static constexpr int32_t kGlowLimit = 20;
    static constexpr int32_t kChargeFrames = 50;
    static constexpr int32_t kLingerFrames = 10;
    static constexpr int32_t kGrazeFrames = 3;
    static constexpr int32_t kIdleAfter = 120;
    static constexpr int32_t kMaxOptions = 2;
    static constexpr int32_t kLastBombPicture = 5;
    // Motions of the player sprite.
    enum Motion : int32_t {
        kStill = 0,
        kForward = 1,
        kBack = 2,
        kReturning = 3,
        kCharged = 4,
        kIdle = 5,
        kGrazing = 6,
        kFalling = 7
    };

    CPlayer(float x, float y, float z, const PlayerFields& fields, bool ex);
    ~CPlayer() override;
    // Player states alive at once (each player has one: a new state replaces the old).
    static int32_t Alive() { return live_; }

    void Update() override;
    void Draw() override;

    // Speeds of the player's type, written to both velocity components.
    virtual void SetSpeedByType();
    virtual void FireShot(bool withOptions);
    virtual void FireChargedVolley(bool withOptions);
    // Ends the charge's glow and flash (and, for types 0 and 1, the charged beams in flight).
    virtual void CancelCharge();
    virtual bool IsUp() const;
    virtual bool IsDown() const;
    virtual bool IsLeft() const;
    virtual bool IsRight() const;
    virtual bool IsShot() const;
    virtual bool IsSecondShot() const;
    virtual bool IsBomb() const;

    // True when the player was already out of hit points; else one is taken and the answer is
    // whether any are left.
    bool Hit();

    // IShootingPlayer
    float DrawnX() const override { return CCollision::DrawnX(); }
    float DrawnY() const override { return CCollision::DrawnY(); }
    int32_t Bombs() const override { return bombs; }
    void SetBombs(int32_t n) override { bombs = n; }
    // An option item taken: one more unit while fewer than the type's maximum are in use, else
    // points for the item.
    void AddOption() override;
    int32_t OptionLevel() const override { return optionCount; }

    bool IsEx() const { return ex_; }
    // The graze half-size for the difficulty and the lives left of the run.
    static int32_t GrazeReach(int32_t difficulty, int32_t lives);
    // The fields the next state takes over.
    PlayerFields Fields() const;
    // The motion the player sprite shows, worked out in the update.
    int32_t ShownMotion() const { return shownMotion_; }

    int32_t glowLevel = 0;
    int32_t grazeTimer = 0;
    int32_t curse = 0;
    uint8_t normalPlay = 1;
    int32_t linger = 0;
    int32_t shotPhase = 0;
    int32_t charge = 0;
    int32_t volleyPhase = 0;
    int32_t shotInterval = 5, volleyInterval = 4;
    int32_t hitPoints = 1;
    int32_t bombPicture = 0;
    int32_t stillFrames = 0;
    CInput* input;
    OptionUnit options[kMaxOptions];
    int32_t bombs;
    int32_t optionCount;
    TaskHandle chargeGlow, chargeFlash;

protected:
    // The world's sprites the states draw with.
    static CSprite* WorldSprite(::WorldSprite which);
    static int32_t PlayerType();
    void PlayEntrySound();
    // A star at a jittered place around the player (visual jitter only).
    void LeaveStar();
    // The normal state at this state's place with its fields; it becomes the world's player.
    void BecomeNormal();
    void DeleteChargeEffects();
    void DrawSpriteAndAura(int32_t motion);

private:
    void ShotLogic();
    void TryBomb();
    void Move();
    void FollowWithCamera();
    void ChooseMotion();

    bool ex_;
    int32_t shownMotion_ = kStill;
    static inline int32_t live_ = 0;
};

// The state that can be hit: grazes and hits against enemies and enemy bullets.
class CNormalPlayer : public CPlayer {
public:
    CNormalPlayer(float x, float y, float z, const PlayerFields& fields, bool ex = false);
    void Update() override;

private:
    void TestContacts();
    void Die();
};

class CNormalPlayerEx : public CNormalPlayer {
public:
    CNormalPlayerEx(float x, float y, float z, const PlayerFields& fields);
};

// Flies in from the left edge to x -198 in 91 frames, then becomes the normal state.
class CAppearingPlayer : public CPlayer {
public:
    static constexpr float kStartX = -562.0f;
    static constexpr float kEndX = -200.0f;
    static constexpr float kStep = 4.0f;

    CAppearingPlayer(CInput* input, CSprite* sprite, int32_t optionCount, int32_t bombs, bool normalPlay,
                     bool ex = false);
    void Update() override;
    void Draw() override;
    void FireShot(bool) override { CPlayer::FireShot(false); }
    void FireChargedVolley(bool) override { CPlayer::FireChargedVolley(false); }
};

class CAppearingPlayerEx : public CAppearingPlayer {
public:
    CAppearingPlayerEx(CInput* input, CSprite* sprite, int32_t optionCount, int32_t bombs, bool normalPlay);
};

// Tumbles down-left for 181 frames, then hands over to the returning state, the game over or (the
// staff-roll player) the stage's end.
class CDeadPlayer : public CPlayer {
public:
    static constexpr float kTaskPriority = 11000.0f;
    static constexpr uint32_t kFrames = 181;

    CDeadPlayer(float x, float y, float z, const PlayerFields& fields, bool ex = false);
    void Update() override;
    void Draw() override;
};

class CDeadPlayerEx : public CDeadPlayer {
public:
    CDeadPlayerEx(float x, float y, float z, const PlayerFields& fields);
};

// Flies in again after a death with 3 bombs and no options; no graze or hit tests for 241 frames.
class CRevivalPlayer : public CPlayer {
public:
    static constexpr int32_t kFrames = 240;
    static constexpr int32_t kDriftFrames = 50;
    static constexpr int32_t kBombs = 3;

    CRevivalPlayer(CInput* input, CSprite* sprite, bool normalPlay, bool ex = false);
    void Update() override;
    void Draw() override;
    void FireShot(bool) override { CPlayer::FireShot(false); }
    void FireChargedVolley(bool) override { CPlayer::FireChargedVolley(false); }

    int32_t revivalFrames = 0;
};

class CRevivalPlayerEx : public CRevivalPlayer {
public:
    CRevivalPlayerEx(CInput* input, CSprite* sprite, bool normalPlay);
};

// The bomb picture file of a character (type 0-3) as the seen-pictures record names it;
// picture 0-5. Empty for other types.
std::string BombPictureName(int32_t playerType, int32_t picture);

// Creates the entering state for the current game record (EX twin in EX mode) and makes it the
// world's player: the stored option level (at least 1 on easy), the stored bombs.
CAppearingPlayer* CreateEnteringPlayer(bool normalPlay);

}  // namespace tolvimar
