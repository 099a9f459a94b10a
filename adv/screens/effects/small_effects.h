// Small tasks that decorate the adventure screens: dust floating over an image layer, a falling
// star, a small additive flash, a one-shot sprite animation, a picture that follows the mouse
// as the cursor, and the holder of the shared effect sprites. All but the cursor and the holder
// end by deleting themselves. None of them moves or fades while CMain's modal flag is set.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/sprite.h"

class CAdvLayer;

// One dust particle over a layer: kind and priority (+ 0.01) of the layer; it deletes itself
// once the layer is gone. Position in the layer's picture, wrapped into the screen.
class CAdvDustEffect : public Task {
public:
    // (x, y) in the layer's picture; direction in turns. Draws the speed, phase, brightness and
    // phase step from CMain's generator in that order.
    CAdvDustEffect(CAdvLayer* layer, float x, float y, float direction);

    void Update() override;
    // Draws one random number of CMain's generator: one in 1000 shows the holder's small flash.
    void Draw() override;

    int32_t phase = 0, phaseStep = 0;
    float x = 0, y = 0, dx = 0, dy = 0;
    float brightness = 0, twinkle = 0.5f, wobble = 0, direction = 0, speed = 0, wobbleStep = 0.0001f;
    TaskHandle layer;
};

// A falling star (25 frames) and a small additive flash (20 frames), both at priority 11000 with
// a borrowed sprite. The creator may change the movement and the scale after construction.
class CStarEffect2 : public Task {
public:
    static constexpr int32_t kTaskKind = 20;
    static constexpr float kPriority = 11000.0f;
    CStarEffect2(CSprite* sprite, float x, float y);
    void Update() override;
    void Draw() override;

    CSprite* sprite = nullptr;
    int32_t frame = 0;
    float x = 0, y = 0, dx = 0, dy = 1.0f;
    int32_t motion = 0;
    float alpha = 1.0f, angle = 0, scaleX = 0.1f, scaleY = 0.1f;

protected:
    CStarEffect2(CSprite* sprite, float x, float y, float scaleX, float scaleY);
    void DrawSprite(int blendKind, float drawX, float drawY);
    // One frame of movement and fading.
    void Step(float fade);
};

class CSmallFlashEffect : public CStarEffect2 {
public:
    CSmallFlashEffect(CSprite* sprite, float x, float y, float scaleX, float scaleY);
    void Update() override;
    void Draw() override;
};

// A one-shot motion of a sprite: deleted in the first update past the end of the motion. It also
// stops while CMain's countdown runs. A sprite that holds nothing to play (not loaded) ends at
// its first update.
class CNormalEffect : public Task {
public:
    static constexpr int32_t kTaskKind = 20;
    static constexpr float kPriority = 4500.0f;
    // Borrows the sprite.
    CNormalEffect(CSprite* sprite, int motion, float x, float y, float scaleX, float scaleY);
    // Loads its own sprite from the file.
    CNormalEffect(int motion, float alpha, float scaleX, float scaleY, const std::string& file, float x,
                  float y);
    ~CNormalEffect() override;

    void Update() override;
    void Draw() override;

    CSprite* sprite = nullptr;
    uint8_t ownsSprite = 0;
    int32_t frame = 0;
    float x = 0, y = 0, scaleX = 1.0f, scaleY = 1.0f, alpha = 1.0f;
    int32_t motion = 0;
};

// The picture cursor: drawn at the mouse position plus the offset.
class CAdvGraphicMouseCursor : public Task, public IAdvMouseCursor {
public:
    static constexpr int32_t kTaskKind = 59;
    static constexpr float kPriority = 3190.0f;
    CAdvGraphicMouseCursor(const std::string& picture, float offsetX, float offsetY);
    void Update() override;
    void Draw() override;

    float mouseX = 0, mouseY = 0, offsetX = 0, offsetY = 0;
    CSprite sprite;
};

// The holder of the shared effect sprites (explosion, small flash, glow, fire); the engine makes
// one and keeps it. It counts frames and draws nothing.
class CAdvEffectControler : public Task, public IAdvEffectController {
public:
    static constexpr const char* kExplosionFile = "system\\programEffects\\explosion\\explosion1.ssf";
    static constexpr const char* kSmallFlashFile = "system\\programEffects\\flash\\smallFlash1.png";
    static constexpr const char* kGlowFile = "system\\programEffects\\glow\\glow1.ssf";
    static constexpr const char* kFireFile = "system\\programEffects\\fire\\fire1.ssf";

    CAdvEffectControler();
    void Update() override { ++frame; }
    void Draw() override {}
    // A one-shot of the glow sprite, motion 1, scale 2 x 2, at the priority.
    void SpawnGlow(float priority, int x, int y) override;

    CSprite explosion, smallFlash, glow, fire;
    // The gauge's one-shot effect picture: each gauge with an effect picture loads it here, and
    // the effects of every gauge borrow it for as long as the holder lives.
    CSprite gaugeEffect;
    int32_t frame = 0;
};

// The engine's effect holder, or null.
CAdvEffectControler* AdvEffectHolder();
