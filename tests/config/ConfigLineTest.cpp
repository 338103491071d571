// One line of a flash configuration file and what it sets.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/ConfigTestSupport.h"
#include "image/FlashConfig.h"
#include "support/ProcessState.h"

namespace {

enum class Sets { Nothing, LoadAddr, RunAddr, PayloadSize };

struct LineCase {
    const char* name;
    std::string line;  // as read: no line feed, carriage return kept
    // 1 means that the line had a readable key and value, not that anything was set: an unknown
    // key or a refused payload size also gives 1. Comments and lines outside the format give 0.
    int result;
    Sets sets;
    // Index into the address table, for example 0 for FILESYS, 1 for KERNEL and 8 for NEW2. It has
    // no meaning for Nothing and PayloadSize.
    int entry;
    uint32_t value;
};

// GoogleTest finds this by the parameter's type and prints the case name in failures instead of
// the raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

// Values no configuration line can produce (above 0x7FFFFFFF), so any write shows.
constexpr uint32_t kSentinelLoad = 0xA0000000;
constexpr uint32_t kSentinelRun = 0xB0000000;
// Lies within the accepted range, unlike the address sentinels, but no case sets this value, so a
// write still shows.
constexpr uint32_t kSentinelPayload = 0x1234;

class ConfigLineTest : public ::testing::TestWithParam<LineCase> {
  protected:
    void SetUp() override {
        ResetProcessState();
        for (int i = 0; i < kSegmentCount; ++i) {
            // Adding the index makes each entry different, and load and run addresses start from
            // different bases. A value copied from another entry or into the wrong column
            // therefore can't pass unnoticed.
            SegmentAddressTable.SetLoadAddr(i, kSentinelLoad + i);
            SegmentAddressTable.SetRunAddr(i, kSentinelRun + i);
        }
        g_nPayloadSize.store(kSentinelPayload);
    }
    void TearDown() override { ResetProcessState(); }
};

TEST_P(ConfigLineTest, SetsOnlyWhatTheLineNames) {
    const LineCase& c = GetParam();
    // Taken before the line is parsed, then changed in the one field the case names. Comparing
    // whole states afterwards also proves that nothing else moved.
    TransferSettingsState expected = TransferSettingsState::Current();
    switch (c.sets) {
        case Sets::Nothing:
            break;
        case Sets::LoadAddr:
            expected.addresses[c.entry].dwLoadAddr = c.value;
            break;
        case Sets::RunAddr:
            expected.addresses[c.entry].dwRunAddr = c.value;
            break;
        case Sets::PayloadSize:
            expected.payloadSize = c.value;
            break;
    }

    EXPECT_EQ(ParseConfigLine(c.line), c.result);
    EXPECT_EQ(TransferSettingsState::Current(), expected);
}

// These two sit on both sides of the key limit: 49 characters are accepted, 50 are not. They must
// stay above the table, because objects in one source file are initialised in the order they are
// written.
const std::string kLongKey(50, 'K');
const std::string kKey49(49, 'K');

// The value starts after the first x behind the key. In "100000 ; max" that is the x of "max", so
// no digits follow and the result is 0. Values above 0x7FFFFFFF are capped to it. A payload size
// must lie from 1 to 0x3FFF4, otherwise the old one stays. A value may have 47 characters up to
// the carriage return: 46 zeros and a 1 pass, one zero more fails. The explicit length 25 in the
// last case keeps the NUL and the carriage return behind it; the NUL ends the line first, so the
// value has no end.
const LineCase kLineCases[] = {
    // The format's own lines.
    {"Spaced", "ADDR_BEGIN_KERNEL = 0x460000\r", 1, Sets::LoadAddr, 1, 0x460000},
    {"Unspaced", "ADDR_BEGIN_KERNEL=0x460000\r", 1, Sets::LoadAddr, 1, 0x460000},
    {"CapitalX", "ADDR_BEGIN_KERNEL = 0X460000\r", 1, Sets::LoadAddr, 1, 0x460000},
    {"Filesys", "ADDR_BEGIN_FILESYS = 0x2C80010\r", 1, Sets::LoadAddr, 0, 0x2C80010},
    {"Phyl1", "ADDR_BEGIN_PHYL1 = 0x2E0000\r", 1, Sets::LoadAddr, 4, 0x2E0000},
    {"New1", "ADDR_BEGIN_NEW1 = 0x3E80000\r", 1, Sets::LoadAddr, 7, 0x3E80000},
    {"New2", "ADDR_BEGIN_NEW2 = 0x100000\r", 1, Sets::LoadAddr, 8, 0x100000},
    {"RunKernel", "ADDR_RUNTIME_KERNEL = 0x20700000\r", 1, Sets::RunAddr, 1, 0x20700000},
    {"RunPhyl1", "ADDR_RUNTIME_PHYL1 = 0x20280000\r", 1, Sets::RunAddr, 4, 0x20280000},
    {"ValueWithTrailingWord", "SIZE_PAYLOAD_DATAGRAM = 0x10000 payload\r", 1, Sets::PayloadSize, 0,
     0x10000},
    {"HardwareVersionAccepted", "HARDWARE_VERSION = 0x200\r", 1, Sets::Nothing, 0, 0},
    // Values as strtol with base 16 reads them.
    {"NoPrefixTakesTextAfterLaterX", "ADDR_BEGIN_NEW2 = 100000 ; max\r", 1, Sets::LoadAddr, 8, 0},
    {"AboveSigned32IsCapped", "ADDR_BEGIN_NEW1 = 0x80000000\r", 1, Sets::LoadAddr, 7, 0x7FFFFFFF},
    {"FarAboveIsCapped", "ADDR_BEGIN_NEW1 = 0xFFFFFFFFFFFFFFFFFFFF\r", 1, Sets::LoadAddr, 7,
     0x7FFFFFFF},
    {"NoDigitsIsZero", "ADDR_BEGIN_FILESYS = 0xZZ\r", 1, Sets::LoadAddr, 0, 0},
    {"StopsAtFirstNonDigit", "ADDR_BEGIN_KERNEL = 0x1f2g7\r", 1, Sets::LoadAddr, 1, 0x1f2},
    // Comments, short lines, keys that are not in the table.
    {"Comment", "; ADDR_BEGIN_KERNEL = 0x1\r", 0, Sets::Nothing, 0, 0},
    {"BlankBeforeSemicolonIsNoComment", "  ; comment x1\r", 1, Sets::Nothing, 0, 0},
    {"KeysAreCaseSensitive", "addr_begin_kernel = 0x1\r", 1, Sets::Nothing, 0, 0},
    {"TabBelongsToKey", "ADDR_BEGIN_KERNEL\t= 0x1\r", 1, Sets::Nothing, 0, 0},
    {"FourCharactersIsTooShort", "A=x\r", 0, Sets::Nothing, 0, 0},
    {"EmptyLine", "", 0, Sets::Nothing, 0, 0},
    {"CarriageReturnOnly", "\r", 0, Sets::Nothing, 0, 0},
    // Payload sizes the transfer's buffers cannot take are refused.
    {"PayloadZeroRefused", "SIZE_PAYLOAD_DATAGRAM = 0x0\r", 1, Sets::Nothing, 0, 0},
    {"PayloadAboveBufferRefused", "SIZE_PAYLOAD_DATAGRAM = 0x3FFF5\r", 1, Sets::Nothing, 0, 0},
    {"PayloadCappedValueRefused", "SIZE_PAYLOAD_DATAGRAM = 0x80000000\r", 1, Sets::Nothing, 0, 0},
    {"PayloadLargestAccepted", "SIZE_PAYLOAD_DATAGRAM = 0x3FFF4\r", 1, Sets::PayloadSize, 0,
     0x3FFF4},
    {"PayloadOneAccepted", "SIZE_PAYLOAD_DATAGRAM = 0x1\r", 1, Sets::PayloadSize, 0, 1},
    // Lines outside the format are skipped whole.
    {"NoCarriageReturn", "ADDR_BEGIN_KERNEL = 0x1", 0, Sets::Nothing, 0, 0},
    {"NoXAfterKey", "ADDR_BEGIN_KERNEL = 12\r", 0, Sets::Nothing, 0, 0},
    {"XOnlyInsideKey", "ADDR_BEGIN_KERNEL_X\r", 0, Sets::Nothing, 0, 0},
    {"ValueNotEndedInLine", "ADDR_BEGIN_KERNEL\r = 0x1", 0, Sets::Nothing, 0, 0},
    {"KeyOf50Characters", kLongKey + " = 0x1\r", 0, Sets::Nothing, 0, 0},
    {"KeyOf50WithoutBlank", kLongKey + "\r", 0, Sets::Nothing, 0, 0},
    {"KeyOf49Characters", kKey49 + " = 0x1\r", 1, Sets::Nothing, 0, 0},
    {"ValueOf48Characters", "ADDR_BEGIN_KERNEL = 0x" + std::string(47, '0') + "1\r", 0,
     Sets::Nothing, 0, 0},
    {"ValueOf47Characters", "ADDR_BEGIN_KERNEL = 0x" + std::string(46, '0') + "1\r", 1,
     Sets::LoadAddr, 1, 1},
    {"NulEndsTheLine", std::string("ADDR_BEGIN_KERNEL = 0x5\0\r", 25), 0, Sets::Nothing, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Lines, ConfigLineTest, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             // Used as part of the test's name, so case names must be unique and
                             // made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(ConfigValueTest, UnknownKeyChangesNothing) {
    // This test doesn't use the fixture and has to clear the state itself.
    ResetProcessState();
    const TransferSettingsState before = TransferSettingsState::Current();
    // Begins with a known key, so it shows that keys are compared whole and not by prefix.
    SetConfigValue("ADDR_BEGIN_KERNEL2", "0x1");
    SetConfigValue("", "0x1");
    EXPECT_EQ(TransferSettingsState::Current(), before);
}

}  // namespace
