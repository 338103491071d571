#include "cardsim/MemoryPort.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace cardsim {

using platform::ReadResult;
using platform::ReadState;
using platform::WriteResult;

struct MemoryPort::Link {
    struct Side {
        std::deque<uint8_t> inbox;  // written by the other end, not yet read by this one
        bool closed = false;
        int blockedReads = 0;
        std::function<void()> onInput;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool unplugged = false;
    Side sides[2];
};

namespace {

std::atomic<size_t> g_portsAlive{0};

// Runs after the lock is let go: the callback may take locks of its own.
void Notify(const std::function<void()>& notify) {
    if (notify) notify();
}

}  // namespace

MemoryPortPair MakeMemoryPortPair() {
    auto link = std::make_shared<MemoryPort::Link>();
    return {std::make_shared<MemoryPort>(link, 0), std::make_shared<MemoryPort>(link, 1)};
}

size_t MemoryPortsAlive() {
    return g_portsAlive.load();
}

MemoryPort::MemoryPort(std::shared_ptr<Link> link, int side)
    : m_link(std::move(link)), m_side(side) {
    ++g_portsAlive;
}

MemoryPort::~MemoryPort() {
    Close();
    --g_portsAlive;
}

bool MemoryPort::PeerGone() const {
    return m_link->unplugged || m_link->sides[1 - m_side].closed;
}

WriteResult MemoryPort::Write(const uint8_t* data, size_t size) {
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        if (m_link->sides[m_side].closed) return WriteResult::InvalidHandle;
        // As on a tty: nothing to write finds no fault, even with the device gone.
        if (size == 0) return WriteResult::Done;
        if (PeerGone()) return WriteResult::InvalidHandle;
        Link::Side& peer = m_link->sides[1 - m_side];
        peer.inbox.insert(peer.inbox.end(), data, data + size);
        notify = peer.onInput;
        m_link->changed.notify_all();
    }
    Notify(notify);
    return WriteResult::Done;
}

void MemoryPort::StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    if (m_readPending || (buffer == nullptr && size > 0)) return;
    m_readPending = true;
    m_readBuffer = buffer;
    m_readSize = size;
    m_readCount = 0;
    m_readBounded = boundMs != platform::kNoReadBound;
    if (m_readBounded) m_readDeadline = Clock::now() + std::chrono::milliseconds(boundMs);
}

bool MemoryPort::ReadPending() const {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    return m_readPending;
}

ReadResult MemoryPort::Finish(ReadState state) {
    m_readPending = false;
    m_readBuffer = nullptr;
    return ReadResult{state, m_readCount};
}

// The outstanding read with what has arrived: its completion, or Pending. Under the lock.
ReadResult MemoryPort::Settle() {
    if (m_link->sides[m_side].closed) return Finish(ReadState::Aborted);
    std::deque<uint8_t>& inbox = m_link->sides[m_side].inbox;
    const size_t taken = std::min(inbox.size(), m_readSize - m_readCount);
    std::copy_n(inbox.begin(), taken, m_readBuffer + m_readCount);
    inbox.erase(inbox.begin(), inbox.begin() + long(taken));
    m_readCount += taken;
    if (m_readCount == m_readSize) return Finish(ReadState::Done);
    if (PeerGone()) return Finish(ReadState::Failed);
    if (m_readBounded && Clock::now() >= m_readDeadline) return Finish(ReadState::Done);
    return ReadResult{ReadState::Pending, 0};
}

ReadResult MemoryPort::TestRead() {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    if (!m_readPending) return ReadResult{ReadState::Failed, 0};
    return Settle();
}

ReadResult MemoryPort::WaitRead() {
    std::unique_lock<std::mutex> lock(m_link->mutex);
    if (!m_readPending) return ReadResult{ReadState::Failed, 0};
    int& blocked = m_link->sides[m_side].blockedReads;
    ++blocked;
    m_link->changed.notify_all();
    ReadResult result = Settle();
    while (result.state == ReadState::Pending) {
        if (m_readBounded) {
            m_link->changed.wait_until(lock, m_readDeadline);
        } else {
            m_link->changed.wait(lock);
        }
        result = Settle();
    }
    --blocked;
    return result;
}

ReadResult MemoryPort::CancelRead() {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    if (!m_readPending) return ReadResult{ReadState::Failed, 0};
    const ReadResult settled = Settle();
    return settled.state == ReadState::Pending ? Finish(ReadState::Aborted) : settled;
}

void MemoryPort::Close() {
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        Link::Side& own = m_link->sides[m_side];
        if (own.closed) return;
        own.closed = true;
        notify = m_link->sides[1 - m_side].onInput;
        m_link->changed.notify_all();
    }
    Notify(notify);
}

void MemoryPort::Unplug() {
    std::function<void()> notify[2];
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        if (m_link->unplugged) return;
        m_link->unplugged = true;
        for (int side = 0; side < 2; ++side) {
            m_link->sides[side].inbox.clear();
            notify[side] = m_link->sides[side].onInput;
        }
        m_link->changed.notify_all();
    }
    Notify(notify[0]);
    Notify(notify[1]);
}

size_t MemoryPort::UnreadByPeer() const {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    return m_link->sides[1 - m_side].inbox.size();
}

void MemoryPort::SetOnInput(std::function<void()> notify) {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->sides[m_side].onInput = std::move(notify);
}

bool MemoryPort::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    return m_link->sides[m_side].closed;
}

bool MemoryPort::WaitUntilReadBlocks(uint32_t boundMs) const {
    std::unique_lock<std::mutex> lock(m_link->mutex);
    return m_link->changed.wait_for(lock, std::chrono::milliseconds(boundMs),
                                    [this] { return m_link->sides[m_side].blockedReads > 0; });
}

}  // namespace cardsim
