// Screen layers: a task that shows one sprite centred on the screen, fades its alpha towards a
// target, moves with integer easing, cross-fades between two motions (flip or dissolve), loops a
// movie from a frame named in its file name, and can run a script coroutine of its own.
//
// The script API sets the public fields directly (position, move, alpha target and step, scales,
// angle, motions and cross-fade, easing, visibility, script). Scripts reach a layer through
// CLayerHandler, never through a kept pointer.
#pragma once

#include <cstdint>

#include "core/task/task.h"

class CLuaThread;
class CSprite;

class CLayer : public Task {
public:
    static constexpr float kPriority = 3000.0f;
    static constexpr int32_t kKind = 8;

    enum Easing : int32_t { kEaseOut = 2, kEaseIn = 3 };
    enum CrossFade : int32_t { kFlip = 1, kDissolve = 2 };

    // Makes and owns a sprite loaded from the data folder. "(L<n>)" in the name loops a movie
    // from frame n once it reaches its last frame; "(A)" takes the movie's right half as alpha.
    CLayer(uint8_t creationFlag, const char* name);
    // Shows a sprite owned elsewhere (a sprite handler's).
    explicit CLayer(CSprite* shown);
    ~CLayer() override;

    // Nothing while the application object is modal. Counts the frame; when visible: resumes the
    // script once (the layer deletes itself when it has ended), steps alpha, cross-fade and move,
    // and steps the sprite.
    void Update() override;
    // When visible: applies the movie loop, then draws the sprite at the screen centre plus the
    // position (and the shake), plain or through the running cross-fade.
    void Draw() override;

    CLuaThread* script = nullptr;  // owned
    CSprite* sprite = nullptr;
    bool ownsSprite = false;
    bool visible = true;
    int32_t frameCounter = 0;
    int32_t motion = 0;
    int32_t previousMotion = -1;
    float crossFade = 0;  // counts down by 0.1 an update while above 0
    float x = 0, y = 0;   // offset from the screen centre
    float depth = 1024.0f;
    float extraX = 0, extraY = 0;
    float alpha = 1.0f, alphaTarget = 1.0f, alphaStep = 0.05f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float angle = 0;  // degrees
    int32_t moveCounter = 0, moveSteps = 1;
    float moveOriginX = 0, moveOriginY = 0, moveTargetX = 0, moveTargetY = 0;
    int32_t easing = 0;
    int32_t crossFadeKind = 0;
    uint8_t creationFlag = 0;
    bool centred = true;
    bool rightHalfAlpha = false;
    bool movieLoop = false;
    int32_t movieLoopFrame = 0;
    bool movieLoopPaused = false;

private:
    void StepMove();
    void ApplyMovieLoop();
    void DrawMotion(int index, int px, int py, float drawAlpha, float drawScaleX);

    bool resuming_ = false;  // the script is running: deleting the layer now leaves it to Update
};

// Reads the layer marks of a file name: "(L" sets the loop flag; the decimal number after it up
// to the next ")" (when that is at least three characters after "(L") is the loop frame.
// "(A)" sets the right-half alpha flag.
struct LayerNameMarks {
    bool movieLoop = false;
    int32_t movieLoopFrame = 0;
    bool rightHalfAlpha = false;
};
LayerNameMarks ReadLayerNameMarks(const char* name);
