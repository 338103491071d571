#include "platform/linux/LinuxPortSystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/Platform.h"
#include "platform/posix/PosixSerialPort.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// First line of a sysfs attribute, without its line end; empty when there is none.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

bool IsUsbInterface(const fs::path& dir) {
    std::error_code error;
    return fs::exists(dir / "bInterfaceNumber", error) &&
           fs::exists(dir.parent_path() / "idVendor", error);
}

// The USB interface above a tty's device: the device itself for cdc_acm, its parent for a
// usb-serial port. None for a tty without a device or without a USB parent.
std::optional<fs::path> FindUsbInterface(const fs::path& ttyDir, const fs::path& root) {
    std::error_code error;
    fs::path dir = fs::canonical(ttyDir / "device", error);
    if (error) return std::nullopt;
    for (;;) {
        const fs::path inside = dir.lexically_relative(root);
        if (inside.empty() || inside == "." || *inside.begin() == "..") break;  // left the tree
        if (IsUsbInterface(dir)) return dir;
        dir = dir.parent_path();
    }
    return std::nullopt;
}

std::string DescriptionOf(const fs::path& usbInterface) {
    std::string description = ReadAttribute(usbInterface / "interface");
    if (description.empty()) description = ReadAttribute(usbInterface.parent_path() / "product");
    return description;
}

// The port as listed: its USB device is the folder above the interface, named by where it is
// plugged in (bus, then hub ports: 1-1.3).
PortInfo MakePortInfo(const std::string& name, const fs::path& usbInterface,
                      const std::string& devRoot) {
    const fs::path usbDevice = usbInterface.parent_path();
    PortInfo port;
    port.name = name;
    port.description = DescriptionOf(usbInterface);
    port.devicePath = devRoot + "/" + name;
    port.usbLocation = usbDevice.filename().string();
    port.vendorId = ReadAttribute(usbDevice / "idVendor");
    port.productId = ReadAttribute(usbDevice / "idProduct");
    port.serialNumber = ReadAttribute(usbDevice / "serial");
    return port;
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

LinuxPortSystem::LinuxPortSystem(std::string sysfsRoot, std::string devRoot)
    : m_sysfsRoot(std::move(sysfsRoot)), m_devRoot(std::move(devRoot)) {}

std::vector<PortInfo> LinuxPortSystem::ListPorts() {
    std::vector<PortInfo> ports;
    std::error_code error;
    const fs::path root = fs::canonical(m_sysfsRoot, error);
    if (error) return ports;
    // Incremented by hand: ttys come and go while the folder is read.
    for (fs::directory_iterator tty(root / "class" / "tty", error);
         !error && tty != fs::directory_iterator(); tty.increment(error)) {
        const std::optional<fs::path> usbInterface = FindUsbInterface(tty->path(), root);
        if (!usbInterface) continue;
        ports.push_back(MakePortInfo(tty->path().filename().string(), *usbInterface, m_devRoot));
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortInfo& a, const PortInfo& b) { return a.name < b.name; });
    return ports;
}

SerialPortHandle LinuxPortSystem::OpenPort(const std::string& name) {
    if (IsPlainName(name)) {
        for (const PortInfo& port : ListPorts()) {
            if (port.name == name) return OpenSerialDevice(port.devicePath);
        }
    }
    Trace("cannot open port \"" + name + "\": no such serial port is present");
    return nullptr;
}

}  // namespace platform
