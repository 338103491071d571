// How the two programs start: the real program with no card keeps searching for it, and the
// demo refuses options it does not know.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DemoScenario.h"

namespace {

using testing::HasSubstr;

// The port's name would follow the colon; with no card nothing does, so each such status line
// stands for one search pass that found no port.
constexpr char kIdleStatus[] = "status: 找到串口2:";
// The child is stopped once more than this many idle lines are there, that is at the third one,
// which shows that the search repeats.
constexpr int kIdlePasses = 2;

// The time stamps of the trace lines that are exactly `text`, in milliseconds of the day.
std::vector<long> StampsOf(const std::string& output, const std::string& text) {
    std::vector<long> stamps;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        int hours = 0, minutes = 0, seconds = 0, ms = 0, end = 0;
        if (std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d %n", &hours, &minutes, &seconds, &ms,
                        &end) != 4 ||
            end != 13 || line.compare(13, std::string::npos, text) != 0) {
            continue;
        }
        stamps.push_back(((hours * 60L + minutes) * 60 + seconds) * 1000 + ms);
    }
    return stamps;
}

// Each search lists the machine's real ports and sets the status; the stamps of those lines
// show the pause between the searches. The pauses are real sleeps, which never end early, so
// only the lower bound is checked here: that the period is two seconds and no more comes from
// the core's own clock (tests/detection, WithoutCardSearchesEveryTwoSeconds).
TEST(RealProgram, WithoutACardKeepsSearchingEveryTwoSeconds) {
    ChildRecipe recipe;
    recipe.args = {DLV_PROGRAM_PATH};  // no options: the program takes none
    recipe.env = {"QT_QPA_PLATFORM=offscreen"};
    recipe.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    recipe.boundMs = e2e::kChildBoundMs;
    recipe.stopWhen = [](const std::string& output) {
        return e2e::CountLines(output, kIdleStatus) > kIdlePasses;
    };
    const ChildResult result = RunChild(recipe);

    ASSERT_TRUE(result.stopped) << Describe(result);
    const std::vector<long> stamps = StampsOf(result.output, kIdleStatus);
    ASSERT_GT(stamps.size(), size_t(kIdlePasses)) << result.output;
    for (size_t i = 1; i < stamps.size(); ++i) {
        constexpr long kDayMs = 24L * 60 * 60 * 1000;
        const long apart = (stamps[i] - stamps[i - 1] + kDayMs) % kDayMs;  // across midnight
        // 1 % below two seconds: the wall clock the stamps read may be slewed.
        EXPECT_GE(apart, 1980) << "search " << i << "\n" << result.output;
    }
    EXPECT_THAT(result.output, HasSubstr("label 1038: 设备检测中...\n"));
    EXPECT_THAT(result.output, testing::Not(HasSubstr("process exit")));
    EXPECT_THAT(result.output, testing::Not(HasSubstr("message box")));
    // It was killed rather than ended: a sanitizer's report would only show in its output.
    EXPECT_THAT(result.output, testing::Not(HasSubstr("Sanitizer")));
    EXPECT_THAT(result.output, testing::Not(HasSubstr("runtime error")));
}

// Without a display Qt would abort with its own text and exit code 134.
TEST(RealProgram, WithoutADisplaySaysSoInOneLineAndExitsWithOne) {
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"nothing set", {}},
        {"display without a server", {"DISPLAY=:2147"}},
        {"Qt told xcb", {"QT_QPA_PLATFORM=xcb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRecipe recipe;
        recipe.args = {DLV_PROGRAM_PATH};
        recipe.env = c.env;
        // The machine that runs the tests may have a display of its own; inheriting these
        // variables would let the window open, and the first case would then wait in vain for an
        // exit.
        recipe.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        recipe.boundMs = e2e::kChildBoundMs;
        const ChildResult result = RunChild(recipe);

        ASSERT_TRUE(result.exited) << Describe(result);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_THAT(result.output, testing::StartsWith("DownLoad_Varro: no display to show its "
                                                       "window on"));
        // Counted over the whole output, so a second line, such as Qt's own text beside the
        // program's, fails the case.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    }
}

TEST(DemoCommandLine, RefusesWhatItDoesNotKnowAndSaysWhy) {
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--colour", "red"}, "unknown option --colour"},
        {{"--time-scale", "0"}, "bad value for --time-scale: \"0\""},
        {{"--date-answer", "maybe"}, "bad value for --date-answer"},
        {{"--close-after-ms"}, "--close-after-ms wants a value"},
        {{"--remove-image-on-switch"}, "needs --data-dir"},
        {{"--keys-after-datagram", "0"}, "bad value for --keys-after-datagram"},
    };
    for (const auto& c : cases) {
        const ChildResult result = e2e::RunDemoWith(c.options);
        ASSERT_TRUE(result.exited) << Describe(result);
        // Code 2 keeps a refused command line apart from 0 and 1, the codes with which the demo's
        // upgrade runs end.
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_THAT(result.output, HasSubstr(c.message));
    }
}

}  // namespace
