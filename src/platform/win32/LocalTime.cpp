/*
 * Converts a time to local calendar fields, held in the caller's own copy.
 */
#include <time.h>

#include "platform/OsHooks.h"

namespace platform::os {

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

}  // namespace platform::os
