#pragma once
// The tool's open port as OpenPort hands it out: the link's port (the real serial backend's on
// a pty), and a count of the tool's open handles that the card consults before the next open.

#include <atomic>
#include <memory>

#include "platform/ForwardingSerialPort.h"

namespace cardsim {

class TrackedPort : public platform::ForwardingSerialPort {
  public:
    TrackedPort(platform::SerialPortHandle port, std::shared_ptr<std::atomic<int>> openHandles)
        : ForwardingSerialPort(std::move(port)), m_openHandles(std::move(openHandles)) {
        ++*m_openHandles;
    }
    ~TrackedPort() override {
        m_inner.reset();
        Release();
    }

    void Close() override {
        m_inner->Close();
        Release();
    }

  private:
    void Release() {
        if (!m_released.exchange(true)) --*m_openHandles;
    }

    std::shared_ptr<std::atomic<int>> m_openHandles;
    std::atomic<bool> m_released{false};
};

}  // namespace cardsim
