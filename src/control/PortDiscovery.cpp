/*
 * Picks a port by scanning the system's current list afresh on each call, passing over matches
 * that have no name or that a slot already holds.
 */
#include "control/PortDiscovery.h"

#include "common/MainWindow.h"
#include "link/Slots.h"
#include "platform/PortSystem.h"

std::string FindPortByDescription(const std::string& pattern) {
    std::string found;
    for (const platform::PortInfo& port : platform::CurrentPortSystem().ListPorts()) {
        if (port.description.find(pattern) == std::string::npos) continue;
        if (port.name.empty() || IsPortHeldBySlot(port.name)) continue;
        found = port.name;  // the last qualifying port wins
    }
    SetStatusText("找到串口2:" + found);
    return found;
}
