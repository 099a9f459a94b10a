// The story introduction of a new run, by player type: a movie for the first two characters, a
// scenario sequence for the other two. It ends (a movie also by decide or cancel, fading to black)
// with the world map of stage 1; with the story skip setting on the map opens at once.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "media/surface.h"

namespace tolvimar {

class CPrologue : public Task {
public:
    static constexpr int32_t kTaskKind = 40;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr float kSkipFadeSpeed = 0.02f;

    // The prologue, or the map of stage 1 at once (and null) when the story skip setting is on.
    static CPrologue* Start();

    void Update() override;
    void Draw() override;

    int32_t stage = 1;
    int32_t playerType = 0;
    CSurface movie;
    TaskHandle sequence;
    uint8_t skipping = 0;

private:
    CPrologue();
    void OpenMap();
};

}  // namespace tolvimar
