// The pickups that explosions and cleared bullets leave: bonus items, whose worth grows while
// the player keeps collecting them and falls back when one escapes; tuna cans, bombs and extra
// lives that bounce off the field's edges a few times; and option items that give the player
// another option unit. Each tests itself against the world's player every frame; between lives
// (no player) nothing can be collected.
#pragma once

#include <cstdint>

#include "shooting/actors/collision.h"

namespace tolvimar {

enum class ItemKind { kBonus, kTuna, kOption, kBomb, kLife };

// Makes an item of the kind at a game-space position; a bonus item refused at the cap is paid
// at once instead.
void CreateItem(ItemKind kind, float x, float y, float z);

// Kind 18, priority 1010, one hit rectangle (-16, -16, 16, 16); the age counts every update,
// also under a modal screen, and is the frame drawn.
class CItem : public CCollision {
public:
    static constexpr int32_t kTaskKind = 18;
    static constexpr float kTaskPriority = 1010.0f;
    static constexpr float kPullRadius = 120.0f;

    CItem(float x, float y, CSprite* sprite, float z);

    int32_t age = 0;

protected:
    static bool Modal();
    static bool TimeStopped();
    // Moves toward the player by `pull` pixels when it is within the pull radius, else by
    // `drift` x the velocity (only when `driftAllowed`); nothing when exactly on the player.
    void Approach(const CCollision& player, float pull, float drift, bool driftAllowed);
    // Reverses the velocity on each axis that leaves the screen rectangle outward, one bounce
    // each, while bounces are left.
    void Bounce();
    void DrawLight() const;

    int32_t bounces_ = 0;
};

// The number of live bonus items (refused ones never count).
extern int32_t g_BonusItemCount;

class CBonusItem : public CItem {
public:
    static constexpr int32_t kMaxLive = 101;
    static constexpr int32_t kMinValue = 100;
    static constexpr int32_t kMaxValue = 1000;

    // The item, or null when more than 100 live: then its points are paid at once.
    static CBonusItem* Create(float x, float y, float z);
    ~CBonusItem() override;
    void Update() override;
    void Draw() override;

    float drawScale;

    // The worth of the next bonus item (a field of the run) and its points on this difficulty.
    static int32_t Value();
    static void SetValue(int32_t value);
    static int32_t Points();

private:
    CBonusItem(float x, float y, float z);
};

class CSpecialItem : public CItem {
public:
    CSpecialItem(float x, float y, CSprite* sprite, float z);
    void Update() override;
    void Draw() override;
    // What touching the player does: 3000 points.
    virtual void Collect();

protected:
    void DrawLarge();
    static void Pay(int32_t points, float x, float y, float z);
};

class CTunaItem : public CSpecialItem {
public:
    CTunaItem(float x, float y, float z);
    void Collect() override;
};

// A bomb (or, for C1UpItem, a life) up to 10; above 9 it pays points instead.
class CBombItem : public CSpecialItem {
public:
    CBombItem(float x, float y, float z);
    void Draw() override { DrawLarge(); }
    void Collect() override;
};

class C1UpItem : public CSpecialItem {
public:
    C1UpItem(float x, float y, float z);
    void Draw() override { DrawLarge(); }
    void Collect() override;
};

class COptionItem : public CItem {
public:
    COptionItem(float x, float y, float z);
    void Update() override;
    void Draw() override;

private:
    static void PlayCompanionVoice();
};

}  // namespace tolvimar
