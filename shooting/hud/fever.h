// Fever mode and the pictures of combo milestones. A combo milestone from 100 on shows the
// character's cut-in and starts fever (or extends the running one by a minute): different music,
// a pulsing title that slides in and out, streaks across the screen and the stage script's fever
// function resumed once a frame. A combo break shortens the fever to its slide-out.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "shooting/hud/score.h"
#include "shooting/script_coroutine.h"

class CSprite;

namespace tolvimar {

// A combo milestone: the voice slot it plays, the medal it awards (-1 none), the cut-in motion
// and its y (motion -1: no cut-in, no fever).
struct ComboMilestone {
    uint32_t count;
    int32_t voice;
    int32_t medal;
    int32_t cutInMotion;
    int32_t cutInY;
};
// The milestone of a count before the addition, or null.
const ComboMilestone* ComboMilestoneOf(uint32_t countBefore);

class CFever : public Task, public IComboFever {
public:
    static constexpr int32_t kTaskKind = 20;
    static constexpr float kTaskPriority = 800.0f;
    static constexpr int32_t kLength = 3600;
    static constexpr const char* kMusicFile = "bgm\\fever.ogg";
    static constexpr int32_t kSlideFrames = 30;

    // Plays the bomb and fever sounds, starts the fever music and the stage's fever function, and
    // becomes the world's fever.
    CFever();
    ~CFever() override;
    void Update() override;
    void Draw() override;
    void SetFrameAndLength(int32_t f, int32_t l) override {
        frame = f;
        length = l;
    }
    bool RunsFunction() const { return thread != nullptr; }

    int32_t frame = 0;
    int32_t length = kLength;
    float slideX = 0.0f;
    float titleX = 0.0f, titleY = 50.0f;
    ScriptCoroutinePtr thread;
};

// The character's full-screen cut-in of a milestone, shown for 360 frames.
class CComboCutin1 : public Task {
public:
    static constexpr int32_t kTaskKind = 20;
    static constexpr float kTaskPriority = 700.0f;
    static constexpr int32_t kFrames = 360;
    CComboCutin1(CSprite* sprite, int32_t motion, int32_t y);
    void Update() override;
    void Draw() override;

    CSprite* sprite;  // not owned
    int32_t frame = 0;
    int32_t x = 0, y;
};

// A streak of fever mode: the bullet set's streak motion at a projected point for 15 frames.
class CComboLine : public Task {
public:
    static constexpr int32_t kTaskKind = 19;
    static constexpr float kTaskPriority = 1156.0f;
    static constexpr int32_t kFrames = 15;
    static constexpr int32_t kMotion = 40;
    CComboLine(float x, float y, float z);
    void Update() override;
    void Draw() override;

    CSprite* sprite;  // not owned
    int32_t frame = 0;
    float x, y, z;
};

}  // namespace tolvimar
