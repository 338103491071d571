// The station window on the real Win32 window under Wine, over a station of the test's own:
// its layout with empty and with filled slots (every text fits its control, nothing overlaps,
// the window fits a 1366 x 768 screen) at 100 %, 150 % and 200 % display scale, the timer
// that drives the station, the start and stop buttons, the questions of a stop and a close
// while cards are being written, and the log's folder chosen in the folder chooser.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "LayoutCheck.h"
#include "ProgramBoxes.h"
#include "ScaleRun.h"
#include "ScreenHost.h"
#include "StationWindowRun.h"
#include "TopWindows.h"
#include "platform/win32/WideText.h"
#include "support/TempDir.h"
#include "ui/DialogTemplates.h"
#include "win32/DisplayScale.h"

namespace {

using testing::HasSubstr;
using ui::CardOutcome;
using win32_tests::ControlText;
using win32_tests::ExpectedDpi;
using win32_tests::ScreenHost;
using win32_tests::ScriptedStation;
using win32_tests::StationWindowRun;

int Id(int slot, StationField field) {
    return StationSlotControlId(slot, field);
}

void ExpectNoLayoutFaults(HWND window) {
    for (const std::string& fault : win32_tests::TextFaults(window)) ADD_FAILURE() << fault;
    for (const std::string& fault : win32_tests::PlacementFaults(window)) ADD_FAILURE() << fault;
}

class StationWindowLayout : public testing::Test {
  protected:
    ScriptedStation station;
};

TEST_F(StationWindowLayout, TitleFrameButtonsAndEightRows) {
    StationWindowRun run(station);
    const HWND window = run.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(win32ui::DpiOf(window), ExpectedDpi());
    EXPECT_EQ(win32_tests::WindowText(window), kStationWindowTitle);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    for (int slot = 0; slot < ui::StationModel::kMaxSlots; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(ControlText(window, Id(slot, StationField::Name)),
                  "卡槽 " + std::to_string(slot + 1));
        for (StationField field :
             {StationField::Name, StationField::Location, StationField::Version, StationField::Bar,
              StationField::Step, StationField::Result}) {
            EXPECT_TRUE(IsWindowVisible(run.Item(Id(slot, field))));
        }
        EXPECT_EQ(ControlText(window, Id(slot, StationField::Step)), "等待数据卡...");
    }
    EXPECT_TRUE(IsWindowEnabled(run.Item(IDC_STATION_START)));
    EXPECT_FALSE(IsWindowEnabled(run.Item(IDC_STATION_STOP)));
    EXPECT_EQ(ControlText(window, IDC_STATION_STATUS), "已停止接收新卡");
}

TEST_F(StationWindowLayout, EveryTextFitsAndNothingOverlapsWithEmptySlots) {
    StationWindowRun run(station);
    ASSERT_NE(run.Window(), nullptr);
    ExpectNoLayoutFaults(run.Window());
    if (ExpectedDpi() == 96) {
        EXPECT_TRUE(win32_tests::FitsScreen(run.Window(), 1366, 768));
    }
}

TEST_F(StationWindowLayout, EveryTextFitsAndNothingOverlapsWithEverySlotFilled) {
    StationWindowRun run(station);
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(station.RunOnTick(win32_tests::StageEightCards));
    // The last text the fill sets, on the window's thread after the step.
    ASSERT_TRUE(win32_tests::WaitForText(run.Window(), Id(6, StationField::Step), "升级失败"));
    EXPECT_EQ(ControlText(run.Window(), Id(0, StationField::Location)), "USB(2)#USB(1)");
    ExpectNoLayoutFaults(run.Window());
}

class StationWindowCommands : public testing::Test {
  protected:
    void SetUp() override {
        m_screen = ScreenHost::Get();
        ASSERT_NE(m_screen, nullptr);
    }
    // The station takes cards, and one is being written in slot 1.
    void StartWritingOne(StationWindowRun& run) {
        ASSERT_TRUE(m_screen->ClickOn(run.Item(IDC_STATION_START)));
        ASSERT_TRUE(station.RunOnTick([](ScriptedStation& s) { s.StartCard(kCard, "2.00.00"); }));
        ASSERT_TRUE(station.Taking());
        ASSERT_TRUE(IsWindowEnabled(run.Item(IDC_STATION_STOP)));
    }

    static constexpr char kCard[] = "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(1)";
    ScreenHost* m_screen = nullptr;
    ScriptedStation station;
};

TEST_F(StationWindowCommands, StartAndStopWithNoCardBeingWrittenAskNothing) {
    StationWindowRun run(station);
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(m_screen->ClickOn(run.Item(IDC_STATION_START)));
    ASSERT_TRUE(win32_tests::WaitForText(run.Window(), IDC_STATION_STATUS, "正在接收新卡"));
    EXPECT_TRUE(station.Taking());
    EXPECT_FALSE(IsWindowEnabled(run.Item(IDC_STATION_START)));
    EXPECT_TRUE(IsWindowEnabled(run.Item(IDC_STATION_STOP)));
    ASSERT_TRUE(m_screen->ClickOn(run.Item(IDC_STATION_STOP)));
    ASSERT_TRUE(win32_tests::WaitForText(run.Window(), IDC_STATION_STATUS, "已停止接收新卡"));
    EXPECT_FALSE(station.Taking());
    EXPECT_EQ(win32_tests::FindBox(GetCurrentProcessId()), nullptr);
    // Enter and Escape do not end the station; the close box does, at once.
    ASSERT_TRUE(m_screen->Press(run.Window(), {"Return", "Escape"}));
    ASSERT_TRUE(station.RunOnTick([](ScriptedStation&) {}));
    EXPECT_FALSE(run.WaitForEnd(0));
    ASSERT_TRUE(m_screen->Click(win32_tests::CloseBoxPoint(run.Window())));
    EXPECT_EQ(run.WaitForEnd(), kIdCancel);
}

enum class Command { StopButton, CloseBox, AltF4 };

struct AskCase {
    Command command;
    bool yes;
    const char* name;
};

void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.name;
}

class StationWindowAsks : public StationWindowCommands,
                          public testing::WithParamInterface<AskCase> {};

// While the question is up the window's timer goes on (a tick runs a step); No leaves all as
// it was; Yes stops taking new cards, and a close then waits for the card being written.
TEST_P(StationWindowAsks, WhileACardIsBeingWritten) {
    const AskCase& c = GetParam();
    StationWindowRun run(station);
    ASSERT_NE(run.Window(), nullptr);
    StartWritingOne(run);
    switch (c.command) {
        case Command::StopButton:
            ASSERT_TRUE(m_screen->ClickOn(run.Item(IDC_STATION_STOP)));
            break;
        case Command::CloseBox:
            ASSERT_TRUE(m_screen->Click(win32_tests::CloseBoxPoint(run.Window())));
            break;
        case Command::AltF4:
            ASSERT_TRUE(m_screen->Press(run.Window(), {"alt+F4"}));
            break;
    }
    const HWND box = win32_tests::WaitForBox(GetCurrentProcessId());
    ASSERT_NE(box, nullptr);
    EXPECT_THAT(win32_tests::MessageBoxText(box), HasSubstr("有 1 张数据卡正在升级"));
    EXPECT_EQ(win32_tests::MessageBoxIcon(box), UINT(MB_ICONQUESTION));
    EXPECT_EQ(GetWindow(box, GW_OWNER), run.Window());
    ASSERT_TRUE(
        station.RunOnTick([](ScriptedStation& s) { s.ShowStep(kCard, "正在读取硬件版本号"); }));
    ASSERT_TRUE(m_screen->ClickOn(GetDlgItem(box, c.yes ? IDYES : IDNO)));
    ASSERT_TRUE(win32_tests::WaitUntilGone(box));
    ASSERT_TRUE(station.RunOnTick([](ScriptedStation&) {}));  // the window's state after it

    const bool stopped = c.yes;
    EXPECT_EQ(station.Taking(), !stopped);
    EXPECT_EQ(station.Stops(), stopped ? 1 : 0);
    EXPECT_EQ(ControlText(run.Window(), Id(0, StationField::Step)), "正在读取硬件版本号");
    EXPECT_FALSE(run.WaitForEnd(0)) << "the window ended while a card was being written";
    if (!c.yes || c.command == Command::StopButton) {
        EXPECT_EQ(ControlText(run.Window(), IDC_STATION_STATUS),
                  c.yes ? "已停止接收新卡，等待 1 张数据卡升级结束..." : "正在接收新卡");
        return;
    }
    // A confirmed close: the window waits for the card, then ends by itself.
    EXPECT_EQ(ControlText(run.Window(), IDC_STATION_STATUS), "等待 1 张数据卡升级结束后关闭...");
    EXPECT_FALSE(IsWindowEnabled(run.Item(IDC_STATION_START)));
    EXPECT_FALSE(IsWindowEnabled(run.Item(IDC_STATION_STOP)));
    ASSERT_TRUE(station.RunOnTick([](ScriptedStation& s) {
        s.EndCard(kCard, CardOutcome::Completed, "固件升级完成.\r\n请重新插拔数据卡!");
    }));
    EXPECT_EQ(run.WaitForEnd(), kIdCancel);
}

INSTANTIATE_TEST_SUITE_P(Commands, StationWindowAsks,
                         testing::Values(AskCase{Command::StopButton, false, "StopNo"},
                                         AskCase{Command::StopButton, true, "StopYes"},
                                         AskCase{Command::CloseBox, false, "CloseBoxNo"},
                                         AskCase{Command::CloseBox, true, "CloseBoxYes"},
                                         AskCase{Command::AltF4, true, "AltF4Yes"}),
                         [](const testing::TestParamInfo<AskCase>& info) {
                             return std::string(info.param.name);
                         });

// The log's folder, chosen in the folder chooser (a name with a space and Chinese in it): the
// station gets it, and the header shows the log's path.
TEST_F(StationWindowCommands, TheLogFolderButtonChoosesTheLogsFolder) {
    const TempDir temp;
    const std::string folder = temp.Path() + "\\日志 文件夹";
    ASSERT_TRUE(CreateDirectoryW(platform::win32::Widen(folder).c_str(), nullptr));
    StationWindowRun run(station);
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(m_screen->ClickOn(run.Item(IDC_STATION_LOG_FOLDER)));
    const HWND chooser = win32_tests::WaitForBox(GetCurrentProcessId());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(GetWindow(chooser, GW_OWNER), run.Window());
    const HWND name = win32_tests::FirstVisibleChild(chooser, L"Edit");
    ASSERT_NE(name, nullptr);
    SetWindowTextW(name, platform::win32::Widen(folder).c_str());
    ASSERT_TRUE(m_screen->Press(chooser, {"Return"}));
    ASSERT_TRUE(win32_tests::WaitUntilGone(chooser));
    ASSERT_TRUE(station.RunOnTick([](ScriptedStation&) {}));
    EXPECT_EQ(station.LastLogFolder(), folder);
    EXPECT_EQ(ControlText(run.Window(), IDC_STATION_LOG_PATH),
              "日志文件：" + folder + "\\station-20270102.csv");
}

TEST(StationDisplayScale, TheStationLayoutHoldsAt150And200Percent) {
    if (ExpectedDpi() != 96) GTEST_SKIP() << "started at another scale by this test";
    for (const DWORD dpi : {144u, 192u}) {
        win32_tests::ExpectPassingAtDpi(dpi, "StationWindowLayout.*");
    }
}

}  // namespace
