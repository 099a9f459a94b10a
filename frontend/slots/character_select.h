// The character select of a new run: four characters on a carousel under a 99-second countdown.
// Decide (or the countdown reaching 0) launches the character under the cursor; the run is then
// saved into the slot chosen on the ring and the prologue follows. The first 30 frames ignore
// decide and the directions. Cancel goes back to the name entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/task/task.h"
#include "media/figure/sprite_figure.h"
#include "media/sound/sound.h"
#include "media/sprite.h"
#include "media/surface.h"

namespace tolvimar {

class CCharacterSelect : public Task {
public:
    static constexpr int32_t kTaskKind = 3;
    static constexpr float kTaskPriority = 500.0f;
    static constexpr int32_t kIgnoredFrames = 30;
    static constexpr int32_t kCountdownStart = 99;
    static constexpr float kSlide = 800.0f;
    static constexpr float kShrink = 20.0f / 21.0f;
    static constexpr float kLaunchEnd = 200.0f;
    enum Phase { kSelecting = 0, kLaunching = 1, kLeaving = 2 };

    CCharacterSelect();
    // Every picture, sprite profile and sound it loads.
    static std::vector<std::string> Files();
    ~CCharacterSelect() override;
    void Update() override;
    void Draw() override;

    // Where ship k (0 the shown character's, then round the carousel) stands for a carousel angle
    // in degrees, and its scale.
    struct ShipPlace {
        int x, y;
        float scale;
    };
    static ShipPlace PlaceShip(int k, float carouselAngle);

    struct Character {
        CSprite portrait, ship;
        CSurface logo, back, shadow, text, small;
        CSE selectVoice, launchVoice;
    };

    int32_t frame = 0, selectionFrame = 0;
    float launch = 0.0f;
    float carouselAngle = 90.0f;
    CSprite countdownDigits;
    CSpriteFigure countdownFigure;
    int32_t countdown = kCountdownStart;
    CSprite mainSprite, bar;
    std::array<Character, 4> characters;
    int32_t shown = 0, previousShown = 1;
    int32_t phase = kSelecting;
    int32_t selection = 0, previousSelection = 0;
    float slide = 0.0f;
    float drawSlide = 0.0f, drawPrevious = kSlide;
    float launchOffset = 0.0f, launchSpeed = 0.0f;
    CSE selectSound, clickSound, jetSound, goVoice, timeSound, lastSecondsSound, greeting;
    uint8_t leaving = 0;

private:
    void Launch();
};

}  // namespace tolvimar
