// Two small effects of the life-simulation widgets: the popup that rises from a value that went
// up or down, showing by how much (red digits for a gain, blue for a loss), and the star that
// sparkles at the end of a counting life bar.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "media/figure/figure.h"
#include "media/figure/sprite_figure.h"

class CSprite;

// The figure counts to v from the number it shows now (also in the middle of a count).
void CountFigureTo(CFigure& figure, int32_t v);

class CAdvAddScore : public Task {
public:
    static constexpr int32_t kKind = 14;
    static constexpr float kPriority = 20000.0f;
    static constexpr int32_t kMaxAge = 256;

    // The amount (with its sign) drawn right-aligned at (x, y) with the digit motions of the
    // borrowed score sprite.
    CAdvAddScore(float x, float y, CSprite* scoreSprite, int64_t amount);
    // 1 + amount x 0.0004 from an amount of 250 up, at most 2; 1 below (so a loss always 1).
    static float ScaleFor(int64_t amount);

    // Rises a pixel and fades by 2 a frame; ends when faded out or older than 256 frames.
    void Update() override;
    void Draw() override;

    int32_t age = 0;
    float x = 0.0f, y = 0.0f;
    float speedY = -1.0f;
    CSpriteFigure figure;
};

class CStarEffect : public Task {
public:
    static constexpr int32_t kKind = 20;
    static constexpr float kPriority = 7010.0f;

    // Borrows the sprite; moves by (1, -1), shrinking by 0.01 and fading by 0.04 a frame, and
    // ends when faded out (25 frames). Still while CMain's modal flag is set.
    CStarEffect(float x, float y, CSprite* sprite);
    void Update() override;
    void Draw() override;

    CSprite* sprite = nullptr;
    float x = 0.0f, y = 0.0f;
    float dx = 1.0f, dy = -1.0f;
    float alpha = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t frame = 0;
};
