/*
 * Feeds byte streams to a frame parser and checks the datagrams, statuses and counters that come
 * out. Most streams are made by Frame, the tool's own builder, so builder and parser are held to
 * the same format; one is written out by hand to pin that format down. A frame lies between two
 * 0x7E flags and holds type, load address, run address, payload and CRC, with flag and escape
 * bytes stuffed. The parser keeps its state between Feed calls, so the tests cut streams at many
 * places and expect the same frames.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ToolSide.h"
#include "cardsim/FrameParser.h"
#include "common/CardInterface.h"

namespace {

using cardsim::FrameParser;
using cardsim::FrameStatus;
using cardsim::ParsedFrame;

struct DatagramCase {
    const char* name;
    uint8_t type;
    uint32_t loadAddr;
    uint32_t runAddr;
    Bytes payload;
};

// The third case puts flag and escape bytes in the type and both addresses, since stuffing covers
// the header as well as the payload. The tests below also pick entries by index: 0 is the plain
// frame, 1 the one with a stuffed payload.
const DatagramCase kDatagrams[] = {
    {"plain", 0x02, 0x00460000, 0x20700000, {0x01, 0x02, 0x03}},
    {"payload needs stuffing", 0x02, 0x00460000, 0x20700000, {0x7E, 0x7D, 0x00, 0x7E}},
    {"addresses need stuffing", 0x7E, 0x7D7E7D7E, 0x7E7E7D7D, {0x7D}},
    {"final datagram", card::kFinalDatagramType, 0, card::kNoRunAddress, {0x5A}},
};

void ExpectDatagram(const ParsedFrame& frame, const DatagramCase& expected) {
    // A failed ASSERT leaves just this helper, not the calling test. It stops here because the
    // datagram fields are worth comparing only in a frame that parsed.
    ASSERT_EQ(frame.status, FrameStatus::Ok);
    EXPECT_EQ(frame.datagram.type, expected.type);
    EXPECT_EQ(frame.datagram.loadAddr, expected.loadAddr);
    EXPECT_EQ(frame.datagram.runAddr, expected.runAddr);
    EXPECT_EQ(frame.datagram.payload, expected.payload);
}

TEST(FrameParser, ParsesBuiltFramesSplitAtEveryPoint) {
    for (const DatagramCase& c : kDatagrams) {
        SCOPED_TRACE(c.name);
        const Bytes frame = Frame(c.type, c.loadAddr, c.runAddr, c.payload);
        // Both ends are included, so one of the two Feed calls gets no bytes at split 0 and at the
        // full size. An empty piece must neither end nor disturb a frame.
        for (size_t split = 0; split <= frame.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split));
            FrameParser parser;
            std::vector<ParsedFrame> frames = parser.Feed(frame.data(), split);
            const std::vector<ParsedFrame> rest =
                parser.Feed(frame.data() + split, frame.size() - split);
            frames.insert(frames.end(), rest.begin(), rest.end());
            ASSERT_EQ(frames.size(), 1u);
            ExpectDatagram(frames[0], c);
        }
    }
}

TEST(FrameParser, ParsesTheWorkedExampleFedByteByByte) {
    // The addresses are little-endian: 00 00 46 00 is 0x00460000. In the payload 7D 5E stands for
    // 0x7E and 7D 5D for 0x7D, the second byte being XORed with 0x20. The CRC is 7F 94.
    const Bytes wire = {0x7E, 0x02, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x70,
                        0x20, 0x7D, 0x5E, 0x7D, 0x5D, 0x00, 0x7F, 0x94, 0x7E};
    FrameParser parser;
    std::vector<ParsedFrame> frames;
    for (uint8_t byte : wire) {
        for (ParsedFrame& frame : parser.Feed(&byte, 1)) frames.push_back(std::move(frame));
    }
    ASSERT_EQ(frames.size(), 1u);
    ExpectDatagram(frames[0], {"example", 0x02, 0x00460000, 0x20700000, {0x7E, 0x7D, 0x00}});
    // Type 1, addresses 8, payload 3 and CRC 2 make 14. On the wire it is 18, with two flags and
    // two escape bytes more.
    EXPECT_EQ(frames[0].unstuffedLength, 14u);
}

TEST(FrameParser, StrayFlagsAndLeadingNoiseAreNotFrames) {
    Bytes stream = {0x11, 0x22, 0x7E, 0x7E, 0x7E};  // noise, then handshake bytes
    for (const DatagramCase& c : kDatagrams) {
        const Bytes frame = Frame(c.type, c.loadAddr, c.runAddr, c.payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    FrameParser parser;
    const std::vector<ParsedFrame> frames = parser.Feed(stream.data(), stream.size());
    ASSERT_EQ(frames.size(), std::size(kDatagrams));
    for (size_t i = 0; i < frames.size(); ++i) ExpectDatagram(frames[i], kDatagrams[i]);
    // The two noise bytes ahead of the first flag. Flags themselves don't count as dropped.
    EXPECT_EQ(parser.DroppedBytes(), 2u);
    // Two between the handshake bytes, one before the first frame, one between each two frames.
    EXPECT_EQ(parser.EmptyFrames(), 2u + std::size(kDatagrams));
}

// Large payloads dense with bytes that need stuffing, fed in pieces of every kind of size: runs
// between escapes, escapes and the CRC fall across the ends of the pieces.
TEST(FrameParser, ParsesLargeFramesFedInPiecesOfAnySize) {
    std::vector<DatagramCase> datagrams;
    Bytes stream;
    for (uint32_t k = 0; k < 3; ++k) {
        // The lengths are 0x8000, 0x9001 and 0xA002, so the frames end at different places within
        // the pieces.
        Bytes payload(0x8000 + k * 0x1001);
        for (size_t i = 0; i < payload.size(); ++i) {
            // Every fifth byte needs stuffing, flag and escape in turn: index 0 is a flag, 5 an
            // escape, 10 a flag again.
            payload[i] = i % 5 == 0 ? (i % 2 == 0 ? card::kFrameFlag : card::kFrameEscape)
                                    : uint8_t(i * 31 + k);
        }
        datagrams.push_back({"large", 0x02, 0x00460000 + k * 0x10000, 0x20700000, payload});
        const Bytes frame = Frame(0x02, 0x00460000 + k * 0x10000, 0x20700000, payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(4095), size_t(4096), size_t(65537),
                         stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        FrameParser parser;
        std::vector<ParsedFrame> frames;
        for (size_t at = 0; at < stream.size(); at += piece) {
            // The last piece is usually shorter; without the minimum, Feed would read past the end
            // of the stream.
            const size_t count = std::min(piece, stream.size() - at);
            for (ParsedFrame& frame : parser.Feed(stream.data() + at, count)) {
                frames.push_back(std::move(frame));
            }
        }
        ASSERT_EQ(frames.size(), datagrams.size());
        for (size_t i = 0; i < frames.size(); ++i) ExpectDatagram(frames[i], datagrams[i]);
    }
}

Bytes WithCorruptedPayload() {
    Bytes frame = Frame(0x02, 0x100, 0x200, {0x10, 0x20, 0x30});
    // The flag, type and two addresses take indexes 0 to 9, as none of these bytes is stuffed.
    // Index 10 turns from 0x10 into 0x11, which is no flag or escape either, so the framing holds
    // and just the CRC is wrong.
    frame[10] ^= 0x01;  // a payload byte, not stuffed
    return frame;
}

TEST(FrameParser, ReportsBadFramesAndRecovers) {
    const struct {
        const char* name;
        Bytes bytes;
        FrameStatus status;
    } cases[] = {
        {"bad CRC", WithCorruptedPayload(), FrameStatus::BadCrc},
        {"too short", {0x7E, 0x01, 0x02, 0x03, 0x7E}, FrameStatus::TooShort},
        {"a lone escaped byte", {0x7E, 0x7D, 0x5E, 0x7E}, FrameStatus::TooShort},
        {"escape before the flag",
         {0x7E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x7D, 0x7E},
         FrameStatus::EscapeBeforeFlag},
        {"too long", Bytes(40, 0x33), FrameStatus::TooLong},
    };
    const DatagramCase& good = kDatagrams[1];
    const Bytes next = Frame(good.type, good.loadAddr, good.runAddr, good.payload);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit of 32 lets the 40-byte case fail, while the good frame, 15 bytes unstuffed,
        // still fits.
        FrameParser parser(32);
        Bytes stream = c.bytes;
        // Without an opening flag the 40 bytes would be dropped as noise instead of being
        // reported. They have no closing flag either: the opening flag of the good frame ends
        // them, and that frame must still parse.
        if (stream.front() != card::kFrameFlag) stream.insert(stream.begin(), card::kFrameFlag);
        stream.insert(stream.end(), next.begin(), next.end());
        const std::vector<ParsedFrame> frames = parser.Feed(stream.data(), stream.size());
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].status, c.status) << cardsim::FrameStatusName(frames[0].status);
        ExpectDatagram(frames[1], good);
    }
}

TEST(FrameParser, ResetDropsAPartialFrame) {
    const DatagramCase& c = kDatagrams[0];
    const Bytes frame = Frame(c.type, c.loadAddr, c.runAddr, c.payload);
    FrameParser parser;
    EXPECT_TRUE(parser.Feed(frame.data(), frame.size() / 2).empty());
    EXPECT_TRUE(parser.InFrame());
    parser.Reset();
    EXPECT_FALSE(parser.InFrame());
    // The rest of the cut frame is noise, its closing flag opens the next frame.
    std::vector<ParsedFrame> frames =
        parser.Feed(frame.data() + frame.size() / 2, frame.size() - frame.size() / 2);
    EXPECT_TRUE(frames.empty());
    // Skips the opening flag, because the closing flag of the cut frame has already opened this
    // one.
    frames = parser.Feed(frame.data() + 1, frame.size() - 1);
    ASSERT_EQ(frames.size(), 1u);
    ExpectDatagram(frames[0], c);
}

}  // namespace
