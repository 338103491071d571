#pragma once
// Who keeps a serial port busy, in words for the "busy" trace: the part of the text that only
// the operating system can tell.

#include <string>

namespace platform {

// Follows "<path> is busy: held by another program": the holders and what to do about them,
// or how to find them when the system does not say. Best effort, and slow: call it once per
// hint.
std::string DescribePortHolders(const std::string& devicePath);

// The holders for a person: "ModemManager (pid 812), minicom (pid 4242)", empty when the
// system does not say; and whether ModemManager is one of them. Slow like the above.
struct PortHolderNames {
    std::string names;
    bool modemManager = false;
};
PortHolderNames NamePortHolders(const std::string& devicePath);

}  // namespace platform
