// CCloseTextWindow, the hide-window screen: while it lives the message window is hidden and the
// game is modal; the next cancel, decide or P press brings the window back when it was shown (or,
// on cancel during a scene replay, leaves the replay) and ends it.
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
    // Whether the window was shown when this screen hid it; only then does the screen's end
    // bring it back (a window the script had closed stays closed).
    bool windowWasShown = false;
};
