// A station run through the Qt station window: a rack of eight simulated cards of both
// versions, which the real command line (its demo form, each card in a child of its own) finds
// through a sysfs mirror with the real Linux port list; the window's own timer drives the
// station. Start takes the cards; every row ends completed at 100 %, every card's flash holds
// its version's image, the log in the folder given holds a record each, and the close box then
// ends the window without a question.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <ctime>
#include <memory>
#include <string>

#include "CliScenario.h"
#include "FlashCheck.h"
#include "WindowTestSupport.h"
#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "common/CardInterface.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPortSystem.h"
#include "qt/QtStationWindow.h"
#include "station/WindowStation.h"
#include "support/Environment.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"
#include "ui/StationDlg.h"

namespace {

constexpr int kCards = 8;
constexpr int kRunBoundMs = 240000;

std::string VersionOf(int seat) {
    return seat % 2 == 1 ? card::kVersionHynix : card::kVersionSamsung;
}

class StationRunTest : public testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ResetProcessState();
        platform::SetTimeScale(std::stod(kTestTimeScale));
        for (int seat = 0; seat < kCards; ++seat) {
            cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
            config.version = VersionOf(seat);
            rack.Add(config);
        }
        ASSERT_TRUE(rack.Start()) << rack.LastError();
        mirror = std::make_unique<cardsim::SysfsMirror>(rack);
        ASSERT_TRUE(mirror->Ok()) << mirror->Error();
        SetTestVariable("DLV_SYSFS_ROOT", mirror->SysfsRoot());
        SetTestVariable("DLV_DEV_ROOT", mirror->DevRoot());
        ports = std::make_unique<platform::LinuxPortSystem>(mirror->SysfsRoot(), mirror->DevRoot());
    }
    void TearDown() override {
        ClearTestVariable("DLV_SYSFS_ROOT");
        ClearTestVariable("DLV_DEV_ROOT");
        ResetProcessState();
    }

    // What the program's main hands over, with the demo form of the command line as the child.
    station::WindowStationSetup StationSetup() {
        station::WindowStationSetup setup;
        setup.program = DemoPath();
        setup.childArguments = {"--data-dir", scenario.DataDir(), "--", "--time-scale",
                                kTestTimeScale};
        setup.listPorts = [this] { return ports->ListPorts(); };
        return setup;
    }

    CliScenario scenario;
    cardsim::CardRack rack{cardsim::Link::Pty};
    std::unique_ptr<cardsim::SysfsMirror> mirror;
    std::unique_ptr<platform::LinuxPortSystem> ports;
};

TEST_F(StationRunTest, EightCardsAreWrittenThroughTheWindowAndEachFlashHoldsItsImage) {
    station::WindowStation station(StationSetup());
    TempDir logDir;
    CStationDlg dialog(station, logDir.Path());
    QtStationWindow window(dialog);
    window.Open();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string log = logDir.File(station::WindowStation::LogFileName(std::time(nullptr)));
    EXPECT_EQ(ControlText(window, IDC_STATION_LOG_PATH), "日志文件：" + log);

    qobject_cast<QPushButton*>(window.GetDlgItem(IDC_STATION_START))->click();
    const ui::StationModel& model = station.Model();
    ASSERT_TRUE(PumpUntil(
        [&] { return model.Totals().completed + model.Totals().failed == kCards; }, kRunBoundMs));
    EXPECT_EQ(model.Totals().completed, kCards);
    EXPECT_EQ(ControlText(window, IDC_STATION_TOTALS), "完成：8  失败：0  进行中：0");
    for (int seat = 0; seat < kCards; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        const int slot = model.SlotOf(cardsim::CardRack::Seat(seat).usbLocation);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(ControlText(window, StationSlotControlId(slot, StationField::Location)),
                  cardsim::CardRack::Seat(seat).usbLocation);
        EXPECT_EQ(ControlText(window, StationSlotControlId(slot, StationField::Version)),
                  VersionOf(seat));
        EXPECT_EQ(ControlText(window, StationSlotControlId(slot, StationField::Step)), "升级完成");
        EXPECT_EQ(dialog.SlotBar(slot).GetPos(), 100);
        EXPECT_TRUE(FlashHoldsImage(rack.Card(seat), VersionOf(seat)));
    }
    // A record a card, after the header line.
    const std::vector<uint8_t> bytes = ReadFileBytes(log);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(int(Lines(text).size()), 1 + kCards) << text;

    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(station.Taking());
}

}  // namespace
