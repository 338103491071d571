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

}  // namespace
