#pragma once
// The KR9300E card's side of the protocol, for tests, benchmarks and the demo. It is also the
// port list the core sees: install it with platform::SetPortSystem. Its ports run on pairs of
// in-memory ports in this process (any OS), or on real pty pairs that the real serial backend
// opens (POSIX; what the whole program and the backend's own checks need).
//
//   cardsim::CardConfig config;
//   config.readyDelayMs = 50;
//   config.replies.Set(3, cardsim::Reply::Code(0x01));
//   cardsim::SimulatedCard card(config);  // or card(config, cardsim::Link::Pty)
//   ASSERT_TRUE(card.Start());
//   platform::SetPortSystem(&card);
//   ... run the tool ...
//   card.WaitUntil([](const cardsim::Transcript& t) { return t.complete; });
//   card.ReadFlash(0x00460000, 16);
//
// The card runs on a thread of its own; every member is safe from any thread. Delays are
// real time scaled by platform::TimeScale().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cardsim/CardConfig.h"
#include "cardsim/FlashModel.h"
#include "cardsim/ReplyScript.h"
#include "cardsim/Transcript.h"
#include "platform/PortSystem.h"

namespace cardsim {

enum class Link { InProcess, Pty };

// The links this system has: the pty link needs POSIX ptys.
std::vector<Link> AvailableLinks();

class SimulatedCard : public platform::PortSystem {
  public:
    explicit SimulatedCard(CardConfig config = {}, Link link = Link::InProcess);
    // Stops the card, and uninstalls it when it is the current port system.
    ~SimulatedCard() override;
    SimulatedCard(const SimulatedCard&) = delete;
    SimulatedCard& operator=(const SimulatedCard&) = delete;

    // Creates the ports of the initial mode and the decoys and starts serving. False when a
    // pty cannot be had; LastError() and the trace output say why.
    bool Start();
    void Stop();
    std::string LastError() const;

    // The present ports; devicePath is the pty slave's path, or "memory:" with the port's name
    // and number.
    std::vector<platform::PortInfo> ListPorts() override;
    // Opens a present port (a pty's slave with the real serial backend); null for an absent
    // one, or while the tool has it open already.
    platform::SerialPortHandle OpenPort(const std::string& name) override;

    // The card goes away with every port of its own and any pending reboot; the tool's open
    // ports report gone. Plug brings it back in Normal or Download mode (with fresh ports), on a
    // card that runs.
    void Unplug();
    void Plug(CardMode mode = CardMode::Normal);

    // Told whenever the card's ports change, and once at once, with the ports it lists now: on
    // the card's thread (or the caller's) under the card's lock, so that it sees every change in
    // order before anyone else can; it must not call back into the card. Null: none.
    using PortWatcher = std::function<void(const std::vector<platform::PortInfo>& ports)>;
    void SetPortWatcher(PortWatcher watcher);

    // Changes the configuration for what happens next (port names: for ports created later).
    void UpdateConfig(const std::function<void(CardConfig&)>& change);

    CardMode Mode() const;
    std::string AtPortPath() const;        // empty when the AT port is absent
    std::string DownloadPortPath() const;  // empty when the download port is absent

    Transcript GetTranscript() const;
    std::vector<uint8_t> ReadFlash(uint32_t addr, size_t len) const;
    std::vector<FlashWrite> FlashWrites() const;
    std::vector<FlashExtent> FlashExtents() const;
    bool DumpFlash(const std::string& path, std::string& message) const;

    // Waits (real time, at most boundMs) until `done` holds over the transcript; `done` runs
    // under the card's lock and must not call back into the card. False on time-out.
    bool WaitUntil(const std::function<bool(const Transcript&)>& done,
                   uint32_t boundMs = 20000) const;
    bool WaitForMode(CardMode mode, uint32_t boundMs = 20000) const;

    class Impl;

  private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace cardsim
