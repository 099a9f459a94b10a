#include "core/save/game_date.h"

#include <algorithm>
#include <limits>

#include "core/save/game_data.h"

namespace {

constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr size_t kDay = gameblock::kGameDate, kWeekday = kDay + 4, kYear = kDay + 8, kMonth = kDay + 12;

int32_t HeldMonth(int32_t month) {
    return std::clamp(month, 1, 12);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

int32_t ToInt32(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool IsLeapYear(int64_t year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int32_t DaysInMonth(int32_t year, int32_t month) {
    month = HeldMonth(month);
    return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

int32_t FirstWeekdayOfMonth(int32_t year, int32_t month) {
    month = HeldMonth(month);
    int64_t days = 365 * int64_t(year);
    for (int32_t m = 1; m < month; ++m) days += DaysInMonth(year, m);
    const int64_t before = int64_t(year) - 1;
    days += FloorDiv(before, 4) + FloorDiv(before, 400) - FloorDiv(before, 100);
    return int32_t(FloorMod(days, 7));
}

int32_t WeekdayOf(int32_t year, int32_t month, int32_t day) {
    const int64_t w = (FirstWeekdayOfMonth(year, month) + (int64_t(day) - 1) % 7) % 7;
    return int32_t(std::clamp<int64_t>(w, 0, 6));
}

GameDate AdvanceDate(GameDate date, int32_t count) {
    date.month = HeldMonth(date.month);
    const int64_t day = int64_t(date.day) + count;
    if (day > DaysInMonth(date.year, date.month)) {
        if (++date.month > 12) {
            date.month = 1;
            date.year = ToInt32(int64_t(date.year) + 1);
        }
        date.day = 1;
    } else if (day < 1) {
        if (--date.month < 1) {
            date.month = 12;
            date.year = ToInt32(int64_t(date.year) - 1);
        }
        date.day = DaysInMonth(date.year, date.month);
    } else {
        date.day = int32_t(day);
    }
    return date;
}

int32_t DaysLeftInMonth(const GameDate& date) {
    return ToInt32(int64_t(DaysInMonth(date.year, date.month)) - date.day);
}

GameDate ReadGameDate(const CGameData& record) {
    GameDate d;
    d.year = record.GetInt(kYear);
    d.month = record.GetInt(kMonth);
    d.day = record.GetInt(kDay);
    d.weekday = record.GetInt(kWeekday);
    return d;
}

void WriteGameDate(CGameData& record, const GameDate& date) {
    record.SetInt(kYear, date.year);
    record.SetInt(kMonth, date.month);
    record.SetInt(kDay, date.day);
    record.SetInt(kWeekday, date.weekday);
}
