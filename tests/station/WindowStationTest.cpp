// The station windows' station, driven as a window drives it (a tick from its timer), on a
// rack of simulated cards that the real command line finds through a sysfs mirror with the
// real Linux port list: each card in a child of its own, the slots, the log in its folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "CliScenario.h"
#include "LogFiles.h"
#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "common/CardInterface.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPortSystem.h"
#include "station/WindowStation.h"
#include "support/Environment.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace {

using testing::HasSubstr;

constexpr int kTickMs = 20;  // the window's timer
constexpr auto kBound = std::chrono::seconds(120);

class WindowStationTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        platform::SetTimeScale(std::stod(kTestTimeScale));
    }
    void TearDown() override {
        ClearTestVariable("DLV_SYSFS_ROOT");
        ClearTestVariable("DLV_DEV_ROOT");
        ResetProcessState();
    }

    // The rack of `cards` seats (each as `configure` leaves it), started and mirrored for the
    // children and for the station's own port list.
    void StartRack(int cards, const std::function<void(cardsim::CardConfig&)>& configure) {
        for (int seat = 0; seat < cards; ++seat) {
            cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
            if (configure) configure(config);
            m_rack.Add(config);
        }
        ASSERT_TRUE(m_rack.Start()) << m_rack.LastError();
        m_mirror = std::make_unique<cardsim::SysfsMirror>(m_rack);
        ASSERT_TRUE(m_mirror->Ok()) << m_mirror->Error();
        SetTestVariable("DLV_SYSFS_ROOT", m_mirror->SysfsRoot());
        SetTestVariable("DLV_DEV_ROOT", m_mirror->DevRoot());
        m_ports =
            std::make_unique<platform::LinuxPortSystem>(m_mirror->SysfsRoot(), m_mirror->DevRoot());
    }

    // What the window program hands over, the demo form of the command line as the child.
    station::WindowStationSetup StationSetup() {
        station::WindowStationSetup setup;
        setup.program = DemoPath();
        setup.childArguments = {"--data-dir", m_scenario.DataDir(), "--", "--time-scale",
                                kTestTimeScale};
        setup.listPorts = [this] { return m_ports->ListPorts(); };
        return setup;
    }

    // Ticks until `done`, or until the bound has passed: whether `done` came.
    static bool TickUntil(station::WindowStation& station, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        for (;;) {
            station.Tick();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        }
    }

    static std::string Location(int seat) { return cardsim::CardRack::Seat(seat).usbLocation; }

    CliScenario m_scenario;
    cardsim::CardRack m_rack{cardsim::Link::Pty};
    std::unique_ptr<cardsim::SysfsMirror> m_mirror;
    std::unique_ptr<platform::LinuxPortSystem> m_ports;
};

// Two cards of both versions: nothing starts before StartTaking; then each card's child
// writes its own card, the slots follow them to their results, and the log in the folder
// picked holds a record each.
TEST_F(WindowStationTest, TwoCardsAreWrittenSideBySideAndLogged) {
    StartRack(2, [](cardsim::CardConfig& config) {
        if (config.usbLocation == Location(1)) config.version = card::kVersionHynix;
    });
    station::WindowStation station(StationSetup());
    TempDir logDir;
    std::string error;
    ASSERT_TRUE(station.SetLogFolder(logDir.Path(), error)) << error;
    const std::string log = logDir.File(station::WindowStation::LogFileName(std::time(nullptr)));
    EXPECT_EQ(station.Model().LogPath(), log);
    EXPECT_THAT(log, testing::MatchesRegex(".*/station-20[0-9][0-9][01][0-9][0-3][0-9]\\.csv"));

    station.Tick();  // the cards are seen, and wait
    EXPECT_FALSE(station.Taking());
    EXPECT_EQ(station.CardsBeingWritten(), 0);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(station.Model().Slot(slot).state, ui::SlotState::Waiting);
    }

    station.StartTaking();
    station.Tick();
    EXPECT_EQ(station.Model().Totals().inProgress, 2);
    ASSERT_TRUE(TickUntil(station, [&] { return station.Model().Totals().inProgress == 0; }));
    EXPECT_EQ(station.Model().Totals().completed, 2);
    EXPECT_EQ(station.Model().Totals().failed, 0);
    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        const ui::StationSlot& slot = station.Model().Slot(station.Model().SlotOf(Location(seat)));
        EXPECT_EQ(slot.state, ui::SlotState::Completed);
        EXPECT_EQ(slot.version, seat == 1 ? card::kVersionHynix : card::kVersionSamsung);
        EXPECT_EQ(slot.percent, 100);
        EXPECT_EQ(slot.exitCode, 0);
        EXPECT_TRUE(m_rack.Card(seat).GetTranscript().complete);
    }

    const std::string text = ReadAll(log);
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << text;
    const auto rows = ParseCsv(text.substr(3));
    ASSERT_EQ(rows.size(), 3u) << text;  // the header and a card each
    std::set<std::string> locations;
    for (size_t row = 1; row < rows.size(); ++row) {
        locations.insert(rows[row][3]);         // usb_location
        EXPECT_EQ(rows[row][11], "completed");  // outcome
    }
    EXPECT_EQ(locations, (std::set<std::string>{Location(0), Location(1)}));
}

// A stop while the cards are being written lets them finish; a card plugged in meanwhile
// waits until taking starts again.
TEST_F(WindowStationTest, StopTakingLetsTheCardsBeingWrittenFinishAndTakesNoNewOne) {
    StartRack(2, [](cardsim::CardConfig& config) { config.flashWriteDelayMs = 400; });
    station::WindowStation station(StationSetup());
    station.StartTaking();
    station.Tick();
    ASSERT_EQ(station.Model().Totals().inProgress, 2);
    for (int seat = 0; seat < 2; ++seat) {
        ASSERT_TRUE(m_rack.Card(seat).WaitForMode(cardsim::CardMode::Download));
    }
    // Their children have read them: being written from there on.
    ASSERT_TRUE(TickUntil(station, [&] { return station.CardsBeingWritten() == 2; }));
    station.StopTaking();
    EXPECT_FALSE(station.Taking());
    ASSERT_TRUE(TickUntil(station, [&] { return station.Model().Totals().inProgress == 0; }));
    EXPECT_EQ(station.Model().Totals().completed, 2);
    for (int seat = 0; seat < 2; ++seat) EXPECT_TRUE(m_rack.Card(seat).GetTranscript().complete);

    // The first card is taken out and plugged in again: seen, not started.
    m_rack.Card(0).Unplug();
    station.Tick();
    m_rack.Card(0).Plug();
    station.Tick();
    const int slot = station.Model().SlotOf(Location(0));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(station.Model().Slot(slot).state, ui::SlotState::Waiting);
    EXPECT_EQ(station.CardsBeingWritten(), 0);

    station.StartTaking();
    station.Tick();
    EXPECT_EQ(station.Model().Totals().inProgress, 1);
    ASSERT_TRUE(TickUntil(station, [&] { return station.Model().Totals().inProgress == 0; }));
    EXPECT_EQ(station.Model().Slot(slot).state, ui::SlotState::Completed);
    EXPECT_EQ(station.Model().Slot(slot).card, 3);
    EXPECT_EQ(station.Model().Totals().completed, 3);
}

// A card seen and gone before its child read it (here a location the children find nothing
// at) leaves that child looking for it: no card being written, and the station, as a window
// that closes ends it, does not wait for it.
TEST_F(WindowStationTest, AChildStillLookingForItsCardIsNotWaitedFor) {
    StartRack(1, nullptr);
    station::WindowStationSetup setup = StationSetup();
    setup.listPorts = [this] {
        std::vector<platform::PortInfo> ports = m_ports->ListPorts();
        platform::PortInfo gone;
        gone.name = "ttyUSB9";
        gone.description = card::kAtPortDescription;
        gone.usbLocation = "9-9";
        ports.push_back(gone);
        return ports;
    };
    auto station = std::make_unique<station::WindowStation>(std::move(setup));
    station->StartTaking();
    station->Tick();
    ASSERT_EQ(station->Model().Totals().inProgress, 2);
    ASSERT_TRUE(TickUntil(*station, [&] { return station->Model().Totals().completed == 1; }));
    EXPECT_EQ(station->CardsBeingWritten(), 0);
    EXPECT_EQ(station->Model().Totals().inProgress, 1);
    station.reset();  // returns: the child at 9-9 is ended, not waited for
}

// A log folder that cannot hold the log: the reason, and the old log stays.
TEST_F(WindowStationTest, ALogFolderThatCannotBeWrittenKeepsTheOldLog) {
    StartRack(1, nullptr);
    station::WindowStation station(StationSetup());
    TempDir logDir;
    std::string error;
    ASSERT_TRUE(station.SetLogFolder(logDir.Path(), error)) << error;
    const std::string log = station.Model().LogPath();
    EXPECT_FALSE(station.SetLogFolder(logDir.File("no such folder"), error));
    EXPECT_THAT(error, HasSubstr("no such folder"));
    EXPECT_EQ(station.Model().LogPath(), log);
}

}  // namespace
