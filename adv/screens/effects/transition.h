// The screen transition: a capture of the screen, taken when the transition is made, drawn over
// everything below its priority while it fades out (no rule picture) or is wiped away through a
// rule picture (a greyscale picture whose brightness orders the pixels of the wipe).
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/surface.h"

class CTransition : public Task, public IAdvTransition {
public:
    static constexpr int32_t kTaskKind = 45;
    static constexpr float kPriority = 3170.0f;

    // Captures the screen as it now stands. An empty rule name gives a cross-fade; a rule picture
    // of the data folder that cannot be read is told in a box and gives the cross-fade too. A
    // length of 0 or less ends at the first update without drawing.
    CTransition(int length, int borderWidth, bool keep, const std::string& ruleName);
    ~CTransition() override;

    // Counts a frame while running; at the length the transition ends and, unless kept, deletes
    // itself.
    void Update() override;
    // While running: v = trunc(255 x counter / length); the capture drawn at alpha 255 - v, or
    // wiped through the rule at border position v with the soft edge of the border width.
    void Draw() override;
    bool IsRunning() const override { return running != 0; }

    // The border position the next draw uses (0..255).
    int BorderPosition() const;

    int32_t counter = 0;
    int rule = -1;
    int32_t length = 0;
    int32_t borderWidth = 0;
    CSurface capture;
    uint8_t keep = 0;
    uint8_t hasRule = 0;
    uint8_t running = 1;
    int32_t borderFrom = 0, borderTo = 255;
};
