#pragma once
// The real port, keeping a copy of every write that went out whole: the bytes on the wire.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/ForwardingSerialPort.h"

class RecordingPort : public platform::ForwardingSerialPort {
  public:
    using ForwardingSerialPort::ForwardingSerialPort;

    platform::WriteResult Write(const uint8_t* data, size_t size) override {
        const platform::WriteResult result = m_inner->Write(data, size);
        if (result == platform::WriteResult::Done && size > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_writes.emplace_back(data, data + size);
        }
        return result;
    }

    std::vector<std::vector<uint8_t>> Writes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_writes;
};
