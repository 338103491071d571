#pragma once
// Points in time as records and logs write them: ISO 8601 local time with its offset from
// UTC, which a reader in another time zone (or after a change of daylight saving) can still
// place.

#include <ctime>
#include <string>

namespace platform {

// E.g. "2027-01-02T09:15:03+08:00".
std::string IsoLocalTime(std::time_t time);

// The same from the parts of a local time and its offset east of UTC, in seconds.
std::string FormatIsoTime(const std::tm& local, long offsetSeconds);

// Seconds between `local`, read as if it were UTC, and 1970-01-01T00:00:00: the local time's
// offset from UTC is this minus the time itself.
long long SecondsAsIfUtc(const std::tm& local);

}  // namespace platform
