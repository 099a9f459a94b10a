/*
 * Calendar arithmetic for the game date. Month lengths and weekdays come from closed formulas over
 * Gregorian leap years. AdvanceDate turns a date into a day count since 1 January 1970, adds the
 * offset and turns the count back into a date. ReadGameDate and WriteGameDate move the four fields
 * between a GameDate and the record at fixed offsets.
 */
#include "core/save/game_date.h"

#include <algorithm>
#include <limits>

#include "core/save/game_data.h"

namespace {

constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The four fields sit four bytes apart from gameblock::kGameDate, in the order day, weekday, year,
// month.
constexpr size_t kDay = gameblock::kGameDate, kWeekday = kDay + 4, kYear = kDay + 8, kMonth = kDay + 12;

int32_t HeldMonth(int32_t month) {
    return std::clamp(month, 1, 12);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // Truncating division rounds toward zero, so with a remainder and operands of opposite sign
    // the quotient steps down: FloorDiv(-1, 4) is -1, not 0, which keeps years before 1 on the
    // same leap cycle.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// Days since 1 January 1970 of a Gregorian date, and back (any year a save can hold, in 64 bits).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March so that the leap day falls last: February 2024 becomes month 12
    // of the March-based year 2023.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // The March-based index maps back with 0..9 as March..December and 10, 11 as January and
    // February, which belong to the next calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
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
    // Example: a month starting on Wednesday (3) gives day 10 as (3 + 9 % 7) % 7 = 5, Friday.
    const int64_t w = (FirstWeekdayOfMonth(year, month) + (int64_t(day) - 1) % 7) % 7;
    return int32_t(std::clamp<int64_t>(w, 0, 6));
}

GameDate AdvanceDate(GameDate date, int32_t count) {
    date.month = HeldMonth(date.month);
    // Counting from day 1 and then adding day - 1 lets an overlong day carry over: 40 January
    // becomes 9 February.
    const int64_t from = DaysFromCivil(date.year, date.month, 1) + int64_t(date.day) - 1;
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(from + count, y, m, d);
    date.year = ToInt32(y);
    date.month = int32_t(m);
    date.day = int32_t(d);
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
