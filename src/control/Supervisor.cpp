#include "control/Supervisor.h"

#include <thread>

#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "control/CardDetection.h"
#include "control/DownloadWorker.h"
#include "control/RunHeader.h"
#include "link/Slots.h"
#include "link/WorkerThread.h"
#include "platform/Platform.h"

namespace {

constexpr char kTextUpgradeFailed[] = "下载程序错误，请重新下载";
constexpr uint32_t kJobPollMs = 100;
constexpr uint32_t kStatePollMs = 1000;
constexpr int kSupervisedSlot = 0;
constexpr int kFailureExitCode = 1;

// Each wait tests before it sleeps, so a value that is already there is acted on at once.
DownloadJob* WaitForJob() {
    DownloadJob* job = g_pJob.load();
    while (job == nullptr) {
        platform::Sleep(kJobPollMs);
        job = g_pJob.load();
    }
    return job;
}

void WaitForFailure() {
    while (g_nUpgradeState.load() != kUpgradeFailed) platform::Sleep(kStatePollMs);
}

}  // namespace

uint32_t SupervisorThread(void* /*unused*/) {
    StartDetection();
    DownloadJob* job = WaitForJob();
    g_hSlotThread.Set(kSupervisedSlot, WorkerThread::Start([job] { return SlotWorkerProc0(job); }));

    WaitForFailure();
    StandardMessageBox(kTextUpgradeFailed);
    // Stops the slot's worker and closes its port, if the slot still holds them; the process
    // ends right after, so the worker only has to leave the port alone.
    ResetSlot(kSupervisedSlot, true);
    platform::ExitProcess(kFailureExitCode);
}

void StartSupervisor() {
    TraceRunHeader();  // a front end that has not written it yet
    std::thread(SupervisorThread, nullptr).detach();
}
