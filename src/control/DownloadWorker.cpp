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

// Counts only opens that failed; the wait for a port to appear inside each attempt has no limit.
constexpr int kOpenAttempts = 5;
constexpr uint32_t kPortAbsentPollMs = 10;
constexpr uint32_t kPortHeldPollMs = 1;

constexpr char kSearchingText[] = "正在查找下载端口（请确保已插入数据卡）...";
constexpr char kUpgradingText[] = "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作";

// The search's label. The worker starts with the job, while the detection worker has still to
// announce and send the switch: the label waits until the card has been sent to download mode
// (or a port has turned up), so that it never goes back to the switch's text.
class SearchLabel {
  public:
    void ShowWhenDue(bool portFound) {
        if (m_shown || !(portFound || g_bDownloading.load())) return;
        SetMainWindowText(IDC_MAIN_LABEL, kSearchingText);
        m_shown = true;
    }

  private:
    bool m_shown = false;
};

// Waits for a present download port that no slot holds; empty when the worker is stopped.
std::string WaitForFreeDownloadPort(SearchLabel& label) {
    for (;;) {
        if (WorkerThread::CurrentStopRequested()) return std::string();
        const std::string name = FindPortByDescription(card::kDownloadPortDescription);
        label.ShowWhenDue(!name.empty());
        if (name.empty()) {
            platform::Sleep(kPortAbsentPollMs);
        } else if (IsPortHeldBySlot(name)) {
            platform::Sleep(kPortHeldPollMs);
        } else {
            return name;
        }
    }
}

// One attempt of OpenUsbvcomVarro, with the search's label of the attempts so far.
int OpenDownloadPort(int slot, SearchLabel& label) {
    SetStatusText("OpenUsbvcomVarro");
    const std::string name = WaitForFreeDownloadPort(label);
    if (name.empty()) return 0;
    g_strSlotPort.Set(slot, name);
    SetStatusText("OpenUsbvcomVarro");

    platform::SerialPortHandle port = platform::CurrentPortSystem().OpenPort(name);
    g_hSlotPort.Set(slot, port);
    if (!port) {
        platform::Trace("cannot open download port " + name);
        return 0;
    }
    ReportPortTaken(CardPort::Download, name);
    return 1;
}

}  // namespace

int OpenUsbvcomVarro(int slot) {
    SearchLabel label;
    return OpenDownloadPort(slot, label);
}

int OpenSlotPort(DownloadJob* job, int slot) {
    SetStatusText("打开串口。。。");
    SearchLabel label;
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        if (OpenDownloadPort(slot, label) == 1) return 1;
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
        g_bDownloading.store(false);  // the card is given up: nothing is being written
        if (!WorkerThread::CurrentStopRequested()) SetUpgradeState(kUpgradeFailed);
        return 0;
    }
    SetMainWindowText(IDC_MAIN_LABEL, kUpgradingText);
    const int result =
        DownloadImage(g_hSlotPort.Get(kSlot), ownJob.hNotifyWnd, ownJob.strImagePath, kSlot);
    g_bDownloading.store(false);  // the transfer is over, whichever way it ended
    return uint32_t(result);
}
