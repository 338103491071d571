// The station windows' station on Windows: the real kr9300e-upgrade.exe as a card's child,
// started without a console, and the log in a folder with a space and Chinese characters in
// its name. The child asked for its version only says no card's end: the card fails with the
// station's own text, and its record says so.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

#include "LogFiles.h"
#include "common/CardInterface.h"
#include "platform/Files.h"
#include "station/WindowStation.h"
#include "support/TempDir.h"

namespace {

platform::PortInfo AtPort(const std::string& location) {
    platform::PortInfo port("COM7", std::string(card::kAtPortDescription) + " (COM7)");
    port.usbLocation = location;
    return port;
}

TEST(WindowStationOnWindows, AChildThatSaysNoEndIsAFailedCardInTheLog) {
    TempDir temp;
    const std::string folder = temp.Path() + "\\站 日志";
    std::error_code made;
    ASSERT_TRUE(platform::MakeFolders(folder, made)) << made.message();

    station::WindowStationSetup setup;
    setup.program = KR9300E_UPGRADE;
    setup.childArguments = {"--version"};
    setup.listPorts = [] { return std::vector<platform::PortInfo>{AtPort("1-3")}; };
    station::WindowStation station(setup);
    std::string error;
    ASSERT_TRUE(station.SetLogFolder(folder, error)) << error;
    const std::string log = folder + "\\" + station::WindowStation::LogFileName(std::time(nullptr));
    EXPECT_EQ(station.Model().LogPath(), log);

    station.StartTaking();
    station.Tick();
    EXPECT_EQ(station.Model().Totals().inProgress, 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (station.Model().Totals().inProgress > 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the window's timer
        station.Tick();
    }
    ASSERT_EQ(station.Model().Totals().inProgress, 0);
    const ui::StationSlot& slot = station.Model().Slot(station.Model().SlotOf("1-3"));
    EXPECT_EQ(slot.state, ui::SlotState::Failed);
    EXPECT_EQ(slot.exitCode, 0);
    EXPECT_EQ(slot.message, "数据卡的升级进程没有说明结果就结束了 (退出码 0)");

    const std::string text = ReadAll(log);
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << text;
    const auto rows = ParseCsv(text.substr(3));
    ASSERT_EQ(rows.size(), 2u) << text;
    EXPECT_EQ(rows[1][3], "1-3");      // usb_location
    EXPECT_EQ(rows[1][11], "failed");  // outcome
    EXPECT_EQ(rows[1][12], slot.message);
}

}  // namespace
