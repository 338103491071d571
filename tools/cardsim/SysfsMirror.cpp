/*
 * Turns each card's port list into changes of a folder tree. The constructor makes the folder and
 * the tree, then registers a watcher per card; each call of a watcher brings the full list, which
 * Follow compares with what the tree already has for that card. Ports that went or changed are
 * removed before new ones are added. Calls arrive under a card's lock and then take the mirror's
 * mutex, so code holding that mutex must not call into a card.
 */
#include "cardsim/SysfsMirror.h"

#include <system_error>

#include "platform/Files.h"

namespace cardsim {
namespace {

std::string MakeFolder(std::string& error) {
    std::error_code failure;
    const std::string folder = platform::MakeTemporaryFolder("dlv-sysfs-", failure);
    if (folder.empty()) error = "no folder for the sysfs tree: " + failure.message();
    return folder;
}

// Leaves out the name, since Follow has already matched the two by name. A new devicePath alone
// makes a port different, so one that returns on a fresh pty is linked again.
bool SamePort(const platform::PortInfo& a, const platform::PortInfo& b) {
    return a.description == b.description && a.devicePath == b.devicePath &&
           a.usbLocation == b.usbLocation && a.vendorId == b.vendorId &&
           a.productId == b.productId && a.serialNumber == b.serialNumber;
}

// The kernel's drivers name their ttys: cdc_acm ttyACM*, usb-serial ttyUSB*.
TtyDriver DriverOf(const std::string& name) {
    // A prefix test: ttyACM0 gives Acm, and a name with any other start gives UsbSerial.
    return name.rfind("ttyACM", 0) == 0 ? TtyDriver::Acm : TtyDriver::UsbSerial;
}

}  // namespace

SysfsMirror::SysfsMirror(CardRack& rack) : m_rack(rack), m_folder(MakeFolder(m_error)) {
    if (m_folder.empty()) return;
    m_tree.emplace(SysfsRoot(), DevRoot());
    if (!m_tree->Ok()) m_error = m_tree->Error();
    // Sized before the first watcher is set, because SetPortWatcher calls Follow at once and
    // Follow indexes this vector.
    m_cards.resize(size_t(rack.Count()));
    for (int card = 0; card < rack.Count(); ++card) {
        rack.Card(card).SetPortWatcher(
            [this, card](const std::vector<platform::PortInfo>& ports) { Follow(card, ports); });
    }
}

SysfsMirror::~SysfsMirror() {
    // The watchers go first, so that no card writes into the folder while it is removed. Without a
    // folder m_cards is empty and the loop does nothing.
    for (int card = 0; card < int(m_cards.size()); ++card) m_rack.Card(card).SetPortWatcher({});
    std::error_code error;
    if (!m_folder.empty()) platform::RemoveTree(m_folder, error);
}

bool SysfsMirror::Ok() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error.empty();
}

std::string SysfsMirror::Error() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void SysfsMirror::Follow(int card, const std::vector<platform::PortInfo>& ports) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tree) return;
    Ports& had = m_cards[size_t(card)];
    Ports now;
    for (const platform::PortInfo& port : ports) {
        if (!port.usbLocation.empty()) now[port.name] = port;
    }
    // What went or changed goes first, so that a name can come back at once.
    for (auto it = had.begin(); it != had.end();) {
        const auto found = now.find(it->first);
        if (found != now.end() && SamePort(found->second, it->second)) {
            ++it;
            continue;
        }
        Remove(it->second);
        it = had.erase(it);
    }
    // A device's interfaces are numbered in the order the card lists its ports.
    std::map<std::string, int> interfaces;
    for (const platform::PortInfo& port : ports) {
        if (port.usbLocation.empty()) continue;
        // The number is taken before known ports are skipped, so these still use theirs up: if
        // only the second of three ports at one location is new, it gets 1.
        const int interfaceNumber = interfaces[port.usbLocation]++;
        if (had.count(port.name) != 0) continue;
        Add(port, interfaceNumber);
        // Recorded even if Add gave up, so the port is not tried again until it changes or goes.
        had[port.name] = port;
    }
    if (m_error.empty() && !m_tree->Ok()) m_error = m_tree->Error();
}

void SysfsMirror::Remove(const platform::PortInfo& port) {
    m_tree->RemoveTty(port.name);
}

void SysfsMirror::Add(const platform::PortInfo& port, int interfaceNumber) {
    // A port of the in-process link has a path that starts with "memory:" and ends here. Only the
    // first error is kept.
    if (port.devicePath.empty() || port.devicePath[0] != '/') {
        if (m_error.empty()) m_error = port.name + " has no device node: the rack is not on ptys";
        return;
    }
    UsbDevice device;
    device.location = port.usbLocation;
    device.product = port.description;
    // An empty id leaves the default of UsbDevice in place.
    if (!port.vendorId.empty()) device.vendorId = port.vendorId;
    if (!port.productId.empty()) device.productId = port.productId;
    device.serial = port.serialNumber;
    // The device node first: once the class link is there, the port opens.
    if (!m_tree->SetUsbDevice(device) || !m_tree->LinkDevice(port.name, port.devicePath)) return;
    m_tree->AddUsbTty(port.name, DriverOf(port.name), port.usbLocation, interfaceNumber,
                      port.description);
}

}  // namespace cardsim
