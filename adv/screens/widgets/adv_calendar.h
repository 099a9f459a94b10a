// CAdvCalendar, the calendar card of the adventure screen (widget slot 21): a calendar picture,
// with an optional day picture on it, that enters, stays, hides or leaves in one of two styles
// (0: a diagonal slide from the upper right with a bob; 1: a curved drop with a slight tilt).
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/sprite.h"

class CAdvCalendar : public Task, public IAdvCalendar {
public:
    static constexpr int32_t kKind = 56;
    static constexpr float kPriority = 3190.0f;
    static constexpr int32_t kMoveFrames = 60;
    enum State : int32_t { kEntering = 0, kShown = 1, kLeaving = 2, kHiding = 3, kHidden = 4 };

    CAdvCalendar(int x, int y, int style, const std::string& picture);
    void Update() override;
    void Draw() override;

    void Show() override;
    void Hide() override;
    // Leaving, hiding or hidden: deleted at once (the caller forgets it); otherwise leaves.
    void Leave() override;
    void Toggle() override;
    void SetDayPicture(int dayX, int dayY, const std::string& picture) override;

    CSprite calendarSprite;
    int32_t frameCounter = 0;
    int32_t x = 0, y = 0;
    float offsetX = 0.0f, offsetY = 0.0f;
    int32_t width = 1, height = 1;
    int32_t state = kEntering;
    int32_t phaseCounter = 0;
    int32_t style = 0;
    CSprite daySprite;
    int32_t dayX = 0, dayY = 0;

private:
    void Restart(int32_t newState);
};
