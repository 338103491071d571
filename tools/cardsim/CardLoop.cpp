// The card's thread: ports, timed actions and the wait on the link.

#include <algorithm>

#include "cardsim/CardImpl.h"
#include "platform/Platform.h"

namespace cardsim {
namespace {

// After an answer followed by a disconnect: how long the card waits for the tool to read the
// answer before it goes anyway, and how long an answer needs to reach the tool's side.
constexpr auto kDrainBound = std::chrono::milliseconds(1000);
constexpr auto kSettle = std::chrono::milliseconds(5);
constexpr auto kDrainPoll = std::chrono::milliseconds(1);
// Bound for a call waiting on the card's thread; it answers within microseconds.
constexpr auto kCardThreadBound = std::chrono::seconds(10);
// A pty hands over a few KiB per read; a large buffer takes a backlog in one call.
constexpr size_t kReadChunk = 256 * 1024;

}  // namespace

Clock::duration ScaledDelay(uint32_t ms) {
    return std::chrono::microseconds(int64_t(ms * 1000.0 * platform::TimeScale()));
}

SimulatedCard::Impl::Impl(CardConfig initial, Link link)
    : config(std::move(initial)), m_linkKind(link) {}

bool SimulatedCard::Impl::Start() {
    std::unique_lock<std::mutex> lock(mutex);
    if (m_running) return true;
    m_link = MakeLink(m_linkKind, lastError);
    if (!m_link) {
        platform::Trace("cardsim: " + lastError);
        return false;
    }
    bool ok = true;
    for (const DecoyPort& decoy : config.decoys) {
        ok = ok && AddPort(PortRole::Decoy, decoy.name, decoy.description);
        if (ok) {
            m_ports.back()->openable = decoy.openable;
            m_ports.back()->listAfterCard = decoy.listAfterCard;
        }
    }
    ok = ok && Plug(config.initialMode);
    if (!ok) {
        for (auto& port : m_ports) port->end->Close();
        m_ports.clear();
        PortsChanged();
        m_link.reset();
        return false;
    }
    m_stopping = false;
    m_running = true;
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void SimulatedCard::Impl::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!m_running) return;
        m_stopping = true;
    }
    Wake();
    m_thread.join();
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<std::unique_ptr<SimPort>> ports = std::move(m_ports);
    m_ports.clear();
    PortsChanged();
    for (auto& port : ports) port->end->Close();
    m_actions.clear();
    m_link.reset();
    m_running = false;
    transcript.mode = CardMode::Unplugged;
    changed.notify_all();
}

void SimulatedCard::Impl::Wake() {
    if (m_link) m_link->Wake();
}

// The caller holds `lock`. `work` becomes an action due now, and the wait below releases the lock
// so that the card's thread can run it. `done` is shared because the action stays queued after a
// timeout and may still set it when this call has long returned.
void SimulatedCard::Impl::RunOnCardThread(std::unique_lock<std::mutex>& lock,
                                          std::function<void()> work) {
    // On the card's own thread a wait would block the very thread that has to do the work.
    if (!m_running || std::this_thread::get_id() == m_thread.get_id()) {
        work();
        changed.notify_all();
        return;
    }
    auto done = std::make_shared<bool>(false);
    Schedule(Clock::now(), [work = std::move(work), done] {
        work();
        *done = true;
    });
    Wake();
    if (!changed.wait_for(lock, kCardThreadBound, [&] { return *done || m_stopping; })) {
        platform::Trace("cardsim: the card's thread did not take a request in time");
    }
}

// Holds the lock throughout except while WaitOnce waits. Input handled in WaitOnce is announced by
// the notify of the next round, after the actions that are due by then.
void SimulatedCard::Impl::Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!m_stopping) {
        RunDueActions();
        changed.notify_all();
        WaitOnce(lock);
    }
    // Frees callers in RunOnCardThread whose work will not be run any more; they wake on
    // `m_stopping`.
    changed.notify_all();
}

// The sequence number keeps actions with the same due time apart and in the order they were
// scheduled: (t, 4) runs before (t, 5). QueueOutput relies on this to have an answer go out before
// the disconnect that follows it.
void SimulatedCard::Impl::Schedule(Clock::time_point due, std::function<void()> action) {
    m_actions.emplace(ActionKey{due, m_nextSeq++}, std::move(action));
}

// The action is moved out and erased before it runs, because it may itself schedule others. The
// clock is read anew each round, so one that is added and already due still runs in this pass.
void SimulatedCard::Impl::RunDueActions() {
    while (!m_actions.empty() && m_actions.begin()->first.first <= Clock::now()) {
        std::function<void()> action = std::move(m_actions.begin()->second);
        m_actions.erase(m_actions.begin());
        action();
    }
}

// Without the rounding up, an action due in 0.3 ms would give a timeout of 0 and the loop would
// spin until its time came; it gives 1 instead.
int SimulatedCard::Impl::WaitTimeoutMs() const {
    if (m_actions.empty()) return -1;
    const auto wait = m_actions.begin()->first.first - Clock::now();
    if (wait <= Clock::duration::zero()) return 0;
    // Round up so that the action is due when the wait returns.
    return int(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

// Keeps port ids beside the watches, since handling one port's input can remove others. A download
// command on the AT port destroys that port, for example, so each one is looked up again before
// use.
void SimulatedCard::Impl::WaitOnce(std::unique_lock<std::mutex>& lock) {
    std::vector<CardLink::Watch> watches;
    std::vector<uint64_t> ids;
    for (const auto& port : m_ports) {
        if (port->broken) continue;
        watches.push_back({port->end.get(), !port->pendingOut.empty()});
        ids.push_back(port->id);
    }
    const int timeout = WaitTimeoutMs();
    lock.unlock();
    // The ends stay: only this thread removes ports.
    m_link->Wait(watches, timeout);
    lock.lock();
    for (size_t i = 0; i < watches.size(); ++i) {
        SimPort* port = FindPort(ids[i]);
        if (!port) continue;
        if (watches[i].writable) FlushOut(*port);
        // Readable goes before broken, so bytes that arrived ahead of a failure are still handled;
        // if the link has failed, Read reports it by itself.
        if (watches[i].readable) {
            ReadFrom(ids[i]);
        } else if (watches[i].broken) {
            port->broken = true;
        }
    }
}

// Reads until nothing is left, finding the port again by id on each pass. HandleInput returns
// false when the port is gone or about to go, and then it must not be used here again.
void SimulatedCard::Impl::ReadFrom(uint64_t id) {
    m_readBuffer.resize(kReadChunk);
    for (SimPort* port = FindPort(id); port; port = FindPort(id)) {
        std::string failure;
        const std::optional<size_t> count =
            port->end->Read(m_readBuffer.data(), m_readBuffer.size(), failure);
        if (count && *count > 0) {
            if (!HandleInput(*port, m_readBuffer.data(), *count)) return;
            continue;
        }
        if (count) return;
        platform::Trace("cardsim: port " + port->name + " failed: " + failure);
        port->broken = true;
        return;
    }
}

// The link may take only a part: of 300 bytes it takes 100, the other 200 stay at the front for
// the next try. `lastWrite` starts the settling time that DisconnectWhenRead checks.
void SimulatedCard::Impl::FlushOut(SimPort& port) {
    while (!port.pendingOut.empty()) {
        const size_t count = port.end->Write(port.pendingOut.data(), port.pendingOut.size());
        if (count == 0) return;  // full: the wait says when it takes more
        port.pendingOut.erase(port.pendingOut.begin(), port.pendingOut.begin() + long(count));
        port.lastWrite = Clock::now();
    }
}

void SimulatedCard::Impl::QueueOutput(SimPort& port, std::vector<uint8_t> bytes, uint32_t delayMs,
                                      bool disconnectAfter) {
    const Clock::time_point now = Clock::now();
    // Delays count from the previous output's time, not from now: with the last one due at 30 ms,
    // a call at 10 ms with a scaled delay of 20 ms is due at 50 ms.
    const Clock::time_point due = std::max(now, port.lastOutputDue) + ScaledDelay(delayMs);
    port.lastOutputDue = due;
    const uint64_t id = port.id;
    // An answer due now still goes through the queue while others are scheduled, or it would
    // overtake them. The scheduled action holds the port's id and not a reference, as the port may
    // be gone by then.
    if (!bytes.empty() && due <= now && port.scheduledOutputs == 0) {
        // Nothing decided earlier is still waiting: out at once, as a card answers.
        port.pendingOut.insert(port.pendingOut.end(), bytes.begin(), bytes.end());
        FlushOut(port);
    } else if (!bytes.empty()) {
        ++port.scheduledOutputs;
        Schedule(due, [this, id, bytes = std::move(bytes)] {
            if (SimPort* target = FindPort(id)) {
                --target->scheduledOutputs;
                target->pendingOut.insert(target->pendingOut.end(), bytes.begin(), bytes.end());
                FlushOut(*target);
            }
        });
    }
    if (disconnectAfter) {
        // Scheduled after the answer with the same due time, so it runs after it. With no bytes to
        // send, this is the only action.
        Schedule(due, [this, id] { DisconnectWhenRead(id, Clock::now() + kDrainBound); });
    }
}

// Checks again every `kDrainPoll` until the tool has read the answer or `giveUpAt` has passed,
// then removes the port. A port removed meanwhile ends the polling, as its id is no longer found.
void SimulatedCard::Impl::DisconnectWhenRead(uint64_t id, Clock::time_point giveUpAt) {
    SimPort* port = FindPort(id);
    if (!port) return;
    const Clock::time_point now = Clock::now();
    // An unread count of 0 right after a write may only mean that the bytes have not arrived yet,
    // hence the settling time.
    const bool read = port->pendingOut.empty() && now - port->lastWrite >= kSettle &&
                      port->end->UnreadByTool() == 0;
    if (!read && now < giveUpAt) {
        Schedule(now + kDrainPoll, [this, id, giveUpAt] { DisconnectWhenRead(id, giveUpAt); });
        return;
    }
    RemovePort(id);
    ++m_epoch;
    transcript.mode = CardMode::Unplugged;
}

bool SimulatedCard::Impl::AddPort(PortRole role, const std::string& name,
                                  const std::string& description) {
    if (!m_link) {
        lastError = "the card is not running";
        return false;
    }
    auto port = std::make_unique<SimPort>();
    port->id = m_nextPortId++;
    port->end = m_link->NewEnd(port->id, name, lastError);
    if (!port->end) {
        platform::Trace("cardsim: " + lastError);
        return false;
    }
    port->role = role;
    port->name = name;
    port->description = description;
    m_ports.push_back(std::move(port));
    PortsChanged();
    return true;
}

void SimulatedCard::Impl::RemovePort(uint64_t id) {
    const auto found = std::find_if(m_ports.begin(), m_ports.end(),
                                    [id](const auto& port) { return port->id == id; });
    if (found == m_ports.end()) return;
    // Out of the list before its device closes: no one is told of a port that cannot open.
    const std::unique_ptr<SimPort> port = std::move(*found);
    m_ports.erase(found);
    PortsChanged();
    port->end->Close();
}

// Looks up one port per role, which is enough because Plug unplugs before it adds. Decoys stay.
void SimulatedCard::Impl::RemoveCardPorts() {
    for (PortRole role : {PortRole::At, PortRole::Download}) {
        if (SimPort* port = CardPort(role)) RemovePort(port->id);
    }
}

void SimulatedCard::Impl::Unplug() {
    ++m_epoch;
    RemoveCardPorts();
    transcript.mode = CardMode::Unplugged;
}

// Starts from an unplugged card in every case, which also makes a pending reboot lapse. Rebooting
// is treated as Download, and Unplugged succeeds without counting as a plug.
bool SimulatedCard::Impl::Plug(CardMode mode) {
    Unplug();
    if (mode == CardMode::Normal) {
        if (!AddPort(PortRole::At, config.atPortName, config.AtDescription())) return false;
    } else if (mode == CardMode::Download || mode == CardMode::Rebooting) {
        if (!AddPort(PortRole::Download, config.downloadPortName, config.downloadPortDescription)) {
            return false;
        }
        // Handshake bytes that come before this moment are ignored by TakeHandshake.
        m_ports.back()->readyAt = Clock::now() + ScaledDelay(config.readyDelayMs);
        mode = CardMode::Download;
    } else {
        return true;
    }
    ++transcript.plugCount;
    transcript.mode = mode;
    return true;
}

SimPort* SimulatedCard::Impl::FindPort(uint64_t id) {
    for (auto& port : m_ports) {
        if (port->id == id) return port.get();
    }
    return nullptr;
}

SimPort* SimulatedCard::Impl::FindPortByName(const std::string& name) {
    for (auto& port : m_ports) {
        if (port->name == name) return port.get();
    }
    return nullptr;
}

SimPort* SimulatedCard::Impl::CardPort(PortRole role) {
    for (auto& port : m_ports) {
        if (port->role == role) return port.get();
    }
    return nullptr;
}

void SimulatedCard::Impl::PortsChanged() const {
    if (portWatcher) portWatcher(ListPorts());
}

std::vector<platform::PortInfo> SimulatedCard::Impl::ListPorts() const {
    std::vector<platform::PortInfo> list;
    auto add = [&](bool card, bool afterCard) {
        for (const auto& port : m_ports) {
            const bool isCard = port->role != PortRole::Decoy;
            if (isCard != card || (!card && port->listAfterCard != afterCard)) continue;
            platform::PortInfo info;
            info.name = port->name;
            info.description = port->description;
            info.devicePath = port->end->DevicePath();
            if (isCard) info.usbLocation = config.usbLocation;
            list.push_back(info);
        }
    };
    add(false, false);
    add(true, false);
    add(false, true);
    return list;
}

}  // namespace cardsim
