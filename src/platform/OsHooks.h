#pragma once
// What each operating system's folder (posix/ and linux/, or win32/) supplies to the shared
// platform code, besides platform::ProgramPath and the file functions of Files.h. The build
// picks the folder; nothing outside src/platform uses these.

#include <ctime>
#include <string>

#include "platform/PortSystem.h"

namespace platform::os {

// `time` as local time; unlike std::localtime, safe to call from several threads.
std::tm LocalTime(std::time_t time);

// What separates folders in ProgramPath: '/', or '\\' on Windows.
extern const char kPathSeparator;

// One finished trace line (time stamp and text, no line end) on the debugger's trace output:
// stderr on Linux. Called under the trace lock.
void WriteTraceLine(const std::string& line);

// The machine's own serial ports: what CurrentPortSystem gives while nothing else is installed.
PortSystem& MachinePortSystem();

}  // namespace platform::os
