#pragma once
// The simulated card's ports as the benchmark hands them to the tool: every call goes through
// to the card, and the moments that split an upgrade's time are noted on the way (the switch
// command, the download port's first sighting, the first handshake byte, the port's close),
// together with the time spent inside port calls and the calling thread's sleeps.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cardsim/SimulatedCard.h"
#include "platform/PortSystem.h"

namespace bench {

using Clock = std::chrono::steady_clock;

struct UpgradeMarks {
    Clock::time_point switchSent;   // the end of the switch command's write
    uint64_t detectionSleptUs = 0;  // the detection worker's sleeps until then
    uint64_t atPortUs = 0;          // time inside AT port calls until then
    Clock::time_point portSeen;     // the download worker's first list that holds the port
    uint64_t workerSleptAtSeenUs = 0;
    Clock::time_point firstHandshake;   // the first write to the download port begins
    uint64_t downloadPortUs = 0;        // time inside download port calls
    uint64_t downloadWriteUs = 0;       // of which in writes
    uint64_t workerSleptAtCloseUs = 0;  // the download worker's sleeps when it closed the port
    bool switched = false, seen = false, handshaken = false, closed = false;
};

class TimedPortSystem : public platform::PortSystem {
  public:
    explicit TimedPortSystem(cardsim::SimulatedCard& card) : m_card(card) {}

    std::vector<platform::PortInfo> ListPorts() override;
    platform::SerialPortHandle OpenPort(const std::string& name) override;

    UpgradeMarks Marks() const;

    // Called by the ports.
    void OnAtCall(uint64_t us, bool wasSwitchCommand);
    void OnDownloadCall(uint64_t us, bool wasWrite, Clock::time_point began);
    void OnDownloadClose();

  private:
    struct Sighting {
        Clock::time_point at;
        uint64_t sleptUs;
    };

    cardsim::SimulatedCard& m_card;
    mutable std::mutex m_mutex;
    UpgradeMarks m_marks;
    std::map<std::thread::id, Sighting> m_firstSightings;  // of the download port, per thread
    std::thread::id m_worker;                              // the thread that opened it
};

}  // namespace bench
