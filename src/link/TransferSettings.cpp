/*
 * Guards the segment address table with a mutex and keeps the payload size in an atomic, so one
 * thread may change them while another reads. Snapshot copies the whole table under one lock, but
 * a load and a run address changed by two separate calls can still be seen with only the first one
 * applied.
 */
#include "link/TransferSettings.h"

SegmentAddressTableType SegmentAddressTable;
std::atomic<uint32_t> g_nPayloadSize{kInitialPayloadSize};

SegmentAddresses SegmentAddressTableType::InitialAddresses() {
    constexpr uint32_t kNone = 0xFFFFFFFF;
    return {{
        {0x02C80000, kNone},
        {0x00460000, 0x20700000},
        {0x00900000, kNone},
        {0x00000000, kNone},
        {0x002E0000, 0x20280000},
        {0x00800000, kNone},
        {0x00000000, kNone},
        {0x03E80000, kNone},
        {0x00100000, kNone},
    }};
}

SegmentAddresses SegmentAddressTableType::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

// `entry` must be 0 to 8, since std::array's operator[] does not check it.
void SegmentAddressTableType::SetLoadAddr(int entry, uint32_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[entry].dwLoadAddr = address;
}

void SegmentAddressTableType::SetRunAddr(int entry, uint32_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[entry].dwRunAddr = address;
}

void SegmentAddressTableType::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries = InitialAddresses();
}

void ResetTransferSettings() {
    SegmentAddressTable.Reset();
    g_nPayloadSize.store(kInitialPayloadSize);
}
