#pragma once
// What each operating system's folder (posix/ and linux/ here) supplies to the shared platform
// code, besides platform::ProgramPath, which it defines with '/' between folders. The build
// picks the folder; nothing outside src/platform uses these.

#include <ctime>

#include "platform/PortSystem.h"

namespace platform::os {

// `time` as local time; unlike std::localtime, safe to call from several threads.
std::tm LocalTime(std::time_t time);

// The machine's own serial ports: what CurrentPortSystem gives while nothing else is installed.
PortSystem& MachinePortSystem();

}  // namespace platform::os
