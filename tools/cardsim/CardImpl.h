#pragma once
// The simulated card's inside: its ports, the timed actions of its own thread and the
// protocol handling. Everything here runs under `mutex`; the ports' ends are created and
// closed only on the card's thread once it runs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cardsim/AtCommands.h"
#include "cardsim/CardLink.h"
#include "cardsim/FrameParser.h"
#include "cardsim/SimulatedCard.h"

namespace cardsim {

using Clock = std::chrono::steady_clock;

// A delay of the card's own, in real time scaled like the core's waits.
Clock::duration ScaledDelay(uint32_t ms);

enum class PortRole { At, Download, Decoy };

struct SimPort {
    uint64_t id = 0;
    PortRole role = PortRole::Decoy;
    std::string name;
    std::string description;
    bool openable = true;
    bool listAfterCard = false;
    std::shared_ptr<CardEnd> end;
    bool broken = false;   // the link failed; no longer waited on
    bool leaving = false;  // a disconnect is under way; input is dropped
    std::shared_ptr<std::atomic<int>> toolHandles = std::make_shared<std::atomic<int>>(0);
    std::vector<uint8_t> pendingOut;  // written by the card, not yet taken by the link
    Clock::time_point lastOutputDue;  // answers go out in the order they were decided
    int scheduledOutputs = 0;         // answers waiting for their time
    Clock::time_point lastWrite;
    AtLineSplitter lines;        // AT port
    Clock::time_point readyAt;   // download port
    bool handshakeDone = false;  // download port
    FrameParser parser;          // download port
};

class SimulatedCard::Impl {
  public:
    Impl(CardConfig initial, Link link);

    bool Start();
    void Stop();
    void Loop();

    // Runs `work` on the card's thread and waits for it, or at once when it is not running.
    void RunOnCardThread(std::unique_lock<std::mutex>& lock, std::function<void()> work);

    void Unplug();
    bool Plug(CardMode mode);
    SimPort* FindPort(uint64_t id);
    SimPort* FindPortByName(const std::string& name);
    SimPort* CardPort(PortRole role);
    std::vector<platform::PortInfo> ListPorts() const;
    // Tells the port watcher the ports listed now.
    void PortsChanged() const;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    CardConfig config;
    Transcript transcript;
    FlashModel flash;
    std::string lastError;
    int atOpensRefused = 0;
    int downloadOpensRefused = 0;
    PortWatcher portWatcher;

  private:
    using ActionKey = std::pair<Clock::time_point, uint64_t>;

    bool AddPort(PortRole role, const std::string& name, const std::string& description);
    void RemovePort(uint64_t id);
    void RemoveCardPorts();
    void Schedule(Clock::time_point due, std::function<void()> action);
    void RunDueActions();
    int WaitTimeoutMs() const;
    void WaitOnce(std::unique_lock<std::mutex>& lock);
    void ReadFrom(uint64_t id);
    void FlushOut(SimPort& port);
    void QueueOutput(SimPort& port, std::vector<uint8_t> bytes, uint32_t delayMs,
                     bool disconnectAfter);
    void DisconnectWhenRead(uint64_t id, Clock::time_point giveUpAt);
    void Wake();

    // Protocol; each returns false when the port went away while handling the bytes.
    bool HandleInput(SimPort& port, const uint8_t* data, size_t size);
    bool HandleAtInput(SimPort& port, const uint8_t* data, size_t size);
    bool HandleAtLine(SimPort& port, const std::string& line);
    void AnswerVersionQuery(SimPort& port);
    void SwitchToDownloadMode();
    bool HandleDownloadInput(SimPort& port, const uint8_t* data, size_t size);
    size_t TakeHandshake(SimPort& port, const uint8_t* data, size_t size);
    bool HandleFrame(SimPort& port, ParsedFrame& frame);
    Reply DecideDataReply(const ParsedDatagram& datagram, FrameRecord& record);
    Reply DecideFinalReply();

    std::vector<std::unique_ptr<SimPort>> m_ports;
    std::map<ActionKey, std::function<void()>> m_actions;
    std::vector<uint8_t> m_readBuffer;
    uint64_t m_nextSeq = 0;
    uint64_t m_nextPortId = 1;
    uint64_t m_epoch = 0;  // bumped by every plug and unplug: a pending reboot then lapses
    const Link m_linkKind;
    std::unique_ptr<CardLink> m_link;  // while the card runs
    std::thread m_thread;
    bool m_running = false;
    bool m_stopping = false;
};

}  // namespace cardsim
