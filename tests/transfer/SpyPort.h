#pragma once
// The real port, watched: counts the reads started while one was still outstanding.

#include <atomic>

#include "platform/SerialPort.h"

class SpyPort : public platform::SerialPort {
  public:
    explicit SpyPort(platform::SerialPortHandle inner) : m_inner(std::move(inner)) {}

    platform::WriteResult Write(const uint8_t* data, size_t size) override {
        return m_inner->Write(data, size);
    }
    void StartRead(uint8_t* buffer, size_t size) override {
        ++m_readsStarted;
        if (m_inner->ReadPending()) ++m_readsStartedWhilePending;
        m_inner->StartRead(buffer, size);
    }
    bool ReadPending() const override { return m_inner->ReadPending(); }
    platform::ReadResult TestRead() override { return m_inner->TestRead(); }
    platform::ReadResult WaitRead(uint32_t timeoutMs) override {
        return m_inner->WaitRead(timeoutMs);
    }
    void Close() override { m_inner->Close(); }

    int ReadsStarted() const { return m_readsStarted.load(); }
    int ReadsStartedWhilePending() const { return m_readsStartedWhilePending.load(); }

  private:
    platform::SerialPortHandle m_inner;
    std::atomic<int> m_readsStarted{0};
    std::atomic<int> m_readsStartedWhilePending{0};
};
