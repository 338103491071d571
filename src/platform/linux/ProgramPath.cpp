/*
 * Reads the link to the running executable; readlink writes no terminator, so its length ends the
 * string. Failure gives an empty one.
 */
#include <limits.h>
#include <unistd.h>

#include "platform/Platform.h"

namespace platform {

std::string ProgramPath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return std::string();
    return std::string(buffer, size_t(length));
}

}  // namespace platform
