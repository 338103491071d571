/*
 * Builds a sysfs tree for tests by handing each request to a cardsim::SysfsTree, and aborts the
 * test program at the first request that fails. USB devices are also remembered here by location,
 * so that a later call can change some fields and write the whole record again. A device therefore
 * has to be added with a port before its ids or serial number are set.
 */
#include "platform/FakeSysfs.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string LocationOf(const std::string& usbDevice) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "1-1" comes back whole, while
    // "1-1/1-1.3" gives "1-1.3".
    return usbDevice.substr(usbDevice.rfind('/') + 1);
}

}  // namespace

FakeSysfs::FakeSysfs() : m_tree(m_dir.File("sys"), m_dir.File("dev")) {
    Check(m_tree.Ok());
}

void FakeSysfs::Check(bool ok) {
    if (ok) return;
    std::fprintf(stderr, "fake sysfs: %s\n", m_tree.Error().c_str());
    std::abort();
}

void FakeSysfs::AddUsbTty(const std::string& name, cardsim::TtyDriver driver,
                          const std::string& usbDevice, int interfaceNumber,
                          const std::optional<std::string>& interfaceText,
                          const std::string& product) {
    // The first port makes the record and a second port on the same device finds it again, so ids
    // and a serial number set in between survive. The product is that of the latest call.
    cardsim::UsbDevice& device = m_devices[LocationOf(usbDevice)];
    device.location = LocationOf(usbDevice);
    device.product = product;
    Check(m_tree.SetUsbDevice(device));
    Check(m_tree.AddUsbTty(name, driver, device.location, interfaceNumber, interfaceText));
}

void FakeSysfs::AddUsbSerial(const std::string& name, const std::string& usbDevice,
                             int interfaceNumber, const std::optional<std::string>& interfaceText,
                             const std::string& product) {
    AddUsbTty(name, cardsim::TtyDriver::UsbSerial, usbDevice, interfaceNumber, interfaceText,
              product);
}

void FakeSysfs::AddAcm(const std::string& name, const std::string& usbDevice, int interfaceNumber,
                       const std::optional<std::string>& interfaceText,
                       const std::string& product) {
    AddUsbTty(name, cardsim::TtyDriver::Acm, usbDevice, interfaceNumber, interfaceText, product);
}

void FakeSysfs::SetIds(const std::string& usbDevice, const std::string& vendorId,
                       const std::string& productId) {
    // at() throws for a device that was not added, where operator[] would make a blank one.
    cardsim::UsbDevice& device = m_devices.at(LocationOf(usbDevice));
    device.vendorId = vendorId;
    device.productId = productId;
    Check(m_tree.SetUsbDevice(device));
}

void FakeSysfs::SetSerial(const std::string& usbDevice, const std::string& serial) {
    cardsim::UsbDevice& device = m_devices.at(LocationOf(usbDevice));
    device.serial = serial;
    Check(m_tree.SetUsbDevice(device));
}

void FakeSysfs::AddPlatformSerial(const std::string& name) {
    Check(m_tree.AddPlatformSerial(name));
}

void FakeSysfs::AddVirtual(const std::string& name) {
    Check(m_tree.AddVirtual(name));
}

void FakeSysfs::LinkDevice(const std::string& name, const std::string& target) {
    Check(m_tree.LinkDevice(name, target));
}
