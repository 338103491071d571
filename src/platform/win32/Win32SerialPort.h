#pragma once
// The Win32 serial backend: COM ports through overlapped I/O.

#include <string>

#include "platform/SerialPort.h"

namespace platform {

// Opens "\\.\" + `portName` (e.g. COM7) for overlapped reads and writes. The driver keeps its
// speed; only what makes every byte pass untouched is set (binary, no XON/XOFF, no NUL
// stripping), and the driver's read time-outs are cleared, since each read carries its own
// bound. Null when it cannot be opened; the trace output then says why, once per port and
// reason (platform/PortHints.h).
SerialPortHandle OpenSerialDevice(const std::string& portName);

}  // namespace platform
