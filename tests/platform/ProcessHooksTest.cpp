// The front ends' hooks into the process services: trace lines taken by a sink of their own,
// and a last word before the process ends, whose code is the first caller's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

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
