#pragma once
// The tool's open port as OpenPort hands it out: the real serial backend's port, and a count
// of the tool's open handles that the card consults before the next open.

#include <atomic>
#include <memory>

#include "platform/SerialPort.h"

namespace cardsim {

class TrackedPort : public platform::SerialPort {
  public:
    TrackedPort(platform::SerialPortHandle port, std::shared_ptr<std::atomic<int>> openHandles)
        : m_port(std::move(port)), m_openHandles(std::move(openHandles)) {
        ++*m_openHandles;
    }
    ~TrackedPort() override {
        m_port.reset();
        Release();
    }

    platform::WriteResult Write(const uint8_t* data, size_t size) override {
        return m_port->Write(data, size);
    }
    void StartRead(uint8_t* buffer, size_t size) override { m_port->StartRead(buffer, size); }
    bool ReadPending() const override { return m_port->ReadPending(); }
    platform::ReadResult TestRead() override { return m_port->TestRead(); }
    platform::ReadResult WaitRead(uint32_t timeoutMs) override {
        return m_port->WaitRead(timeoutMs);
    }
    void Close() override {
        m_port->Close();
        Release();
    }

  private:
    void Release() {
        if (!m_released.exchange(true)) --*m_openHandles;
    }

    platform::SerialPortHandle m_port;
    std::shared_ptr<std::atomic<int>> m_openHandles;
    std::atomic<bool> m_released{false};
};

}  // namespace cardsim
