// CGetMedal, the popup of a medal just won: it marks the medal owned in the system save record,
// plays the jingle, drops the medal's picture in from above the screen while it spins about its
// vertical axis and sheds stars, and after 240 frames fades out and removes itself. A medal that
// is already owned, or a number outside 0..99, shows nothing (see Award).
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/sound/sound.h"
#include "media/surface.h"
#include "media/text/text.h"

class CGetMedal : public Task {
public:
    static constexpr int32_t kKind = 42;
    static constexpr float kPriority = 10000.0f;
    static constexpr float kHomeX = 1100.0f;  // for a 1280-wide screen; kept inside narrower ones
    static constexpr float kStartY = -100.0f;
    static constexpr int kFullFrames = 240;  // at full opacity, then the fade
    static constexpr int kStarEvery = 4;
    static constexpr int kSpinFrames = 150;  // the spin angle stops growing here
    static constexpr const char* kJingle = "Parts\\gss\\get.wav";
    static constexpr const char* kCaptionFace = "Migu 1M";
    static constexpr int kCaptionSize = 12;

    // Whether a popup for the medal would show: a number 0..99 whose owned flag is 0.
    static bool WouldShow(int medal);
    // The popup when it shows, else null with nothing marked, loaded or played. The caption is
    // `captionSize` pixels high when that is 1..255, else kCaptionSize.
    static CGetMedal* Award(int medal, const std::string& picture, const std::string& caption,
                            int captionSize = 0);

    void Update() override;
    void Draw() override;

    int32_t frameCounter = 0;
    float x = kHomeX, y = kStartY;
    float dx = 0.0f, dy = 8.0f;
    CSurface picture;
    float alpha = 1.0f;
    CText caption;
    int32_t captionWidth = 0;
    CSystemSound jingle;
    uint8_t active = 0;

private:
    CGetMedal(int medal, const std::string& picture, const std::string& caption, int captionSize);
};
