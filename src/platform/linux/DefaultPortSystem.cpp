/*
 * Builds the machine's port system over /sys at the first call and returns that same object
 * afterwards.
 */
#include "platform/OsHooks.h"
#include "platform/linux/LinuxPortSystem.h"

namespace platform::os {

PortSystem& MachinePortSystem() {
    static LinuxPortSystem machinePorts("/sys");
    return machinePorts;
}

}  // namespace platform::os
