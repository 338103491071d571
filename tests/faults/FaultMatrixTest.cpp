// The fault matrix through the whole program: each cell runs the demo (the real window and core
// on the simulated card, offscreen) with one fault and checks how the program ends: its exit
// code or that it keeps running until the window is closed, its texts in order, and what the
// card's flash holds where the card completed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultMatrix.h"

namespace {

class FaultMatrix : public testing::TestWithParam<faults::FaultCase> {};

TEST_P(FaultMatrix, EndsAsItsCellSays) {
    const faults::FaultCase& c = GetParam();
    const faults::CaseRun run = faults::RunCase(c);
    EXPECT_TRUE(run.failure.empty()) << c.phase << ", " << c.fault << ": " << run.failure
                                     << (c.note.empty() ? "" : "\n(" + c.note + ")") << "\n"
                                     << Describe(run.result);
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, testing::ValuesIn(faults::FaultCases()),
                         [](const testing::TestParamInfo<faults::FaultCase>& info) {
                             return info.param.name;
                         });

// The demo's fault options refuse values that do not fit, as its other options do.
TEST(DemoFaultOptions, RefuseValuesThatDoNotFit) {
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--unplug-at", "sideways"}, "bad value for --unplug-at: \"sideways\""},
        {{"--unplug-at", "after-datagram:0"}, "bad value for --unplug-at"},
        {{"--reply", "1=bytes:ABC"}, "bad value for --reply"},
        {{"--final-reply", "bytes:7G"}, "bad value for --final-reply"},
        {{"--at-open-failures", "-1"}, "bad value for --at-open-failures"},
        {{"--close-after-step", "file"}, "--close-after-step needs --close-after-ms"},
    };
    for (const auto& c : cases) {
        const ChildResult result = e2e::RunDemoWith(c.options);
        ASSERT_TRUE(result.exited) << Describe(result);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_THAT(result.output, testing::HasSubstr(c.message));
    }
}

}  // namespace
