/*
 * Hands out one Win32PortSystem, built on the first call and shared by all callers.
 */
#include "platform/OsHooks.h"
#include "platform/win32/Win32PortSystem.h"

namespace platform::os {

PortSystem& MachinePortSystem() {
    static Win32PortSystem machinePorts;
    return machinePorts;
}

}  // namespace platform::os
