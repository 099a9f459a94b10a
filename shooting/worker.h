// A bare task that only runs a script function as a coroutine: one resume a frame, except while
// the game is paused or time stands still; it ends with its coroutine. It does not change the
// current enemy of the script functions.
#pragma once

#include <cstdint>

#include "core/task/task.h"
#include "shooting/script_coroutine.h"

namespace tolvimar {

class CWorker : public Task {
public:
    static constexpr int32_t kTaskKind = 11;
    static constexpr float kPriority = 1002.0f;

    explicit CWorker(const char* function);
    // Replaces the coroutine by a new one on the named global function of the world's host. When
    // none can be made the worker has no coroutine and ends at its next update.
    void SetScript(const char* function);

    void Update() override;
    void Draw() override {}

    int32_t frameCounter = 0;

private:
    ScriptCoroutinePtr coroutine_;
};

}  // namespace tolvimar
