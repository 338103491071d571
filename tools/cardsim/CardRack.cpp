#include "cardsim/CardRack.h"

#include "platform/Platform.h"

namespace cardsim {

CardRack::CardRack(Link link) : m_link(link) {}

CardRack::~CardRack() {
    if (&platform::CurrentPortSystem() == this) platform::SetPortSystem(nullptr);
    for (auto& card : m_cards) card->Stop();
}

CardConfig CardRack::Seat(int index) {
    CardConfig config;
    config.usbLocation = "1-1." + std::to_string(index + 1);
    config.atPortName = "ttyUSB" + std::to_string(2 * index);
    config.downloadPortName = "ttyACM" + std::to_string(index);
    return config;
}

int CardRack::Add(CardConfig config) {
    m_cards.push_back(std::make_unique<SimulatedCard>(std::move(config), m_link));
    if (m_started && !m_cards.back()->Start()) m_lastError = m_cards.back()->LastError();
    return int(m_cards.size()) - 1;
}

bool CardRack::Start() {
    m_started = true;
    for (size_t i = 0; i < m_cards.size(); ++i) {
        if (!m_cards[i]->Start()) {
            m_lastError = "card " + std::to_string(i) + ": " + m_cards[i]->LastError();
            return false;
        }
    }
    return true;
}

std::string CardRack::LastError() const {
    return m_lastError;
}

std::vector<platform::PortInfo> CardRack::ListPorts() {
    std::vector<platform::PortInfo> ports;
    for (auto& card : m_cards) {
        for (platform::PortInfo& port : card->ListPorts()) ports.push_back(std::move(port));
    }
    return ports;
}

platform::SerialPortHandle CardRack::OpenPort(const std::string& name) {
    for (auto& card : m_cards) {
        for (const platform::PortInfo& port : card->ListPorts()) {
            if (port.name == name) return card->OpenPort(name);
        }
    }
    return nullptr;
}

}  // namespace cardsim
