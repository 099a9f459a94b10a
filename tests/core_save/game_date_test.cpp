// The game date's calendar arithmetic: the weekday rule against an independent count of days of the
// proleptic Gregorian calendar for every month of years 1 to 9999, the advance by whole days, the
// days left in a month, and values of a swapped save slot that must not index past
// the month table.
#include <gtest/gtest.h>

#include <climits>

#include "core/save/game_data.h"
#include "core/save/game_date.h"

namespace {

// Days since 1970-01-01 (a Thursday) by the well-known civil-date formula, and the weekday from it.
unsigned ChronoWeekday(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return unsigned(((days + 4) % 7 + 7) % 7);
}

TEST(GameDate, FirstWeekdayOfEveryMonthMatchesTheGregorianCalendar) {
    int mismatches = 0;
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            if (unsigned(FirstWeekdayOfMonth(y, m)) != ChronoWeekday(y, unsigned(m), 1) && ++mismatches < 5)
                ADD_FAILURE() << y << "-" << m;
    EXPECT_EQ(mismatches, 0);
    // Years before 1 follow the same calendar (the divisions round down).
    for (int y : {0, -1, -4, -100, -401})
        for (int m = 1; m <= 12; ++m)
            EXPECT_EQ(unsigned(FirstWeekdayOfMonth(y, m)), ChronoWeekday(y, unsigned(m), 1));
    EXPECT_EQ(FirstWeekdayOfMonth(2024, 1), 1);  // Monday
    EXPECT_EQ(FirstWeekdayOfMonth(2024, 3), 5);  // Friday: February 2024 has 29 days
    EXPECT_EQ(FirstWeekdayOfMonth(2023, 3), 3);  // Wednesday
}

TEST(GameDate, WeekdayOfADayCountsFromTheFirstOfItsMonth) {
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(unsigned(WeekdayOf(2024, 12, d)), ChronoWeekday(2024, 12, unsigned(d)));
    // A day before the 1st (from a loaded slot) gives a negative remainder, taken as Sunday.
    EXPECT_EQ(WeekdayOf(2024, 1, -5), 0);  // Monday + (-6 mod 7 = -6) = -5
}

TEST(GameDate, AdvanceCountsWholeDaysOfTheGregorianCalendar) {
    struct Case {
        GameDate from;
        int32_t count;
        int32_t year, month, day;
    } cases[] = {
        {{2024, 12, 31}, 1, 2025, 1, 1},
        {{2023, 2, 28}, 1, 2023, 3, 1},
        {{2024, 2, 28}, 1, 2024, 2, 29},
        {{2100, 2, 28}, 1, 2100, 3, 1},  // not a leap year
        {{2000, 2, 28}, 1, 2000, 2, 29},
        {{2026, 1, 30}, 5, 2026, 2, 4},  // past the month's end by more than a day
        {{2026, 1, 31}, 30, 2026, 3, 2},
        {{2026, 1, 1}, 365, 2027, 1, 1},
        {{2026, 4, 9}, 0, 2026, 4, 9},
        {{2026, 4, 9}, 146097, 2426, 4, 9},  // four hundred years
        // Going back.
        {{2026, 3, 5}, -3, 2026, 3, 2},
        {{2024, 3, 5}, -10, 2024, 2, 24},
        {{2026, 1, 1}, -1, 2025, 12, 31},
        {{2026, 1, 10}, -20, 2025, 12, 21},
        {{2026, 4, 9}, -146097, 1626, 4, 9},
        // A month from a swapped slot is held to 1 .. 12 first; the year is held to its range.
        {{2026, 0, 31}, 1, 2026, 2, 1},
        {{2026, 99, 30}, 2, 2027, 1, 1},
        {{INT32_MAX, 12, 31}, 1, INT32_MAX, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.count);
        GameDate from = c.from;
        from.weekday = 4;
        const GameDate to = AdvanceDate(from, c.count);
        EXPECT_EQ(to.year, c.year);
        EXPECT_EQ(to.month, c.month);
        EXPECT_EQ(to.day, c.day);
        EXPECT_EQ(to.weekday, 4);  // left for the caller to work out
    }
}

TEST(GameDate, TheLargestCountsStayRealDates) {
    for (int32_t count : {INT32_MAX, INT32_MIN}) {
        const GameDate to = AdvanceDate({2026, 4, 9, 4}, count);
        EXPECT_EQ(to.year > 2026, count > 0) << count;
        EXPECT_GE(to.month, 1);
        EXPECT_LE(to.month, 12);
        EXPECT_GE(to.day, 1);
        EXPECT_LE(to.day, DaysInMonth(to.year, to.month));
    }
}

TEST(GameDate, DaysLeftInTheMonth) {
    struct Case {
        GameDate date;
        int32_t left;
    } cases[] = {
        {{2024, 2, 29}, 0},
        {{2023, 2, 1}, 27},
        {{2026, 1, 1}, 30},
        {{2026, 4, 30}, 0},
        {{2026, 13, 1}, 30},
        {{2026, 5, 40}, -9},
        {{2026, 5, INT32_MIN}, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaysLeftInMonth(c.date), c.left) << c.date.month << "/" << c.date.day;
}

TEST(GameDate, TheRecordKeepsDayWeekdayYearMonthInThatOrder) {
    CGameData record;
    WriteGameDate(record, {2026, 4, 9, 4});
    EXPECT_EQ(record.GetInt(gameblock::kGameDate), 9);
    EXPECT_EQ(record.GetInt(gameblock::kGameDate + 4), 4);
    EXPECT_EQ(record.GetInt(gameblock::kGameDate + 8), 2026);
    EXPECT_EQ(record.GetInt(gameblock::kGameDate + 12), 4);
    const GameDate back = ReadGameDate(record);
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.month, 4);
    EXPECT_EQ(back.day, 9);
    EXPECT_EQ(back.weekday, 4);
}

}  // namespace
