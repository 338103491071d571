// Whole upgrades without the window: the supervisor, detection and download workers on the
// simulated card, with the recorder and the burn-file stand-in in the window's place. Each
// upgrade ends the process, so each runs in a child.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "control/Supervisor.h"
#include "support/UpgradeRig.h"

namespace {

using cardsim::CardConfig;
using testing::ExitedWithCode;
using Kind = WindowEvent::Kind;

constexpr char kCompleteText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kFinalErrorText[] = "下载有错误，请重新运行下载程序";
constexpr char kFailureText[] = "下载程序错误，请重新下载";
constexpr char kCrcErrorText[] = "烧录文件CRC检测错误!";
constexpr char kSwitchingText[] = "正在设置下载标记位及重启数据卡...";
constexpr char kSearchingText[] = "正在查找下载端口（请确保已插入数据卡）...";

class WholeUpgradeTest : public testing::Test {
  protected:
    void SetUp() override {
        rig::UseThreadsafeDeathTests();
        rig::WriteSampleFiles(dir);
    }
    rig::ScenarioDir dir;
};

// A card that reboots and comes up in download mode some time after the switch, and answers
// the handshake late.
CardConfig CardOfVersion(const std::string& version) {
    CardConfig config;
    config.version = version;
    config.rebootDelayMs = 2000;
    config.readyDelayMs = 500;
    return config;
}

// The flash is compared when the completion box shows: the card has answered the final
// datagram, and the process has not ended yet.
[[noreturn]] void RunUpgrade(const std::string& dataDir, const CardConfig& config) {
    rig::UpgradeRig rig(dataDir, config);
    const std::string version = config.version;
    rig.SetHook([&rig, version](const WindowEvent& event) {
        if (event.kind != Kind::StandardBox || event.text != kCompleteText) return;
        std::string why;
        if (rig::FlashHoldsSample(rig.card, version, why)) {
            std::fprintf(stderr, "flash holds the image\n");
        } else {
            std::fprintf(stderr, "flash differs: %s\n", why.c_str());
        }
    });
    StartSupervisor();
    rig::WaitForProcessEnd();
}

class CompleteUpgrade : public WholeUpgradeTest, public testing::WithParamInterface<std::string> {};

TEST_P(CompleteUpgrade, WritesTheImageIntoTheCardAndExitsWithZero) {
    const std::string version = GetParam();
    EXPECT_EXIT(RunUpgrade(dir.Path(), CardOfVersion(version)), ExitedWithCode(0),
                rig::HasInOrder({
                    rig::LabelTrace(IDC_MAIN_LABEL, "设备检测中..."),
                    rig::LabelTrace(IDC_MAIN_LABEL, "正在读取硬件版本号"),
                    rig::LabelTrace(IDC_HW_VERSION, "硬件版本号: " + version),
                    "press burn-file button",
                    rig::LabelTrace(IDC_MAIN_LABEL, kSwitchingText),
                    "post WM_DL_CONNECTED(0, 0)",
                    "post WM_DL_PROGRESS(100, 0)",
                    rig::BoxTrace(kCompleteText),
                    "flash holds the image",
                    "process exit, code 0",
                }));
}

INSTANTIATE_TEST_SUITE_P(Versions, CompleteUpgrade,
                         testing::Values(std::string(card::kVersionSamsung),
                                         std::string(card::kVersionHynix)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param == card::kVersionHynix ? "Hynix" : "Samsung";
                         });

// Whether the guard against a stray key is up at each step while the card is out of its
// normal mode, and down again once it has answered; each step is told once, when first seen.
class GuardSteps {
  public:
    explicit GuardSteps(const cardsim::SimulatedCard& card) : m_card(card) {}

    void See(const WindowEvent& event) {
        if (event.kind == Kind::StandardBox && event.text == kCompleteText) {
            Tell("completion box");
            return;
        }
        if (event.kind != Kind::ControlText) return;
        if (event.controlId == IDC_MAIN_LABEL && event.text == kSearchingText) {
            m_searching = true;
            Tell("command sent");
            return;
        }
        if (event.controlId != IDC_STATUS_LINE || !m_searching) return;
        if (m_card.Mode() == cardsim::CardMode::Rebooting) Tell("card rebooting");
        if (event.text.rfind("找到串口2:tty", 0) == 0) Tell("port search");
        if (event.text == "ReadFile from varro card") Tell("handshake");
    }

  private:
    void Tell(const std::string& step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_told.insert(step).second) return;
        std::fprintf(stderr, "guard at %s: %s\n", step.c_str(),
                     g_bDownloading.load() ? "up" : "down");
    }

    const cardsim::SimulatedCard& m_card;
    std::atomic<bool> m_searching{false};
    std::mutex m_mutex;
    std::set<std::string> m_told;
};

[[noreturn]] void RunGuardedUpgrade(const std::string& dataDir) {
    rig::UpgradeRig rig(dataDir, CardOfVersion(card::kVersionSamsung));
    GuardSteps steps(rig.card);
    rig.SetHook([&steps](const WindowEvent& event) { steps.See(event); });
    StartSupervisor();
    rig::WaitForProcessEnd();
}

// From the switch command to the card's last answer, Enter, Escape and one Ctrl-C cannot end
// the process; and the search for the download port is told only after the switch.
TEST_F(WholeUpgradeTest, GuardSpansTheCardOutOfItsNormalModeAndTheLabelsKeepTheirOrder) {
    EXPECT_EXIT(RunGuardedUpgrade(dir.Path()), ExitedWithCode(0),
                rig::HasInOrder({
                    rig::LabelTrace(IDC_MAIN_LABEL, kSwitchingText),
                    rig::LabelTrace(IDC_MAIN_LABEL, kSearchingText),
                    "guard at command sent: up",
                    "guard at card rebooting: up",
                    "guard at port search: up",
                    "guard at handshake: up",
                    "guard at completion box: down",
                    "process exit, code 0",
                }));
}

TEST_F(WholeUpgradeTest, ErrorCodeForTheFinalDatagramEndsWithOne) {
    CardConfig config = CardOfVersion(card::kVersionHynix);
    config.replies.SetFinal(cardsim::Reply::Code(card::DL_REPLY_ERROR3));
    EXPECT_EXIT(RunUpgrade(dir.Path(), config), ExitedWithCode(1),
                rig::HasInOrder({rig::BoxTrace(kFinalErrorText), rig::BoxTrace(kFailureText),
                                 "process exit, code 1"}));
}

TEST_F(WholeUpgradeTest, ImageWithABadCrcEndsBeforeTheSwitch) {
    std::vector<uint8_t> image = rig::SampleImage();
    image.back() ^= 0x01;
    dir.Write("datafile_s", image);
    EXPECT_EXIT(
        RunUpgrade(dir.Path(), CardOfVersion(card::kVersionSamsung)), ExitedWithCode(0),
        testing::AllOf(
            rig::HasInOrder(
                {"press burn-file button", rig::BoxTrace(kCrcErrorText), "process exit, code 0"}),
            testing::Not(testing::HasSubstr(rig::LabelTrace(IDC_MAIN_LABEL, kSwitchingText)))));
}

}  // namespace
