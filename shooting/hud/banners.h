// Display tasks that others create and forget: the start banner of a stage, the ticker band that
// scrolls a picture along the bottom of the menus, and the score popups that rise where points
// were earned.
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/figure/sprite_figure.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"

namespace tolvimar {

// A full-screen animation with a sound at frames 30 and 160; it ends with its motion.
class CReadyGo : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kTaskPriority = 500.0f;
    CReadyGo(const std::string& spriteFile, const std::string& firstSound, const std::string& secondSound);
    void Update() override;
    void Draw() override;

    CSprite sprite;
    CSound firstSound, secondSound;
    int32_t frame = 0;
};

// A picture scrolling endlessly from right to left, 2 pixels a frame, over a translucent black
// strip at height y; copies repeat every picture width + 32 pixels.
class CInformation : public Task {
public:
    static constexpr int32_t kTaskKind = 34;
    static constexpr float kTaskPriority = 9500.0f;
    static constexpr int32_t kGap = 32;
    CInformation(const std::string& pictureFile, float y);
    void Update() override;
    void Draw() override;

    CSurface picture;
    int32_t frame = 0;
    float scrollX = 0.0f;
    float bandY;
    float firstX;
};

// The live score popups: at most kMaxPopups exist.
extern int32_t g_AddScoreCount;

// The points just earned, rising from a game-space position and fading out; while more than
// kCrowd popups live, those older than 20 frames go at once. They stand still under the pause menu.
class CAddScore : public Task {
public:
    static constexpr int32_t kTaskKind = 14;
    static constexpr float kTaskPriority = 997.0f;
    static constexpr int32_t kMaxPopups = 100;
    static constexpr int32_t kCrowd = 80;

    // The popup, or null when kMaxPopups already live.
    static CAddScore* Create(float x, CSprite* digits, int32_t value, float y, float z);
    ~CAddScore() override;
    void Update() override;
    void Draw() override;

    // The scale of a popup showing `value` points: 1 + value x 0.0004 when that term is at least
    // 0.1, at most 4.
    static float ScaleOf(int32_t value);

    // The digits laid out as the figure would draw them, each drawn projected at its offset.
    class Figure : public CSpriteFigure {
    public:
        float x = 0, y = 0, z = 0;

    protected:
        void DrawMotion(int motion, int x, int y, float drawAlpha, float drawScale) override;
    };

    int32_t frame = 0;
    float x, y, z;
    float riseSpeed = -8.0f;
    Figure figure;

private:
    CAddScore(float x, CSprite* digits, int32_t value, float y, float z);
};

// A popup through the world's score digits; nothing without a world.
void ShowScorePopup(int32_t value, float x, float y, float z);

}  // namespace tolvimar
