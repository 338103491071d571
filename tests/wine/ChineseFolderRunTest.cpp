// The command line and its demo, each copied with the four files into a folder with Chinese
// characters and a space in its name, as a Windows user unpacks them: each finds its files
// there and completes the upgrade, kr9300e-upgrade.exe on the simulated card lent as COM ports.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ComPortBridge.h"
#include "cardsim/SimulatedCard.h"
#include "common/CardInterface.h"
#include "platform/win32/WideText.h"
#include "support/RunProgram.h"
#include "support/UpgradeRig.h"

namespace {

using platform::win32::Widen;
using testing::HasSubstr;

constexpr char kComplete[] = "固件升级完成";

// "升级 工具" with the program and the sample files in it.
class ChineseFolder {
  public:
    explicit ChineseFolder(const std::string& program) : m_path(m_files.Path() + "\\升级 工具") {
        rig::WriteSampleFiles(m_files);
        CreateDirectoryW(Widen(m_path).c_str(), nullptr);
        m_exe = m_path + "\\" + program.substr(program.find_last_of("\\/") + 1);
        Copy(program, m_exe);
        for (const char* file : {"sumsang.cfg", "hynix.cfg", "datafile_s", "datafile_h"}) {
            Copy(m_files.File(file), m_path + "\\" + file);
        }
    }

    const std::string& Path() const { return m_path; }
    const std::string& Exe() const { return m_exe; }

  private:
    static void Copy(const std::string& from, const std::string& to) {
        ASSERT_TRUE(CopyFileW(Widen(from).c_str(), Widen(to).c_str(), FALSE)) << from;
    }

    rig::ScenarioDir m_files;
    std::string m_path;
    std::string m_exe;
};

TEST(ChineseFolderRun, TheCommandLineUpgradesTheCardOnComPorts) {
    const ChineseFolder folder(KR9300E_UPGRADE);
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
    const ChineseFolder folder(KR9300E_UPGRADE_DEMO);
    const ProgramResult run = RunProgram({folder.Exe(), "--data-dir", folder.Path(), "--",
                                          "--flash-delay-ms", "0", "--reboot-delay-ms", "100"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("image: " + folder.Path() + "\\datafile_s\n"));
    EXPECT_THAT(run.out, HasSubstr(kComplete));
}

}  // namespace
