#include <cstdio>

#include "platform/OsHooks.h"

namespace platform::os {

void WriteTraceLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace platform::os
