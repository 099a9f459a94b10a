// Story sequences inside the shooting game. While a skippable sequence runs, the world's
// adventure flag holds the stage's coroutine, the player and the pause; clearing the flag hands
// control back.
//
// - CAdv runs a Lua function as a coroutine, one resume a frame, showing its text through the
//   adventure engine's message window. Cancel skips it.
// - CAdvThread runs a Lua function beside the stage: no flag, no skip.
// - CAdvSystem makes the scenario interpreter run a label until the scenario stops itself
//   (PLAYEND); cancel skips it. The interpreter then reads on where it stood before.
//
// A skippable sequence leaves no trace in play: the input stream is suspended while CAdv runs
// (nothing recorded, nothing played back), and the world's generator is seeded again from its
// stored text when CAdv ends, so the stage after it draws the same numbers watched or skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adv/script/adv_script.h"
#include "core/task/task.h"
#include "media/surface.h"
#include "shooting/script_coroutine.h"

namespace tolvimar {

// The skip label's place and its pulse: alpha (sin(frame x 0.05) + 1) / 2.
struct SkipLabel {
    static constexpr float kX = 820.0f, kY = 16.0f;
    static float Alpha(uint32_t frame);
    // The world's label, or the sequence's own picture when it loaded one.
    static void Draw(const CSurface* own, uint32_t frame);
};

class CAdv : public Task {
public:
    static constexpr int32_t kTaskKind = 40;
    static constexpr float kPriority = 4105.0f;
    static constexpr int kSkipLock = 60;
    static constexpr float kWipeSpeed = 24.0f;

    // ownSkipPicture: the label is "text\textskip2.png" instead of the world's.
    CAdv(const char* function, bool ownSkipPicture);
    ~CAdv() override;

    void Update() override;
    void Draw() override;

    uint32_t frameCounter = 0;
    uint8_t ownSkipPicture;
    std::unique_ptr<CSurface> skipPicture;

private:
    ScriptCoroutinePtr coroutine_;
};

class CAdvThread : public Task {
public:
    static constexpr int32_t kTaskKind = 40;
    static constexpr float kPriority = 4105.0f;

    explicit CAdvThread(const char* function);
    ~CAdvThread() override;

    void Update() override;
    void Draw() override {}

    int32_t frameCounter = 0;

private:
    ScriptCoroutinePtr coroutine_;
};

class CAdvSystem : public Task {
public:
    static constexpr int32_t kTaskKind = 41;
    static constexpr float kPriority = 4105.0f;

    CAdvSystem(const std::string& label, bool ownSkipPicture);
    ~CAdvSystem() override;

    void Update() override;
    void Draw() override;

    // The interpreter runs the sequence's scenario: enabled, not stopped by PLAYEND, no error.
    static bool InterpreterRuns();

    uint32_t frameCounter = 0;
    uint8_t ownSkipPicture;
    std::unique_ptr<CSurface> skipPicture;

private:
    // Where the interpreter stood, and whether its script ran, before the label.
    CAdvScript::ReadingMark mark_;
    bool marked_ = false;
    uint8_t scriptWasRunning_ = 1;
    uint8_t interpreterWasEnabled_ = 0;
    bool episodeRan_ = false;
};

// The skip shared by CAdv and CAdvSystem: the star wipe, 60 frames of locked and cleared input,
// the cancel sound.
void SkipStorySequence();

}  // namespace tolvimar
