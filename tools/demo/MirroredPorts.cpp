#include "demo/MirroredPorts.h"

#include <cstdlib>

#include "platform/Platform.h"
#include "platform/linux/LinuxPortSystem.h"

namespace demo {

bool InstallMirroredPorts() {
    const char* sysfsRoot = std::getenv(kSysfsRootVariable);
    if (!sysfsRoot || !*sysfsRoot) return false;
    const char* devRoot = std::getenv(kDevRootVariable);
    const std::string dev = devRoot && *devRoot ? devRoot : "/dev";
    static platform::LinuxPortSystem ports(sysfsRoot, dev);  // for the rest of the process
    platform::SetPortSystem(&ports);
    platform::Trace(std::string("card: the ports of ") + sysfsRoot + " and " + dev);
    return true;
}

}  // namespace demo
