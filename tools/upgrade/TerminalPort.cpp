#include "upgrade/TerminalPort.h"

#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "platform/Platform.h"

namespace cli {

void TerminalPort::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    m_loop.PostWorkerMessage(message, wParam, lParam);
    if (message != WM_DL_OPEN_FAILED && message != WM_DL_LINK_ERROR &&
        message != WM_DL_DEVICE_ERROR) {
        return;
    }
    // The window's handler waits for the worker to end and shows its box. Unless the failure
    // has also set the state that the supervisor ends the process on, nothing follows.
    m_loop.Post(
        [this](CDownLoad_VarroDlg&) { EndIfStopped(g_nUpgradeState.load() != kUpgradeFailed); });
}

void TerminalPort::PressBurnFileButton() {
    m_loop.PressBurnFileButton();
    // Without a job the image was not accepted, and the detection waits for one for ever.
    m_loop.Post([this](CDownLoad_VarroDlg&) { EndIfStopped(g_pJob.load() == nullptr); });
}

void TerminalPort::EndIfStopped(bool stopped) {
    if (!stopped) return;
    m_out.Notice(kLeftOpenText);
    platform::ExitProcess(1);
}

}  // namespace cli
