#pragma once
// The simulated card as the Windows program sees a USB card: each port the card lists
// becomes a COM port (a pty that ptyhost lends) and a port device in the Wine prefix's
// registry with the card's description; bytes are carried between the card's in-process port
// and the pty. When the card takes a port away (it reboots into download mode), the device
// leaves the registry and the pty closes, as Windows sees a USB port go. With `withLocation`
// each device also has the USB location the card gives its ports, as the station needs.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/SimulatedCard.h"

namespace wine_tests {

class ComPortBridge {
  public:
    explicit ComPortBridge(cardsim::SimulatedCard& card, bool withLocation = false);
    ~ComPortBridge();
    ComPortBridge(const ComPortBridge&) = delete;
    ComPortBridge& operator=(const ComPortBridge&) = delete;

    // "card name -> COM name" for each port lent so far, in order.
    std::vector<std::string> History() const;

  private:
    struct Lent;
    void Watch();
    void Lend(const platform::PortInfo& port);

    cardsim::SimulatedCard& m_card;
    bool m_withLocation;
    std::vector<std::unique_ptr<Lent>> m_lent;  // the watcher's only
    mutable std::mutex m_historyMutex;
    std::vector<std::string> m_history;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};

}  // namespace wine_tests
