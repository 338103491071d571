/*
 * Tests StuffBytes against literal cases, against a plain version of the rule and by undoing its
 * work. Stuff wraps the call: it takes the size the caller expects, checks the returned count and
 * the guard bytes, and hands back the stuffed bytes for comparison. The round trip calls
 * StuffBytes directly and reverses it with Unstuff.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FrameTestUtil.h"
#include "link/Datagram.h"
#include "support/ProcessState.h"

namespace {

class StuffBytesTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
};

// The stuffing rule, byte by byte.
std::vector<uint8_t> ReferenceStuff(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    for (uint8_t b : in) {
        if (b == 0x7E || b == 0x7D) {
            out.push_back(0x7D);
            // Flipping bit 0x20 turns 7E into 5E and 7D into 5D, so no flag value is left in the
            // output; Unstuff flips it back.
            out.push_back(uint8_t(b ^ 0x20));
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// Stuffs into a buffer of exactly the expected size (ASan sees any write past it) framed by
// guard bytes, once with each guard value, so that a stray write shows without ASan too.
std::vector<uint8_t> Stuff(const std::vector<uint8_t>& in, size_t expectedSize) {
    std::vector<uint8_t> result;
    // A stray write that happens to equal one guard value shows up in the pass with the other.
    for (uint8_t guard : {uint8_t(0x00), uint8_t(0xFF)}) {
        // The 16 guard bytes follow the expected output in the same buffer, so a small overrun
        // lands in them and is reported.
        std::vector<uint8_t> out(expectedSize + 16, guard);
        const int32_t written = StuffBytes(out.data(), in.data(), int32_t(in.size()));
        EXPECT_EQ(size_t(written), expectedSize);
        for (size_t i = expectedSize; i < out.size(); ++i) {
            EXPECT_EQ(out[i], guard) << "written past the stuffed bytes at " << i;
        }
        // Drops the guard bytes so that the caller can compare the whole vector.
        out.resize(expectedSize);
        result = out;
    }
    return result;
}

struct StuffCase {
    const char* name;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

TEST_F(StuffBytesTest, EscapesOnlyFlagAndEscape) {
    const StuffCase cases[] = {
        {"nothing", {}, {}},
        {"flag", {0x7E}, {0x7D, 0x5E}},
        {"escape", {0x7D}, {0x7D, 0x5D}},
        {"neighbours and controls pass",
         {0x7C, 0x7F, 0x5E, 0x5D, 0x00, 0x11, 0x13, 0xFF},
         {0x7C, 0x7F, 0x5E, 0x5D, 0x00, 0x11, 0x13, 0xFF}},
        {"in a word",
         {1, 2, 3, 0x7E, 5, 6, 7, 0x7D, 9},
         {1, 2, 3, 0x7D, 0x5E, 5, 6, 7, 0x7D, 0x5D, 9}},
    };
    // The expected output also sets the size passed to Stuff, so a wrong count fails there before
    // the bytes are compared.
    for (const StuffCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Stuff(c.in, c.out.size()), c.out);
    }
}

TEST_F(StuffBytesTest, AllFlagsDoubleInLength) {
    const std::vector<uint8_t> flags(1000, 0x7E);
    const std::vector<uint8_t> out = Stuff(flags, 2000);
    // Stepping by two stays in range because Stuff returns exactly the 2000 bytes asked for.
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], 0x7D);
        ASSERT_EQ(out[i + 1], 0x5E);
    }
}

// Every length and start offset around the word size, sparse and dense specials.
TEST_F(StuffBytesTest, EqualsTheRuleForEveryLengthAndAlignment) {
    std::mt19937 rng(42);
    // 2 makes every byte special, since both rolls are; 100000 leaves nearly all of them plain
    // random bytes.
    for (int specialOneIn : {2, 4, 64, 100000}) {
        // 200 bytes are enough: the furthest slice ends at 8 + 70 = 78.
        const std::vector<uint8_t> buffer = RandomBytes(rng, 200, specialOneIn);
        for (size_t offset = 0; offset < 9; ++offset) {
            for (size_t length = 0; length <= 70; ++length) {
                const std::vector<uint8_t> in(buffer.begin() + long(offset),
                                              buffer.begin() + long(offset + length));
                const std::vector<uint8_t> expected = ReferenceStuff(in);
                ASSERT_EQ(Stuff(in, expected.size()), expected)
                    << "specials 1 in " << specialOneIn << ", offset " << offset << ", length "
                    << length;
            }
        }
    }
}

TEST_F(StuffBytesTest, UnstuffingGivesTheInputBack) {
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        const std::vector<uint8_t> in =
            RandomBytes(rng, size_t(rng() % 5000), 1 + int(rng() % 300));
        // Twice the input is the worst case, reached when every byte is escaped; an input of
        // length 0 gives an empty buffer.
        std::vector<uint8_t> out(2 * in.size());
        const int32_t written = StuffBytes(out.data(), in.data(), int32_t(in.size()));
        std::vector<uint8_t> back;
        // Only the written bytes are passed on, as the unused rest of the buffer would decode to
        // extra zeros.
        ASSERT_TRUE(Unstuff(out.data(), size_t(written), back));
        ASSERT_EQ(back, in);
    }
}

}  // namespace
