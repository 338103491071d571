// The supervisor with the real detection and download workers on the simulated card. The
// supervisor never returns, so every case runs in a child process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "control/Supervisor.h"
#include "link/Slots.h"
#include "platform/ForwardingSerialPort.h"
#include "platform/Platform.h"
#include "support/UpgradeRig.h"

namespace {

using cardsim::CardConfig;
using cardsim::CardMode;
using cardsim::Transcript;
using testing::ExitedWithCode;
using Kind = WindowEvent::Kind;

constexpr char kFailureText[] = "下载程序错误，请重新下载";
constexpr char kSearchingText[] = "正在查找下载端口（请确保已插入数据卡）...";
constexpr uint32_t kBoundMs = 20000;
constexpr uint32_t kNeverReadyMs = 3600 * 1000;

// Ports of the card as the core opens them, with a trace line when one is closed: the only
// way to see, from the child's output, that the supervisor closed slot 0's port before the
// process ended.
class CloseTracingPort : public platform::ForwardingSerialPort {
  public:
    CloseTracingPort(platform::SerialPortHandle port, std::string name)
        : ForwardingSerialPort(std::move(port)), m_name(std::move(name)) {}
    void Close() override {
        m_inner->Close();
        platform::Trace("closed port " + m_name);
    }

  private:
    std::string m_name;
};

class CloseTracingPorts : public platform::PortSystem {
  public:
    explicit CloseTracingPorts(platform::PortSystem& ports) : m_ports(ports) {}
    std::vector<platform::PortInfo> ListPorts() override { return m_ports.ListPorts(); }
    platform::SerialPortHandle OpenPort(const std::string& name) override {
        platform::SerialPortHandle port = m_ports.OpenPort(name);
        if (!port) return nullptr;
        return std::make_shared<CloseTracingPort>(std::move(port), name);
    }

  private:
    platform::PortSystem& m_ports;
};

class SupervisorTest : public testing::Test {
  protected:
    void SetUp() override {
        rig::UseThreadsafeDeathTests();
        rig::WriteSampleFiles(dir);
    }
    rig::ScenarioDir dir;
};

// A card already in download mode; it never answers the handshake unless told otherwise.
CardConfig CardInDownloadMode(uint32_t readyDelayMs = kNeverReadyMs) {
    CardConfig config;
    config.initialMode = CardMode::Download;
    config.readyDelayMs = readyDelayMs;
    return config;
}

DownloadJob* NewJob(RecordingWindow& window, const std::string& dataDir) {
    return new DownloadJob{&window, dataDir + "/datafile_s", 1};
}

bool WorkerIsInHandshake(const cardsim::SimulatedCard& card) {
    return card.WaitUntil([](const Transcript& t) { return t.handshakeBytesIgnored > 0; },
                          kBoundMs);
}

size_t CountLabel(const RecordingWindow& window, const std::string& text) {
    size_t count = 0;
    for (const WindowEvent& event : window.EventsOf(Kind::ControlText)) {
        if (event.controlId == IDC_MAIN_LABEL && event.text == text) ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------

// The job is there before the supervisor starts: its worker runs with that job.
[[noreturn]] void RunWithJobAlreadySet(const std::string& dataDir) {
    rig::UpgradeRig rig(dataDir, CardInDownloadMode(0));
    RecordingWindow jobWindow;
    PublishJob(NewJob(jobWindow, dataDir));
    StartSupervisor();
    rig::Require(jobWindow.WaitForMessage(WM_DL_CONNECTED, kBoundMs),
                 "the worker did not reach the card");
    rig::Require(g_hSlotThread.Get(0) != nullptr, "slot 0 holds no worker");
    rig::Require(rig.window.EventsOf(Kind::ControlText).front().text == "设备检测中...",
                 "detection did not start first");
    rig::EndChild(true, "worker started with the preset job");
}

TEST_F(SupervisorTest, JobAlreadySetStartsTheWorkerWithIt) {
    EXPECT_EXIT(RunWithJobAlreadySet(dir.Path()), ExitedWithCode(rig::kChildPassed),
                "child passed");
}

// A failure written while the worker holds its port: box, slot 0 reset, exit code 1.
[[noreturn]] void RunFailureWhileWorkerHoldsThePort(const std::string& dataDir) {
    rig::UpgradeRig rig(dataDir, CardInDownloadMode());
    CloseTracingPorts ports(rig.card);
    platform::SetPortSystem(&ports);
    rig.SetHook([](const WindowEvent& event) {
        if (event.kind != Kind::StandardBox) return;
        std::fprintf(stderr, "slot 0 holds %s while the box shows\n", g_strSlotPort.Get(0).c_str());
    });
    PublishJob(NewJob(rig.window, dataDir));
    StartSupervisor();
    rig::Require(WorkerIsInHandshake(rig.card), "the worker never reached the handshake");
    SetUpgradeState(kUpgradeFailed);
    rig::WaitForProcessEnd();
}

TEST_F(SupervisorTest, FailureShowsTheBoxResetsSlotZeroAndExitsWithOne) {
    EXPECT_EXIT(RunFailureWhileWorkerHoldsThePort(dir.Path()), ExitedWithCode(1),
                rig::HasInOrder({rig::BoxTrace(kFailureText), "slot 0 holds ttyACM0",
                                 "closed port ttyACM0", "process exit, code 1"}));
}

// A 4 followed by other writes before the supervisor looks is still seen.
[[noreturn]] void RunFailureOverwrittenBeforeTheFirstTest(const std::string& dataDir) {
    rig::UpgradeRig rig(dataDir, CardInDownloadMode());
    SetUpgradeState(kUpgradeFailed);
    SetUpgradeState(kUpgradeSwitched);
    SetUpgradeState(kUpgradeAccepted);
    PublishJob(NewJob(rig.window, dataDir));
    StartSupervisor();
    rig::WaitForProcessEnd();
}

TEST_F(SupervisorTest, FailureIsNotLostToALaterStateWrite) {
    EXPECT_EXIT(RunFailureOverwrittenBeforeTheFirstTest(dir.Path()), ExitedWithCode(1),
                rig::HasInOrder({rig::BoxTrace(kFailureText), "process exit, code 1"}));
}

// The worker's own failure: the download port cannot be opened five times.
[[noreturn]] void RunDownloadPortThatNeverOpens(const std::string& dataDir) {
    CardConfig config = CardInDownloadMode(0);
    config.downloadOpenFailures = 5;
    rig::UpgradeRig rig(dataDir, config);
    PublishJob(NewJob(rig.window, dataDir));
    StartSupervisor();
    rig::WaitForProcessEnd();
}

TEST_F(SupervisorTest, WorkerThatCannotOpenThePortEndsTheUpgradeWithOne) {
    EXPECT_EXIT(RunDownloadPortThatNeverOpens(dir.Path()), ExitedWithCode(1),
                rig::HasInOrder({"post WM_DL_OPEN_FAILED(0, 0)", rig::BoxTrace(kFailureText),
                                 "process exit, code 1"}));
}

// An error code in a data reply ends the transfer without a 4: the process goes on.
[[noreturn]] void RunFailureWithoutStateFour(const std::string& dataDir) {
    CardConfig config = CardInDownloadMode(0);
    config.replies.Set(1, cardsim::Reply::Code(card::DL_REPLY_ERROR2));
    rig::UpgradeRig rig(dataDir, config);
    PublishJob(NewJob(rig.window, dataDir));
    StartSupervisor();
    rig::Require(rig.window.WaitForMessage(WM_DL_DEVICE_ERROR, kBoundMs), "no device error");
    rig::Require(g_hSlotThread.Get(0) && g_hSlotThread.Get(0)->JoinFor(kBoundMs),
                 "the worker did not end");
    // Three detection passes take six of the supervisor's one-second tests.
    rig::Require(rig::WaitForIdlePasses(rig.window, 3), "detection stopped");
    rig::Require(rig.window.EventsOf(Kind::StandardBox).empty(), "a message box was shown");
    std::fprintf(stderr, "still running after the device error\n");
    // It is still polling: a 4 written now ends the process.
    SetUpgradeState(kUpgradeFailed);
    rig::WaitForProcessEnd();
}

TEST_F(SupervisorTest, FailureThatDoesNotWriteFourLeavesTheProcessRunning) {
    EXPECT_EXIT(
        RunFailureWithoutStateFour(dir.Path()), ExitedWithCode(1),
        rig::HasInOrder({"post WM_DL_DEVICE_ERROR(2, 0)", "still running after the device error",
                         rig::BoxTrace(kFailureText), "process exit, code 1"}));
}

// A second job while the worker runs starts no second worker.
[[noreturn]] void RunSecondJob(const std::string& dataDir) {
    rig::UpgradeRig rig(dataDir, CardInDownloadMode());
    PublishJob(NewJob(rig.window, dataDir));
    StartSupervisor();
    rig::Require(WorkerIsInHandshake(rig.card), "the worker never reached the handshake");
    const WorkerThreadHandle first = g_hSlotThread.Get(0);
    rig::Require(first != nullptr, "slot 0 holds no worker");

    RecordingWindow secondWindow;
    PublishJob(NewJob(secondWindow, dataDir));
    SetUpgradeState(kUpgradeAccepted);
    rig::Require(rig::WaitForIdlePasses(rig.window, 3), "detection stopped");
    rig::Require(g_hSlotThread.Get(0) == first, "slot 0 holds another worker");
    rig::Require(CountLabel(rig.window, kSearchingText) == 1, "a second worker searched");
    rig::Require(rig.card.GetTranscript().downloadOpens == 1, "the port was opened again");
    rig::Require(secondWindow.Events().empty(), "the second job's window heard from a worker");
    rig::EndChild(true, "one worker");
}

TEST_F(SupervisorTest, SecondJobStartsNoSecondWorker) {
    EXPECT_EXIT(RunSecondJob(dir.Path()), ExitedWithCode(rig::kChildPassed), "child passed");
}

}  // namespace
