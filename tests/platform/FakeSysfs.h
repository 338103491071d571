#pragma once
// A sysfs tree in a temporary folder, laid out as the kernel lays out serial ttys:
//   class/tty/ttyUSB0 -> ../../devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0
//     device -> ../../../ttyUSB0        (usb-serial: the port device under the USB interface)
//   class/tty/ttyACM0 -> ../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM0
//     device -> ../../../1-2:1.0        (cdc_acm: the USB interface itself)
// The interface folder holds bInterfaceNumber and, when given, interface; the USB device
// folder above it holds product, idVendor, idProduct and, when set, serial. A device behind a
// hub is given by its path below the bus, "1-1/1-1.3", as the kernel nests it.

#include <optional>
#include <string>

#include "support/TempDir.h"

class FakeSysfs {
  public:
    FakeSysfs();

    const std::string& Root() const { return m_root; }
    // A folder for device nodes, e.g. links from "ttyUSB0" to a real pty slave.
    const std::string& DevRoot() const { return m_devRoot; }

    // A usb-serial port (ttyUSB*) on interface `interfaceNumber` of USB device `usbDevice`.
    void AddUsbSerial(const std::string& name, const std::string& usbDevice, int interfaceNumber,
                      const std::optional<std::string>& interfaceText, const std::string& product);
    // A cdc_acm port (ttyACM*).
    void AddAcm(const std::string& name, const std::string& usbDevice, int interfaceNumber,
                const std::optional<std::string>& interfaceText, const std::string& product);
    // The serial number of a USB device added before.
    void SetSerial(const std::string& usbDevice, const std::string& serial);
    // A serial port on the platform bus (ttyS*), without a USB parent.
    void AddPlatformSerial(const std::string& name);
    // A virtual tty (tty1, ptmx): no device link at all.
    void AddVirtual(const std::string& name);
    // Makes DevRoot()/name a link to `target` (a real device node).
    void LinkDevice(const std::string& name, const std::string& target);

  private:
    std::string UsbInterfaceDir(const std::string& usbDevice, int interfaceNumber,
                                const std::optional<std::string>& interfaceText,
                                const std::string& product);
    // The tty's own folder under `parentDir` (relative to the root) and its class link.
    void AddTty(const std::string& parentDir, const std::string& name, bool withDeviceLink);

    TempDir m_dir;
    std::string m_root;
    std::string m_devRoot;
};
