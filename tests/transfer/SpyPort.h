/*
 * Forwards reads to the wrapped port and keeps two counts, which a test can compare to tell
 * overlapping reads from consecutive ones.
 */
#pragma once
// The real port, watched: counts the reads started while one was still outstanding.

#include <atomic>

#include "platform/ForwardingSerialPort.h"

class SpyPort : public platform::ForwardingSerialPort {
  public:
    using ForwardingSerialPort::ForwardingSerialPort;

    void StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) override {
        ++m_readsStarted;
        // Asked before the read is passed on, as afterwards the new read could itself be the
        // pending one.
        if (m_inner->ReadPending()) ++m_readsStartedWhilePending;
        m_inner->StartRead(buffer, size, boundMs);
    }

    int ReadsStarted() const { return m_readsStarted.load(); }
    int ReadsStartedWhilePending() const { return m_readsStartedWhilePending.load(); }

  private:
    std::atomic<int> m_readsStarted{0};
    std::atomic<int> m_readsStartedWhilePending{0};
};
