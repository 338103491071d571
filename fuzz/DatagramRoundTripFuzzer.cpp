// Fuzz target: BuildDatagram and the card's frame parser, round trip.
//
// Input: type byte, load address and run address (4 bytes each, little-endian), a chunk
// pattern (FuzzSupport.h), then the payload (at least one byte).
// Contract: the frame is exactly the flag, the stuffed header, payload and CRC-16/XMODEM (by
// the bit-by-bit reference) and the closing flag; it fits MaxFrameLength and holds no flag
// inside; StuffBytes writes only its stuffed bytes; two frames sent back to back, cut into the
// input's pieces, parse back to exactly what was built.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "cardsim/FrameParser.h"
#include "link/Datagram.h"

namespace {

constexpr uint8_t kFlag = 0x7E, kEscape = 0x7D;

std::vector<uint8_t> StuffPlainly(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (const uint8_t byte : bytes) {
        if (byte == kFlag || byte == kEscape) {
            out.push_back(kEscape);
            out.push_back(uint8_t(byte ^ 0x20));
        } else {
            out.push_back(byte);
        }
    }
    return out;
}

std::vector<uint8_t> ExpectedFrame(const DatagramDesc& desc) {
    std::vector<uint8_t> body{desc.byType};
    for (int k = 0; k < 4; ++k) body.push_back(uint8_t(desc.dwLoadAddr >> (8 * k)));
    for (int k = 0; k < 4; ++k) body.push_back(uint8_t(desc.dwRunAddr >> (8 * k)));
    body.insert(body.end(), desc.pPayload, desc.pPayload + desc.nLength);
    const uint16_t crc = CalcCrc16Bitwise(body.data(), int32_t(body.size()));
    body.push_back(uint8_t(crc & 0xFF));
    body.push_back(uint8_t(crc >> 8));
    std::vector<uint8_t> frame{kFlag};
    const std::vector<uint8_t> stuffed = StuffPlainly(body);
    frame.insert(frame.end(), stuffed.begin(), stuffed.end());
    frame.push_back(kFlag);
    return frame;
}

// Into a block of exactly the stuffed length, so that a byte written past it is caught.
void CheckStuffBytes(const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> expected = StuffPlainly(payload);
    const auto out = std::make_unique<uint8_t[]>(expected.size());
    const int32_t written = StuffBytes(out.get(), payload.data(), int32_t(payload.size()));
    FUZZ_REQUIRE(size_t(written) == expected.size());
    FUZZ_REQUIRE(std::equal(expected.begin(), expected.end(), out.get()));
}

std::vector<uint8_t> Build(const DatagramDesc& desc) {
    const int32_t capacity = MaxFrameLength(desc.nLength);
    const auto frame = std::make_unique<uint8_t[]>(size_t(capacity));
    const int32_t length = BuildDatagram(frame.get(), desc);
    FUZZ_REQUIRE(length >= desc.nLength + 13 && length <= capacity);
    return std::vector<uint8_t>(frame.get(), frame.get() + length);
}

void CheckParsedBack(const cardsim::ParsedFrame& frame, const DatagramDesc& desc) {
    FUZZ_REQUIRE(frame.status == cardsim::FrameStatus::Ok);
    FUZZ_REQUIRE(frame.unstuffedLength == size_t(desc.nLength) + 11);
    FUZZ_REQUIRE(frame.datagram.type == desc.byType);
    FUZZ_REQUIRE(frame.datagram.loadAddr == desc.dwLoadAddr);
    FUZZ_REQUIRE(frame.datagram.runAddr == desc.dwRunAddr);
    FUZZ_REQUIRE(frame.datagram.payload ==
                 std::vector<uint8_t>(desc.pPayload, desc.pPayload + desc.nLength));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    DatagramDesc desc;
    desc.byType = input.Byte();
    desc.dwLoadAddr = input.Le32();
    desc.dwRunAddr = input.Le32();
    const std::vector<size_t> pattern = fuzz::ReadChunkPattern(input);
    const std::vector<uint8_t> payload = input.Rest();
    if (payload.empty()) return 0;  // every datagram carries at least one byte
    desc.pPayload = payload.data();
    desc.nLength = int32_t(payload.size());

    FUZZ_REQUIRE(CalcCrc16(payload.data(), desc.nLength) ==
                 CalcCrc16Bitwise(payload.data(), desc.nLength));
    CheckStuffBytes(payload);
    const std::vector<uint8_t> frame = Build(desc);
    FUZZ_REQUIRE(frame == ExpectedFrame(desc));
    FUZZ_REQUIRE(std::find(frame.begin() + 1, frame.end() - 1, kFlag) == frame.end() - 1);

    std::vector<uint8_t> stream = frame;
    stream.insert(stream.end(), frame.begin(), frame.end());
    cardsim::FrameParser parser;
    std::vector<cardsim::ParsedFrame> parsed;
    fuzz::FeedInChunks(stream, pattern, [&](const uint8_t* piece, size_t count) {
        for (auto& one : parser.Feed(piece, count)) parsed.push_back(std::move(one));
    });
    FUZZ_REQUIRE(parsed.size() == 2);
    for (const cardsim::ParsedFrame& one : parsed) CheckParsedBack(one, desc);
    return 0;
}
