#include "station/StationPorts.h"

#include <utility>

#include "station/PortRole.h"

namespace station {

CardLocations CardLocationsIn(const std::vector<platform::PortInfo>& ports,
                              const std::set<std::string>& allowed) {
    CardLocations found;
    for (const platform::PortInfo& port : ports) {
        if (port.usbLocation.empty()) continue;
        if (!allowed.empty() && allowed.count(port.usbLocation) == 0) continue;
        const PortRole role = RoleOf(port.description);
        if (role == PortRole::Other) continue;
        found.present.insert(port.usbLocation);
        if (role == PortRole::AtPort) found.ready.insert(port.usbLocation);
    }
    return found;
}

StationPorts::StationPorts(ui::StationModel& model, std::set<std::string> allowed)
    : m_model(model), m_allowed(std::move(allowed)) {}

std::vector<std::string> StationPorts::Look(const std::vector<platform::PortInfo>& ports) {
    const CardLocations cards = CardLocationsIn(ports, m_allowed);
    for (auto told = m_told.begin(); told != m_told.end();) {
        if (cards.present.count(*told) != 0) {
            ++told;
            continue;
        }
        m_model.CardRemoved(*told);
        told = m_told.erase(told);
    }
    std::erase_if(m_alone, [&cards](const std::string& location) {
        return cards.present.count(location) == 0 || cards.ready.count(location) != 0;
    });
    for (const std::string& location : cards.present) {
        if (m_told.count(location) != 0) continue;
        // The download port alone is a card of a slot coming back from its reboot, or none: a
        // slot's card that has ended is still in download mode (its reboot may have fallen
        // between two looks), and another card without a slot was left there.
        if (cards.ready.count(location) == 0) {
            const int slot = m_model.SlotOf(location);
            if (slot >= 0 && m_model.Slot(slot).state == ui::SlotState::Working) {
                m_model.CardSeen(location);
                m_told.insert(location);
            } else if (slot < 0 && m_alone.insert(location).second) {
                m_aloneSinceTaken.push_back(location);
            }
            continue;
        }
        m_model.CardSeen(location);
        m_told.insert(location);
    }
    std::vector<std::string> waiting;
    for (int slot = 0; slot < m_model.SlotCount(); ++slot) {
        if (m_model.Slot(slot).state == ui::SlotState::Waiting) {
            waiting.push_back(m_model.Slot(slot).location);
        }
    }
    return waiting;
}

std::vector<std::string> StationPorts::TakeDownloadPortsAlone() {
    return std::exchange(m_aloneSinceTaken, {});
}

}  // namespace station
