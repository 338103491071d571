#pragma once
// Two serial ports joined back to back in memory: what one end writes, the other end reads.
// The simulated card's in-process link, with no OS call, so that the protocol runs wherever
// the core does. The ends report a device that has gone as the POSIX backend does: writes
// InvalidHandle, reads Failed once what had arrived is taken.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/SerialPort.h"

namespace cardsim {

class MemoryPort final : public platform::SerialPort {
  public:
    struct Channel;  // what the two ends share
    MemoryPort(std::shared_ptr<Channel> channel, int side);
    ~MemoryPort() override;  // closes this end
    MemoryPort(const MemoryPort&) = delete;
    MemoryPort& operator=(const MemoryPort&) = delete;

    // The seam. Close of either end, or Unplug, is the device going away for the other end.
    platform::WriteResult Write(const uint8_t* data, size_t size) override;
    void StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) override;
    bool ReadPending() const override;
    platform::ReadResult TestRead() override;
    platform::ReadResult WaitRead() override;
    platform::ReadResult CancelRead() override;
    void Close() override;

    // For the side that plays the device. Unplug: both ends report the device gone, and
    // the bytes on their way are lost.
    void Unplug();
    // Bytes this end wrote that the other end has not read yet.
    size_t UnreadByPeer() const;
    // Runs `notify` whenever bytes arrive for this end or the other end goes; on the thread
    // that causes it, with no lock held. Set it before the other end is handed out.
    void SetOnInput(std::function<void()> notify);
    // Whether this end's tool has closed it (or let it go).
    bool IsClosed() const;

    // For tests that close from another thread: waits (real time, bounded) until a WaitRead
    // on this end blocks.
    bool WaitUntilReadBlocks(uint32_t boundMs = 10000) const;

  private:
    using Clock = std::chrono::steady_clock;

    bool PeerGone() const;  // under the channel's lock
    platform::ReadResult Settle();
    platform::ReadResult Finish(platform::ReadState state);

    const std::shared_ptr<Channel> m_channel;
    const int m_side;

    // The outstanding read, under the channel's lock.
    bool m_readPending = false;
    uint8_t* m_readBuffer = nullptr;
    size_t m_readSize = 0;
    size_t m_readCount = 0;
    bool m_readBounded = false;
    Clock::time_point m_readDeadline;
};

struct MemoryPortPair {
    std::shared_ptr<MemoryPort> first;
    std::shared_ptr<MemoryPort> second;
};

// A fresh pair, both ends open.
MemoryPortPair MakeMemoryPortPair();

// How many memory port ends exist now: what a soak checks, as it counts descriptors for ptys.
size_t MemoryPortsAlive();

}  // namespace cardsim
