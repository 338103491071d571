#pragma once
// The forms of the CRC-16/XMODEM that CalcCrc16 and UpdateCrc16 (Datagram.h) choose from. The
// choice is made once, by what the CPU has; tests and benchmarks run each form directly.

#include <cstdint>
#include <span>

struct Crc16Form {
    const char* name;
    bool (*supported)();  // whether this CPU, and this build, can run it
    uint16_t (*update)(uint16_t crc, const uint8_t* data, int32_t count);  // as UpdateCrc16
};

// Every form of this build, the portable one first and the fastest last.
std::span<const Crc16Form> Crc16Forms();

// The fastest supported form: the one UpdateCrc16 runs.
const Crc16Form& ChosenCrc16Form();

// 16 tables of 256 entries, 16 bytes per step: every CPU.
uint16_t UpdateCrc16Slicing(uint16_t crc, const uint8_t* data, int32_t count);

// Carry-less multiplication (Crc16Clmul.cpp): PCLMULQDQ on 16-byte blocks, and VPCLMULQDQ on
// 32-byte ones. Each may run only where its check says so; short data goes to the tables.
bool Crc16ClmulSupported();
uint16_t UpdateCrc16Clmul(uint16_t crc, const uint8_t* data, int32_t count);
bool Crc16VpclmulSupported();
uint16_t UpdateCrc16Vpclmul(uint16_t crc, const uint8_t* data, int32_t count);
