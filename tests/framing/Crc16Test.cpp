#include <gtest/gtest.h>

#include <boost/crc.hpp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "FrameTestUtil.h"
#include "link/Datagram.h"
#include "support/ProcessState.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

class Crc16Test : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
};

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

struct CheckValue {
    const char* name;
    std::vector<uint8_t> data;
    uint16_t crc;
};

TEST_F(Crc16Test, KnownValuesInEveryForm) {
    const CheckValue cases[] = {
        {"digits", Bytes("123456789"), 0x31C3},
        {"abc", Bytes("abc"), 0x9DD6},
        {"empty", {}, 0x0000},
        {"worked example",
         {0x02, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x70, 0x20, 0x7E, 0x7D, 0x00},
         0x947F},
    };
    for (const CheckValue& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = int32_t(c.data.size());
        EXPECT_EQ(CalcCrc16(c.data.data(), n), c.crc);
        EXPECT_EQ(CalcCrc16Bitwise(c.data.data(), n), c.crc);
        EXPECT_EQ(UpdateCrc16(0, c.data.data(), n), c.crc);
    }
}

// crc_xmodem_type in Boost 1.74 is a reflected CRC; the benchmark compares with this one.
TEST_F(Crc16Test, BoostXmodemIsTheSameCrc) {
    const std::vector<uint8_t> digits = Bytes("123456789");
    boost::crc_xmodem_t crc;
    crc.process_bytes(digits.data(), digits.size());
    EXPECT_EQ(crc.checksum(), 0x31C3);
}

TEST_F(Crc16Test, SlicedFormEqualsBitwiseAtEveryLengthAndAlignment) {
    std::mt19937 rng(20090324);
    const std::vector<uint8_t> buffer = RandomBytes(rng, 600, 256);
    for (size_t offset = 0; offset < 17; ++offset) {
        for (int32_t length = 0; length <= 520; ++length) {
            const uint8_t* data = buffer.data() + offset;
            ASSERT_EQ(CalcCrc16(data, length), CalcCrc16Bitwise(data, length))
                << "offset " << offset << ", length " << length;
        }
    }
}

TEST_F(Crc16Test, UpdateContinuesAcrossAnySplit) {
    std::mt19937 rng(7);
    const std::vector<uint8_t> buffer = RandomBytes(rng, 300, 256);
    const uint16_t whole = CalcCrc16(buffer.data(), int32_t(buffer.size()));
    for (int32_t split = 0; split <= int32_t(buffer.size()); ++split) {
        const uint16_t first = CalcCrc16(buffer.data(), split);
        EXPECT_EQ(UpdateCrc16(first, buffer.data() + split, int32_t(buffer.size()) - split), whole)
            << "split " << split;
    }
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Python's binascii.crc_hqx with start value 0 is CRC-16/XMODEM, written by other people.
TEST_F(Crc16Test, MatchesPythonCrcHqx) {
    std::mt19937 rng(1524);
    std::vector<std::vector<uint8_t>> buffers;
    for (size_t length = 0; length <= 300; ++length)
        buffers.push_back(RandomBytes(rng, length, 256));
    for (size_t length : {1023u, 4096u, 65537u}) buffers.push_back(RandomBytes(rng, length, 256));

    TempDir dir;
    std::string input;
    for (const auto& buffer : buffers) input += Hex(buffer) + "\n";
    const std::string inputPath = dir.Write("buffers.hex", input);
    const char* script =
        "import sys, binascii\n"
        "for line in open(sys.argv[1]):\n"
        "    print('%04x' % binascii.crc_hqx(bytes.fromhex(line.strip()), 0))\n";
    const ProgramResult python = RunProgram({"python3", "-c", script, inputPath});
    ASSERT_EQ(python.exitCode, 0) << "python3 could not run: " << python.err;

    std::vector<uint16_t> expected;
    size_t start = 0;
    for (size_t end; (end = python.out.find('\n', start)) != std::string::npos; start = end + 1) {
        expected.push_back(
            uint16_t(std::stoul(python.out.substr(start, end - start), nullptr, 16)));
    }
    ASSERT_EQ(expected.size(), buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(CalcCrc16(buffers[i].data(), int32_t(buffers[i].size())), expected[i])
            << "buffer of " << buffers[i].size() << " bytes";
    }
}

}  // namespace
