// CCloseTextWindow, the hide-window screen: while it lives the message window is hidden and the
// game is modal; the next cancel, decide or P press brings the window back (or, on cancel during
// a scene replay, leaves the replay) and ends it.
#pragma once

#include <cstdint>

#include "core/task/task.h"

class CCloseTextWindow : public Task {
public:
    static constexpr int32_t kKind = 54;
    static constexpr float kPriority = 15000.0f;

    CCloseTextWindow();
    ~CCloseTextWindow() override;
    void Update() override;
    void Draw() override {}

    int32_t frameCounter = 0;
};
