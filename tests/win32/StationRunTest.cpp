// The whole station as a Windows user runs it: DownLoad_Varro_station.exe in a folder with a
// Chinese name, beside kr9300e-upgrade.exe and the four files, with the simulated card on COM
// ports at a USB location. Started, it takes the card and its child upgrades it; a stop or a
// close while the card is being written asks, and on Yes the card is written to its end: the
// stop keeps the window, the close ends it by itself once the card has ended.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ComPortBridge.h"
#include "ProgramBoxes.h"
#include "ProgramFolder.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "common/CardInterface.h"
#include "platform/win32/WideText.h"
#include "support/UpgradeRig.h"
#include "ui/StationDlg.h"

namespace {

using testing::HasSubstr;
using win32_tests::ControlText;

constexpr char kLocation[] = "Port_#0003.Hub_#0001";

// Until the control shows a text that `wanted` accepts, at most 60 s: the station's child
// process and the card take their time.
bool WaitForControl(HWND window, int id, const std::function<bool(const std::string&)>& wanted) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (!wanted(ControlText(window, id))) {
        if (GetTickCount64() >= end || !IsWindow(window)) return false;
        Sleep(20);
    }
    return true;
}

enum class Command { StopButton, CloseBox };

void PrintTo(Command command, std::ostream* os) {
    *os << (command == Command::StopButton ? "Stop" : "Close");
}

class StationRun : public testing::TestWithParam<Command> {};

TEST_P(StationRun, AStopOrACloseWhileTheCardIsWrittenAsksAndTheCardIsWrittenToItsEnd) {
    wine_tests::ProgramFolder folder(DLV_STATION_EXE);
    const std::string upgrade = folder.File("kr9300e-upgrade.exe");
    ASSERT_TRUE(CopyFileW(platform::win32::Widen(DLV_UPGRADE_EXE).c_str(),
                          platform::win32::Widen(upgrade).c_str(), FALSE));
    cardsim::CardConfig config;
    config.version = card::kVersionSamsung;
    config.rebootDelayMs = 500;
    config.usbLocation = kLocation;
    cardsim::SimulatedCard card(config);
    ASSERT_TRUE(card.Start()) << card.LastError();
    wine_tests::ComPortBridge bridge(card, true);

    win32_tests::ChildProgram station(folder.Exe());
    ASSERT_TRUE(station.Started()) << station.StartError();
    const HWND window = station.WaitForWindow(kStationWindowTitle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ControlText(window, IDC_STATION_VERSIONS), "镜像版本：2.00.00，2.10.00");
    EXPECT_THAT(ControlText(window, IDC_STATION_DATA_FOLDER), HasSubstr("升级 工具"));
    win32_tests::ScreenHost* screen = win32_tests::ScreenHost::Get();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->ClickOn(GetDlgItem(window, IDC_STATION_START)));

    // The card's row while its upgrade runs.
    const int location = StationSlotControlId(0, StationField::Location);
    ASSERT_TRUE(WaitForControl(window, location, [](const std::string& t) {
        return t == kLocation;
    })) << ControlText(window, location);
    ASSERT_TRUE(WaitForControl(window, IDC_STATION_TOTALS, [](const std::string& t) {
        return t.find("进行中：1") != std::string::npos;
    })) << ControlText(window, IDC_STATION_TOTALS);
    // Its child has read it: from here on the card is being written.
    const int version = StationSlotControlId(0, StationField::Version);
    ASSERT_TRUE(WaitForControl(window, version, [](const std::string& t) {
        return t == card::kVersionSamsung;
    })) << ControlText(window, version);

    if (GetParam() == Command::StopButton) {
        ASSERT_TRUE(screen->ClickOn(GetDlgItem(window, IDC_STATION_STOP)));
    } else {
        ASSERT_TRUE(screen->Click(win32_tests::CloseBoxPoint(window)));
    }
    const HWND box = win32_tests::WaitForBox(station.ProcessId());
    ASSERT_NE(box, nullptr);
    EXPECT_THAT(win32_tests::MessageBoxText(box), HasSubstr("有 1 张数据卡正在升级"));
    ASSERT_TRUE(screen->ClickOn(GetDlgItem(box, IDYES)));
    ASSERT_TRUE(win32_tests::WaitUntilGone(box));

    if (GetParam() == Command::StopButton) {
        // The state line is set last once the card has ended.
        ASSERT_TRUE(WaitForControl(window, IDC_STATION_STATUS, [](const std::string& t) {
            return t == "已停止接收新卡";
        })) << ControlText(window, IDC_STATION_STATUS);
        EXPECT_THAT(ControlText(window, IDC_STATION_TOTALS), HasSubstr("完成：1"));
        EXPECT_EQ(ControlText(window, StationSlotControlId(0, StationField::Step)), "升级完成");
        // No card is being written: the close asks nothing.
        ASSERT_TRUE(screen->Click(win32_tests::CloseBoxPoint(window)));
    }
    EXPECT_EQ(station.WaitForExit(60000), DWORD(0));
    std::string why;
    EXPECT_TRUE(rig::FlashHoldsSample(card, card::kVersionSamsung, why)) << why;

    // The card's record in the log beside the program.
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileW(platform::win32::Widen(folder.File("station-*.csv")).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no log in the program's folder";
    FindClose(search);
    const std::string log =
        win32_tests::FileText(platform::win32::Widen(folder.File("")) + found.cFileName);
    EXPECT_THAT(log, HasSubstr(kLocation));
}

INSTANTIATE_TEST_SUITE_P(Commands, StationRun,
                         testing::Values(Command::StopButton, Command::CloseBox),
                         [](const testing::TestParamInfo<Command>& info) {
                             return info.param == Command::StopButton ? std::string("Stop")
                                                                      : std::string("Close");
                         });

}  // namespace
