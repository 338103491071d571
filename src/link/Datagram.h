#pragma once
// Datagram framing: CRC-16/XMODEM, HDLC-like byte stuffing of 0x7E and 0x7D, and the frame
// builder. Pure computation.

#include <cstdint>

struct DatagramDesc {
    uint8_t byType = 0;                 // segment type byte; 0xFF for the final datagram
    uint32_t dwLoadAddr = 0;            // where the card places the payload
    const uint8_t* pPayload = nullptr;  // not owned, not modified
    int32_t nLength = 0;                // payload bytes, at least 1
    uint32_t dwRunAddr = 0;             // the segment's run address; 0xFFFFFFFF for none
};

// CRC-16/XMODEM: polynomial 0x1021, initial 0, MSB first, no reflection, no final XOR. Runs
// the fastest form this CPU has (Crc16.h).
uint16_t CalcCrc16(const uint8_t* data, int32_t count);
// The same CRC continued from `crc` over more data.
uint16_t UpdateCrc16(uint16_t crc, const uint8_t* data, int32_t count);
// The bit-by-bit form, the reference every other form must equal.
uint16_t CalcCrc16Bitwise(const uint8_t* data, int32_t count);

// Writes the stuffed form of `count` input bytes; returns the bytes written (count to 2*count).
// Writes nothing beyond those bytes.
int32_t StuffBytes(uint8_t* out, const uint8_t* in, int32_t count);

// The worst-case frame length for a payload of `nLength` bytes.
constexpr int32_t MaxFrameLength(int32_t nLength) {
    return 2 * (nLength + 11) + 2;
}

// Writes the complete frame for `desc` into `frame`, which holds MaxFrameLength(nLength)
// bytes, and returns its length. Built in one pass with no temporary buffer, so it cannot fail.
int32_t BuildDatagram(uint8_t* frame, const DatagramDesc& desc);
