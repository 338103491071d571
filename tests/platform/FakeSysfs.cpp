#include "platform/FakeSysfs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
const std::string kUsbBus = "devices/pci0000:00/0000:00:14.0/usb1";

void Check(const std::error_code& error, const std::string& what) {
    if (!error) return;
    std::fprintf(stderr, "fake sysfs: %s: %s\n", what.c_str(), error.message().c_str());
    std::abort();
}

void Symlink(const std::string& target, const std::string& link) {
    std::error_code error;
    fs::create_symlink(target, link, error);
    Check(error, link);
}

// "../" once for every component of a relative folder path.
std::string UpTo(const std::string& relativeDir) {
    std::string up;
    for (const auto& part : fs::path(relativeDir)) {
        (void)part;
        up += "../";
    }
    return up;
}
}  // namespace

FakeSysfs::FakeSysfs() : m_root(m_dir.File("sys")), m_devRoot(m_dir.File("dev")) {
    std::error_code error;
    fs::create_directories(m_root + "/class/tty", error);
    Check(error, m_root);
    fs::create_directories(m_devRoot, error);
    Check(error, m_devRoot);
}

std::string FakeSysfs::UsbInterfaceDir(const std::string& usbDevice, int interfaceNumber,
                                       const std::optional<std::string>& interfaceText,
                                       const std::string& product) {
    const std::string deviceDir = kUsbBus + "/" + usbDevice;
    m_dir.Write("sys/" + deviceDir + "/product", product + "\n");
    m_dir.Write("sys/" + deviceDir + "/idVendor", "1d6b\n");
    m_dir.Write("sys/" + deviceDir + "/idProduct", "0104\n");
    const std::string interfaceDir = deviceDir + "/" + fs::path(usbDevice).filename().string() +
                                     ":1." + std::to_string(interfaceNumber);
    char number[8];
    std::snprintf(number, sizeof number, "%02x\n", interfaceNumber);
    m_dir.Write("sys/" + interfaceDir + "/bInterfaceNumber", number);
    if (interfaceText) m_dir.Write("sys/" + interfaceDir + "/interface", *interfaceText + "\n");
    return interfaceDir;
}

void FakeSysfs::AddTty(const std::string& parentDir, const std::string& name, bool withDeviceLink) {
    const std::string ttyDir = parentDir + "/tty/" + name;
    m_dir.Write("sys/" + ttyDir + "/dev", "188:0\n");
    // device -> ../../../<parent folder's name>, relative to the tty's own folder.
    if (withDeviceLink) {
        Symlink("../../../" + fs::path(parentDir).filename().string(),
                m_root + "/" + ttyDir + "/device");
    }
    Symlink(UpTo("class/tty") + ttyDir, m_root + "/class/tty/" + name);
}

void FakeSysfs::AddUsbSerial(const std::string& name, const std::string& usbDevice,
                             int interfaceNumber, const std::optional<std::string>& interfaceText,
                             const std::string& product) {
    const std::string portDir =
        UsbInterfaceDir(usbDevice, interfaceNumber, interfaceText, product) + "/" + name;
    m_dir.Write("sys/" + portDir + "/port_number", "0\n");
    AddTty(portDir, name, true);
}

void FakeSysfs::AddAcm(const std::string& name, const std::string& usbDevice, int interfaceNumber,
                       const std::optional<std::string>& interfaceText,
                       const std::string& product) {
    AddTty(UsbInterfaceDir(usbDevice, interfaceNumber, interfaceText, product), name, true);
}

void FakeSysfs::SetSerial(const std::string& usbDevice, const std::string& serial) {
    m_dir.Write("sys/" + kUsbBus + "/" + usbDevice + "/serial", serial + "\n");
}

void FakeSysfs::AddPlatformSerial(const std::string& name) {
    const std::string portDir = "devices/platform/serial8250";
    m_dir.Write("sys/" + portDir + "/driver_override", "(null)\n");
    AddTty(portDir, name, true);
}

void FakeSysfs::AddVirtual(const std::string& name) {
    AddTty("devices/virtual", name, false);
}

void FakeSysfs::LinkDevice(const std::string& name, const std::string& target) {
    Symlink(target, m_devRoot + "/" + name);
}
