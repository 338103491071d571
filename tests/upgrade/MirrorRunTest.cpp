// A whole upgrade by the real command line in a process of its own, on a card of this test's
// rack that it finds through a sysfs mirror with the real Linux port list, as a station's
// child finds its card: the version query, the switch, the download port after the reboot at
// the same location, the whole image.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliScenario.h"
#include "ToolRun.h"
#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "common/CardInterface.h"
#include "platform/Platform.h"
#include "support/Environment.h"
#include "support/ProcessState.h"

namespace {

using testing::HasSubstr;

class MirrorRunTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        platform::SetTimeScale(std::stod(kTestTimeScale));  // the card's delays, as the tool's
    }
    void TearDown() override {
        ClearTestVariable("DLV_SYSFS_ROOT");
        ClearTestVariable("DLV_DEV_ROOT");
        ResetProcessState();
    }
};

TEST_F(MirrorRunTest, TheCommandLineUpgradesACardOfTheRackThroughTheMirror) {
    cardsim::CardRack rack(cardsim::Link::Pty);
    cardsim::CardConfig config = cardsim::CardRack::Seat(2);
    config.version = card::kVersionHynix;
    rack.Add(config);
    ASSERT_TRUE(rack.Start()) << rack.LastError();
    cardsim::SysfsMirror mirror(rack);
    ASSERT_TRUE(mirror.Ok()) << mirror.Error();
    SetTestVariable("DLV_SYSFS_ROOT", mirror.SysfsRoot());
    SetTestVariable("DLV_DEV_ROOT", mirror.DevRoot());

    CliScenario scenario;
    const ToolResult result = RunTool(scenario.Args({"--trace"}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr(" 硬件版本号: 2.10.00\n"));
    EXPECT_THAT(result.out, HasSubstr("[kr9300e-upgrade_demo] 固件升级完成."));
    const cardsim::Transcript transcript = rack.Card(0).GetTranscript();
    EXPECT_TRUE(transcript.complete);
    EXPECT_EQ(transcript.versionQueries, 1);
    EXPECT_EQ(transcript.downloadModeCommands, 1);
    // The tool's process opened the pty slaves itself, not through the rack.
    EXPECT_EQ(transcript.atOpens + transcript.downloadOpens, 0);
    EXPECT_THAT(result.out, HasSubstr("trace: card: the ports of " + mirror.SysfsRoot()));
}

// Two cards plugged in side by side; the tool pointed at one card's location upgrades that
// card alone, whichever of the two the search would have taken first.
TEST_F(MirrorRunTest, UsbPortUpgradesTheCardAtThatLocationAndLeavesTheOtherAlone) {
    for (const int target : {0, 1}) {
        SCOPED_TRACE("the card of seat " + std::to_string(target));
        cardsim::CardRack rack(cardsim::Link::Pty);
        rack.Add(cardsim::CardRack::Seat(0));
        rack.Add(cardsim::CardRack::Seat(1));
        ASSERT_TRUE(rack.Start()) << rack.LastError();
        cardsim::SysfsMirror mirror(rack);
        ASSERT_TRUE(mirror.Ok()) << mirror.Error();
        SetTestVariable("DLV_SYSFS_ROOT", mirror.SysfsRoot());
        SetTestVariable("DLV_DEV_ROOT", mirror.DevRoot());

        CliScenario scenario;
        const std::string location = cardsim::CardRack::Seat(target).usbLocation;
        const ToolResult result = RunTool(scenario.Args({"--usb-port", location}));
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        const cardsim::Transcript upgraded = rack.Card(target).GetTranscript();
        EXPECT_TRUE(upgraded.complete);
        EXPECT_EQ(upgraded.downloadModeCommands, 1);
        EXPECT_FALSE(rack.Card(target).FlashWrites().empty());

        const int otherSeat = 1 - target;
        const cardsim::Transcript other = rack.Card(otherSeat).GetTranscript();
        EXPECT_EQ(other.versionQueries, 0);
        EXPECT_EQ(other.downloadModeCommands, 0);
        EXPECT_TRUE(rack.Card(otherSeat).FlashWrites().empty());
        EXPECT_EQ(rack.Card(otherSeat).Mode(), cardsim::CardMode::Normal);
    }
}

// --list at a location without a card lists none of the card elsewhere.
TEST_F(MirrorRunTest, ListAtALocationWithoutACardListsNoOtherPort) {
    cardsim::CardRack rack(cardsim::Link::Pty);
    rack.Add(cardsim::CardRack::Seat(0));
    ASSERT_TRUE(rack.Start()) << rack.LastError();
    cardsim::SysfsMirror mirror(rack);
    ASSERT_TRUE(mirror.Ok()) << mirror.Error();
    SetTestVariable("DLV_SYSFS_ROOT", mirror.SysfsRoot());
    SetTestVariable("DLV_DEV_ROOT", mirror.DevRoot());

    CliScenario scenario;
    const ToolResult list = RunTool(scenario.Args({"--list", "--usb-port", "9-9"}));
    EXPECT_EQ(list.exitCode, 1) << list.out << list.err;
    EXPECT_THAT(list.out, HasSubstr("no serial port with a USB parent is present"));
    const ToolResult whole = RunTool(scenario.Args({"--list"}));
    EXPECT_EQ(whole.exitCode, 0) << whole.out << whole.err;
    EXPECT_THAT(whole.out, HasSubstr("  ttyUSB0  USB " + cardsim::CardRack::Seat(0).usbLocation));
}

}  // namespace
