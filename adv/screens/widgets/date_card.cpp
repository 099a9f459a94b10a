/*
 * Draws the date card and the month calendar from the game record's date. Both are tasks that stay
 * idle until opened. They slide in with steps that shrink each frame, slide out with steps that
 * grow, and delete themselves when the slide-out ends. Each Update returns early while CMain's
 * modal flag is set, so a modal screen freezes both slides. The card also writes the weekday it
 * works out back into the record whenever it refreshes its weekday picture.
 */
#include "adv/screens/widgets/date_card.h"

#include <algorithm>
#include <cstdio>

#include "core/app/cmain.h"
#include "core/save/game_data.h"
#include "core/save/game_date.h"
#include "core/util/fastmath.h"

namespace {

// Indexed by the weekday that WeekdayOf returns, so that value must lie in 0 .. 6.
const char* const kWeekdayPictures[7] = {
    "Parts\\calendar\\day_youbi_nichi.png", "Parts\\calendar\\day_youbi_getsu.png",
    "Parts\\calendar\\day_youbi_ka.png",    "Parts\\calendar\\day_youbi_sui.png",
    "Parts\\calendar\\day_youbi_moku.png",  "Parts\\calendar\\day_youbi_kin.png",
    "Parts\\calendar\\day_youbi_do.png",
};

// The card's number pictures (days and months share them) and the month calendars.
std::string NumberPicture(const char* pattern, int32_t n) {
    char name[64];
    // snprintf cuts a name longer than 63 characters and ends it with a null, so the returned name
    // is never longer than that.
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

GameDate RecordDate() {
    // Without a game record the date is a default GameDate, and the pictures still load from its
    // fields.
    return g_GameData ? ReadGameDate(*g_GameData) : GameDate{};
}

bool Modal() {
    // Without CMain nothing is modal, and the screen size below counts as 0.
    return g_Main && g_Main->modal;
}

int32_t ScreenWidth() {
    return g_Main ? g_Main->screenWidth : 0;
}

int32_t ScreenHeight() {
    return g_Main ? g_Main->screenHeight : 0;
}

}  // namespace

// ---------------------------------------------------------------- the date card

CDate::CDate() {
    kind = kKind;
    SetPriority(kPriority);
    // If the base fails to load, its size stays at the default 1 x 1, so the slides start only one
    // pixel off the corner.
    if (base.Load(false, false, false, false, "Parts\\calendar\\base.png")) {
        baseWidth = base.GetWidth();
        baseHeight = base.GetHeight();
    }
    UpdateWeekday();
    LoadDayPicture();
    LoadMonthPicture();
}

void CDate::UpdateWeekday() {
    // The weekday is worked out from year, month and day rather than read from the record, then
    // written back so the record holds it.
    GameDate date = RecordDate();
    date.weekday = WeekdayOf(date.year, date.month, date.day);
    if (g_GameData) WriteGameDate(*g_GameData, date);
    weekdaySprite.Load(false, false, false, false, kWeekdayPictures[date.weekday]);
}

void CDate::LoadDayPicture() {
    daySprite.Load(false, false, false, false,
                   NumberPicture("Parts\\calendar\\day_%02d.png", RecordDate().day).c_str());
}

void CDate::LoadMonthPicture() {
    monthSprite.Load(false, false, false, false,
                     NumberPicture("Parts\\calendar\\day_%02d.png", RecordDate().month).c_str());
}

void CDate::AdvanceDays(int days) {
    // The record is advanced first so the pictures reload from the new date; the weekday comes
    // last because it depends on that date.
    if (g_GameData) g_GameData->AdvanceDate(days);
    LoadMonthPicture();
    LoadDayPicture();
    UpdateWeekday();
}

void CDate::Open() {
    // Only an open card is ignored; a closing one restarts its glide from beyond the corner.
    if (state == kOpen) return;
    state = kOpen;
    LoadMonthPicture();
    LoadDayPicture();
    UpdateWeekday();
    t = 0;
    slideX = float(-baseWidth);
    slideY = float(-baseHeight);
    shown = true;
}

void CDate::Close() {
    if (!shown) {  // hidden, it would never slide out and end
        delete this;
        return;
    }
    // A second Close while sliding out is ignored so the slide does not restart.
    if (state == kClosing) return;
    t = 0;
    state = kClosing;
}

void CDate::Update() {
    // Nothing moves while hidden or modal, so the bob counter f freezes too.
    if (Modal() || !shown) return;
    t = std::min(t + 1, kSlideFrames);
    ++f;
    const float w = float(baseWidth), h = float(baseHeight);
    if (state == kOpen) {
        // k = (201 - t) t / 2 grows by 101 - t each frame (100, 99, ..., 1), so the card slows
        // down and reaches offset 0 at t = 100, where k = 5050. At t = 1, k = 100, and a 200-pixel
        // base sits at 100 x 200 / 5050 - 200 ≈ -196.
        const int32_t k = (201 - t) * t / 2;
        slideX = float(k) * w / float(kSlideSum) - w;
        slideY = float(k) * h / float(kSlideSum) - h;
    } else if (state == kClosing) {
        // k = t (t + 1) / 2 grows by t each frame, so the card speeds up and reaches (-W, -H) at t
        // = 100.
        const int32_t k = t * (t + 1) / 2;
        slideX = -float(k) * w / float(kSlideSum);
        slideY = -float(k) * h / float(kSlideSum);
        if (t == kSlideFrames) {
            shown = false;
            // The task is gone after this, so nothing may follow it in Update.
            delete this;
        }
    }
}

void CDate::Draw() {
    if (!shown) return;
    // A circle of radius 5 pixels at 0.05 radians a frame, about 126 frames a turn.
    const float bobX = 5.0f * FastCos(0.05f * float(f));
    const float bobY = 5.0f * FastSin(0.05f * float(f));
    // Slide, place and bob are added first, then truncated toward zero.
    const int ox = int(slideX + float(x) + bobX);
    const int oy = int(slideY + float(y) + bobY);
    base.Draw(0, ox, oy, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    weekdaySprite.Draw(0, ox + 120, oy + 12, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    daySprite.Draw(0, ox + 80, oy + 112, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    monthSprite.Draw(0, ox + 36, oy + 44, 1.0f, 1.0f, 1.0f, 0.0f, 0);
}

// ---------------------------------------------------------------- the month calendar

CCalender2::CCalender2() {
    kind = kKind;
    SetPriority(kPriority);
    todayMark.Load(false, false, true, "Parts\\calendar\\calendar_today.png");
}

void CCalender2::MarkPlace(int32_t day, int32_t firstWeekday, int32_t* x, int32_t* y) {
    // 64-bit arithmetic and the row clamp keep large days from overflowing. Example: a 1st on
    // weekday 3 and day 10 give row 12 / 7 = 1 and column (3 + 2) mod 7 = 5, which places the mark
    // at (726, 311) in the picture.
    const int64_t row = (int64_t(day) + firstWeekday - 1) / 7;
    const int64_t column = (firstWeekday + (int64_t(day) - 1) % 7) % 7;
    *x = int32_t(231 + 99 * column);
    *y = int32_t(246 + 65 * std::clamp<int64_t>(row, -1000, 1000));
}

void CCalender2::LoadMonthPicture() {
    const GameDate date = RecordDate();
    // Month numbers are unpadded, so month 4 loads calendar_4.png.
    monthPicture.Load(false, false, true, NumberPicture("Parts\\calendar\\calendar_%d.png", date.month));
    pictureX = ScreenWidth() / 2 - monthPicture.width / 2;
    pictureY = ScreenHeight() / 2 - monthPicture.height / 2;
    // Every call restarts the rise, even on a calendar that is already up or closing.
    t = 0;
    state = kOpening;
    active = true;
    slideY = ScreenHeight();
    alpha = 0.0f;
    markScale = 400.0f;
    MarkPlace(date.day, FirstWeekdayOfMonth(date.year, date.month), &markX, &markY);
}

void CCalender2::Leave() {
    if (!active) {  // never opened: nothing would end it
        delete this;
        return;
    }
    state = kClosing;
    t = 0;
}

void CCalender2::Update() {
    if (Modal() || !active) return;
    t = std::min(t + 1, kSlideFrames);
    const float h = float(ScreenHeight());
    if (state == kOpening) {
        // k = (161 - t) t / 2 grows by 81 - t each frame and reaches 3240 at t = 80. The picture
        // is then in place, with the mark at 100 % and alpha at 255, and the state stays kOpening
        // holding those values.
        const int32_t k = (161 - t) * t / 2;
        slideY = int32_t(h - float(k) * h / float(kSlideSum));
        markScale = 400.0f - float(k) * 300.0f / float(kSlideSum);
        alpha = float(t) * 255.0f / float(kSlideFrames);
    } else {
        // Any state other than kOpening sinks, pushed down by t shares a frame until it is one
        // screen height below.
        const int32_t k = t * (t + 1) / 2;
        slideY = int32_t(float(k) * h / float(kSlideSum));
        alpha = 255.0f - float(t) * 255.0f / float(kSlideFrames);
        if (t == kSlideFrames) {
            active = false;
            delete this;
        }
    }
}

void CCalender2::Draw() {
    if (!active) return;
    // Alpha is held to 0 .. 255 and turned into 0 .. 1; markScale is a percentage, so 400 gives a
    // factor of 4.0.
    const float a = std::clamp(alpha, 0.0f, 255.0f) / 255.0f;
    monthPicture.Draw(float(pictureX), float(pictureY + slideY), a, 0);
    todayMark.DrawScaled(float(pictureX + markX), float(pictureY + slideY + markY), markScale / 100.0f,
                         markScale / 100.0f, a, true);
}
