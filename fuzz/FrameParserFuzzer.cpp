// Fuzz target: the simulated card's frame parser on any byte stream, fed in the pieces the
// input chooses.
//
// Input: one byte choosing the largest body the parser takes (below 0x80: 11 + 4 * byte;
// otherwise the card's default), a chunk pattern (FuzzSupport.h), then the stream.
// Contract: whatever the pieces, the parser reports what a plain reading of the framing gives:
// bytes before the first flag dropped, every run between two flags unstuffed and judged in
// order (empty runs counted, not reported), a frame that is still open at the end kept open.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "cardsim/FrameParser.h"
#include "link/Datagram.h"

namespace {

using cardsim::FrameStatus;
using cardsim::ParsedFrame;

constexpr uint8_t kFlag = 0x7E, kEscape = 0x7D;

struct Reading {
    std::vector<ParsedFrame> frames;
    size_t dropped = 0;
    size_t empty = 0;
    bool inFrame = false;
};

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

ParsedFrame Judge(const std::vector<uint8_t>& body, bool escapePending, size_t maxBody) {
    ParsedFrame frame;
    frame.unstuffedLength = body.size();
    if (body.size() > maxBody) {
        frame.status = FrameStatus::TooLong;
        frame.unstuffedLength = 0;
    } else if (escapePending) {
        frame.status = FrameStatus::EscapeBeforeFlag;
    } else if (body.size() < 11) {
        frame.status = FrameStatus::TooShort;
    } else {
        const size_t crcAt = body.size() - 2;
        const uint16_t stored = uint16_t(body[crcAt] | body[crcAt + 1] << 8);
        if (CalcCrc16Bitwise(body.data(), int32_t(crcAt)) != stored) {
            frame.status = FrameStatus::BadCrc;
        } else {
            frame.datagram.type = body[0];
            frame.datagram.loadAddr = Le32(body, 1);
            frame.datagram.runAddr = Le32(body, 5);
            frame.datagram.payload.assign(body.begin() + 9, body.begin() + long(crcAt));
        }
    }
    return frame;
}

Reading ReadPlainly(const std::vector<uint8_t>& stream, size_t maxBody) {
    Reading reading;
    std::vector<uint8_t> body;
    bool escapePending = false;
    for (const uint8_t byte : stream) {
        if (byte == kFlag) {
            if (reading.inFrame && body.empty() && !escapePending) {
                ++reading.empty;
            } else if (reading.inFrame) {
                reading.frames.push_back(Judge(body, escapePending, maxBody));
            }
            reading.inFrame = true;
            body.clear();
            escapePending = false;
        } else if (!reading.inFrame) {
            ++reading.dropped;
        } else if (escapePending) {
            body.push_back(uint8_t(byte ^ 0x20));
            escapePending = false;
        } else if (byte == kEscape) {
            escapePending = true;
        } else {
            body.push_back(byte);
        }
    }
    return reading;
}

bool Same(const ParsedFrame& a, const ParsedFrame& b) {
    if (a.status != b.status || a.unstuffedLength != b.unstuffedLength) return false;
    if (a.status != FrameStatus::Ok) return true;
    return a.datagram.type == b.datagram.type && a.datagram.loadAddr == b.datagram.loadAddr &&
           a.datagram.runAddr == b.datagram.runAddr && a.datagram.payload == b.datagram.payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const uint8_t bodyChoice = input.Byte();
    const size_t maxBody =
        bodyChoice < 0x80 ? 11 + 4 * size_t(bodyChoice) : cardsim::FrameParser::kDefaultMaxBodySize;
    const std::vector<size_t> pattern = fuzz::ReadChunkPattern(input);
    const std::vector<uint8_t> stream = input.Rest();

    cardsim::FrameParser parser(maxBody);
    std::vector<ParsedFrame> frames;
    fuzz::FeedInChunks(stream, pattern, [&](const uint8_t* piece, size_t count) {
        for (ParsedFrame& frame : parser.Feed(piece, count)) frames.push_back(std::move(frame));
    });

    const Reading expected = ReadPlainly(stream, maxBody);
    FUZZ_REQUIRE(frames.size() == expected.frames.size());
    for (size_t i = 0; i < frames.size(); ++i) FUZZ_REQUIRE(Same(frames[i], expected.frames[i]));
    FUZZ_REQUIRE(parser.DroppedBytes() == expected.dropped);
    FUZZ_REQUIRE(parser.EmptyFrames() == expected.empty);
    FUZZ_REQUIRE(parser.InFrame() == expected.inFrame);
    return 0;
}
