/*
 * Passes bytes between the two ends of a pair through a shared channel that holds one inbox per
 * side. Write appends to the other side's inbox. A read has two steps: StartRead only records the
 * buffer and the bound, then TestRead, WaitRead or CancelRead moves the bytes through Settle. The
 * channel's mutex guards both sides and each end's outstanding read. Write, Close and Unplug
 * signal the condition variable and, once the lock is released, run the input callbacks they
 * copied under it.
 */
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

struct MemoryPort::Channel {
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
    // Both ends own the channel, so bytes written by an end that is then destroyed can still be
    // read by the other.
    auto channel = std::make_shared<MemoryPort::Channel>();
    return {std::make_shared<MemoryPort>(channel, 0), std::make_shared<MemoryPort>(channel, 1)};
}

size_t MemoryPortsAlive() {
    return g_portsAlive.load();
}

MemoryPort::MemoryPort(std::shared_ptr<Channel> channel, int side)
    : m_channel(std::move(channel)), m_side(side) {
    ++g_portsAlive;
}

MemoryPort::~MemoryPort() {
    Close();
    --g_portsAlive;
}

bool MemoryPort::PeerGone() const {
    return m_channel->unplugged || m_channel->sides[1 - m_side].closed;
}

WriteResult MemoryPort::Write(const uint8_t* data, size_t size) {
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        if (m_channel->sides[m_side].closed) return WriteResult::InvalidHandle;
        // As on a tty: nothing to write finds no fault, even with the device gone.
        if (size == 0) return WriteResult::Done;
        if (PeerGone()) return WriteResult::InvalidHandle;
        Channel::Side& peer = m_channel->sides[1 - m_side];
        peer.inbox.insert(peer.inbox.end(), data, data + size);
        notify = peer.onInput;
        m_channel->changed.notify_all();
    }
    Notify(notify);
    return WriteResult::Done;
}

void MemoryPort::StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    // A start during an outstanding read leaves that read as it is. A refused null buffer leaves
    // nothing pending, so a TestRead after it reports Failed.
    if (m_readPending || (buffer == nullptr && size > 0)) return;
    m_readPending = true;
    m_readBuffer = buffer;
    m_readSize = size;
    m_readCount = 0;
    m_readBounded = boundMs != platform::kNoReadBound;
    if (m_readBounded) m_readDeadline = Clock::now() + std::chrono::milliseconds(boundMs);
}

bool MemoryPort::ReadPending() const {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    return m_readPending;
}

ReadResult MemoryPort::Finish(ReadState state) {
    // Clearing the flag lets the next StartRead in, and the buffer is forgotten because the caller
    // may reuse it from here on.
    m_readPending = false;
    m_readBuffer = nullptr;
    return ReadResult{state, m_readCount};
}

// The outstanding read with what has arrived: its completion, or Pending. Under the lock.
ReadResult MemoryPort::Settle() {
    if (m_channel->sides[m_side].closed) return Finish(ReadState::Aborted);
    std::deque<uint8_t>& inbox = m_channel->sides[m_side].inbox;
    const size_t taken = std::min(inbox.size(), m_readSize - m_readCount);
    std::copy_n(inbox.begin(), taken, m_readBuffer + m_readCount);
    inbox.erase(inbox.begin(), inbox.begin() + long(taken));
    m_readCount += taken;
    // The order of these checks decides the state: a full read is Done even if the peer has gone,
    // and a gone peer comes before a passed deadline. With 8 bytes asked for, 5 in the inbox and
    // the peer closed, the result is Failed with a count of 5; if the deadline passes with the
    // peer still there, it is Done with 5.
    if (m_readCount == m_readSize) return Finish(ReadState::Done);
    if (PeerGone()) return Finish(ReadState::Failed);
    if (m_readBounded && Clock::now() >= m_readDeadline) return Finish(ReadState::Done);
    // The count is 0 here although bytes may already be in the buffer; the completion reports the
    // total.
    return ReadResult{ReadState::Pending, 0};
}

ReadResult MemoryPort::TestRead() {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    if (!m_readPending) return ReadResult{ReadState::Failed, 0};
    return Settle();
}

ReadResult MemoryPort::WaitRead() {
    std::unique_lock<std::mutex> lock(m_channel->mutex);
    if (!m_readPending) return ReadResult{ReadState::Failed, 0};
    int& blocked = m_channel->sides[m_side].blockedReads;
    // Counted before the wait, but the lock is held until the wait itself, so WaitUntilReadBlocks
    // cannot see the count while this thread is still on its way there.
    ++blocked;
    m_channel->changed.notify_all();
    ReadResult result = Settle();
    while (result.state == ReadState::Pending) {
        if (m_readBounded) {
            m_channel->changed.wait_until(lock, m_readDeadline);
        } else {
            m_channel->changed.wait(lock);
        }
        result = Settle();
    }
    --blocked;
    return result;
}

ReadResult MemoryPort::CancelRead() {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    if (!m_readPending) return ReadResult{ReadState::Failed, 0};
    const ReadResult settled = Settle();
    // A read that completes in this last Settle keeps its result; otherwise Aborted carries the
    // count of bytes already copied.
    return settled.state == ReadState::Pending ? Finish(ReadState::Aborted) : settled;
}

void MemoryPort::Close() {
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        Channel::Side& own = m_channel->sides[m_side];
        if (own.closed) return;
        // Only this side is marked and the peer's inbox is kept, so the peer can still read what
        // was sent before the close.
        own.closed = true;
        notify = m_channel->sides[1 - m_side].onInput;
        m_channel->changed.notify_all();
    }
    Notify(notify);
}

void MemoryPort::Unplug() {
    std::function<void()> notify[2];
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        if (m_channel->unplugged) return;
        m_channel->unplugged = true;
        for (int side = 0; side < 2; ++side) {
            m_channel->sides[side].inbox.clear();
            notify[side] = m_channel->sides[side].onInput;
        }
        m_channel->changed.notify_all();
    }
    Notify(notify[0]);
    Notify(notify[1]);
}

size_t MemoryPort::UnreadByPeer() const {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    return m_channel->sides[1 - m_side].inbox.size();
}

void MemoryPort::SetOnInput(std::function<void()> notify) {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    m_channel->sides[m_side].onInput = std::move(notify);
}

bool MemoryPort::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    // Unplug does not set this flag: an unplugged end counts as open until its own Close.
    return m_channel->sides[m_side].closed;
}

bool MemoryPort::WaitUntilReadBlocks(uint32_t boundMs) const {
    std::unique_lock<std::mutex> lock(m_channel->mutex);
    return m_channel->changed.wait_for(lock, std::chrono::milliseconds(boundMs), [this] {
        return m_channel->sides[m_side].blockedReads > 0;
    });
}

}  // namespace cardsim
