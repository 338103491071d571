#pragma once
// The window port of the Qt main window. It lives for the whole process, as the jobs that
// name it do; the main window attaches itself when it is created and detaches when it goes.
// Every operation is safe from any thread: from another thread it runs on the GUI thread and
// returns once done, from the GUI thread it runs directly.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/WindowPort.h"

class QtMainWindow;

class QtWindowPort : public WindowPort {
  public:
    // The one port of the process. Created on first use, never destroyed.
    static QtWindowPort& Instance();

    void Attach(QtMainWindow* window);
    void Detach(QtMainWindow* window);

    bool IsAlive() override;
    void SetControlText(int controlId, const std::string& text) override;
    void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowStandardMessageBox(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageIcon icon) override;
    bool ConfirmImageDate(const std::string& dateText) override;
    void PressBurnFileButton() override;

    // Waits (real time, bounded) until `count` calls from other threads wait for the GUI
    // thread; false when fewer do at the end.
    bool WaitForCallsWaiting(int count, uint32_t boundMs = 20000);

  private:
    QtWindowPort() = default;

    // Runs `call` on the GUI thread and waits for it; false when there is no window, or when
    // the window went away before the call could run.
    bool RunOnGuiThread(const std::function<void(QtMainWindow&)>& call);
    // Posts an event to the window without waiting; dropped when there is no window.
    void Post(class QEvent* event);

    std::mutex m_mutex;
    std::condition_variable m_waitingChanged;
    QtMainWindow* m_window = nullptr;
    int m_callsWaiting = 0;
};
