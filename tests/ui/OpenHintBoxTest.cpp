// A card port that the search finds but cannot open: the serial backend's hint reaches the
// window from the thread whose open failed, without holding that thread, and becomes one
// message box in Chinese that names the port, what is wrong and what to do.

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "MainWindowFixture.h"
#include "platform/PortHints.h"
#include "support/Latch.h"
#include "ui/OpenHintBox.h"

namespace {

using Kind = WindowEvent::Kind;
using platform::OpenHint;
using platform::OpenProblem;

constexpr char kSearchGoesOn[] = "\r\n本工具会继续查找数据卡。";

struct HintCase {
    const char* name;
    OpenHint hint;
    std::string text;
};

void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.name;
}

const HintCase kHintCases[] = {
    {"NoPermission",
     {"/dev/ttyUSB0", OpenProblem::NoPermission, "", false},
     std::string("数据卡的端口 /dev/ttyUSB0 无法打开：没有访问权限。\r\n请把当前用户加入 dialout "
                 "组后重新登录，或安装本工具的 udev 规则后重新插拔数据卡。") +
         kSearchGoesOn},
    {"HeldByModemManager",
     {"/dev/ttyACM0", OpenProblem::Busy, "ModemManager (pid 812)", true},
     std::string("数据卡的端口 /dev/ttyACM0 被其他程序占用：ModemManager (pid 812)。\r\n请安装本工"
                 "具的 udev 规则后重新插拔数据卡，或用 sudo systemctl stop ModemManager 停止 "
                 "ModemManager。") +
         kSearchGoesOn},
    {"HeldByAnotherProgram",
     {"/dev/ttyUSB2", OpenProblem::Busy, "minicom (pid 4242)", false},
     std::string(
         "数据卡的端口 /dev/ttyUSB2 被其他程序占用：minicom (pid 4242)。\r\n请关闭该程序。") +
         kSearchGoesOn},
    {"HeldByAProgramThisUserMayNotSee",
     {"/dev/ttyUSB0", OpenProblem::Busy, "", false},
     std::string("数据卡的端口 /dev/ttyUSB0 被其他程序占用。\r\n用 sudo fuser -v /dev/ttyUSB0 可查"
                 "出是哪个程序（常见的是 ModemManager，安装本工具的 udev 规则后重新插拔数据卡即可"
                 "避开），然后关闭它。") +
         kSearchGoesOn},
};

class OpenHintBoxTest : public MainWindowTest, public testing::WithParamInterface<HintCase> {};

TEST_P(OpenHintBoxTest, TheHintBecomesOneBoxWhileTheSearchGoesOn) {
    const HintCase& c = GetParam();
    // The window's thread is busy; the failed open must not wait for it.
    Latch release(1);
    ASSERT_TRUE(loop.Post([&](CDownLoad_VarroDlg&) { release.Wait(); }));
    std::atomic<bool> reported{false};
    std::thread worker([&] {
        platform::ReportOpenHint(c.hint);
        reported = true;
    });
    worker.join();
    EXPECT_TRUE(reported.load());
    EXPECT_TRUE(window.EventsOf(Kind::StandardBox).empty());
    release.CountDown();
    Flush();

    const std::vector<WindowEvent> boxes = window.EventsOf(Kind::StandardBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(OpenHintText(c.hint), c.text);
}

INSTANTIATE_TEST_SUITE_P(Hints, OpenHintBoxTest, testing::ValuesIn(kHintCases),
                         [](const testing::TestParamInfo<HintCase>& info) {
                             return info.param.name;
                         });

// Two hints that come while the window is busy are two boxes, in order; none once the window
// has gone.
TEST_F(MainWindowTest, HintsWaitInOrderAndStopWithTheWindow) {
    Latch release(1);
    ASSERT_TRUE(loop.Post([&](CDownLoad_VarroDlg&) { release.Wait(); }));
    platform::ReportOpenHint({"/dev/ttyUSB0", OpenProblem::NoPermission, "", false});
    platform::ReportOpenHint({"/dev/ttyACM0", OpenProblem::NoPermission, "", false});
    release.CountDown();
    Flush();
    const std::vector<WindowEvent> boxes = window.EventsOf(Kind::StandardBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("/dev/ttyUSB0"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("/dev/ttyACM0"), std::string::npos);

    run.reset();  // the window ends and goes
    window.ClearEvents();
    platform::ReportOpenHint({"/dev/ttyUSB0", OpenProblem::Busy, "", false});
    EXPECT_TRUE(window.Events().empty());
}

}  // namespace
