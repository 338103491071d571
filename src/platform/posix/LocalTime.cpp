/*
 * Converts with localtime_r, which fills a local struct instead of a buffer shared between
 * threads.
 */
#include <time.h>

#include "platform/OsHooks.h"

namespace platform::os {

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace platform::os
