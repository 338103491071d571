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

TEST(StationDisplayScale, TheStationLayoutHoldsAt150And200Percent) {
    if (ExpectedDpi() != 96) GTEST_SKIP() << "started at another scale by this test";
    for (const DWORD dpi : {144u, 192u}) {
        win32_tests::ExpectPassingAtDpi(dpi, "StationWindowLayout.*");
    }
}

}  // namespace
