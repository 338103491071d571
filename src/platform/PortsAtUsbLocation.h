#pragma once
// The ports of one USB location only: what a tool serving one card of several sees, so that
// neither the card's search nor the download port's can take another card's port.

#include <string>

#include "platform/PortSystem.h"

namespace platform {

class PortsAtUsbLocation : public PortSystem {
  public:
    // `ports` must outlive this object.
    PortsAtUsbLocation(PortSystem& ports, std::string usbLocation);

    // The ports of `ports` at the location, in its order.
    std::vector<PortInfo> ListPorts() override;
    // Null for a port that is not at the location now.
    SerialPortHandle OpenPort(const std::string& name) override;

    const std::string& UsbLocation() const { return m_usbLocation; }

  private:
    PortSystem& m_ports;
    std::string m_usbLocation;
};

}  // namespace platform
