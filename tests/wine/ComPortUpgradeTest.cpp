// A whole upgrade of the core on Windows, without the window: the supervisor, detection and
// download workers on the Win32 backend, under Wine. The simulated card's ports reach the
// program as COM ports on ptys, listed by SetupAPI from port devices that come and go in the
// registry as the card reboots into download mode. Each upgrade ends the process, so each
// runs in a death-test child.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ComPortBridge.h"
#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "control/Supervisor.h"
#include "platform/PortSystem.h"
#include "support/UpgradeRig.h"

namespace {

using cardsim::CardConfig;
using testing::ExitedWithCode;
using Kind = WindowEvent::Kind;

constexpr char kCompleteText[] = "固件升级完成.\r\n请重新插拔数据卡!";
constexpr char kSwitchingText[] = "正在设置下载标记位及重启数据卡...";

// The flash is compared when the completion box shows: the card has answered the final
// datagram, and the process has not ended yet.
[[noreturn]] void UpgradeOnComPorts(const std::string& dataDir, const CardConfig& config) {
    rig::UpgradeRig rig(dataDir, config);
    platform::SetPortSystem(nullptr);  // the machine's own ports: SetupAPI and COM ports
    wine_tests::ComPortBridge bridge(rig.card);
    const std::string version = config.version;
    rig.SetHook([&rig, &bridge, version](const WindowEvent& event) {
        if (event.kind != Kind::StandardBox || event.text != kCompleteText) return;
        for (const std::string& lent : bridge.History())
            std::fprintf(stderr, "lent %s\n", lent.c_str());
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

TEST(ComPortUpgrade, WritesTheImageThroughComPortsThatComeAndGo) {
    rig::UseThreadsafeDeathTests();
    rig::ScenarioDir dir;
    rig::WriteSampleFiles(dir);
    CardConfig config;
    config.version = card::kVersionHynix;
    config.rebootDelayMs = 2000;
    config.readyDelayMs = 500;
    EXPECT_EXIT(
        UpgradeOnComPorts(dir.Path(), config), ExitedWithCode(0),
        rig::HasInOrder({
            rig::LabelTrace(IDC_MAIN_LABEL, "正在读取硬件版本号"),
            rig::LabelTrace(IDC_HW_VERSION, std::string("硬件版本号: ") + card::kVersionHynix),
            rig::LabelTrace(IDC_MAIN_LABEL, kSwitchingText),
            "post WM_DL_CONNECTED(0, 0)",
            "post WM_DL_PROGRESS(100, 0)",
            rig::BoxTrace(kCompleteText),
            "lent ",  // the AT port,
            "lent ",  // then the download port, each its own COM port
            "flash holds the image",
            "process exit, code 0",
        }));
}

}  // namespace
