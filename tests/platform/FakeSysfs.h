#pragma once
// A sysfs tree in a temporary folder, laid out as the kernel lays out serial ttys (the
// simulated card's sysfs tree, cardsim/SysfsTree.h, says how). A USB device is given by its
// path below the bus, "1-1/1-1.3" for a device behind a hub, as the kernel nests it; the tree
// is named by its last part, the device's location.

#include <map>
#include <optional>
#include <string>

#include "cardsim/SysfsTree.h"
#include "support/TempDir.h"

class FakeSysfs {
  public:
    FakeSysfs();

    const std::string& Root() const { return m_tree.Root(); }
    // A folder for device nodes, e.g. links from "ttyUSB0" to a real pty slave.
    const std::string& DevRoot() const { return m_tree.DevRoot(); }

    // A usb-serial port (ttyUSB*) on interface `interfaceNumber` of USB device `usbDevice`.
    void AddUsbSerial(const std::string& name, const std::string& usbDevice, int interfaceNumber,
                      const std::optional<std::string>& interfaceText, const std::string& product);
    // A cdc_acm port (ttyACM*).
    void AddAcm(const std::string& name, const std::string& usbDevice, int interfaceNumber,
                const std::optional<std::string>& interfaceText, const std::string& product);
    // The vendor and product ids of a USB device added before (four hex digits each).
    void SetIds(const std::string& usbDevice, const std::string& vendorId,
                const std::string& productId);
    // The serial number of a USB device added before.
    void SetSerial(const std::string& usbDevice, const std::string& serial);
    // A serial port on the platform bus (ttyS*), without a USB parent.
    void AddPlatformSerial(const std::string& name);
    // A virtual tty (tty1, ptmx): no device link at all.
    void AddVirtual(const std::string& name);
    // Makes DevRoot()/name a link to `target` (a real device node).
    void LinkDevice(const std::string& name, const std::string& target);

  private:
    void AddUsbTty(const std::string& name, cardsim::TtyDriver driver, const std::string& usbDevice,
                   int interfaceNumber, const std::optional<std::string>& interfaceText,
                   const std::string& product);
    // Ends the test program when the tree could not be made as asked.
    void Check(bool ok);

    TempDir m_dir;
    cardsim::SysfsTree m_tree;
    std::map<std::string, cardsim::UsbDevice> m_devices;  // by location
};
