#pragma once
// The real main window on the Win32 front end, run modally on a thread of its own (the window's
// thread) while the test drives it from outside as the workers and the user do.

#include <windows.h>

#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "ui/DownLoad_VarroDlg.h"

namespace win32_tests {

class MainWindowRun {
  public:
    // `startSupervisor` runs on the window's thread as the initialisation's last step.
    explicit MainWindowRun(std::function<void()> startSupervisor = {});
    // Ends the window with Cancel if it is still open, and waits for its thread.
    ~MainWindowRun();
    MainWindowRun(const MainWindowRun&) = delete;
    MainWindowRun& operator=(const MainWindowRun&) = delete;

    // The window once it shows (null, with a test failure, when it does not come).
    HWND Window() const { return m_window; }
    HWND Item(int id) const { return GetDlgItem(m_window, id); }
    CDownLoad_VarroDlg& Logic() { return m_dialog; }

    // The modal run's result once the window has ended, waiting at most `boundMs`.
    std::optional<int> WaitForEnd(uint32_t boundMs = 20000);
    // Until the window's thread has handled every message posted to it before this call: a
    // WM_DL_CONNECTED behind them, seen when its status text arrives.
    void Fence();

  private:
    CDownLoad_VarroDlg m_dialog;
    std::promise<int> m_result;
    std::shared_future<int> m_ended;
    std::thread m_thread;
    HWND m_window = nullptr;
};

}  // namespace win32_tests
