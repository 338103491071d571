// The command line and its demo, each copied with the four files into a folder with Chinese
// characters and a space in its name, as a Windows user unpacks them: each finds its files
// there and completes the upgrade, kr9300e-upgrade.exe on the simulated card lent as COM ports.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ComPortBridge.h"
#include "ProgramFolder.h"
#include "cardsim/SimulatedCard.h"
#include "common/CardInterface.h"
#include "support/RunProgram.h"
#include "support/UpgradeRig.h"

namespace {

using testing::HasSubstr;

constexpr char kComplete[] = "固件升级完成";

TEST(ChineseFolderRun, TheCommandLineUpgradesTheCardOnComPorts) {
    const wine_tests::ProgramFolder folder(KR9300E_UPGRADE);
    cardsim::CardConfig config;
    config.version = card::kVersionSamsung;
    config.rebootDelayMs = 500;
    cardsim::SimulatedCard card(config);
    ASSERT_TRUE(card.Start()) << card.LastError();
    wine_tests::ComPortBridge bridge(card);
    const ProgramResult run = RunProgram({folder.Exe()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("image: " + folder.Path() + "\\datafile_s\n"));
    EXPECT_THAT(run.out, HasSubstr(kComplete));
    std::string why;
    EXPECT_TRUE(rig::FlashHoldsSample(card, card::kVersionSamsung, why)) << why;
}

// Named with --data-dir too, which the command line checks is a folder.
TEST(ChineseFolderRun, TheCommandLineDemoUpgradesItsCard) {
    const wine_tests::ProgramFolder folder(KR9300E_UPGRADE_DEMO);
    const ProgramResult run = RunProgram({folder.Exe(), "--data-dir", folder.Path(), "--",
                                          "--flash-delay-ms", "0", "--reboot-delay-ms", "100"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("image: " + folder.Path() + "\\datafile_s\n"));
    EXPECT_THAT(run.out, HasSubstr(kComplete));
}

}  // namespace
