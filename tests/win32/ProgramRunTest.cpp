// The whole program as a Windows user runs it: DownLoad_Varro.exe under Wine in a folder with a
// Chinese name, beside its four files, with the simulated card on COM ports (ptys that ptyhost
// lends) and port devices in the registry that come and go as the card reboots into download
// mode. Every box is read off the screen's window and answered with Enter; each way out that
// the card or the files can cause ends with its texts and exit code.
//
// Two ways out are not here: "memory malloc error!" cannot be caused from outside (see
// tests/e2e/ProcessEndTest.cpp), and a download port that never opens cannot be made of a pty.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ComPortBridge.h"
#include "ProgramBoxes.h"
#include "ProgramFolder.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "common/CardInterface.h"
#include "support/UpgradeRig.h"
#include "ui/DownLoad_VarroDlg.h"

namespace {

using win32_tests::Box;
using win32_tests::BoxRun;
using wine_tests::ProgramFolder;

constexpr char kProgramName[] = "DownLoad_Varro";  // the standard box's caption
constexpr char kCompleteText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kFailureText[] = "下载程序错误，请重新下载";
constexpr uint32_t kRunBoundMs = 60000;

// Runs the program to its end, answering each box with Enter as it comes.
BoxRun RunAnsweringBoxes(const ProgramFolder& folder) {
    win32_tests::ChildProgram program(folder.Exe());
    EXPECT_TRUE(program.Started()) << program.StartError();
    EXPECT_NE(win32_tests::ScreenHost::Get(), nullptr);
    const BoxRun run = win32_tests::AnswerBoxesUntilExit(program, {}, kRunBoundMs);
    if (program.Started() && !run.exitCode) ADD_FAILURE() << "the program did not end";
    return run;
}

struct EndCase {
    const char* name;
    std::function<void(cardsim::CardConfig&)> card;   // may be empty
    std::function<void(const ProgramFolder&)> files;  // may be empty
    bool removeImageOnSwitch;
    std::vector<Box> boxes;
    DWORD exitCode;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> WithBadCrc() {
    std::vector<uint8_t> image = rig::SampleImage();
    image.back() ^= 0x01;
    return image;
}

const EndCase kEndCases[] = {
    {"FirstReplyLineWithoutMark",
     [](cardsim::CardConfig& c) { c.versionReply = cardsim::VersionReply::Echo; },
     nullptr,
     false,
     {{kProgramName, "读取卡侧版本号出错\r\n请重新插拔数据卡升级"}},
     0},
    {"VersionNotSupported",
     [](cardsim::CardConfig& c) { c.version = "3.00.00"; },
     nullptr,
     false,
     {{kProgramName, "版本号匹配错误:3.00.00"}},
     0},
    {"ErrorCodeForTheFinalDatagram",
     [](cardsim::CardConfig& c) { c.replies.SetFinal(cardsim::Reply::Code(0x02)); },
     nullptr,
     false,
     {{kProgramName, "下载有错误，请重新运行下载程序"}, {kProgramName, kFailureText}},
     1},
    {"ImageMissingForValidation",
     nullptr,
     [](const ProgramFolder& f) { f.Remove("datafile_s"); },
     false,
     {{kProgramName, "打开升级文件失败!"}},
     1},
    {"CrcTrailerDiffers",
     nullptr,
     [](const ProgramFolder& f) { f.Replace("datafile_s", WithBadCrc()); },
     false,
     {{kProgramName, "烧录文件CRC检测错误!"}},
     0},
    {"ImageGoneForTheDownload", nullptr, nullptr, true, {{"ERROR", "下载文件出现错误"}}, 1},
};

class ProgramRun : public ::testing::Test {
  protected:
    static cardsim::CardConfig QuickCard(const std::string& version) {
        cardsim::CardConfig config;
        config.version = version;
        config.rebootDelayMs = 500;
        return config;
    }
};

class ProgramEnds : public ProgramRun, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProgramEnds, ShowsItsBoxesAndExitsWithItsCode) {
    const EndCase& c = GetParam();
    ProgramFolder folder(DLV_PROGRAM_EXE);
    if (c.files) c.files(folder);
    cardsim::CardConfig config = QuickCard(card::kVersionSamsung);
    if (c.card) c.card(config);
    cardsim::SimulatedCard card(config);
    ASSERT_TRUE(card.Start()) << card.LastError();
    wine_tests::ComPortBridge bridge(card);
    // The image goes once the card is told to switch: the check has passed by then.
    std::atomic<bool> stop{false};
    std::thread remover;
    if (c.removeImageOnSwitch) {
        remover = std::thread([&] {
            while (
                !stop &&
                !card.WaitUntil(
                    [](const cardsim::Transcript& t) { return t.downloadModeCommands > 0; }, 100)) {
            }
            if (!stop) folder.Remove("datafile_s");
        });
    }
    const BoxRun run = RunAnsweringBoxes(folder);
    stop = true;
    if (remover.joinable()) remover.join();
    EXPECT_EQ(run.boxes, c.boxes);
    EXPECT_EQ(run.exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

class CompleteUpgrade : public ProgramRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(CompleteUpgrade, WritesTheImageIntoTheCardsFlash) {
    const std::string version = GetParam();
    ProgramFolder folder(DLV_PROGRAM_EXE);
    cardsim::SimulatedCard card(QuickCard(version));
    ASSERT_TRUE(card.Start()) << card.LastError();
    wine_tests::ComPortBridge bridge(card);
    const BoxRun run = RunAnsweringBoxes(folder);
    EXPECT_EQ(run.boxes, (std::vector<Box>{{kProgramName, kCompleteText}}));
    EXPECT_EQ(run.exitCode, DWORD(0));
    std::string why;
    EXPECT_TRUE(rig::FlashHoldsSample(card, version, why)) << why;
    // The AT port and then the download port, each a COM port of its own.
    EXPECT_EQ(bridge.History().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(HardwareVersions, CompleteUpgrade,
                         ::testing::Values(card::kVersionSamsung, card::kVersionHynix),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == card::kVersionSamsung ? "Samsung"
                                                                                     : "Hynix";
                         });

// The demo in such a folder, on its own in-process card: it finds the files beside it.
TEST_F(ProgramRun, TheDemoCompletesTheUpgradeFromItsFolder) {
    ProgramFolder folder(DLV_DEMO_EXE);
    const BoxRun run = RunAnsweringBoxes(folder);
    EXPECT_EQ(run.boxes, (std::vector<Box>{{"DownLoad_Varro_demo", kCompleteText}}));
    EXPECT_EQ(run.exitCode, DWORD(0));
}

}  // namespace
