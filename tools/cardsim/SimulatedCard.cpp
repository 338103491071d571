/*
 * Puts a lock around the card's state and passes calls on to Impl, which holds the configuration,
 * ports, transcript and flash. Queries copy what they need under the mutex, so callers get
 * snapshots that later traffic does not alter. Plugging and unplugging are handed to the card's
 * thread, while opening a port runs on the caller's thread and gives up the lock for the open
 * itself. Waiting callers sleep on the condition variable changed and look at the transcript again
 * when it is notified.
 */
#include "cardsim/SimulatedCard.h"

#include "cardsim/CardImpl.h"
#include "cardsim/TrackedPort.h"

namespace cardsim {

SimulatedCard::SimulatedCard(CardConfig config, Link link)
    : m_impl(std::make_unique<Impl>(std::move(config), link)) {}

// The card stops first; the global port system is reset only if it is still this object, so that
// another one installed since stays in place.
SimulatedCard::~SimulatedCard() {
    Stop();
    if (&platform::CurrentPortSystem() == this) platform::SetPortSystem(nullptr);
}

bool SimulatedCard::Start() {
    return m_impl->Start();
}

void SimulatedCard::Stop() {
    m_impl->Stop();
}

std::string SimulatedCard::LastError() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->lastError;
}

std::vector<platform::PortInfo> SimulatedCard::ListPorts() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->ListPorts();
}

platform::SerialPortHandle SimulatedCard::OpenPort(const std::string& name) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    SimPort* port = m_impl->FindPortByName(name);
    if (!port || !port->openable) return nullptr;
    const CardConfig& config = m_impl->config;
    // The first opens are refused by count: with atOpenFailures at 2, two calls return null and
    // the third goes on. The download port has a counter of its own.
    if (port->role == PortRole::At && m_impl->atOpensRefused < config.atOpenFailures) {
        ++m_impl->atOpensRefused;
        return nullptr;
    }
    if (port->role == PortRole::Download &&
        m_impl->downloadOpensRefused < config.downloadOpenFailures) {
        ++m_impl->downloadOpensRefused;
        return nullptr;
    }
    // Only when the tool holds no handle: a flush under an open handle would lose bytes the tool
    // has yet to read.
    if (*port->toolHandles == 0) port->end->PrepareFreshOpen();
    // Copies are taken because the port may go away once the lock is released; port must not be
    // used after that. The shared end stays valid until the open is done.
    const std::shared_ptr<CardEnd> end = port->end;
    const PortRole role = port->role;
    std::shared_ptr<std::atomic<int>> handles = port->toolHandles;
    lock.unlock();

    platform::SerialPortHandle opened = end->OpenToolEnd();
    if (!opened) return nullptr;
    // The wrapper gets the port's shared handle counter, the one tested above for 0.
    auto tracked = std::make_shared<TrackedPort>(std::move(opened), std::move(handles));
    lock.lock();
    // Counted only once the open has worked, so refused and failed opens do not show in the
    // transcript. The notification lets WaitUntil see the new count.
    if (role == PortRole::At) ++m_impl->transcript.atOpens;
    if (role == PortRole::Download) ++m_impl->transcript.downloadOpens;
    m_impl->changed.notify_all();
    return tracked;
}

void SimulatedCard::Unplug() {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->RunOnCardThread(lock, [this] { m_impl->Unplug(); });
}

void SimulatedCard::Plug(CardMode mode) {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->RunOnCardThread(lock, [this, mode] { m_impl->Plug(mode); });
}

void SimulatedCard::SetPortWatcher(PortWatcher watcher) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->portWatcher = std::move(watcher);
    m_impl->PortsChanged();
}

// The change runs under the card's lock, which is not recursive, so it must not call members of
// this card.
void SimulatedCard::UpdateConfig(const std::function<void(CardConfig&)>& change) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    change(m_impl->config);
}

CardMode SimulatedCard::Mode() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->transcript.mode;
}

// Asks for the port by role, not by name, so a changed port name makes no difference.
std::string SimulatedCard::AtPortPath() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const SimPort* port = m_impl->CardPort(PortRole::At);
    return port ? port->end->DevicePath() : std::string();
}

std::string SimulatedCard::DownloadPortPath() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const SimPort* port = m_impl->CardPort(PortRole::Download);
    return port ? port->end->DevicePath() : std::string();
}

Transcript SimulatedCard::GetTranscript() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->transcript;
}

std::vector<uint8_t> SimulatedCard::ReadFlash(uint32_t addr, size_t len) const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->flash.ReadFlash(addr, len);
}

std::vector<FlashWrite> SimulatedCard::FlashWrites() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->flash.Writes();
}

std::vector<FlashExtent> SimulatedCard::FlashExtents() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->flash.Extents();
}

bool SimulatedCard::DumpFlash(const std::string& path, std::string& message) const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->flash.DumpToFile(path, message);
}

// The condition is tested before the first sleep, so one that already holds returns at once. At
// the time limit it is tested once more, and that result is returned.
bool SimulatedCard::WaitUntil(const std::function<bool(const Transcript&)>& done,
                              uint32_t boundMs) const {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(boundMs),
                                    [&] { return done(m_impl->transcript); });
}

// Looks at the present mode only: a mode entered and left again before the waiter runs can be
// missed.
bool SimulatedCard::WaitForMode(CardMode mode, uint32_t boundMs) const {
    return WaitUntil([mode](const Transcript& t) { return t.mode == mode; }, boundMs);
}

}  // namespace cardsim
