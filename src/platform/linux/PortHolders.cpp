// The holders of a busy port as /proc names them, and the advice for the usual one.

#include "platform/PortHolders.h"

#include <vector>

#include "platform/linux/DeviceHolders.h"

namespace platform {
namespace {

// The command name of the usual holder of a modem-like port.
constexpr char kModemManagerCommand[] = "ModemManager";

}  // namespace

std::string DescribePortHolders(const std::string& devicePath) {
    const std::vector<DeviceHolder> holders = FindDeviceHolders(devicePath);
    if (holders.empty()) {
        return " (one this user may not look at: sudo fuser -v " + devicePath +
               " names it; ModemManager takes such ports unless the udev rule is installed)";
    }
    for (const DeviceHolder& holder : holders) {
        if (holder.comm == kModemManagerCommand) {
            return DescribeHolders(holders) +
                   ": install the udev rule to keep ModemManager away, or stop it with "
                   "sudo systemctl stop ModemManager";
        }
    }
    return DescribeHolders(holders);
}

PortHolderNames NamePortHolders(const std::string& devicePath) {
    PortHolderNames named;
    for (const DeviceHolder& holder : FindDeviceHolders(devicePath)) {
        if (!named.names.empty()) named.names += ", ";
        named.names += holder.comm + " (pid " + std::to_string(holder.pid) + ")";
        named.modemManager |= holder.comm == kModemManagerCommand;
    }
    return named;
}

}  // namespace platform
