#include "ComPortBridge.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "FarSide.h"
#include "LoopbackHelper.h"
#include "PortDevices.h"

namespace wine_tests {
namespace {

// Where the bridge's devices live in the registry; no other test makes devices there.
constexpr char kBridgeDeviceId[] = "USB\\VID_1D6B&PID_0106&MI_00";

}  // namespace

// One card port lent as a COM port, with its two pumps.
struct ComPortBridge::Lent {
    std::string cardName;
    std::unique_ptr<FarSide> remote;
    std::unique_ptr<PortDevice> device;
    platform::SerialPortHandle cardPort;
    std::atomic<bool> ended{false};
    std::thread toCom;
    std::thread fromCom;

    // What the card sends goes out on the pty, as it comes.
    void CardToCom() {
        uint8_t buffer[4096];
        for (;;) {
            cardPort->StartRead(buffer, sizeof buffer, 1);
            const platform::ReadResult read = cardPort->WaitRead();
            if (read.state != platform::ReadState::Done) break;
            if (read.count > 0 && !remote->Send(std::vector<uint8_t>(buffer, buffer + read.count)))
                break;
        }
        ended = true;
    }

    // What the program writes to the COM port goes to the card.
    void ComToCard() {
        std::vector<uint8_t> bytes;
        while (remote->ReceiveAny(bytes, 4096)) {
            if (cardPort->Write(bytes.data(), bytes.size()) != platform::WriteResult::Done) break;
        }
        ended = true;
    }

    // The device leaves the list first, then its port closes under the program.
    void End() {
        device.reset();
        remote->GoAway();
        cardPort->Close();
        toCom.join();
        fromCom.join();
    }
};

// An upgrade ends its process with the card's devices still listed: the next bridge takes
// them out of the list before it lends a port.
ComPortBridge::ComPortBridge(cardsim::SimulatedCard& card, bool withLocation)
    : m_card(card), m_withLocation(withLocation) {
    StartWinsock();
    UnlistAllPortDevices(kBridgeDeviceId);
    m_watcher = std::thread([this] { Watch(); });
}

ComPortBridge::~ComPortBridge() {
    m_stop = true;
    m_watcher.join();
}

std::vector<std::string> ComPortBridge::History() const {
    std::lock_guard<std::mutex> lock(m_historyMutex);
    return m_history;
}

void ComPortBridge::Lend(const platform::PortInfo& port) {
    auto lent = std::make_unique<Lent>();
    lent->cardName = port.name;
    lent->cardPort = m_card.OpenPort(port.name);
    if (!lent->cardPort) return;  // gone again already; the next look sees
    lent->remote = FarSide::Lend();
    if (!lent->remote) return;
    lent->toCom = std::thread([raw = lent.get()] { raw->CardToCom(); });
    lent->fromCom = std::thread([raw = lent.get()] { raw->ComToCard(); });
    // Listed only once the COM port can be opened, as a USB port appears.
    lent->device = std::make_unique<PortDevice>(
        std::string(kBridgeDeviceId) + "\\" + ProcessTag() + "_" + lent->remote->PortName(),
        port.description, lent->remote->PortName(), PortDevice::Parts::Whole,
        m_withLocation ? port.usbLocation : std::string());
    {
        std::lock_guard<std::mutex> lock(m_historyMutex);
        m_history.push_back(port.name + " -> " + lent->remote->PortName());
    }
    m_lent.push_back(std::move(lent));
}

// Looks at the card's ports every millisecond, as the system notices a USB port come and go.
void ComPortBridge::Watch() {
    while (!m_stop) {
        const std::vector<platform::PortInfo> ports = m_card.ListPorts();
        auto listed = [&](const std::string& name) {
            return std::any_of(ports.begin(), ports.end(),
                               [&](const platform::PortInfo& p) { return p.name == name; });
        };
        for (auto it = m_lent.begin(); it != m_lent.end();) {
            if ((*it)->ended || !listed((*it)->cardName)) {
                (*it)->End();
                it = m_lent.erase(it);
            } else {
                ++it;
            }
        }
        for (const platform::PortInfo& port : ports) {
            const bool lentAlready = std::any_of(m_lent.begin(), m_lent.end(), [&](const auto& l) {
                return l->cardName == port.name;
            });
            if (!lentAlready) Lend(port);
        }
        ::Sleep(1);
    }
    for (auto& lent : m_lent) lent->End();
    m_lent.clear();
}

}  // namespace wine_tests
