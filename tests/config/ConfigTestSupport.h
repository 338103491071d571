/*
 * Copies the segment addresses and the payload size in force, so that a test can edit the copy
 * into the state it expects and compare that with a later copy. The stream operator prints both
 * sides when gtest reports a mismatch.
 */
#pragma once
// The settings that a configuration file can change, as one comparable value.

#include <cstdint>
#include <ostream>

#include "link/TransferSettings.h"

struct TransferSettingsState {
    SegmentAddresses addresses;
    uint32_t payloadSize;

    // Reads the two parts one after the other, so no other thread may change them meanwhile.
    static TransferSettingsState Current() {
        return {SegmentAddressTable.Snapshot(), g_nPayloadSize.load()};
    }
    bool operator==(const TransferSettingsState& other) const {
        if (payloadSize != other.payloadSize) return false;
        for (int i = 0; i < kSegmentCount; ++i) {
            if (addresses[i].dwLoadAddr != other.addresses[i].dwLoadAddr ||
                addresses[i].dwRunAddr != other.addresses[i].dwRunAddr) {
                return false;
            }
        }
        return true;
    }
};

inline std::ostream& operator<<(std::ostream& out, const TransferSettingsState& state) {
    out << std::hex << "payload 0x" << state.payloadSize;
    for (int i = 0; i < kSegmentCount; ++i) {
        out << " [" << i << "] 0x" << state.addresses[i].dwLoadAddr << "/0x"
            << state.addresses[i].dwRunAddr;
    }
    // std::hex sticks to the stream, so decimal is put back for whatever is printed next.
    return out << std::dec;
}
