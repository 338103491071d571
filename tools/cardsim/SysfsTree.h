#pragma once
// A sysfs-like tree of serial ttys in a folder, laid out as the kernel lays them out, for the
// Linux port list to read (platform::LinuxPortSystem on the folder):
//   class/tty/ttyUSB0 -> ../../devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0
//     device -> ../../../ttyUSB0        (usb-serial: the port device under the USB interface)
//   class/tty/ttyACM0 -> ../../devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2:1.0/tty/ttyACM0
//     device -> ../../../1-1.2:1.0      (cdc_acm: the USB interface itself)
// A USB device's folder is named by its location (1-1.2) and nested under its hubs' folders;
// it holds product, idVendor, idProduct and serial; an interface folder bInterfaceNumber and
// interface. Beside it, a dev folder of links from a tty's name to its device node.
//
// A lister reaches a tty only through its class link, so a tty is built whole before its link
// appears and its link goes before the rest; every attribute is replaced whole (a rename), and
// a device's folders stay when its ports go, so that a lister that has just followed a link
// still reads whole attributes. Linux only (symbolic links).

#include <optional>
#include <string>

namespace cardsim {

enum class TtyDriver { UsbSerial, Acm };

struct UsbDevice {
    std::string location;  // 1-1.3: bus 1, port 1, then port 3 of the hub there
    std::string product;
    std::string vendorId = "1d6b";
    std::string productId = "0104";
    std::string serial;  // none when empty
};

class SysfsTree {
  public:
    // Makes <sysfsRoot>/class/tty and <devRoot>; Ok() says whether it could.
    SysfsTree(std::string sysfsRoot, std::string devRoot);

    bool Ok() const { return m_error.empty(); }
    // What failed first; empty while nothing has.
    const std::string& Error() const { return m_error; }
    const std::string& Root() const { return m_root; }
    const std::string& DevRoot() const { return m_devRoot; }

    // The USB device's folder below the bus, as the kernel nests it: "1-1.3" -> "1-1/1-1.3".
    static std::string UsbDevicePath(const std::string& location);

    // Writes the device's attributes (its folder made when missing, a serial removed when it
    // has none now).
    bool SetUsbDevice(const UsbDevice& device);
    // A tty on interface `interfaceNumber` of the device at `location` (set before); the
    // interface text is left out when there is none.
    bool AddUsbTty(const std::string& name, TtyDriver driver, const std::string& location,
                   int interfaceNumber, const std::optional<std::string>& interfaceText);
    // A serial port on the platform bus (ttyS*), without a USB parent.
    bool AddPlatformSerial(const std::string& name);
    // A virtual tty (tty1, ptmx): no device link at all.
    bool AddVirtual(const std::string& name);
    // The tty's class link, then its device node's link, then its own folders.
    bool RemoveTty(const std::string& name);

    // DevRoot()/name becomes a link to `target` (a real device node), replacing one there.
    bool LinkDevice(const std::string& name, const std::string& target);

  private:
    std::string InterfaceDir(const std::string& location, int interfaceNumber) const;
    bool AddTty(const std::string& parentDir, const std::string& name, bool withDeviceLink);
    bool WriteAttribute(const std::string& relativePath, const std::string& value);
    bool Fail(const std::string& what, int error);

    std::string m_root;
    std::string m_devRoot;
    std::string m_error;
};

}  // namespace cardsim
