// The game date of the life simulation (year, month, day and weekday in the game record) and its
// calendar arithmetic: month lengths with the Gregorian leap years, the weekday of a month's first
// day, and the day-by-day advance the date card and the date command share.
//
// Values read back from a save slot are outside input: a month outside 1 .. 12 is held to that
// range before it picks a month length, and sums are taken in 64 bits.
#pragma once

#include <cstdint>

class CGameData;

struct GameDate {
    int32_t year = 0;
    int32_t month = 1;
    int32_t day = 1;
    int32_t weekday = 0;  // 0 Sunday .. 6 Saturday
};

// Divisible by 400, or by 4 and not by 100.
bool IsLeapYear(int64_t year);
// 31, 28 (29 in a leap year), 31, 30, ... for months 1 .. 12; a month outside 1 .. 12 is held to it.
int32_t DaysInMonth(int32_t year, int32_t month);
// The weekday (0 Sunday .. 6 Saturday) of the first day of the month:
// (365 year + the days of the months before it + (year - 1) / 4 + (year - 1) / 400 - (year - 1) / 100)
// mod 7, the divisions rounding down (so years before 1 follow the same calendar).
int32_t FirstWeekdayOfMonth(int32_t year, int32_t month);
// (first weekday of the month + (day - 1) mod 7) mod 7, a result below 0 taken as 0 and above 6 as 6.
int32_t WeekdayOf(int32_t year, int32_t month, int32_t day);
// The date `count` whole days later (earlier when negative) by the Gregorian calendar: 31 December
// + 1 is 1 January of the next year, 30 January + 5 is 4 February, leap years counted. A month
// outside 1 .. 12 is held to that range first. The weekday is left as it was.
GameDate AdvanceDate(GameDate date, int32_t count);
// The days of the month still to come after the given day (the month's length minus the day).
int32_t DaysLeftInMonth(const GameDate& date);

// The date as the game record keeps it (day, weekday, year, month).
GameDate ReadGameDate(const CGameData& record);
void WriteGameDate(CGameData& record, const GameDate& date);
