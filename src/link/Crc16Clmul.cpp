// CRC-16/XMODEM by carry-less multiplication. The bytes, most significant bit first, are the
// coefficients of a polynomial M over GF(2), and the CRC from register c is
// (c * x^(8n) + M * x^16) mod P with P = x^16 + x^12 + x^5 + 1: c goes into the first two bytes.
//
// Folding: the data is read in 16-byte blocks, byte-reversed so that a register holds a block
// as a 128-bit polynomial (bit i the coefficient of x^i). A register A = H * x^64 + L standing D
// bits before the block B it is to meet becomes
//     A * x^D + B  =  H * (x^(D+64) mod P) + L * (x^D mod P) + B      (mod P),
// two 64 x 16-bit carry-less products of under 80 bits, so the register stays 128 bits wide.
// Several registers run side by side, each folding over the whole stride of all of them, and
// are folded into one at the end. The 16 bytes of that last register, followed by the bytes
// left over, have the same CRC as all the data, and the tables finish the job.
//
// The constants x^k mod P are computed from P below, at compile time.

#include "link/Crc16.h"

#if defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

constexpr uint32_t kP = 0x11021;  // P with its x^16 term

constexpr uint16_t XPowModP(int k) {
    uint32_t r = 1;
    for (int i = 0; i < k; ++i) {
        r <<= 1;
        if ((r & 0x10000) != 0) r ^= kP;
    }
    return uint16_t(r);
}
static_assert(XPowModP(16) == 0x1021 && XPowModP(15) == 0x8000);

struct FoldConstants {
    uint64_t low;   // x^D mod P, for the low half of a register
    uint64_t high;  // x^(D+64) mod P, for the high half
};

constexpr FoldConstants FoldOver(int bits) {
    return {XPowModP(bits), XPowModP(bits + 64)};
}

constexpr int kBlock = 16;
constexpr int kLanes = 8;      // 16-byte registers side by side
constexpr int kWideLanes = 8;  // 32-byte registers side by side
constexpr int kStride = kLanes * kBlock;
constexpr int kWideStride = kWideLanes * 2 * kBlock;

constexpr FoldConstants kOneBlock = FoldOver(8 * kBlock);
constexpr FoldConstants kTwoBlocks = FoldOver(8 * 2 * kBlock);
constexpr FoldConstants kLanesStride = FoldOver(8 * kStride);
constexpr FoldConstants kWideLanesStride = FoldOver(8 * kWideStride);

#define CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
#define VPCLMUL_TARGET __attribute__((target("avx2,pclmul,vpclmulqdq")))

CLMUL_TARGET inline __m128i Constants(FoldConstants k) {
    return _mm_set_epi64x(int64_t(k.high), int64_t(k.low));
}

CLMUL_TARGET inline __m128i ReverseMask() {
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

CLMUL_TARGET inline __m128i LoadBlock(const uint8_t* p, __m128i reverse) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

CLMUL_TARGET inline __m128i Fold(__m128i a, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(a, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The register c as the first two bytes of a block.
CLMUL_TARGET inline __m128i InitialBlock(uint16_t crc) {
    return _mm_set_epi64x(int64_t(uint64_t(crc) << 48), 0);
}

// Folds in the remaining whole blocks one at a time, then lets the tables take the register's
// 16 bytes and the tail.
CLMUL_TARGET uint16_t FinishBlocks(__m128i a, const uint8_t* data, int32_t count) {
    const __m128i reverse = ReverseMask();
    const __m128i one = Constants(kOneBlock);
    int32_t i = 0;
    for (; i + kBlock <= count; i += kBlock) a = Fold(a, one, LoadBlock(data + i, reverse));
    alignas(16) uint8_t bytes[kBlock];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(a, reverse));
    return UpdateCrc16Slicing(UpdateCrc16Slicing(0, bytes, kBlock), data + i, count - i);
}

VPCLMUL_TARGET inline __m256i LoadBlockPair(const uint8_t* p, __m256i reverse) {
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
}

VPCLMUL_TARGET inline __m256i FoldPair(__m256i a, __m256i k, __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(a, k, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(a, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

struct Cpu {
    bool clmul = false;
    bool vpclmul = false;
};

uint64_t EnabledStateBits() {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
}

Cpu DetectCpu() {
    constexpr uint32_t kSse41 = 1u << 19, kPclmul = 1u << 1, kOsxsave = 1u << 27,
                       kAvx = 1u << 28;      // leaf 1, ECX
    constexpr uint32_t kAvx2 = 1u << 5;      // leaf 7, EBX
    constexpr uint32_t kVpclmul = 1u << 10;  // leaf 7, ECX
    constexpr uint64_t kSseAndAvxState = 6;  // XCR0: the OS saves XMM and YMM registers
    Cpu cpu;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return cpu;
    cpu.clmul = (c & kPclmul) != 0 && (c & kSse41) != 0;
    const bool avxUsable = (c & kOsxsave) != 0 && (c & kAvx) != 0 &&
                           (EnabledStateBits() & kSseAndAvxState) == kSseAndAvxState;
    if (!cpu.clmul || !avxUsable || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return cpu;
    cpu.vpclmul = (b & kAvx2) != 0 && (c & kVpclmul) != 0;
    return cpu;
}

const Cpu& ThisCpu() {
    static const Cpu cpu = DetectCpu();
    return cpu;
}

}  // namespace

bool Crc16ClmulSupported() {
    return ThisCpu().clmul;
}

bool Crc16VpclmulSupported() {
    return ThisCpu().vpclmul;
}

CLMUL_TARGET uint16_t UpdateCrc16Clmul(uint16_t crc, const uint8_t* data, int32_t count) {
    if (count < kStride) return UpdateCrc16Slicing(crc, data, count);
    const __m128i reverse = ReverseMask();
    __m128i lane[kLanes];
#pragma GCC unroll 8
    for (int l = 0; l < kLanes; ++l) lane[l] = LoadBlock(data + l * kBlock, reverse);
    lane[0] = _mm_xor_si128(lane[0], InitialBlock(crc));

    const __m128i stride = Constants(kLanesStride);
    int32_t i = kStride;
    for (; i + kStride <= count; i += kStride) {
#pragma GCC unroll 8
        for (int l = 0; l < kLanes; ++l) {
            lane[l] = Fold(lane[l], stride, LoadBlock(data + i + l * kBlock, reverse));
        }
    }
    const __m128i one = Constants(kOneBlock);
    __m128i a = lane[0];
#pragma GCC unroll 8
    for (int l = 1; l < kLanes; ++l) a = Fold(a, one, lane[l]);
    return FinishBlocks(a, data + i, count - i);
}

VPCLMUL_TARGET uint16_t UpdateCrc16Vpclmul(uint16_t crc, const uint8_t* data, int32_t count) {
    if (count < kWideStride) return UpdateCrc16Clmul(crc, data, count);
    const __m256i reverse = _mm256_broadcastsi128_si256(ReverseMask());
    __m256i lane[kWideLanes];
#pragma GCC unroll 8
    for (int l = 0; l < kWideLanes; ++l) lane[l] = LoadBlockPair(data + l * 2 * kBlock, reverse);
    lane[0] = _mm256_xor_si256(lane[0], _mm256_zextsi128_si256(InitialBlock(crc)));

    const __m256i stride = _mm256_broadcastsi128_si256(Constants(kWideLanesStride));
    int32_t i = kWideStride;
    for (; i + kWideStride <= count; i += kWideStride) {
#pragma GCC unroll 8
        for (int l = 0; l < kWideLanes; ++l) {
            lane[l] = FoldPair(lane[l], stride, LoadBlockPair(data + i + l * 2 * kBlock, reverse));
        }
    }
    const __m256i two = _mm256_broadcastsi128_si256(Constants(kTwoBlocks));
    __m256i pair = lane[0];
#pragma GCC unroll 8
    for (int l = 1; l < kWideLanes; ++l) pair = FoldPair(pair, two, lane[l]);
    // The low half is the earlier block.
    const __m128i a =
        Fold(_mm256_castsi256_si128(pair), Constants(kOneBlock), _mm256_extracti128_si256(pair, 1));
    return FinishBlocks(a, data + i, count - i);
}

#else  // no carry-less multiplication in this build

bool Crc16ClmulSupported() {
    return false;
}

bool Crc16VpclmulSupported() {
    return false;
}

uint16_t UpdateCrc16Clmul(uint16_t crc, const uint8_t* data, int32_t count) {
    return UpdateCrc16Slicing(crc, data, count);
}

uint16_t UpdateCrc16Vpclmul(uint16_t crc, const uint8_t* data, int32_t count) {
    return UpdateCrc16Slicing(crc, data, count);
}

#endif
