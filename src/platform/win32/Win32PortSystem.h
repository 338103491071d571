#pragma once
// The machine's serial ports on Windows: the present devices of the ports setup class, each
// with its device description and the "PortName" of its device key, in SetupAPI's order. The
// USB location is the location path of the port's USB device (the port's node, or the parent
// of the interface it is on), with the ids and the serial number of the device's id.

#include "platform/PortSystem.h"

namespace platform {

class Win32PortSystem : public PortSystem {
  public:
    std::vector<PortInfo> ListPorts() override;
    // Opens "\\.\" + name; a name with a path in it is refused.
    SerialPortHandle OpenPort(const std::string& name) override;
};

}  // namespace platform
