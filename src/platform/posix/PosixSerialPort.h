#pragma once
// Details of the POSIX serial backend beyond platform::OpenSerialDevice (SerialPort.h).

#include <cstdint>

namespace platform {

// A write that gets no byte accepted for this long (real time) fails: a port that never
// drains must not hold the caller forever.
inline constexpr uint32_t kSerialWriteStallLimitMs = 10000;

// Why an open failed is traced once per device path and reason, since callers retry every
// few milliseconds. Tests forget what was shown so that each test sees its own hints.
void ForgetSerialOpenHints();

}  // namespace platform
