#include "platform/PortsAtUsbLocation.h"

#include <utility>

#include "platform/Platform.h"

namespace platform {

PortsAtUsbLocation::PortsAtUsbLocation(PortSystem& ports, std::string usbLocation)
    : m_ports(ports), m_usbLocation(std::move(usbLocation)) {}

std::vector<PortInfo> PortsAtUsbLocation::ListPorts() {
    std::vector<PortInfo> here;
    if (m_usbLocation.empty()) return here;  // ports without a location are no card's
    for (PortInfo& port : m_ports.ListPorts()) {
        if (port.usbLocation == m_usbLocation) here.push_back(std::move(port));
    }
    return here;
}

SerialPortHandle PortsAtUsbLocation::OpenPort(const std::string& name) {
    for (const PortInfo& port : ListPorts()) {
        if (port.name == name) return m_ports.OpenPort(name);
    }
    Trace("cannot open port \"" + name + "\": it is not at USB location " + m_usbLocation);
    return nullptr;
}

}  // namespace platform
