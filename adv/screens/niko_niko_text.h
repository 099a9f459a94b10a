// CNikoNikoText, one scrolling comment line: it enters at the right edge at a random height and
// in a random size (32 to 63 pixels, black edge) and runs 8 pixels a frame to the left until it
// has left the screen by twice its width.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/text/text.h"

class CNikoNikoText : public Task {
public:
    static constexpr int32_t kKind = kCommentTextKind;
    static constexpr float kPriority = 3190.0f;
    static constexpr int kKeepClearBelow = 256;  // the line stays this far above the bottom

    // Draws the height, then the size, from the application's random generator.
    explicit CNikoNikoText(const std::string& text);

    void Update() override;
    void Draw() override;

    CText text;
    int32_t frameCounter = 0;
    float x = 0, y = 0;
    float stepX = -8.0f, stepY = 0.0f;
    int32_t width = 0;  // of the text in its font
};
