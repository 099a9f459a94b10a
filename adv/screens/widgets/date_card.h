// The date card of the life simulation (CDate) and the month calendar (CCalender2).
//
// The card sits in the top-left corner: a base picture with the weekday, the day and the month on
// it, gliding in from beyond the corner over 100 frames and bobbing gently while it is up. The
// month calendar is a whole-month picture that rises from below the screen with a mark on today's
// square, the mark shrinking from 400 % to its size as it comes.
#pragma once

#include <cstdint>
#include <string>

#include "adv/script/screen_seams.h"
#include "core/task/task.h"
#include "media/sprite.h"
#include "media/surface.h"

class CDate : public Task, public IDateDisplay {
public:
    static constexpr int32_t kKind = 56;
    static constexpr float kPriority = 3190.0f;
    static constexpr int32_t kSlideFrames = 100;
    static constexpr int32_t kSlideSum = 5050;  // 100 x 101 / 2
    enum State : int32_t { kBuilt = 0, kOpen = 1, kClosing = 2 };

    // Hidden, with the pictures of the game record's date (the weekday worked out and stored).
    CDate();
    void Update() override;
    void Draw() override;

    // Open or opening: nothing. Otherwise the pictures are reloaded and the card glides in from
    // (-W, -H), also when it was sliding out.
    void Open() override;
    // Slides out and deletes itself at the end; a card never shown goes at once.
    void Close() override;
    // Advances the game date (the next month's 1st once the month is passed) and reloads the
    // month, day and weekday pictures.
    void AdvanceDays(int days) override;
    // The weekday of the record's date into the record, and its picture.
    void UpdateWeekday() override;
    void LoadDayPicture();
    void LoadMonthPicture();

    float slideX = 0.0f, slideY = 0.0f;
    int32_t x = 16, y = 16;
    int32_t baseWidth = 1, baseHeight = 1;
    int32_t t = 0;  // slide frames
    int32_t f = 0;  // every updated frame (the bob)
    CSprite base, weekdaySprite, daySprite, monthSprite;
    int32_t state = kBuilt;
    bool shown = false;
};

class CCalender2 : public Task, public IMonthCalendar {
public:
    static constexpr int32_t kKind = 56;
    static constexpr float kPriority = 3190.0f;
    static constexpr int32_t kSlideFrames = 80;
    static constexpr int32_t kSlideSum = 3240;  // 80 x 81 / 2
    enum State : int32_t { kOpening = 0, kClosing = 1 };

    // Inactive until LoadMonthPicture; the today mark is loaded.
    CCalender2();
    void Update() override;
    void Draw() override;

    // The picture of the game month centred on the screen, the mark on today's square, and the
    // rise from one screen height below.
    void LoadMonthPicture() override;
    // Sinks out from where it is (from its place and full alpha during the rise) and deletes itself.
    void Leave() override;

    // Today's square in a month whose 1st falls on `firstWeekday`: row = (day + w - 1) / 7,
    // column = (w + (day - 1) mod 7) mod 7, relative to the picture (231 + 99 column, 246 + 65 row).
    static void MarkPlace(int32_t day, int32_t firstWeekday, int32_t* markX, int32_t* markY);

    int32_t t = 0;
    float markScale = 400.0f;  // percent
    float alpha = 0.0f;        // 0 .. 255
    CSurface monthPicture, todayMark;
    bool active = false;
    int32_t state = kClosing;
    int32_t slideY = 0;
    int32_t markX = 0, markY = 0;
    int32_t pictureX = 0, pictureY = 0;
    int32_t cellWidth = 99, cellHeight = 65;
};
