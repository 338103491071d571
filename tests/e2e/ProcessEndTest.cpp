// Every way in which the whole program ends, each with its text and exit code: the demo (the
// real window and core) as a child process on the simulated card, offscreen, with each box
// answered OK.
//
// One row cannot be provoked from outside: "memory malloc error!" (exit code 1) needs the
// image to be cut short between its check and the download, or the transfer's buffers to be
// refused, which no file, card or option of the whole program can bring about. The transfer's
// own tests cover the short image (tests/transfer).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DemoScenario.h"
#include "support/UpgradeRig.h"

namespace {

using rig::BoxTrace;
using testing::HasSubstr;
using testing::Not;

constexpr char kCompleteText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kFailureText[] = "下载程序错误，请重新下载";

struct EndCase {
    const char* name;
    std::vector<std::string> options;
    std::function<void(const e2e::DemoScenario&)> prepare;  // may be empty
    int exitCode;
    std::vector<std::string> textsInOrder;  // before "process exit, code N"
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> WithBadCrc() {
    std::vector<uint8_t> image = e2e::ImageOf(e2e::SamsungFiles());
    image.back() ^= 0x01;
    return image;
}

const EndCase kEndCases[] = {
    {"Completed", {}, nullptr, 0, {BoxTrace(kCompleteText)}},
    {"FirstReplyLineWithoutMark",
     {"--reply-style", "echo"},
     nullptr,
     0,
     {BoxTrace("读取卡侧版本号出错\r\n请重新插拔数据卡升级")}},
    {"VersionNotSupported",
     {"--version", "3.00.00"},
     nullptr,
     0,
     {BoxTrace("版本号匹配错误:3.00.00")}},
    {"ErrorCodeForTheFinalDatagram",
     {"--final-reply", "0x02"},
     nullptr,
     1,
     {BoxTrace("下载有错误，请重新运行下载程序"), BoxTrace(kFailureText)}},
    {"DownloadPortNeverOpens",
     {"--download-open-failures", "1000"},
     nullptr,
     1,
     // The window's "failed: open com - " box and the supervisor's box come from two threads
     // in either order; the fault matrix checks both.
     {"cannot open download port", BoxTrace(kFailureText)}},
    {"ImageMissingForValidation",
     {},
     [](const e2e::DemoScenario& s) { s.RemoveFile("datafile_s"); },
     1,
     {"press burn-file button", BoxTrace("打开升级文件失败!")}},
    {"CrcTrailerDiffers",
     {},
     [](const e2e::DemoScenario& s) { s.WriteFile("datafile_s", WithBadCrc()); },
     0,
     {"经CRC检测，为错误文件。请重选文件！", BoxTrace("烧录文件CRC检测错误!")}},
    {"ImageGoneForTheDownload",
     {"--remove-image-on-switch"},
     nullptr,
     1,
     {"demo: removed ", "[ERROR, stop]: 下载文件出现错误\n"}},
};

class ProcessEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(ProcessEndTest, ShowsItsTextAndExitsWithItsCode) {
    const EndCase& c = GetParam();
    e2e::DemoScenario scenario;
    if (c.prepare) c.prepare(scenario);
    const ChildResult result = scenario.RunDemo(c.options);

    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    std::vector<std::string> texts = c.textsInOrder;
    texts.push_back("message box closed");
    texts.push_back("process exit, code " + std::to_string(c.exitCode) + "\n");
    EXPECT_THAT(result.output, rig::HasInOrder(texts));
    const bool completes = texts.front() == BoxTrace(kCompleteText);
    if (!completes) {
        EXPECT_THAT(result.output, Not(HasSubstr(BoxTrace(kCompleteText))));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProcessEndTest, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
