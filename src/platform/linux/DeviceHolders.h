#pragma once
// Which processes hold a device open, as far as /proc tells: used to name the program that
// keeps a serial port busy.

#include <string>
#include <vector>

namespace platform {

struct DeviceHolder {
    int pid = 0;
    std::string comm;  // the process's command name
};

// Every process with an open descriptor on the device at `devicePath`, by pid. Best effort:
// processes whose descriptors cannot be read (another user's, or gone meanwhile) are skipped.
std::vector<DeviceHolder> FindDeviceHolders(const std::string& devicePath,
                                            const std::string& procRoot = "/proc");

// " (pid 1234 minicom, pid 99 screen)", or empty when no holder is known.
std::string DescribeHolders(const std::vector<DeviceHolder>& holders);

}  // namespace platform
