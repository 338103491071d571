#pragma once
// The machine's serial ports on Linux: every /sys/class/tty/* with a USB parent. The
// description is the USB interface string when there is one, else the device's product; the
// USB location is the name of the USB device's folder (1-1.3), with its ids and serial number.

#include <string>

#include "platform/PortSystem.h"

namespace platform {

class LinuxPortSystem : public PortSystem {
  public:
    // `sysfsRoot` is "/sys" on a real machine; tests give a folder of their own. Ports are
    // opened as devRoot + "/" + name.
    explicit LinuxPortSystem(std::string sysfsRoot, std::string devRoot = "/dev");

    std::vector<PortInfo> ListPorts() override;
    SerialPortHandle OpenPort(const std::string& name) override;

  private:
    std::string m_sysfsRoot;
    std::string m_devRoot;
};

}  // namespace platform
