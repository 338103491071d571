// CRC-16/XMODEM against an outside oracle that the Linux machine here has: Python's binascii.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "FrameTestUtil.h"
#include "link/Datagram.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

// Two digits for each byte, leading zero included, because bytes.fromhex reads digits in pairs;
// the third char of pair holds the terminating NUL.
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
TEST(Crc16Oracle, MatchesPythonCrcHqx) {
    std::mt19937 rng(1524);
    std::vector<std::vector<uint8_t>> buffers;
    // Starts at length 0: the empty buffer becomes an empty line, for which Python still prints a
    // CRC, so lines and buffers stay in step.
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
    // The script gets the file's path as sys.argv[1] and prints one CRC of four hex digits for
    // each line.
    const ProgramResult python = RunProgram({"python3", "-c", script, inputPath});
    ASSERT_EQ(python.exitCode, 0) << "python3 could not run: " << python.err;

    std::vector<uint16_t> expected;
    size_t start = 0;
    // Takes one CRC from each line that ends in a newline; text after the last newline is not
    // read.
    for (size_t end; (end = python.out.find('\n', start)) != std::string::npos; start = end + 1) {
        expected.push_back(
            uint16_t(std::stoul(python.out.substr(start, end - start), nullptr, 16)));
    }
    // Must hold before the loop below, which pairs results with buffers by index.
    ASSERT_EQ(expected.size(), buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(CalcCrc16(buffers[i].data(), int32_t(buffers[i].size())), expected[i])
            << "buffer of " << buffers[i].size() << " bytes";
    }
}

}  // namespace
