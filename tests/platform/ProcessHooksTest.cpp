// The front ends' hooks into the process services: trace lines taken by a sink of their own,
// and a last word before the process ends, whose code is the first caller's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/BackgroundCall.h"
#include "platform/Platform.h"

namespace {

using testing::ElementsAre;

TEST(TraceSink, TakesTheLinesInsteadOfStderrUntilItIsGivenBack) {
    std::vector<std::string> lines;
    const platform::TraceSink before =
        platform::SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
    testing::internal::CaptureStderr();
    platform::Trace("label 1038: 升级进行中...\r\n请勿插拔数据卡");
    platform::TraceSink mine = platform::SetTraceSink(before);
    platform::Trace("back on stderr");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(lines, ElementsAre("label 1038: 升级进行中...\\r\\n请勿插拔数据卡"));
    EXPECT_THAT(err, testing::HasSubstr(" back on stderr\n"));
    EXPECT_THAT(err, testing::Not(testing::HasSubstr("1038")));
    EXPECT_TRUE(mine);
}

// Milliseconds since local midnight, as the trace's time stamp counts them.
long LocalMsOfDay(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    const long ms =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() %
             1000);
    return ((local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
}

// The trace's clock in this test: the instant each call reads, in order.
std::vector<std::chrono::system_clock::time_point> g_instants;
size_t g_nextInstant = 0;

std::chrono::system_clock::time_point NextInstant() {
    return g_instants.at(g_nextInstant++);
}

TEST(TraceOutput, EachLineCarriesTheLocalTimeOfItsCall) {
    // Lines within one second, across a second boundary, an hour on and with the clock set
    // back: the stamp must follow the clock, whatever it kept from the line before.
    using std::chrono::milliseconds;
    const auto second = std::chrono::system_clock::from_time_t(1800000000);
    const struct {
        const char* text;
        const char* written;
        std::chrono::system_clock::time_point at;
    } calls[] = {
        {"first\r\nline", "first\\r\\nline", second + milliseconds(100)},
        {"same second", "same second", second + milliseconds(999)},
        {"next second", "next second", second + milliseconds(1005)},
        {"an hour on", "an hour on", second + milliseconds(3601042)},
        {"set back", "set back", second + milliseconds(7)},
    };
    g_instants.clear();
    g_nextInstant = 0;
    for (const auto& call : calls) g_instants.push_back(call.at);
    const platform::TraceClock before = platform::SetTraceClock(&NextInstant);
    testing::internal::CaptureStderr();
    for (const auto& call : calls) platform::Trace(call.text);
    std::istringstream err(testing::internal::GetCapturedStderr());
    platform::SetTraceClock(before);

    const std::regex stamped(R"((\d\d):(\d\d):(\d\d)\.(\d\d\d) (.*))");
    for (const auto& call : calls) {
        std::string line;
        ASSERT_TRUE(std::getline(err, line));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, stamped)) << line;
        const long stamp =
            ((std::stol(m[1]) * 60 + std::stol(m[2])) * 60 + std::stol(m[3])) * 1000 +
            std::stol(m[4]);
        EXPECT_EQ(m[5], call.written);
        EXPECT_EQ(stamp, LocalMsOfDay(call.at)) << line;
    }
    EXPECT_EQ(g_nextInstant, std::size(calls));
}

TEST(ExitHookDeathTest, HasTheLastWordAndTheFirstCallersCodeStands) {
    EXPECT_EXIT(
        {
            platform::SetExitHook([](int code) {
                // A second caller while this one ends the process waits inside ExitProcess.
                std::atomic<int> second{0};
                std::thread([&second] {
                    second = CurrentThreadId();
                    platform::ExitProcess(6);
                }).detach();
                while (second.load() == 0) std::this_thread::yield();
                WaitUntilThreadSleeps(second.load());
                std::fprintf(stderr, "last word, code %d\n", code);
            });
            platform::ExitProcess(5);
        },
        testing::ExitedWithCode(5), "last word, code 5");
}

}  // namespace
