#include "control/DownloadWorker.h"

#include <string>

#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/DownloadJob.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "common/UpgradeFacts.h"
#include "common/WorkerMessages.h"
#include "control/PortDiscovery.h"
#include "link/ImageTransfer.h"
#include "link/Slots.h"
#include "link/WorkerThread.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"

namespace {

constexpr int kOpenAttempts = 5;
constexpr uint32_t kPortAbsentPollMs = 10;
constexpr uint32_t kPortHeldPollMs = 1;

constexpr char kSearchingText[] = "正在查找下载端口（请确保已插入数据卡）...";
constexpr char kUpgradingText[] = "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作";

// Waits for a present download port that no slot holds; empty when the worker is stopped.
std::string WaitForFreeDownloadPort() {
    for (;;) {
        if (WorkerThread::CurrentStopRequested()) return std::string();
        const std::string name = FindPortByDescription(card::kDownloadPortDescription);
        if (name.empty()) {
            platform::Sleep(kPortAbsentPollMs);
        } else if (IsPortHeldBySlot(name)) {
            platform::Sleep(kPortHeldPollMs);
        } else {
            return name;
        }
    }
}

}  // namespace

int OpenUsbvcomVarro(int slot) {
    SetStatusText("OpenUsbvcomVarro");
    const std::string name = WaitForFreeDownloadPort();
    if (name.empty()) return 0;
    g_strSlotPort.Set(slot, name);
    SetStatusText("OpenUsbvcomVarro");

    platform::SerialPortHandle port = platform::CurrentPortSystem().OpenPort(name);
    g_hSlotPort.Set(slot, port);
    if (!port) {
        platform::Trace("cannot open download port " + name);
        return 0;
    }
    return 1;
}

int OpenSlotPort(DownloadJob* job, int slot) {
    SetStatusText("打开串口。。。");
    SetMainWindowText(IDC_MAIN_LABEL, kSearchingText);
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        if (OpenUsbvcomVarro(slot) == 1) return 1;
        g_hSlotPort.Set(slot, nullptr);
        g_strSlotPort.Set(slot, std::string());
        // A stopped worker is being reset from outside: no failure to report.
        if (WorkerThread::CurrentStopRequested()) return 0;
    }
    ReportOutcome(UpgradeOutcome::PortNotOpened);
    PostWorkerMessage(job->hNotifyWnd, WM_DL_OPEN_FAILED, slot, 0);
    return 0;
}

uint32_t SlotWorkerProc0(DownloadJob* job) {
    DownloadJob ownJob = *job;  // the published job may be replaced while this worker runs
    constexpr int kSlot = 0;
    if (OpenSlotPort(&ownJob, kSlot) == 0) {
        if (!WorkerThread::CurrentStopRequested()) SetUpgradeState(kUpgradeFailed);
        return 0;
    }
    SetMainWindowText(IDC_MAIN_LABEL, kUpgradingText);
    return uint32_t(
        DownloadImage(g_hSlotPort.Get(kSlot), ownJob.hNotifyWnd, ownJob.strImagePath, kSlot));
}
