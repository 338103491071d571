/*
 * Wraps the card's ports so that an upgrade's time can be split up afterwards. TimedPortSystem
 * passes listing and opening on to the card, and OpenPort decides once whether a port is the
 * download port. The TimedPort it returns then sends its timings to the matching On... method.
 * Those methods gather everything in one UpgradeMarks under a mutex, because several threads may
 * list and use ports, and Marks copies it out. Ports keep a plain reference to their system, so it
 * has to outlive them.
 */
#include "TimedPorts.h"

#include <cstring>

#include "common/CardInterface.h"
#include "platform/ForwardingSerialPort.h"
#include "platform/Platform.h"

namespace bench {
namespace {

// Whole microseconds, cut down: a call of 1.9 us counts as 1.
uint64_t MicrosecondsSince(Clock::time_point start) {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

bool IsDownloadPort(const platform::PortInfo& port) {
    return port.description.find(card::kDownloadPortDescription) != std::string::npos;
}

// Every call goes to the card's port; the time inside each one is reported.
class TimedPort : public platform::ForwardingSerialPort {
  public:
    TimedPort(platform::SerialPortHandle port, TimedPortSystem& owner, bool download)
        : ForwardingSerialPort(std::move(port)), m_owner(owner), m_download(download) {}

    platform::WriteResult Write(const uint8_t* data, size_t size) override {
        const Clock::time_point start = Clock::now();
        const platform::WriteResult result = m_inner->Write(data, size);
        // The length is compared first, so memcmp never reads past a shorter write.
        const bool switchCommand =
            size == card::kDownloadModeCommandLength &&
            std::memcmp(data, card::kDownloadModeCommand, card::kDownloadModeCommandLength) == 0;
        Report(start, true, switchCommand);
        return result;
    }
    void StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) override {
        const Clock::time_point start = Clock::now();
        m_inner->StartRead(buffer, size, boundMs);
        Report(start, false, false);
    }
    platform::ReadResult TestRead() override {
        return Timed([this] { return m_inner->TestRead(); });
    }
    platform::ReadResult WaitRead() override {
        return Timed([this] { return m_inner->WaitRead(); });
    }
    platform::ReadResult CancelRead() override {
        return Timed([this] { return m_inner->CancelRead(); });
    }
    // The mark follows the inner close, and the close's own duration is not added to the port
    // time.
    void Close() override {
        m_inner->Close();
        if (m_download) m_owner.OnDownloadClose();
    }

  private:
    void Report(Clock::time_point start, bool write, bool switchCommand) {
        // Taken before the owner's mutex is locked, so waiting for that lock does not count as
        // port time.
        const uint64_t us = MicrosecondsSince(start);
        if (m_download) {
            m_owner.OnDownloadCall(us, write, start);
        } else {
            m_owner.OnAtCall(us, switchCommand);
        }
    }

    template <typename Call>
    platform::ReadResult Timed(Call call) {
        const Clock::time_point start = Clock::now();
        const platform::ReadResult result = call();
        Report(start, false, false);
        return result;
    }

    TimedPortSystem& m_owner;
    const bool m_download;
};

}  // namespace

std::vector<platform::PortInfo> TimedPortSystem::ListPorts() {
    std::vector<platform::PortInfo> ports = m_card.ListPorts();
    for (const platform::PortInfo& port : ports) {
        if (!IsDownloadPort(port)) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // try_emplace keeps a thread's first sighting; later lists by the same thread change
        // nothing.
        m_firstSightings.try_emplace(std::this_thread::get_id(),
                                     Sighting{Clock::now(), platform::ThreadSleptMicroseconds()});
    }
    return ports;
}

platform::SerialPortHandle TimedPortSystem::OpenPort(const std::string& name) {
    bool download = false;
    // Asks the card directly, since going through this class's ListPorts would record a sighting
    // for a thread that has only opened a port.
    for (const platform::PortInfo& port : m_card.ListPorts()) {
        if (port.name == name) download = IsDownloadPort(port);
    }
    platform::SerialPortHandle port = m_card.OpenPort(name);
    if (!port) return port;
    if (download) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_worker = std::this_thread::get_id();
        const auto sighting = m_firstSightings.find(m_worker);
        // Only the opening thread's own sighting counts, and only once: a reopening moves m_worker
        // but leaves these marks alone.
        if (!m_marks.seen && sighting != m_firstSightings.end()) {
            m_marks.seen = true;
            m_marks.portSeen = sighting->second.at;
            m_marks.workerSleptAtSeenUs = sighting->second.sleptUs;
        }
    }
    return std::make_shared<TimedPort>(std::move(port), *this, download);
}

UpgradeMarks TimedPortSystem::Marks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_marks;
}

void TimedPortSystem::OnAtCall(uint64_t us, bool wasSwitchCommand) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_marks.switched) return;  // only the pass that switches the card counts
    // The switch command's own write is still added: calls of 300 us and then 200 us for the
    // switch give 500, and later AT calls add nothing.
    m_marks.atPortUs += us;
    if (!wasSwitchCommand) return;
    m_marks.switched = true;
    m_marks.switchSent = Clock::now();
    m_marks.detectionSleptUs = platform::ThreadSleptMicroseconds();
}

void TimedPortSystem::OnDownloadCall(uint64_t us, bool wasWrite, Clock::time_point began) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_marks.downloadPortUs += us;
    // Writes count in both sums: a 400 us write and a 100 us read give 500 in all, 400 of it in
    // writes.
    if (wasWrite) m_marks.downloadWriteUs += us;
    if (wasWrite && !m_marks.handshaken) {
        m_marks.handshaken = true;
        m_marks.firstHandshake = began;
    }
}

void TimedPortSystem::OnDownloadClose() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The sleep counter read below belongs to the calling thread, so a close from any thread but
    // the opener is ignored, as is a second close.
    if (m_marks.closed || std::this_thread::get_id() != m_worker) return;
    m_marks.closed = true;
    m_marks.workerSleptAtCloseUs = platform::ThreadSleptMicroseconds();
}

}  // namespace bench
