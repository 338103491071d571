/*
 * Hands out the installed port system, or the machine's own while the pointer is null; the pointer
 * is not owned.
 */
#include "platform/PortSystem.h"

#include <atomic>

#include "platform/OsHooks.h"

namespace platform {
namespace {
std::atomic<PortSystem*> g_portSystem{nullptr};
}

void SetPortSystem(PortSystem* system) {
    g_portSystem.store(system);
}

PortSystem& CurrentPortSystem() {
    if (PortSystem* system = g_portSystem.load()) return *system;
    return os::MachinePortSystem();
}

}  // namespace platform
