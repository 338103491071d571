/*
 * Builds a one-line description of the running system from uname, then adds the distribution's
 * name after a comma when os-release gives one. Either source may fail without losing the other's
 * part.
 */
#include "platform/SystemInfo.h"

#include <sys/utsname.h>

#include <fstream>

namespace platform {
namespace {

// The distribution's own name for itself, from os-release; empty when there is none.
std::string DistributionName() {
    // The first file with the key wins; one that cannot be opened simply yields no lines.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);) {
            constexpr char kKey[] = "PRETTY_NAME=";
            if (line.rfind(kKey, 0) != 0) continue;
            // sizeof counts the literal's NUL, hence the minus one: 13 - 1 skips the 12 characters
            // of the key.
            std::string value = line.substr(sizeof kKey - 1);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::string();
}

}  // namespace

std::string SystemDescription() {
    utsname names{};
    std::string text = uname(&names) == 0
                           ? std::string(names.sysname) + " " + names.release + " " + names.machine
                           : std::string("unknown system");
    const std::string distribution = DistributionName();
    if (!distribution.empty()) text += ", " + distribution;
    return text;
}

}  // namespace platform
