#pragma once
// The POSIX serial backend: tty devices through poll().

#include <cstdint>
#include <string>

#include "platform/SerialPort.h"
#include "platform/WriteStall.h"

namespace platform {

// Opens a tty device path with O_NOCTTY, exclusively (TIOCEXCL), in raw mode and with no baud
// rate set. Null when it cannot be opened; the trace output then says why in words a user can
// act on, once per device path and reason (platform/PortHints.h).
SerialPortHandle OpenSerialDevice(const std::string& devicePath);

}  // namespace platform
