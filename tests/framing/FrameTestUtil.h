#pragma once
// Helpers shared by the framing tests: a straightforward unstuffer and random buffers.

#include <cstdint>
#include <random>
#include <vector>

// Undoes the stuffing; false on a flag inside, or an escape that ends the input or is
// followed by anything but 0x5E or 0x5D.
inline bool Unstuff(const uint8_t* in, size_t count, std::vector<uint8_t>& out) {
    out.clear();
    for (size_t i = 0; i < count; ++i) {
        if (in[i] == 0x7E) return false;
        if (in[i] != 0x7D) {
            out.push_back(in[i]);
            continue;
        }
        if (++i == count || (in[i] != 0x5E && in[i] != 0x5D)) return false;
        out.push_back(uint8_t(in[i] ^ 0x20));
    }
    return true;
}

// Random bytes where roughly one byte in `specialOneIn` is 0x7E or 0x7D, so that stuffing is
// exercised at every position of a word.
inline std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t count, int specialOneIn) {
    std::uniform_int_distribution<int> byte(0, 255), pick(0, specialOneIn - 1);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        const int roll = pick(rng);
        b = roll == 0 ? 0x7E : roll == 1 ? 0x7D : uint8_t(byte(rng));
    }
    return bytes;
}
