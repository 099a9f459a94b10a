// The wipe between two screens: it photographs the screen as the previous frame finished it and
// wipes that picture away from left to right, the new screen showing behind it, while star
// particles spray from the wipe's edge. Drawn after every game and menu task.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "media/surface.h"

class CSprite;

class CSceneChange : public Task {
public:
    static constexpr int32_t kTaskKind = 45;
    static constexpr float kPriority = 50000.0f;

    // Only the whole part of the speed moves the wipe; a speed below 1 is taken as 1, so every
    // wipe ends. The sprite is the particles' (not owned; null: particles draw nothing).
    CSceneChange(float speed, CSprite* particle);

    void Update() override;
    // The part of the capture right of the wipe position, at its own place.
    void Draw() override;

    CSurface capture;
    CSprite* sprite;
    int32_t frameCounter = 0;
    int32_t position = 0;
    float speed;
};

class CSceneChangeSub : public Task {
public:
    static constexpr int32_t kTaskKind = 45;
    static constexpr float kPriority = 50000.0f;

    CSceneChangeSub(CSprite* sprite, int32_t x, int32_t y, int32_t vx, int32_t vy);

    // Flies and falls upward, shrinking by 0.1 a frame; gone at scale 0 (15 frames).
    void Update() override;
    void Draw() override;

    CSprite* sprite;
    int32_t frameCounter = 0;
    int32_t x, y;
    int32_t vx, vy;
    float scale = 1.5f;
};
