#pragma once
// What the trace header says of the machine the program runs on.

#include <string>

namespace platform {

// The operating system, its release and the machine, e.g.
// "Linux 6.1.0-18-amd64 x86_64, Debian GNU/Linux 12 (bookworm)".
std::string SystemDescription();

}  // namespace platform
