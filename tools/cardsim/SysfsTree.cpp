/*
 * Builds and takes down a sysfs-like tree of plain files and relative symlinks, plus a dev folder
 * of links to the real devices. A USB tty needs its device's attributes, then its interface's,
 * then its own folder, and last the link in class/tty that makes it visible; removal starts with
 * that link. Attribute files and dev links are made under a temporary name and renamed into place.
 * Steps report failure as false, and the first reason is kept in m_error.
 */
#include "cardsim/SysfsTree.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/Files.h"

// The links and renames are POSIX calls: this tree exists only where the cards run on ptys,
// and the platform layer's file functions have none of them.
namespace cardsim {
namespace {

// Relative to m_root, as are the folder paths built from it.
const std::string kDevices = "devices/pci0000:00/0000:00:14.0";

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole text is the name.
std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// "../" once for every part of a relative folder path.
std::string UpFrom(const std::string& relativeDir) {
    // One step for the first part and one per slash: "class/tty" gives "../../", which leads from
    // inside class/tty back to the root.
    std::string up = "../";
    for (char c : relativeDir) {
        if (c == '/') up += "../";
    }
    return up;
}

}  // namespace

SysfsTree::SysfsTree(std::string sysfsRoot, std::string devRoot)
    : m_root(std::move(sysfsRoot)), m_devRoot(std::move(devRoot)) {
    std::error_code error;
    if (!platform::MakeFolders(m_root + "/class/tty", error)) Fail(m_root, error.value());
    if (!platform::MakeFolders(m_devRoot, error)) Fail(m_devRoot, error.value());
}

// Nests a device in the hubs above it, one folder per dot after the dash: "1-2.3.1" becomes
// "1-2/1-2.3/1-2.3.1". A location without a dash is returned as it is.
std::string SysfsTree::UsbDevicePath(const std::string& location) {
    const size_t dash = location.find('-');
    if (dash == std::string::npos) return location;
    std::string path;
    for (size_t dot = location.find('.', dash); dot != std::string::npos;
         dot = location.find('.', dot + 1)) {
        path += location.substr(0, dot) + "/";
    }
    return path + location;
}

// For "1-2.3" and interface 0 the part after kDevices is "/usb1/1-2/1-2.3/1-2.3:1.0"; the bus
// number is the text before the dash.
std::string SysfsTree::InterfaceDir(const std::string& location, int interfaceNumber) const {
    const std::string bus = location.substr(0, location.find('-'));
    return kDevices + "/usb" + bus + "/" + UsbDevicePath(location) + "/" + location + ":1." +
           std::to_string(interfaceNumber);
}

bool SysfsTree::SetUsbDevice(const UsbDevice& device) {
    // The parent of an interface folder is the device folder, so any interface number would give
    // the same result.
    const std::string dir = FolderOf(InterfaceDir(device.location, 0));
    bool ok = WriteAttribute(dir + "/product", device.product) &&
              WriteAttribute(dir + "/idVendor", device.vendorId) &&
              WriteAttribute(dir + "/idProduct", device.productId);
    std::error_code error;
    if (device.serial.empty()) {
        // A device seen earlier at this location may have left a serial file, which would
        // otherwise be read as this one's.
        platform::RemoveTree(m_root + "/" + dir + "/serial", error);
    } else {
        ok = ok && WriteAttribute(dir + "/serial", device.serial);
    }
    return ok;
}

// The two drivers differ in depth: an ACM tty sits right in the interface folder, as in
// 1-2:1.0/tty/ttyACM0, while a usb-serial one has a port folder between, as in
// 1-2:1.0/ttyUSB0/tty/ttyUSB0. RemoveTty relies on this difference.
bool SysfsTree::AddUsbTty(const std::string& name, TtyDriver driver, const std::string& location,
                          int interfaceNumber, const std::optional<std::string>& interfaceText) {
    const std::string interfaceDir = InterfaceDir(location, interfaceNumber);
    char number[8];
    // Two hex digits, so interface 10 is written as 0a here, although its folder name ends in the
    // decimal 10.
    std::snprintf(number, sizeof number, "%02x", interfaceNumber);
    bool ok = WriteAttribute(interfaceDir + "/bInterfaceNumber", number);
    std::error_code error;
    if (interfaceText) {
        ok = ok && WriteAttribute(interfaceDir + "/interface", *interfaceText);
    } else {
        platform::RemoveTree(m_root + "/" + interfaceDir + "/interface", error);
    }
    // Stops before AddTty, so a port with incomplete attributes never gets its class link.
    if (!ok) return false;
    if (driver == TtyDriver::Acm) return AddTty(interfaceDir, name, true);
    const std::string portDir = interfaceDir + "/" + name;
    return WriteAttribute(portDir + "/port_number", "0") && AddTty(portDir, name, true);
}

bool SysfsTree::AddPlatformSerial(const std::string& name) {
    const std::string portDir = "devices/platform/serial8250";
    return WriteAttribute(portDir + "/driver_override", "(null)") && AddTty(portDir, name, true);
}

// Unlike the other kinds, this tty gets no device link.
bool SysfsTree::AddVirtual(const std::string& name) {
    return AddTty("devices/virtual", name, false);
}

bool SysfsTree::AddTty(const std::string& parentDir, const std::string& name, bool withDeviceLink) {
    const std::string ttyDir = parentDir + "/tty/" + name;
    // Writing this file also creates the tty's folder, which the device link below needs.
    if (!WriteAttribute(ttyDir + "/dev", "188:0")) return false;
    // device -> ../../../<parent folder's name>, relative to the tty's own folder.
    const std::string deviceLink = m_root + "/" + ttyDir + "/device";
    // An existing device link is accepted, as a folder may be left from before. The class link
    // further down is stricter: a name still listed there makes the call fail, so it must go
    // through RemoveTty first.
    if (withDeviceLink &&
        ::symlink(("../../../" + NameOf(parentDir)).c_str(), deviceLink.c_str()) != 0 &&
        errno != EEXIST) {
        return Fail(deviceLink, errno);
    }
    // Last: from here on a lister sees the tty.
    const std::string classLink = m_root + "/class/tty/" + name;
    if (::symlink((UpFrom("class/tty") + ttyDir).c_str(), classLink.c_str()) != 0) {
        return Fail(classLink, errno);
    }
    return true;
}

bool SysfsTree::RemoveTty(const std::string& name) {
    const std::string classLink = m_root + "/class/tty/" + name;
    char target[4096];
    // The target must be read before the link is deleted, as it is the only record used here of
    // where the tty's folder lies. readlink adds no terminator, hence the byte kept free for it.
    const ssize_t size = ::readlink(classLink.c_str(), target, sizeof target - 1);
    if (size < 0) return Fail(classLink, errno);
    target[size] = '\0';
    std::error_code error;
    if (!platform::RemoveFile(classLink, error)) return Fail(classLink, error.value());
    platform::RemoveFile(m_devRoot + "/" + name, error);  // none is no error
    // The link ends in <parent>/tty/<name>; a usb-serial port's parent is its own too.
    const std::string ttyDir = m_root + "/class/tty/" + std::string(target, size_t(size));
    const std::string parentDir = FolderOf(FolderOf(ttyDir));
    // For 1-2:1.0/ttyUSB0/tty/ttyUSB0 the parent bears the tty's name and goes as a whole. For
    // 1-2:1.0/tty/ttyACM0 the parent is the interface folder, which stays, and only the tty's
    // folder goes.
    const std::string ownDir = NameOf(parentDir) == name ? parentDir : ttyDir;
    if (!platform::RemoveTree(ownDir, error)) return Fail(ownDir, error.value());
    return true;
}

// symlink cannot replace an existing name, but rename can, and in one step, so an existing link
// changes target without being absent in between. The target need not exist.
bool SysfsTree::LinkDevice(const std::string& name, const std::string& target) {
    const std::string link = m_devRoot + "/" + name;
    const std::string fresh = link + ".new";
    std::error_code error;
    platform::RemoveFile(fresh, error);  // left by an earlier failure, if at all
    if (::symlink(target.c_str(), fresh.c_str()) != 0) return Fail(fresh, errno);
    if (::rename(fresh.c_str(), link.c_str()) != 0) return Fail(link, errno);
    return true;
}

// Creates missing parent folders, so callers need not prepare them. The temporary file lies beside
// the final one, which keeps the rename within one file system.
bool SysfsTree::WriteAttribute(const std::string& relativePath, const std::string& value) {
    const std::string path = m_root + "/" + relativePath;
    const std::string fresh = path + ".new";
    std::error_code error;
    if (!platform::MakeFolders(FolderOf(path), error)) return Fail(FolderOf(path), error.value());
    std::FILE* file = platform::OpenFile(fresh, "wb");
    if (!file) return Fail(fresh, errno);
    const std::string line = value + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors that show only when the buffer is flushed.
    if (std::fclose(file) != 0 || !written) return Fail(fresh, errno);
    // Whole at once: a reader sees the old value or the new one.
    if (::rename(fresh.c_str(), path.c_str()) != 0) return Fail(path, errno);
    return true;
}

// Returns false in each case, so that callers can return its result directly. Later failures do
// not replace the first text, which is closest to the cause.
bool SysfsTree::Fail(const std::string& what, int error) {
    if (m_error.empty()) m_error = what + ": " + std::strerror(error);
    return false;
}

}  // namespace cardsim
