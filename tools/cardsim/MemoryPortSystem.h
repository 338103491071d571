#pragma once
// In-process ports by name: one port as the device behind it holds it across the tool's
// opens, and a port list of such ports for tests that play the device themselves.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cardsim/MemoryPort.h"
#include "platform/PortSystem.h"

namespace cardsim {

// The tool opens the port again and again, one open at a time, as a tty is opened: each open
// is a fresh pair, so a re-opened port starts with nothing left over.
class MemoryDevice {
  public:
    // A pair for an open: `first` for the tool, `second` for the device. Empty while the last
    // open's tool end is still open, and once unplugged.
    MemoryPortPair Open();
    // The device goes away: every pair it handed out reports it gone; later opens fail.
    void Unplug();

  private:
    std::mutex m_mutex;
    bool m_unplugged = false;
    std::weak_ptr<MemoryPort> m_toolEnd;                  // of the last open
    std::vector<std::weak_ptr<MemoryPort>> m_deviceEnds;  // of every open, for Unplug
};

// The devicePath of every port here is "memory:" and its name.
class MemoryPortSystem : public platform::PortSystem {
  public:
    // Uninstalls itself when it is the current port system.
    ~MemoryPortSystem() override;

    // `usbLocation`: where the port's device is plugged in; empty for a port not on USB.
    void Add(const std::string& name, const std::string& description,
             const std::string& usbLocation = "");
    // The port goes as an unplugged device does: its open ends report it gone.
    void Remove(const std::string& name);

    // In the order added.
    std::vector<platform::PortInfo> ListPorts() override;
    // Null when the port is absent or its last open is still open.
    platform::SerialPortHandle OpenPort(const std::string& name) override;

    // The device's end of the next open of `name` that no one took yet, waiting (real time)
    // at most `boundMs`; null when none came.
    std::shared_ptr<MemoryPort> NextOpen(const std::string& name, uint32_t boundMs = 20000);

  private:
    struct Entry {
        std::string description;
        std::string usbLocation;
        std::unique_ptr<MemoryDevice> device = std::make_unique<MemoryDevice>();
        std::deque<std::shared_ptr<MemoryPort>> opened;  // device ends not yet taken
    };

    std::mutex m_mutex;
    std::condition_variable m_opened;
    std::vector<std::string> m_order;
    std::map<std::string, Entry> m_ports;
};

}  // namespace cardsim
