// The small effects around the player: the glows that ride on the player (the half-charge flash,
// the full-charge glow, the hit-area marker of an entry), the fading stars the player leaves
// while it flies in and the tumbling picture of a lost option unit.
#pragma once

#include <cstdint>

#include "shooting/effects/effects.h"

class CSprite;

namespace tolvimar {

// Drawn at the world's current player plus an offset; without a player it ends. A non-looping
// effect stops at its motion's end, and deletes itself there when asked to.
class CPlayerEffect : public Task {
public:
    static constexpr int32_t kTaskKind = 20;
    static constexpr float kTaskPriority = 1100.0f;

    CPlayerEffect(CSprite* sprite, float offsetX, float offsetY, float scaleX, float scaleY, bool loop,
                  bool deleteAtEnd);
    void Update() override;
    void Draw() override;

    CSprite* sprite;
    float offsetX, offsetY;
    float scaleX, scaleY;
    bool loop, deleteAtEnd;
    int32_t motion = 0;
    int32_t frame = 0;
    float alpha = 1.0f;

private:
    bool PastEnd() const;
};

// A star that turns and fades out over 25 frames.
class CStarEffect3D : public CEffectTask {
public:
    static constexpr float kTaskPriority = 11000.0f;
    CStarEffect3D(CSprite* sprite, float x, float y, float z);
    void Update() override;
    void Draw() override;

    float alpha = 1.0f;
    float angle = 0.0f;  // turns
    float vx = 0.0f, vy = 0.0f;
};

// A lost option unit tumbling down and back while it grows, for 120 frames.
class COptionDeadEffect : public CEffectTask {
public:
    static constexpr float kTaskPriority = 1100.0f;
    static constexpr int32_t kMotion = 2;
    static constexpr int32_t kFrames = 120;
    COptionDeadEffect(CSprite* sprite, float x, float y, float z);
    void Update() override;
    void Draw() override;

    float angle = 0.0f;  // turns
    float vx = -3.0f, vy = 3.0f, vz = 0.0f;
};

}  // namespace tolvimar
