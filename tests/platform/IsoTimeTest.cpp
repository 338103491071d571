// Local times with their offset from UTC, as the station's log writes them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/IsoTime.h"

namespace {

// std::tm counts years from 1900 and months from 0, so January 2027 becomes tm_year 127 and tm_mon
// 0. The weekday, the day of the year and the daylight saving flag stay zero.
std::tm Parts(int year, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return parts;
}

TEST(IsoTime, CountsSecondsAcrossLeapYearsAndTheEpoch) {
    struct Case {
        std::tm parts;
        long long seconds;  // worked out apart from the code under test
    };
    // 2000 is a leap year although it ends a century, so its 29 February exists. The last case
    // lies one second before the epoch and must come out negative.
    const Case cases[] = {
        {Parts(1970, 1, 1, 0, 0, 0), 0},
        {Parts(2027, 1, 2, 9, 15, 3), 1798881303},
        {Parts(2000, 2, 29, 23, 59, 59), 951868799},
        {Parts(2024, 12, 31, 12, 0, 0), 1735646400},
        {Parts(1969, 12, 31, 23, 59, 59), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::SecondsAsIfUtc(c.parts), c.seconds);
}

TEST(IsoTime, WritesTheOffsetWithItsSignInHoursAndMinutes) {
    const std::tm parts = Parts(2027, 1, 2, 9, 5, 3);
    EXPECT_EQ(platform::FormatIsoTime(parts, 8 * 3600), "2027-01-02T09:05:03+08:00");
    EXPECT_EQ(platform::FormatIsoTime(parts, 0), "2027-01-02T09:05:03+00:00");
    EXPECT_EQ(platform::FormatIsoTime(parts, -(5 * 3600 + 30 * 60)), "2027-01-02T09:05:03-05:30");
}

TEST(IsoTime, LocalTimeCarriesTheZonesOffset) {
    const char* saved = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string before = saved ? saved : "";
    // POSIX TZ strings count hours west of UTC as positive, so CST-8 is eight hours ahead:
    // 09:15:03 UTC becomes 17:15:03.
    setenv("TZ", "CST-8", 1);
    tzset();
    EXPECT_EQ(platform::IsoLocalTime(1798881303), "2027-01-02T17:15:03+08:00");
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(platform::IsoLocalTime(1798881303), "2027-01-02T04:15:03-05:00");
    if (saved) {
        setenv("TZ", before.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
