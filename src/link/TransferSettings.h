#pragma once
// The two settings the flash configuration writes and the image transfer reads.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

inline constexpr int kSegmentCount = 9;

struct SegmentAddress {
    uint32_t dwLoadAddr;
    uint32_t dwRunAddr;  // 0xFFFFFFFF: the segment has no run address
};
using SegmentAddresses = std::array<SegmentAddress, kSegmentCount>;

// Entry i holds the addresses for the image header's segment entry i.
class SegmentAddressTableType {
  public:
    SegmentAddresses Snapshot() const;
    void SetLoadAddr(int entry, uint32_t address);
    void SetRunAddr(int entry, uint32_t address);
    void Reset();  // back to the initial addresses

  private:
    mutable std::mutex m_mutex;
    SegmentAddresses m_entries = InitialAddresses();
    static SegmentAddresses InitialAddresses();
};
extern SegmentAddressTableType SegmentAddressTable;

// Payload bytes per data datagram; between 1 and kMaxPayloadSize.
inline constexpr uint32_t kInitialPayloadSize = 0x20000;
inline constexpr uint32_t kMaxPayloadSize = 0x3FFF4;
extern std::atomic<uint32_t> g_nPayloadSize;

// Both settings back to their initial values (tests).
void ResetTransferSettings();
