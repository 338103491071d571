#include "link/Crc16.h"

#include <array>
#include <bit>
#include <cstring>

#include "link/Datagram.h"

namespace {

constexpr uint16_t kPolynomial = 0x1021;
constexpr int kSlices = 16;  // bytes per step of the sliced CRC

using CrcTables = std::array<std::array<uint16_t, 256>, kSlices>;

// kTables[0][b]: the CRC register after byte b from 0. kTables[k][b]: the same followed by k
// zero bytes, so that 16 bytes can be folded in with independent table loads.
constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (int b = 0; b < 256; ++b) {
        uint16_t crc = uint16_t(b << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? uint16_t((crc << 1) ^ kPolynomial) : uint16_t(crc << 1);
        }
        tables[0][b] = crc;
    }
    for (int k = 1; k < kSlices; ++k) {
        for (int b = 0; b < 256; ++b) {
            const uint16_t prev = tables[k - 1][b];
            tables[k][b] = uint16_t((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}

constexpr CrcTables kTables = MakeTables();

inline uint16_t CrcByte(uint16_t crc, uint8_t byte) {
    return uint16_t((crc << 8) ^ kTables[0][((crc >> 8) ^ byte) & 0xFF]);
}

// Byte k (in memory order) of a word loaded with memcpy.
inline uint8_t ByteOf(uint64_t word, int k) {
    const int shift = std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
    return uint8_t(word >> shift);
}

// Sixteen bytes in one step. The first eight are loaded one by one and the last eight as a
// word, which spreads the work between the load and arithmetic units.
inline uint16_t CrcBlock16(uint16_t crc, const uint8_t* p) {
    const auto& t = kTables;
    uint64_t w;
    std::memcpy(&w, p + 8, sizeof w);
    return uint16_t(t[15][p[0] ^ (crc >> 8)] ^ t[14][p[1] ^ (crc & 0xFF)] ^ t[13][p[2]] ^
                    t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^
                    t[7][ByteOf(w, 0)] ^ t[6][ByteOf(w, 1)] ^ t[5][ByteOf(w, 2)] ^
                    t[4][ByteOf(w, 3)] ^ t[3][ByteOf(w, 4)] ^ t[2][ByteOf(w, 5)] ^
                    t[1][ByteOf(w, 6)] ^ t[0][ByteOf(w, 7)]);
}

bool Always() {
    return true;
}

const Crc16Form kForms[] = {
    {"slicing", Always, UpdateCrc16Slicing},
    {"clmul", Crc16ClmulSupported, UpdateCrc16Clmul},
    {"vpclmul", Crc16VpclmulSupported, UpdateCrc16Vpclmul},
};

const Crc16Form& PickFastest() {
    for (size_t i = std::size(kForms); i-- > 1;) {
        if (kForms[i].supported()) return kForms[i];
    }
    return kForms[0];
}

}  // namespace

std::span<const Crc16Form> Crc16Forms() {
    return kForms;
}

const Crc16Form& ChosenCrc16Form() {
    static const Crc16Form& chosen = PickFastest();
    return chosen;
}

uint16_t UpdateCrc16Slicing(uint16_t crc, const uint8_t* data, int32_t count) {
    int32_t i = 0;
    for (; i + 2 * kSlices <= count; i += 2 * kSlices) {
        crc = CrcBlock16(crc, data + i);
        crc = CrcBlock16(crc, data + i + kSlices);
    }
    for (; i + kSlices <= count; i += kSlices) crc = CrcBlock16(crc, data + i);
    for (; i < count; ++i) crc = CrcByte(crc, data[i]);
    return crc;
}

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* data, int32_t count) {
    static const auto update = ChosenCrc16Form().update;
    return update(crc, data, count);
}

uint16_t CalcCrc16(const uint8_t* data, int32_t count) {
    return UpdateCrc16(0, data, count);
}

uint16_t CalcCrc16Bitwise(const uint8_t* data, int32_t count) {
    uint16_t crc = 0;
    for (int32_t i = 0; i < count; ++i) {
        for (uint8_t mask = 0x80; mask != 0; mask >>= 1) {
            const bool carry = (crc & 0x8000) != 0;
            crc = uint16_t(crc << 1);
            if (carry) crc ^= kPolynomial;
            if ((data[i] & mask) != 0) crc ^= kPolynomial;
        }
    }
    return crc;
}
