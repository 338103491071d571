#pragma once
// The bound both serial backends put on a write that makes no progress.

#include <cstdint>
#include <string>

namespace platform {

// A write that gets no byte accepted for this long (real time) fails: a port that never
// drains must not hold the caller forever.
inline constexpr uint32_t kSerialWriteStallLimitMs = 10000;

// The trace line of such a write.
inline std::string WriteStallText(const std::string& port) {
    return "write to " + port + " stalled: the port took no byte for " +
           std::to_string(kSerialWriteStallLimitMs) + " ms";
}

}  // namespace platform
