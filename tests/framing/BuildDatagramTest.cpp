#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FrameTestUtil.h"
#include "link/Datagram.h"
#include "support/ProcessState.h"

namespace {

class BuildDatagramTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
};

// Builds into a buffer of exactly the worst-case size; returns the frame.
std::vector<uint8_t> Build(const DatagramDesc& desc) {
    std::vector<uint8_t> frame(size_t(MaxFrameLength(desc.nLength)));
    const int32_t length = BuildDatagram(frame.data(), desc);
    // The least overhead is 13 bytes: two flags, nine header bytes and two CRC bytes. Stuffing can
    // only add to that.
    EXPECT_GE(length, desc.nLength + 13);
    EXPECT_LE(length, MaxFrameLength(desc.nLength));
    frame.resize(size_t(length));
    return frame;
}

struct Unframed {
    uint8_t type = 0;
    uint32_t loadAddr = 0, runAddr = 0;
    std::vector<uint8_t> payload;
    bool crcGood = false;
};

// Puts the bytes together by shifts, so the result depends neither on the host's byte order nor on
// the alignment of p.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The receiver's view: flags at both ends and nowhere else, then unstuff and split.
bool Unframe(const std::vector<uint8_t>& frame, Unframed& out) {
    if (frame.size() < 13 || frame.front() != 0x7E || frame.back() != 0x7E) return false;
    std::vector<uint8_t> body;
    // Nine header bytes and two CRC bytes make the least body of 11, which leaves an empty
    // payload; the indexing below relies on this check.
    if (!Unstuff(frame.data() + 1, frame.size() - 2, body) || body.size() < 11) return false;
    out.type = body[0];
    out.loadAddr = Le32(&body[1]);
    out.runAddr = Le32(&body[5]);
    out.payload.assign(body.begin() + 9, body.end() - 2);
    const uint16_t stored = uint16_t(body[body.size() - 2] | body[body.size() - 1] << 8);
    // The CRC covers the unstuffed header and payload but not itself. A mismatch only clears
    // crcGood and Unframe still returns true, so callers must check both.
    out.crcGood = stored == CalcCrc16Bitwise(body.data(), int32_t(body.size() - 2));
    return true;
}

TEST_F(BuildDatagramTest, WorkedExample) {
    const uint8_t payload[] = {0x7E, 0x7D, 0x00};
    DatagramDesc desc;
    desc.byType = 0x02;
    desc.dwLoadAddr = 0x00460000;
    desc.dwRunAddr = 0x20700000;
    desc.pPayload = payload;
    desc.nLength = 3;
    // Addresses go low byte first, so 0x00460000 becomes 00 00 46 00. The payload's 7E and 7D
    // become 7D 5E and 7D 5D, and the CRC 0x947F ends the body as 7F 94. That is 13 + 3 + 2
    // escapes = 18 bytes.
    const std::vector<uint8_t> expected = {0x7E, 0x02, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x70,
                                           0x20, 0x7D, 0x5E, 0x7D, 0x5D, 0x00, 0x7F, 0x94, 0x7E};
    EXPECT_EQ(Build(desc), expected);
}

// The CRC of FF 00 00 00 00 FF FF FF FF 11 is 0xB284, worked out apart from this code: neither of
// its bytes needs stuffing, so the frame is the flags, the ten bytes and the CRC low byte first.
TEST_F(BuildDatagramTest, FinalDatagramIsFourteenBytesWithoutStuffing) {
    const uint8_t payload[] = {0x11};
    DatagramDesc desc;
    desc.byType = 0xFF;
    desc.pPayload = payload;
    desc.nLength = 1;
    desc.dwRunAddr = 0xFFFFFFFF;
    const std::vector<uint8_t> expected = {0x7E, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0x11, 0x84, 0xB2, 0x7E};
    EXPECT_EQ(Build(desc), expected);
}

TEST_F(BuildDatagramTest, AllFlagPayloadIsSentTwiceAsLong) {
    const std::vector<uint8_t> payload(4096, 0x7E);
    DatagramDesc desc;
    desc.byType = 0x80;
    desc.dwLoadAddr = 0x00100000;
    desc.dwRunAddr = 0xFFFFFFFF;
    desc.pPayload = payload.data();
    desc.nLength = int32_t(payload.size());
    const std::vector<uint8_t> frame = Build(desc);
    Unframed got;
    ASSERT_TRUE(Unframe(frame, got));
    EXPECT_EQ(got.payload, payload);
    EXPECT_TRUE(got.crcGood);
    const std::vector<uint8_t> header = {0x80, 0, 0, 0x10, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> body = header;
    body.insert(body.end(), payload.begin(), payload.end());
    const uint16_t crc = CalcCrc16Bitwise(body.data(), int32_t(body.size()));
    const size_t crcExtra = size_t((crc & 0xFF) == 0x7E || (crc & 0xFF) == 0x7D) +
                            size_t((crc >> 8) == 0x7E || (crc >> 8) == 0x7D);
    // Flag, header, doubled payload, CRC, flag: 1 + 9 + 8192 + 2 + 1 = 8205 bytes, plus one for
    // each escaped CRC byte. None of the header bytes needs an escape.
    EXPECT_EQ(frame.size(), 1 + 9 + 2 * payload.size() + 2 + crcExtra + 1);
}

// Header, payload and CRC all made of 0x7E and 0x7D: the frame reaches its worst-case length
// and must still fit the buffer sized for it. The CRC is steered through the payload's
// choice of 0x7E or 0x7D at each of 16 positions.
TEST_F(BuildDatagramTest, WorstCaseFrameFillsItsBufferExactly) {
    const auto special = [](uint8_t b) { return b == 0x7E || b == 0x7D; };
    std::vector<uint8_t> payload(16);
    DatagramDesc desc;
    desc.byType = 0x7E;
    desc.dwLoadAddr = 0x7D7E7D7E;
    desc.dwRunAddr = 0x7E7E7D7D;
    desc.pPayload = payload.data();
    desc.nLength = int32_t(payload.size());
    bool found = false;
    // Tries up to 65536 payloads until both CRC bytes are special. The loop ends before the
    // payload is rewritten, and desc points at that same buffer, so Build sees the choice that was
    // found.
    for (uint32_t choice = 0; choice < 0x10000 && !found; ++choice) {
        for (size_t k = 0; k < payload.size(); ++k) payload[k] = (choice >> k) & 1 ? 0x7E : 0x7D;
        // The nine header bytes as they are sent, type first and then both addresses low byte
        // first; they must match desc or the search would steer the wrong CRC.
        uint8_t body[25] = {0x7E, 0x7E, 0x7D, 0x7E, 0x7D, 0x7D, 0x7D, 0x7E, 0x7E};
        std::copy(payload.begin(), payload.end(), body + 9);
        const uint16_t crc = CalcCrc16(body, 25);
        found = special(uint8_t(crc)) && special(uint8_t(crc >> 8));
    }
    ASSERT_TRUE(found);
    const std::vector<uint8_t> frame = Build(desc);
    // All 9 + 16 + 2 = 27 body bytes double to 54, and the two flags make 56.
    EXPECT_EQ(int32_t(frame.size()), MaxFrameLength(desc.nLength));
    Unframed got;
    ASSERT_TRUE(Unframe(frame, got));
    EXPECT_EQ(got.loadAddr, 0x7D7E7D7Eu);
    EXPECT_EQ(got.runAddr, 0x7E7E7D7Du);
    EXPECT_TRUE(got.crcGood);
}

// Random descriptors, addresses and payloads rich in 0x7E and 0x7D: the receiver gets back
// exactly what was described, with a CRC that checks.
TEST_F(BuildDatagramTest, RandomDescriptorsRoundTrip) {
    std::mt19937 rng(1038);
    for (int round = 0; round < 300; ++round) {
        // With 4 as the last argument, two of the four rolls give a special byte, so about half
        // the header bytes need an escape.
        const std::vector<uint8_t> header = RandomBytes(rng, 9, 4);
        // Payloads have 1 to 3000 bytes. A density argument of 1 leaves only roll 0, which makes
        // the whole payload 0x7E.
        const std::vector<uint8_t> payload =
            RandomBytes(rng, 1 + rng() % 3000, 1 + int(rng() % 200));
        DatagramDesc desc;
        desc.byType = header[0];
        desc.dwLoadAddr = Le32(&header[1]);
        desc.dwRunAddr = Le32(&header[5]);
        desc.pPayload = payload.data();
        desc.nLength = int32_t(payload.size());
        Unframed got;
        ASSERT_TRUE(Unframe(Build(desc), got)) << "round " << round;
        EXPECT_EQ(got.type, desc.byType);
        EXPECT_EQ(got.loadAddr, desc.dwLoadAddr);
        EXPECT_EQ(got.runAddr, desc.dwRunAddr);
        EXPECT_EQ(got.payload, payload);
        EXPECT_TRUE(got.crcGood);
    }
}

}  // namespace
