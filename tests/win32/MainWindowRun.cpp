/*
 * Keeps the test's thread free to post messages and read controls while the dialog's modal loop
 * runs on another. The modal result passes through a promise to a shared future, by which both the
 * timed wait and the destructor tell whether the run is over. Construction blocks until the window
 * search returns, destruction until the thread ends.
 */
#include "MainWindowRun.h"

#include <gtest/gtest.h>

#include "TopWindows.h"
#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "win32/Win32MainWindow.h"
#include "win32/Win32WindowPort.h"

namespace win32_tests {

MainWindowRun::MainWindowRun(std::function<void()> startSupervisor)
    : m_dialog(std::move(startSupervisor)), m_ended(m_result.get_future()) {
    m_thread = std::thread([this] {
        win32ui::Win32FrontEnd frontEnd;
        m_result.set_value(m_dialog.DoModal(frontEnd));
    });
    m_window = WaitForWindow(GetCurrentProcessId(), kMainWindowTitle);
    EXPECT_NE(m_window, nullptr) << "the main window did not show";
}

MainWindowRun::~MainWindowRun() {
    g_bDownloading = false;  // so that Cancel ends the window whatever the test left
    // IsWindow also turns away a null handle, with which PostMessageW would post to the calling
    // thread's own queue.
    if (m_ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
        IsWindow(m_window)) {
        PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(kIdCancel, BN_CLICKED), 0);
    }
    m_thread.join();
}

std::optional<int> MainWindowRun::WaitForEnd(uint32_t boundMs) {
    if (m_ended.wait_for(std::chrono::milliseconds(boundMs)) != std::future_status::ready) {
        return std::nullopt;
    }
    // The future is shared, so a repeated call gives the same result again.
    return m_ended.get();
}

void MainWindowRun::Fence() {
    constexpr char kConnected[] = "连接成功。";
    win32ui::Win32WindowPort& port = win32ui::Win32WindowPort::Instance();
    // Emptied first, or the text left by an earlier connection would end the loop below at once.
    port.SetControlText(IDC_STATUS_LINE, "");
    port.PostWorkerMessage(WM_DL_CONNECTED, 0, 0);
    const ULONGLONG end = GetTickCount64() + 20000;
    while (ControlText(m_window, IDC_STATUS_LINE) != kConnected) {
        ASSERT_LT(GetTickCount64(), end) << "the window's thread does not get to its messages";
        Sleep(5);
    }
}

}  // namespace win32_tests
