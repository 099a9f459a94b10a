// The scenery of a stage and the backdrops of menus and story sequences.
//
// Parallax layers tile a picture or a sprite motion horizontally; each frame they scroll by the
// world's scroll velocity divided by their depth plus their own speed, wrap after one tile, and
// shift vertically against the camera by half its height over the depth, so near layers move
// faster than far ones. A depth of 0 never moves. The second picture kind never moves sideways.
// Background elements move by their own velocity plus the world's scroll and wrap between two x
// bounds (or end beyond them); they and the sprite layers take their sprite, velocity, priority,
// loop flag and bounds from the background defaults that scripts fill first.
//
// Sprites of the defaults, layers and elements are held as checked slot references: a sprite slot
// released while a layer still uses it leaves the layer drawing nothing.
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/layer/object_handlers.h"
#include "media/surface.h"
#include "shooting/actors/collision.h"

namespace tolvimar {

struct BackgroundDefaults {
    int32_t left = -8192, right = 8192;
    int32_t top = -4608, bottom = 4608;
    CSlotSprite sprite;
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float priority = 100.0f;
    uint8_t loop = 1;
};

// One record for the whole program; its values carry over from stage to stage.
extern BackgroundDefaults g_BackgroundDefaults;
void ResetBackgroundDefaults();

// The values every parallax layer keeps.
struct ParallaxValues {
    float x = 0, y = 0;
    float depth = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float ownSpeed = 0;
    float verticalBase = 0;
};

class CParallaxLayer : public Task {
public:
    static constexpr int32_t kTaskKind = 7;
    static constexpr float kTaskPriority = 100.0f;

    explicit CParallaxLayer(const ParallaxValues& values);

    bool Scaled() const { return scaleX != 1.0f || scaleY != 1.0f; }

    int32_t frame = 0;
    float scrollX = 0, scrollY = 0;
    float ownSpeed, verticalBase;
    float x, y;
    float scaleX, scaleY;
    float lastStep = 0;
    float depth;
    int32_t tileWidth = 0, tileHeight = 0;

protected:
    // One frame of scrolling (nothing while a modal screen or a time stop holds the game).
    // Sideways only when `sideways`; the frame counter rises after the test, or before it when
    // `countWhileFrozen`.
    void Scroll(bool sideways, bool countWhileFrozen);
};

class CStageBackground : public CParallaxLayer {
public:
    CStageBackground(const std::string& pictureFile, const ParallaxValues& values);
    void Update() override;
    void Draw() override;

    CSurface picture;

protected:
    // One copy of the picture at the layer's place plus dx.
    void DrawCopy(float dx);
};

// The picture layer that only follows the camera: its sideways scroll stays 0.
class CStageBackground2 : public CStageBackground {
public:
    using CStageBackground::CStageBackground;
    void Update() override;
    void Draw() override;
};

class CStageBackgroundSprite : public CParallaxLayer {
public:
    // The defaults' sprite, its motion tiled every tileWidth pixels.
    CStageBackgroundSprite(int32_t motion, int32_t tileWidth, const ParallaxValues& values);
    void Update() override;
    void Draw() override;

    CSlotSprite sprite;
    int32_t motion;
};

// The full-screen picture behind a story sequence in a stage.
class CAdvBackground : public Task {
public:
    static constexpr int32_t kTaskKind = 8;
    static constexpr float kTaskPriority = 100.0f;

    explicit CAdvBackground(const std::string& pictureFile);
    void Update() override;
    void Draw() override;

    CSurface picture;
    int32_t frame = 0;
};

// The backdrop of the menu screens: one picture for normal mode, another for EX mode.
class CMenuBack : public Task {
public:
    static constexpr int32_t kTaskKind = 6;
    static constexpr float kTaskPriority = 200.0f;

    CMenuBack();
    void Update() override;
    void Draw() override;

    CSurface picture;
    int32_t frame = 0;
};

// One scenery element: the defaults' sprite, velocity, loop flag, x bounds and priority.
class CStageBG : public CCollision {
public:
    static constexpr int32_t kTaskKind = 7;

    CStageBG(int32_t motion, float x, float y, float z, float scaleX, float scaleY, float alpha, int32_t left,
             int32_t right);
    void Update() override;
    void Draw() override;

    CSlotSprite spriteRef;
    uint8_t loop;
    float alpha;
    int32_t left, right;
};

}  // namespace tolvimar
