// Tasks put over a stage and before the title: the boss warning, the sliding information banner,
// the opening movie and the notice picture shown before it.
//
// The warning clears the field when it appears (enemies vanish without dropping anything, enemy
// bullets go, corpses are removed, bosses stay), ends fever mode and blocks bombs while it shows.
// The banner eases in from the nearer side of the screen to its resting place, stays and eases
// back out while fading. The opening plays its movie and hands over to the title when the movie
// stops or, after a skip, when the screen has faded to black; the notice shows 240 frames, fades
// out in 60 and starts the opening, or starts it at once on a press.
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"
#include "media/layer/object_handlers.h"
#include "media/sprite.h"
#include "media/surface.h"

namespace tolvimar {

class CWarning : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int32_t kLastFrame = 235;  // shown 236 frames
    static constexpr const char* kSpriteFile = "system\\warning\\warning.ssf";

    CWarning();
    ~CWarning() override;
    void Update() override;
    void Draw() override;

    CSprite sprite;
    int32_t frame = 0;
};

class CSpecialInfo : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int32_t kSlideFrames = 60;
    static constexpr int32_t kSlideSum = 1830;  // 60 x 61 / 2
    static constexpr int32_t kLeaveFrame = 180;
    static constexpr int32_t kEndFrame = 240;
    static constexpr float kOffscreen = 200.0f;
    enum State : int32_t { kEntering = 0, kShowing = 1, kLeaving = 2 };

    // The banner of a sprite slot's motion resting at (x, y); it starts 200 pixels beyond the
    // screen edge on the side of x (no slide when x is exactly half the screen width). A slot
    // released while the banner shows leaves it drawing nothing.
    CSpecialInfo(CSlotSprite sprite, int32_t motion, float x, float y);
    void Update() override;
    void Draw() override;

    CSlotSprite sprite;
    int32_t motion;
    float x, y, startX, startY, endX, endY;
    int32_t frame = 0;
    float alpha = 1.0f;
    int32_t state = kEntering;
};

class COpening : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr float kFadeSpeed = 0.02f;

    explicit COpening(const std::string& movieFile);
    void Update() override;
    void Draw() override;

    CSurface movie;
    int32_t frame = 0;
    uint8_t skip = 0;
};

class CNotice : public Task {
public:
    static constexpr int32_t kTaskKind = 4;
    static constexpr float kTaskPriority = 2200.0f;
    static constexpr int32_t kFadeFrame = 240;
    static constexpr int32_t kEndFrame = 300;
    static constexpr int32_t kSkipFrame = 600;
    static constexpr const char* kPictureFile = "system\\TEROP01.PNG";
    static constexpr const char* kMovieFile = "movie\\opening.ogv";
    // Played once from the notice on, through the opening (when the game's data has it), so that
    // the first screens are not silent.
    static constexpr const char* kMusicFile = "bgm\\logo.ogg";

    CNotice();
    void Update() override;
    void Draw() override;

    CSurface picture;
    int32_t frame = 0;
};

// Hands over to the title screen through the stage seams (nothing when no title is built).
void CreateTitle(bool keepMusic);

}  // namespace tolvimar
