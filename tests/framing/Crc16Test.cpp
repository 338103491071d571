/*
 * Checks the table of CRC-16 forms against known values and against CalcCrc16Bitwise, which serves
 * as the reference. The plain fixture tests the public functions and which form gets chosen. The
 * parameterized one calls each form's update directly, so forms that CalcCrc16 would not pick on
 * this CPU are tested too, provided the CPU supports them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "FrameTestUtil.h"
#include "link/Crc16.h"
#include "link/Datagram.h"
#include "support/ProcessState.h"

// Names a form in gtest's messages.
void PrintTo(const Crc16Form& form, std::ostream* out) {
    *out << form.name;
}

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

// The worked example is the type, addresses and payload of the frame spelled out in
// BuildDatagramTest, before stuffing; its CRC leaves there as 7F 94.
const CheckValue kCheckValues[] = {
    {"digits", Bytes("123456789"), 0x31C3},
    {"abc", Bytes("abc"), 0x9DD6},
    {"empty", {}, 0x0000},
    {"worked example",
     {0x02, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x70, 0x20, 0x7E, 0x7D, 0x00},
     0x947F},
};

TEST_F(Crc16Test, KnownValues) {
    for (const CheckValue& c : kCheckValues) {
        SCOPED_TRACE(c.name);
        // For the empty row the count is 0 and data() may be null, so the functions must return
        // the start value without reading.
        const int32_t n = int32_t(c.data.size());
        EXPECT_EQ(CalcCrc16(c.data.data(), n), c.crc);
        EXPECT_EQ(CalcCrc16Bitwise(c.data.data(), n), c.crc);
        EXPECT_EQ(UpdateCrc16(0, c.data.data(), n), c.crc);
    }
}

// CalcCrc16 runs the last supported form of the list, which is the fastest.
TEST_F(Crc16Test, ChoosesTheFastestSupportedForm) {
    const Crc16Form* fastest = nullptr;
    for (const Crc16Form& form : Crc16Forms()) {
        if (form.supported()) fastest = &form;
    }
    // Stops here if no form is supported, because the next check reads through the pointer.
    ASSERT_NE(fastest, nullptr);
    EXPECT_STREQ(ChosenCrc16Form().name, fastest->name);
    EXPECT_TRUE(Crc16Forms()[0].supported()) << "the portable form runs everywhere";
}

// Each form of this build, called directly; one this CPU cannot run is skipped.
class Crc16FormTest : public Crc16Test, public ::testing::WithParamInterface<Crc16Form> {
  protected:
    void SetUp() override {
        Crc16Test::SetUp();
        // A skip in SetUp keeps the test body from running, so update is not called on a CPU that
        // lacks its instructions.
        if (!GetParam().supported()) GTEST_SKIP() << "this CPU cannot run " << GetParam().name;
    }
    uint16_t Crc(uint16_t crc, const uint8_t* data, size_t count) const {
        return GetParam().update(crc, data, int32_t(count));
    }
};

TEST_P(Crc16FormTest, KnownValues) {
    for (const CheckValue& c : kCheckValues) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Crc(0, c.data.data(), c.data.size()), c.crc);
    }
}

// Short lengths cover the table steps and every way a folding form can start and end; the
// long ones cover many strides, with frame-sized bodies among them.
TEST_P(Crc16FormTest, EqualsBitwiseAtEveryLengthAndAlignment) {
    std::mt19937 rng(20090324);
    // The 64 spare bytes keep the longest read inside the buffer: offset 15 plus 1 << 20 bytes
    // still fits.
    const std::vector<uint8_t> buffer = RandomBytes(rng, (1 << 20) + 64, 256);
    // Offsets 0 to 16 give every alignment within 16 bytes, and the first one again.
    for (size_t offset = 0; offset < 17; ++offset) {
        for (size_t length = 0; length <= 520; ++length) {
            const uint8_t* data = buffer.data() + offset;
            ASSERT_EQ(Crc(0, data, length), CalcCrc16Bitwise(data, int32_t(length)))
                << "offset " << offset << ", length " << length;
        }
    }
    const size_t longLengths[] = {1023, 4096, 4097, 65535, 0x20000 + 11, 0x3FFF4 + 11, 1 << 20};
    for (size_t offset : {0, 1, 8, 15}) {
        for (size_t length : longLengths) {
            const uint8_t* data = buffer.data() + offset;
            ASSERT_EQ(Crc(0, data, length), CalcCrc16Bitwise(data, int32_t(length)))
                << "offset " << offset << ", length " << length;
        }
    }
}

// The register carried in from earlier data, split at every point.
TEST_P(Crc16FormTest, ContinuesAcrossAnySplit) {
    std::mt19937 rng(7);
    const std::vector<uint8_t> buffer = RandomBytes(rng, 1200, 256);
    const uint16_t whole = CalcCrc16Bitwise(buffer.data(), int32_t(buffer.size()));
    // Both ends count: split 0 hands the form all 1200 bytes with a zero register, and split 1200
    // hands it none, so it must return the register unchanged.
    for (size_t split = 0; split <= buffer.size(); ++split) {
        // The first part comes from the bitwise form, so a mismatch points at how the tested form
        // takes up a register it did not produce.
        const uint16_t first = CalcCrc16Bitwise(buffer.data(), int32_t(split));
        EXPECT_EQ(Crc(first, buffer.data() + split, buffer.size() - split), whole)
            << "split " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Crc16FormTest, ::testing::ValuesIn(Crc16Forms()),
                         [](const ::testing::TestParamInfo<Crc16Form>& info) {
                             // The name becomes part of the test's name, so gtest needs it to be
                             // unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
