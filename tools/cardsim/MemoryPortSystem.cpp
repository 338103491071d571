#include "cardsim/MemoryPortSystem.h"

#include <algorithm>
#include <chrono>

namespace cardsim {

MemoryPortPair MemoryDevice::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<MemoryPort> last = m_toolEnd.lock();
    if (m_unplugged || (last && !last->IsClosed())) return {};
    MemoryPortPair pair = MakeMemoryPortPair();
    m_toolEnd = pair.first;
    // Without this the list would grow with every re-open.
    std::erase_if(m_deviceEnds, [](const auto& end) { return end.expired(); });
    m_deviceEnds.push_back(pair.second);
    return pair;
}

void MemoryDevice::Unplug() {
    std::vector<std::weak_ptr<MemoryPort>> ends;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unplugged = true;
        ends.swap(m_deviceEnds);
    }
    // Runs unlocked because Unplug calls the input callbacks, which may come back to this device.
    // An expired end needs nothing: its destructor has already closed it.
    for (const auto& weak : ends) {
        if (const std::shared_ptr<MemoryPort> end = weak.lock()) end->Unplug();
    }
}

MemoryPortSystem::~MemoryPortSystem() {
    if (&platform::CurrentPortSystem() == this) platform::SetPortSystem(nullptr);
    for (auto& [name, entry] : m_ports) entry.device->Unplug();
}

void MemoryPortSystem::Add(const std::string& name, const std::string& description,
                           const std::string& usbLocation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ports.count(name) == 0) m_order.push_back(name);
    m_ports[name].description = description;
    m_ports[name].usbLocation = usbLocation;
}

void MemoryPortSystem::Remove(const std::string& name) {
    std::unique_ptr<MemoryDevice> device;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_ports.find(name);
        if (found == m_ports.end()) return;
        // Moved out so that the device outlives its entry and is unplugged with the lock free.
        device = std::move(found->second.device);
        m_ports.erase(found);
        std::erase(m_order, name);
    }
    device->Unplug();
}

std::vector<platform::PortInfo> MemoryPortSystem::ListPorts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<platform::PortInfo> list;
    for (const std::string& name : m_order) {
        const Entry& entry = m_ports.at(name);
        platform::PortInfo info;
        info.name = name;
        info.description = entry.description;
        info.devicePath = "memory:" + name;
        info.usbLocation = entry.usbLocation;
        list.push_back(info);
    }
    return list;
}

platform::SerialPortHandle MemoryPortSystem::OpenPort(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_ports.find(name);
    if (found == m_ports.end()) return nullptr;
    MemoryPortPair pair = found->second.device->Open();
    if (!pair.first) return nullptr;
    found->second.opened.push_back(std::move(pair.second));
    m_opened.notify_all();
    return pair.first;
}

std::shared_ptr<MemoryPort> MemoryPortSystem::NextOpen(const std::string& name, uint32_t boundMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto opened = [&] {
        // Looked up afresh on each check, since the port may be added or removed during the wait.
        const auto found = m_ports.find(name);
        return found != m_ports.end() && !found->second.opened.empty();
    };
    if (!m_opened.wait_for(lock, std::chrono::milliseconds(boundMs), opened)) return nullptr;
    std::deque<std::shared_ptr<MemoryPort>>& queue = m_ports.at(name).opened;
    std::shared_ptr<MemoryPort> end = std::move(queue.front());
    queue.pop_front();
    return end;
}

}  // namespace cardsim
