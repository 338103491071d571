#pragma once
// Layout of a firmware image file: a 96-byte header, 2 skipped bytes, one record per present
// segment entry (type byte, data, 2 skipped bytes) and a CRC-16 trailer, low byte first.
// All numbers little-endian. Both the validator (image) and the transfer, which re-reads the
// file (link), work from this one description.

#include <cstddef>
#include <cstdint>

namespace image {

inline constexpr size_t kHeaderSize = 96;
inline constexpr size_t kHeaderGap = 2;          // after the header
inline constexpr size_t kSegmentTrailerGap = 2;  // after each segment's data
inline constexpr size_t kCrcTrailerSize = 2;
inline constexpr size_t kFixedOverhead = kHeaderSize + kHeaderGap + kCrcTrailerSize;  // 100
inline constexpr int kEntryCount = 9;

inline constexpr size_t kYearOffset = 0;     // u16
inline constexpr size_t kMonthOffset = 2;    // u8
inline constexpr size_t kDayOffset = 3;      // u8
inline constexpr size_t kVersionOffset = 4;  // 11 bytes, NUL-terminated ASCII
inline constexpr size_t kVersionSize = 11;
inline constexpr size_t kKindOffset = 15;     // u8; 3 forbids entry 2
inline constexpr size_t kEntriesOffset = 16;  // nine 8-byte entries
inline constexpr size_t kEntrySize = 8;
inline constexpr size_t kEntryPresentOffset = 0;  // 1: present
inline constexpr size_t kEntryLengthOffset = 4;   // u32

inline constexpr uint8_t kKindWithoutRrload = 3;
inline constexpr int kRrloadEntry = 2;

// Expected type byte of each entry's record.
inline constexpr uint8_t kExpectedType[kEntryCount] = {0x03, 0x02, 0x82, 0x01, 0x80,
                                                       0x80, 0x81, 0x06, 0x07};

// The oldest build date that needs no confirmation.
inline constexpr int kOldestYear = 2005, kOldestMonth = 6, kOldestDay = 20;

inline uint16_t ReadLe16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline bool EntryPresent(const uint8_t* header, int entry) {
    return header[kEntriesOffset + kEntrySize * entry + kEntryPresentOffset] == 1;
}
inline uint32_t EntryLength(const uint8_t* header, int entry) {
    return ReadLe32(header + kEntriesOffset + kEntrySize * entry + kEntryLengthOffset);
}

}  // namespace image
