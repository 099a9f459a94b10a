// The end of a run after the last life: the screen darkens and the game-over picture and music
// come; 500 counted frames later the run is stored and ended: back to the scenario in an
// episode, else to the title, or after a watched replay to the ranking board. Frames count only
// while no adventure sequence and no scenario script runs.
#pragma once

#include <cstdint>

#include "core/task/task.h"

namespace tolvimar {

class CGameOver : public Task {
public:
    static constexpr int32_t kTaskKind = 30;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr const char* kMusicFile = "bgm\\gameover.ogg";
    static constexpr int32_t kFadeFrame = 300;
    static constexpr int32_t kEndFrame = 500;
    static constexpr float kDarknessStep = 0.01f;
    static constexpr float kMaxDarkness = 0.5f;
    static constexpr float kFadeSpeed = 0.005f;

    CGameOver();
    ~CGameOver() override;
    void Update() override;
    void Draw() override;

    int32_t frame = 0;
    float darkness = 0.0f;

private:
    void End();
};

// The kinds the game over deletes, in order (the message window, the picture dialog and the
// screen transitions stay).
extern const int32_t kGameOverKills[40];

}  // namespace tolvimar
