// Whole upgrades through the real window and core (the demo, offscreen) on the simulated card:
// the story the trace tells, what ends in the card's flash, the grabs of the window, and the
// runs that take a detour (an image the user turns down, a card that does not switch).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "DemoScenario.h"
#include "common/ControlIds.h"
#include "support/TempDir.h"
#include "support/UpgradeRig.h"

namespace {

using rig::BoxTrace;
using rig::LabelTrace;
using testing::HasSubstr;
using testing::Not;

constexpr char kCompleteText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kSwitchingText[] = "正在设置下载标记位及重启数据卡...";
constexpr char kVerifiedStatus[] = "status: 文件验证通过。";

// The number of data datagrams the card should receive, worked out from the files and not from the
// trace. The division rounds up for each segment on its own, because a datagram does not span two
// segments: with 256 payload bytes, segments of 600 and 300 bytes give 3 + 2 = 5, while 900 bytes
// in one piece would give 4.
int DataDatagrams(const e2e::VersionFiles& files) {
    int count = 0;
    for (const e2e::TestSegment& segment : files.segments) {
        count += int((segment.data.size() + files.payloadSize - 1) / files.payloadSize);
    }
    return count;
}

// The grabs' index: each line "NN.png  what".
std::vector<std::string> GrabIndex(const std::string& folder) {
    const std::vector<uint8_t> bytes = ReadFileBytes(folder + "/steps.txt");
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> index;
    // getline drops the newline, so a caller that wants to match up to the end of a line has to
    // add it again.
    for (std::string line; std::getline(lines, line);) index.push_back(line);
    return index;
}

// Looks only at the eight signature bytes that open a PNG; whether the picture decodes is left to
// a caller that loads it.
bool IsPng(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    const uint8_t magic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first, since std::equal would otherwise read past the end of a short or
    // empty file. Strictly greater also refuses a file that holds the signature and nothing else.
    return bytes.size() > sizeof magic && std::equal(magic, magic + sizeof magic, bytes.begin());
}

class CompleteUpgrade : public testing::TestWithParam<e2e::VersionFiles> {};

// Runs once for each set of files. The trace shows what the program believed it did, and the flash
// dump shows what reached the card, so neither check can stand in for the other.
TEST_P(CompleteUpgrade, TellsTheWholeStoryAndLeavesTheImageInTheFlash) {
    const e2e::VersionFiles files = GetParam();
    e2e::DemoScenario scenario;
    const ChildResult result =
        scenario.RunDemo({"--version", files.version, "--dump-flash", scenario.FlashDumpPath()});

    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(
        result.output,
        rig::HasInOrder({
            LabelTrace(IDC_MAIN_LABEL, "设备检测中..."),
            "status: 找到串口2:ttyUSB0\n",
            LabelTrace(IDC_MAIN_LABEL, "正在读取硬件版本号"),
            LabelTrace(IDC_HW_VERSION, "硬件版本号: " + files.version),
            "press burn-file button",
            "status: 正在验证文件。。。",
            std::string(kVerifiedStatus) + "\n",
            LabelTrace(IDC_MAIN_LABEL, "正在查找下载端口（请确保已插入数据卡）..."),
            "status: OpenUsbvcomVarro",
            LabelTrace(IDC_MAIN_LABEL, "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作"),
            "status: ReadFile check successfully",
            "post WM_DL_CONNECTED(0, 0)",
            "post WM_DL_PROGRESS(100, 0)",
            "card: received " + std::to_string(DataDatagrams(files)) + " data datagrams of " +
                std::to_string(files.payloadSize) + " payload bytes",
            "card: flash dumped",
            BoxTrace(kCompleteText),
            "process exit, code 0\n",
        }));
    // The detection worker sends the switch once the job exists; the download worker may
    // already be searching by then.
    EXPECT_THAT(result.output, rig::HasInOrder({"press burn-file button",
                                                LabelTrace(IDC_MAIN_LABEL, kSwitchingText),
                                                "card: rebooting mode"}));
    // The dump exists only because the run was given --dump-flash with this scenario's path; `why`
    // carries the difference into the failure message.
    std::string why;
    EXPECT_TRUE(scenario.FlashHolds(files, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Versions, CompleteUpgrade,
                         testing::Values(e2e::SamsungFiles(), e2e::HynixFiles()),
                         [](const testing::TestParamInfo<e2e::VersionFiles>& info) {
                             // Any configuration other than hynix.cfg is named Samsung. Names
                             // within a suite must be unique, so a third set of files needs a
                             // branch of its own here.
                             return info.param.configName == "hynix.cfg" ? "Hynix" : "Samsung";
                         });

TEST(DemoGrabs, ShowEachStepOfTheUpgradeInOrder) {
    e2e::DemoScenario scenario;
    const ChildResult result = scenario.RunDemo({"--grabs", scenario.GrabsDir()});
    ASSERT_TRUE(result.exited) << Describe(result);
    // An assertion and not an expectation: after a failed run the folder may hold few grabs or
    // none, and the checks below would only add noise.
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const std::vector<std::string> index = GrabIndex(scenario.GrabsDir());
    std::string joined;
    // The newline taken off by GrabIndex is put back, so that a text ending in \n below matches
    // only where the line ends there.
    for (const std::string& line : index) joined += line + "\n";
    EXPECT_THAT(joined, rig::HasInOrder({
                            "01.png  start\n",
                            "label: 设备检测中...\n",
                            "label: 正在读取硬件版本号\n",
                            "label: 正在检查文件完整性...\n",
                            "label: 升级进行中... 请勿插拔数据卡或进行断电，待机操作\n",
                            "box: 固件升级完成. 请重新插拔数据卡!\n",
                        }));
    for (const std::string& line : index) {
        // The file name is the text up to the first blank: "01.png  start" gives "01.png".
        const std::string name = line.substr(0, line.find(' '));
        EXPECT_TRUE(IsPng(scenario.GrabsDir() + "/" + name)) << name;
    }
    EXPECT_THAT(result.output, HasSubstr("demo: grabs of the window go to " + scenario.GrabsDir()));
}

// Rows of the grab's `area` (logical pixels) that hold ink, as runs: one per line of text.
std::vector<int> InkBandHeights(const QImage& grab, const QRect& area) {
    const double ratio = grab.devicePixelRatio();
    // The grab is stored in device pixels while the area is given in logical ones, so each value
    // is multiplied: at ratio 1.5 an x of 80 becomes 120. Fractions are cut off.
    const QRect pixels(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio),
                       int(area.height() * ratio));
    // The area's bottom right pixel is taken as the background, so the text must not reach that
    // corner. QRect's right() and bottom() are the last pixels inside the rectangle, hence the <=
    // in the loops below.
    const QColor background = grab.pixelColor(pixels.right(), pixels.bottom());
    std::vector<int> bands;
    bool inBand = false;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        bool ink = false;
        for (int x = pixels.left(); x <= pixels.right() && !ink; ++x) {
            // Lightness runs from 0 to 255. A difference of 40 or less counts as background, which
            // keeps faint smoothing at the edges of glyphs from joining or lengthening bands. The
            // absolute value lets this work for dark text on light and the reverse.
            ink = std::abs(grab.pixelColor(x, y).lightness() - background.lightness()) > 40;
        }
        // A new band starts at zero and the next line counts its first row. Rows of blank, ink,
        // ink, blank, ink thus give {2, 1}; an area without ink gives an empty vector.
        if (ink && !inBand) bands.push_back(0);
        if (ink) ++bands.back();
        inBand = ink;
    }
    return bands;
}

// The parameter stays text because it serves twice: as the value of QT_SCALE_FACTOR for the child,
// and converted to a number for measuring the grab.
class DemoGrabsAtScale : public testing::TestWithParam<const char*> {};

// During the download the main label's two lines show whole: the second as tall as the first.
TEST_P(DemoGrabsAtScale, ShowBothLinesOfTheWarningWhole) {
    e2e::DemoScenario scenario;
    const ChildResult result = scenario.RunDemo({"--grabs", scenario.GrabsDir()},
                                                {std::string("QT_SCALE_FACTOR=") + GetParam()});
    ASSERT_TRUE(result.exited) << Describe(result);
    ASSERT_EQ(result.exitCode, 0) << result.output;

    // The two blanks are those that part the file name from the description in the index. With
    // them in front, a line matches only if the label's text is its whole description.
    const std::string step = "  label: 升级进行中... 请勿插拔数据卡或进行断电，待机操作";
    std::string name;
    for (const std::string& line : GrabIndex(scenario.GrabsDir())) {
        // Compares the end of the line; the size test keeps the subtraction from wrapping below
        // zero. If several grabs show this label, the last one is used.
        if (line.size() > step.size() &&
            line.compare(line.size() - step.size(), step.size(), step) == 0) {
            name = line.substr(0, line.find(' '));
        }
    }
    ASSERT_FALSE(name.empty()) << "no grab of the download's label";
    QImage grab(QString::fromStdString(scenario.GrabsDir() + "/" + name));
    ASSERT_FALSE(grab.isNull());
    // InkBandHeights reads the ratio from the image, so it is set here to the scale the demo ran
    // at; otherwise the label's rectangle would be looked up in the wrong place at 1.5 and 2.
    grab.setDevicePixelRatio(std::atof(GetParam()));
    // The label's place in the window in logical pixels. It has to follow the window's layout, or
    // the bands of something else are measured.
    const QRect mainLabel(80, 150, 300, 30);
    const std::vector<int> bands = InkBandHeights(grab, mainLabel);
    // Must hold before bands[0] and bands[1] are read. A single band means that the lines touch or
    // one is missing.
    ASSERT_EQ(bands.size(), 2u) << name;
    const double ratio = grab.devicePixelRatio();
    // The first line is the yardstick for the second, so it needs a floor of its own: 10 rows at
    // scale 1, 15 at 1.5 and 20 at 2.
    EXPECT_GE(bands[0], 10 * ratio) << "the first line's glyphs are small";
    // Rounding and different glyphs may cost the second line one logical pixel: at scale 1.5 it
    // may be ceil(1.5) = 2 rows shorter, but no more.
    EXPECT_GE(bands[1], bands[0] - std::ceil(ratio)) << "the second line is cut";
}

INSTANTIATE_TEST_SUITE_P(Scales, DemoGrabsAtScale, testing::Values("1", "1.5", "2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = std::string("Scale") + info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "1.5" becomes "Scale1_5".
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(RejectedImage, LeavesTheProgramRunningUntilTheWindowIsClosed) {
    e2e::DemoScenario scenario;
    scenario.WriteFile("datafile_s", e2e::ImageOf(e2e::SamsungFiles(), 2004));
    // Long enough for the rejection (a fraction of a second at the test's time scale).
    const ChildResult result =
        scenario.RunDemo({"--date-answer", "cancel", "--close-after-ms", "4000"});

    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, rig::HasInOrder({
                                   "press burn-file button",
                                   "date question: 版本时间2004年3月24日\n",
                                   "automatic answer Cancel to the date question",
                                   "date question cancelled\n",
                                   "version information of file is not correct.\n",
                                   BoxTrace("file is error. please choose another file!"),
                                   "status: 文件验证失败\n",
                                   LabelTrace(IDC_MAIN_LABEL,
                                              "升级已取消，升级文件早于2005年6月20日\r\n"
                                              "请换用新的升级文件，或在提示中选确定"),
                                   "demo: closing the window after 4000 ms, as a user would\n",
                                   "process exit, code 0\n",
                               }));
    EXPECT_THAT(result.output, Not(HasSubstr(LabelTrace(IDC_MAIN_LABEL, kSwitchingText))));
    EXPECT_THAT(result.output, Not(HasSubstr("card: rebooting")));
}

// --old-image: the demo's own images dated a day too early, so that the date question comes up
// and each answer is seen to its end.
struct OldImageCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> story;
};

void PrintTo(const OldImageCase& c, std::ostream* os) {
    *os << c.name;
}

class DemoOldImage : public testing::TestWithParam<OldImageCase> {};

TEST_P(DemoOldImage, AsksTheDateQuestionAndEndsAsAnswered) {
    const ChildResult result = e2e::RunDemoWith(GetParam().options);
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, rig::HasInOrder(GetParam().story));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DemoOldImage,
    testing::Values(
        OldImageCase{
            "Ok",
            {"--old-image", "--date-answer", "ok"},
            {"/old-image/datafile_s\n", "date question: 版本时间2005年6月19日\n",
             "automatic answer OK to the date question", std::string(kVerifiedStatus) + "\n",
             BoxTrace(kCompleteText), "process exit, code 0\n"}},
        OldImageCase{
            "Cancel",
            {"--old-image", "--date-answer", "cancel", "--close-after-ms", "0",
             "--close-after-step", "请换用新的升级文件"},
            {"/old-image/datafile_s\n", "date question: 版本时间2005年6月19日\n",
             "date question cancelled\n", BoxTrace("file is error. please choose another file!"),
             "process exit, code 0\n"}}),
    [](const testing::TestParamInfo<OldImageCase>& info) { return std::string(info.param.name); });

TEST(CardThatDoesNotSwitch, IsSwitchedAgainOnTheNextPass) {
    e2e::DemoScenario scenario;
    // The card ignores one switch command and obeys the second, so the story holds two button
    // presses but a single completion.
    const ChildResult result = scenario.RunDemo({"--no-switch", "1"});

    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, rig::HasInOrder({
                                   "press burn-file button",
                                   LabelTrace(IDC_MAIN_LABEL, kSwitchingText),
                                   "card: ignored switch command 1 of 1, stays on its AT port",
                                   LabelTrace(IDC_MAIN_LABEL, "正在读取硬件版本号"),
                                   "press burn-file button",
                                   LabelTrace(IDC_MAIN_LABEL, kSwitchingText),
                                   BoxTrace(kCompleteText),
                                   "process exit, code 0\n",
                               }));
    // The second press publishes a new job without validating the image again.
    EXPECT_EQ(e2e::CountLines(result.output, kVerifiedStatus), 1) << result.output;
}

// Enter and Escape pressed while the card is being written do nothing: the upgrade completes.
TEST(KeysDuringTheDownload, ChangeNothingAndTheUpgradeCompletes) {
    // Data datagram 5 lies inside the transfer, after the first ones were accepted and before
    // progress reaches 100, so both keys meet a card that is being written.
    const ChildResult result = e2e::RunDemoWith({"--keys-after-datagram", "5"});
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, rig::HasInOrder({
                                   "demo: pressing Enter and Escape in the window after data "
                                   "datagram 5",
                                   "Enter (OK) ignored while the card is being written\n",
                                   "Escape (Cancel) ignored while the card is being written\n",
                                   "post WM_DL_PROGRESS(100, 0)",
                                   BoxTrace(kCompleteText),
                                   "process exit, code 0\n",
                               }));
    // HasInOrder would be content with the first exit line; the count makes sure that neither key
    // set off another one.
    EXPECT_EQ(e2e::CountLines(result.output, "process exit, code 0"), 1) << result.output;
}

// From the switch command on the card waits in download mode: Enter and Escape pressed while
// the tool looks for its download port (the card still rebooting) do nothing either.
TEST(KeysDuringThePortSearch, ChangeNothingAndTheUpgradeCompletes) {
    const ChildResult result =
        e2e::RunDemoWith({"--keys-at-step", "正在查找下载端口", "--reboot-delay-ms", "2000"});
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, rig::HasInOrder({
                                   "demo: pressing Enter and Escape in the window at the step",
                                   "Enter (OK) ignored while the card is being written\n",
                                   "Escape (Cancel) ignored while the card is being written\n",
                                   "post WM_DL_CONNECTED(0, 0)",
                                   BoxTrace(kCompleteText),
                                   "process exit, code 0\n",
                               }));
}

// The card pulled out in the middle of the download: the next datagram's write finds the port
// gone, and the user is told.
TEST(CardPulledOut, MidDownloadEndsWithTheLinkErrorBox) {
    // The link error leaves the window open, so the demo is told to close it 400 ms after that
    // error's text appears. This is why a failed transfer still ends with exit code 0 below.
    const ChildResult result =
        e2e::RunDemoWith({"--unplug-at", "after-datagram:5", "--close-after-step",
                          "串口读自行超时或有误", "--close-after-ms", "400"});
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, rig::HasInOrder({
                                   "card: pulled out after answering data datagram 5",
                                   "post WM_DL_LINK_ERROR(0, 0)",
                                   LabelTrace(IDC_MAIN_LABEL,
                                              "升级失败，数据卡无应答\r\n"
                                              "请重新插拔数据卡后重新运行本工具"),
                                   "message box [ERROR, stop]: 串口读自行超时或有误\n",
                                   "process exit, code 0\n",
                               }));
    // The text of the box for a failed upgrade, which belongs to endings with exit code 1. Here
    // the user is told of the link error alone.
    EXPECT_THAT(result.output, Not(HasSubstr("下载程序错误")));
}

TEST(DemoSampleFiles, UpgradeTheCardFromTheDemosOwnFolder) {
    // With no options the demo falls back on its own data folder and the sample files in it, so
    // this run also fails when those files no longer suit the program.
    const ChildResult result = e2e::RunDemoWith({});
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, rig::HasInOrder({
                                   std::string("data folder: ") + DLV_DEMO_DIR + "\n",
                                   LabelTrace(IDC_HW_VERSION, "硬件版本号: 2.00.00"),
                                   "post WM_DL_PROGRESS(100, 0)",
                                   BoxTrace(kCompleteText),
                                   "process exit, code 0\n",
                               }));
}

}  // namespace
