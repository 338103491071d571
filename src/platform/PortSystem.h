#pragma once
// The present serial ports, and opening one by the name the list gave.

#include <memory>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

namespace platform {

struct PortInfo {
    std::string name;         // what slots hold and the status line shows, e.g. ttyUSB0
    std::string description;  // the device description text the card's driver gives
    std::string devicePath;   // what to open, e.g. /dev/ttyUSB0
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
