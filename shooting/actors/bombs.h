// Bombs. The player's bomb first freezes the game for 60 frames while the character's cut-in
// plays over a darkened screen and streaks flash (CBomb1, 75 frames), then hands over to the
// damage stage (CBomb1B): for 241 updates every collidable enemy and boss on the game plane takes
// damage, every enemy bullet becomes a bonus item, the bomb picture fills the screen, the screen
// quakes, rings of stars fly out and large explosions go off. The script's bomb (CBomb1C) is the
// damage stage alone with a picture of its own. While any of them runs the world's `bombRunning`
// is set, without a gap between the two stages.
//
// Every bomb task is of kind 19 and stands still only under a modal screen: it ignores the time
// stop it starts. The explosions' points come from the world's generator (their bonus items are
// play); the streaks' from CMain's.
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/sprite.h"

namespace tolvimar {

constexpr int32_t kBombKind = 19;

// The freeze and cut-in.
class CBomb1 : public Task {
public:
    static constexpr float kPriority = 1155.0f;
    static constexpr int32_t kTimeStop = 60;
    static constexpr int32_t kLastFrame = 75;
    // Sets `bombRunning`, marks the picture centred, plays the bomb sound, stops time for 60 frames.
    explicit CBomb1(CSprite* picture);
    void Update() override;
    void Draw() override;

    CSprite* picture;  // the world's, not owned
    uint32_t frame = 0;
};

// A streak of the freeze: 15 frames of the bullet sprite's motion 24.
class CBombLine : public Task {
public:
    static constexpr float kPriority = 1156.0f;
    static constexpr uint32_t kLastFrame = 14;
    CBombLine(float x, float y, float z);
    void Update() override;
    void Draw() override;

    CSprite* sprite;
    float x, y, z;
    uint32_t frame = 0;
};

// What the player's and the script's damage stages share: the picture's curves, the damage, the
// conversion of bullets, the explosions and the star rings, and the end after 241 updates.
class CBombStage : public Task {
public:
    static constexpr float kPriority = 996.0f;
    static constexpr uint32_t kLastFrame = 240;
    static constexpr uint32_t kRingEvery = 20;
    static constexpr uint32_t kExplosionEvery = 40;
    static constexpr uint32_t kFadeOutFrom = 180;
    // Damage per update on easy and on the other difficulties.
    static constexpr int32_t kEasyDamage = 4;
    static constexpr int32_t kDamage = 2;

    ~CBombStage() override;  // clears `bombRunning`
    void Update() override;
    void Draw() override;

    CSprite* picture;
    float scale = 0, alpha = 0, angle = 0;  // angle in turns
    uint32_t frame = 0;

protected:
    // Sets `bombRunning`, starts the quake and plays the second bomb sound. The picture fades in
    // over `fadeFrames` (the sum 1 + .. + fadeFrames is `fadeTotal`) and turns by `turn` a frame
    // while it fades out.
    CBombStage(CSprite* picture, int32_t fadeFrames, int32_t fadeTotal, float turn);
    // Called once when the stage has run its 241 updates, before it deletes itself.
    virtual void Finished() {}

private:
    void Animate();
    void Strike();
    void Ring();

    int32_t fadeFrames_, fadeTotal_;
    float turn_;
};

// The player's damage stage: a flash over the fading-in picture; its end awards medal 0.
class CBomb1B : public CBombStage {
public:
    explicit CBomb1B(CSprite* picture);
    void Update() override;
    void Draw() override;

    float flashAlpha = 1.0f, flashScale = 1.0f;

protected:
    void Finished() override;

private:
    bool FlashShown() const { return frame < 31 && flashAlpha > 0.0f; }
};

// The script's bomb with a picture file of its own (seen in the gallery from now on).
class CBomb1C : public CBombStage {
public:
    explicit CBomb1C(const std::string& pictureFile);

    CSprite ownPicture;
};

// A star of a ring: flies from the field's centre at 8 a frame for 100 frames, growing.
class CBombStar : public Task {
public:
    static constexpr float kPriority = 510.0f;
    static constexpr uint32_t kLastFrame = 100;
    explicit CBombStar(float direction);
    void Update() override;
    void Draw() override;

    CSprite* sprite;
    float x = 0, y = 0, z = 1024.0f;
    float vx, vy;
    uint32_t frame = 0;
};

// Fills the player's bomb seams.
void InstallPlayerBombs();

}  // namespace tolvimar
