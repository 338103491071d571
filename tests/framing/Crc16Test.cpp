#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "FrameTestUtil.h"
#include "link/Datagram.h"
#include "support/ProcessState.h"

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

}  // namespace
