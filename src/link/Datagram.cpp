#include "link/Datagram.h"

#include <bit>
#include <cstring>

#include "common/CardInterface.h"

namespace {

constexpr uint8_t kFlag = card::kFrameFlag;
constexpr uint8_t kEscape = card::kFrameEscape;
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;

// High bit set in every byte of `word` that is zero, and only there.
inline uint64_t ZeroBytes(uint64_t word) {
    return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// High bit set in every byte of `word` that is 0x7E or 0x7D.
inline uint64_t SpecialBytes(uint64_t word) {
    return (ZeroBytes(word ^ (kOnes * kFlag)) | ZeroBytes(word ^ (kOnes * kEscape))) & kHigh;
}

// 16 bytes compared at once (SSE2 on x86-64, NEON on ARM, plain words elsewhere).
typedef uint8_t Block __attribute__((vector_size(16)));
constexpr size_t kBlockSize = sizeof(Block);

// The two words of the block at `p`, as SpecialBytes marks them.
inline void SpecialWords(const uint8_t* p, uint64_t (&special)[2]) {
    Block block;
    std::memcpy(&block, p, sizeof block);
    const Block marks = Block(block == kFlag) | Block(block == kEscape);
    std::memcpy(special, &marks, sizeof marks);
    special[0] &= kHigh;
    special[1] &= kHigh;
}

inline uint64_t LoadWord(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Four bytes b0..b3 as 7D b0 7D b1 7D b2 7D b3 in memory order (little-endian only).
inline uint64_t EscapedPairs(uint32_t bytes) {
    uint64_t v = bytes;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFULL;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFULL;
    return (v << 8) | (0x0001000100010001ULL * kEscape);
}

// A word of eight flags or escapes, as in a payload of fill bytes: sixteen bytes out at once.
inline uint8_t* StuffAllSpecialWord(uint8_t* out, uint64_t word) {
    word ^= kOnes * card::kFrameEscapeXor;
    const uint64_t low = EscapedPairs(uint32_t(word)), high = EscapedPairs(uint32_t(word >> 32));
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 8, &high, sizeof high);
    return out + 16;
}

// A word with some flags or escapes: the clean runs between them are copied with whole-word
// stores (little-endian only), which write up to 7 bytes past the word's output, so only where
// at least that much output follows.
inline uint8_t* StuffRunsAhead(uint8_t* out, uint64_t word, uint64_t special) {
    int done = 0;  // bytes of the word stuffed
    for (; special != 0; special &= special - 1) {
        const int k = std::countr_zero(special) / 8;
        const uint64_t rest = word >> (8 * done);
        std::memcpy(out, &rest, sizeof rest);
        out += k - done;
        out[0] = kEscape;
        out[1] = uint8_t(uint8_t(word >> (8 * k)) ^ card::kFrameEscapeXor);
        out += 2;
        done = k + 1;
    }
    if (done < 8) {
        const uint64_t rest = word >> (8 * done);
        std::memcpy(out, &rest, sizeof rest);
        out += 8 - done;
    }
    return out;
}

inline bool IsSpecial(uint8_t byte) {
    return byte == kFlag || byte == kEscape;
}

// Stuffs one byte without a branch. Always writes two bytes, so it is only used where more
// output follows; advances by one or two.
inline uint8_t* StuffOneAhead(uint8_t* out, uint8_t byte) {
    const bool special = IsSpecial(byte);
    out[0] = special ? kEscape : byte;
    out[1] = uint8_t(byte ^ card::kFrameEscapeXor);
    return out + 1 + int(special);
}

inline uint8_t* StuffOneExact(uint8_t* out, uint8_t byte) {
    if (IsSpecial(byte)) {
        *out++ = kEscape;
        *out++ = uint8_t(byte ^ card::kFrameEscapeXor);
    } else {
        *out++ = byte;
    }
    return out;
}

// Stuffs one word of a block, with at least 8 more input bytes after it.
inline uint8_t* StuffWordAhead(uint8_t* out, const uint8_t* in, uint64_t special) {
    const uint64_t word = LoadWord(in);
    if (special == 0) {
        std::memcpy(out, &word, sizeof word);
        return out + sizeof word;
    }
    if (std::endian::native != std::endian::little) {
        for (int k = 0; k < 8; ++k) out = StuffOneAhead(out, in[k]);
        return out;
    }
    return special == kHigh ? StuffAllSpecialWord(out, word) : StuffRunsAhead(out, word, special);
}

}  // namespace

// Copies clean 16-byte blocks whole, escapes words made only of 0x7E and 0x7D at once, and
// copies the clean runs of the other words whole. Writes nothing past the stuffed bytes: the
// block loop leaves at least 8 input bytes, and the word loop at least one, to the loops after.
int32_t StuffBytes(uint8_t* out, const uint8_t* in, int32_t count) {
    uint8_t* const start = out;
    int32_t i = 0;
    for (; i + int32_t(kBlockSize) + 8 <= count; i += int32_t(kBlockSize)) {
        uint64_t special[2];
        SpecialWords(in + i, special);
        if ((special[0] | special[1]) == 0) {
            std::memcpy(out, in + i, kBlockSize);
            out += kBlockSize;
            continue;
        }
        out = StuffWordAhead(out, in + i, special[0]);
        out = StuffWordAhead(out, in + i + 8, special[1]);
    }
    for (; i + 8 < count; i += 8) {
        const uint64_t word = LoadWord(in + i);
        const uint64_t special = SpecialBytes(word);
        if (special == 0) {
            std::memcpy(out, &word, sizeof word);
            out += sizeof word;
        } else if (std::endian::native == std::endian::little && special == kHigh) {
            out = StuffAllSpecialWord(out, word);
        } else {
            for (int k = 0; k < 8; ++k) out = StuffOneAhead(out, in[i + k]);
        }
    }
    for (; i < count; ++i) out = StuffOneExact(out, in[i]);
    return int32_t(out - start);
}

int32_t BuildDatagram(uint8_t* frame, const DatagramDesc& desc) {
    uint8_t header[card::kDatagramHeaderSize];
    header[0] = desc.byType;
    for (int k = 0; k < 4; ++k) {
        header[1 + k] = uint8_t(desc.dwLoadAddr >> (8 * k));
        header[5 + k] = uint8_t(desc.dwRunAddr >> (8 * k));
    }
    uint16_t crc = UpdateCrc16(0, header, int32_t(sizeof header));
    crc = UpdateCrc16(crc, desc.pPayload, desc.nLength);
    const uint8_t trailer[card::kDatagramCrcSize] = {uint8_t(crc & 0xFF), uint8_t(crc >> 8)};

    uint8_t* out = frame;
    *out++ = kFlag;
    out += StuffBytes(out, header, int32_t(sizeof header));
    out += StuffBytes(out, desc.pPayload, desc.nLength);
    out += StuffBytes(out, trailer, int32_t(sizeof trailer));
    *out++ = kFlag;
    return int32_t(out - frame);
}
