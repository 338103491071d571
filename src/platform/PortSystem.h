#pragma once
// The present serial ports, and opening one by the name the list gave.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/SerialPort.h"

namespace platform {

struct PortInfo {
    // Most lists know the first three only; the USB fields are set where the system gives them.
    PortInfo(std::string name = {}, std::string description = {}, std::string devicePath = {})
        : name(std::move(name)),
          description(std::move(description)),
          devicePath(std::move(devicePath)) {}

    std::string name;         // what slots hold and the status line shows, e.g. ttyUSB0
    std::string description;  // the device description text the card's driver gives
    std::string devicePath;   // what to open, e.g. /dev/ttyUSB0
    // The USB device the port belongs to, by where it is plugged in: a card's AT port and the
    // download port it comes back with after its reboot share it. Linux: the device's sysfs
    // name (1-1.3); Windows: its location path. Empty for a port that is not on USB.
    std::string usbLocation;
    std::string vendorId;      // four hex digits, lower case; empty when the system does not say
    std::string productId;     // likewise
    std::string serialNumber;  // the USB device's own serial number; empty when it has none
};

class PortSystem {
  public:
    virtual ~PortSystem() = default;
    // The present serial ports, in the system's order; listed afresh on every call.
    virtual std::vector<PortInfo> ListPorts() = 0;
    // Opens the port that the list names `name`; null when it is absent or cannot be opened.
    virtual SerialPortHandle OpenPort(const std::string& name) = 0;
};

// The system the core uses: the machine's own ports unless the demo or a test installs
// another (the simulated card). The object must outlive every use.
void SetPortSystem(PortSystem* system);
PortSystem& CurrentPortSystem();

}  // namespace platform
