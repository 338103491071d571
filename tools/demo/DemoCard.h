#pragma once
// The simulated card as the demo runs it: installed as the port list the core sees, with the
// demo's extra behaviours (ignoring the first switch commands, taking the image away as the
// card is being switched, pulling the card out, dumping the flash once the card has completed)
// and its story on stderr.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cardsim/SimulatedCard.h"
#include "demo/DemoLink.h"
#include "demo/DemoOptions.h"

namespace demo {

// Real ptys where the system has them, so that the tool meets the card on serial ports; the
// in-process link elsewhere (Windows).
cardsim::Link DemoLinkKind();

class DemoCard {
  public:
    explicit DemoCard(const DemoOptions& options);
    ~DemoCard();
    DemoCard(const DemoCard&) = delete;
    DemoCard& operator=(const DemoCard&) = delete;

    // Starts the card and installs it as the port system; false with the reason in `error`.
    bool Start(std::string& error);

    // At every step of the window (on its thread): the image goes once it has been accepted;
    // once the card has completed, its flash goes to the dump file (before the completion box,
    // after which the process ends).
    void OnStep();

    // How many data datagrams the card has received so far, resends counted.
    int DataFramesReceived() const;

  private:
    // On a thread of its own, for the rest of the process: follows the card's mode and the
    // switch commands it receives.
    void Watch();
    void OnSwitchCommand(int commandsSoFar);
    void OnModeChange(cardsim::CardMode mode);
    void RemoveImage();
    void DumpFlash();
    // Whether the card is to be pulled out now, at what it has seen so far.
    bool UnplugDue(const cardsim::Transcript& transcript) const;
    void UnplugOnce(const std::string& when);
    // On the tool's thread, before it writes to a port of the card.
    void BeforeToolWrite(size_t size);

    cardsim::SimulatedCard m_card;
    const std::string m_version;
    const int m_noSwitchCommands;
    const bool m_removeImageOnSwitch;
    const std::string m_flashDumpPath;
    bool m_dumped = false;        // GUI thread only
    bool m_imageRemoved = false;  // GUI thread only

    const UnplugAt m_unplugAt;
    const int m_unplugAfterDatagram;
    std::unique_ptr<DemoLink> m_link;      // in front of the card when a write is to be caught
    std::atomic<bool> m_unplugged{false};  // by the watcher, the GUI thread or the tool's, once
};

}  // namespace demo
