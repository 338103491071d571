#pragma once
// A port that passes every operation to another one: the base of wrappers that watch or count
// a port's use and override only what they watch.

#include <utility>

#include "platform/SerialPort.h"

namespace platform {

class ForwardingSerialPort : public SerialPort {
  public:
    explicit ForwardingSerialPort(SerialPortHandle inner) : m_inner(std::move(inner)) {}

    WriteResult Write(const uint8_t* data, size_t size) override {
        return m_inner->Write(data, size);
    }
    void StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) override {
        m_inner->StartRead(buffer, size, boundMs);
    }
    bool ReadPending() const override { return m_inner->ReadPending(); }
    ReadResult TestRead() override { return m_inner->TestRead(); }
    ReadResult WaitRead() override { return m_inner->WaitRead(); }
    ReadResult CancelRead() override { return m_inner->CancelRead(); }
    void Close() override { m_inner->Close(); }

  protected:
    SerialPortHandle m_inner;
};

}  // namespace platform
