// The number parser the command-line tools share.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "options/NumberText.h"

namespace {

struct NumberCase {
    const char* text;
    unsigned long max;
    int base;
    bool parses;
    unsigned long value;
};

TEST(ParseNumber, TakesWholeUnsignedNumbersWithinTheirBound) {
    // unsigned long is 64 bits on Linux, 32 on Windows; its largest value ends in 5 on both.
    const std::string largest = std::to_string(ULONG_MAX);
    std::string beyond = largest;
    beyond.back() = '6';
    const NumberCase cases[] = {
        {"0", 0, 0, true, 0},
        {"255", 255, 0, true, 255},
        {"256", 255, 0, false, 0},
        {"0xFF", 255, 0, true, 255},
        {"0X1f", 255, 0, true, 31},
        {"010", 255, 0, true, 8},  // C's octal
        {"09", 255, 0, false, 0},
        {"09", 255, 10, true, 9},  // a date's day
        {"0x10", 255, 10, false, 0},
        {"0x", 255, 0, false, 0},
        {"", 255, 0, false, 0},
        {"-1", ULONG_MAX, 0, false, 0},  // strtoul would wrap it round
        {"+1", 255, 0, false, 0},
        {" 1", 255, 0, false, 0},
        {"1 ", 255, 0, false, 0},
        {"1x", 255, 0, false, 0},
        {largest.c_str(), ULONG_MAX, 0, true, ULONG_MAX},
        {beyond.c_str(), ULONG_MAX, 0, false, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' base " + std::to_string(c.base));
        unsigned long value = 12345;
        EXPECT_EQ(tooloptions::ParseNumber(c.text, c.max, value, c.base), c.parses);
        EXPECT_EQ(value, c.parses ? c.value : 12345ul) << "left alone when refused";
    }
}

}  // namespace
