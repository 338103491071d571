#pragma once
// The window port of the Qt main window. It lives for the whole process, as the jobs that
// name it do; the main window attaches itself when it is created and detaches when it goes.
// Every operation is safe from any thread: it goes through the window logic's call queue, whose
// calls the GUI thread runs as it wakes (from another thread a waiting call returns once done,
// from the GUI thread it runs directly).

#include <QEvent>
#include <cstdint>

#include "common/WindowPort.h"
#include "ui/CallQueue.h"

class QtMainWindow;

class QtWindowPort : public WindowPort {
  public:
    // The one port of the process. Created on first use, never destroyed.
    static QtWindowPort& Instance();

    // On the GUI thread.
    void Attach(QtMainWindow* window);
    void Detach(QtMainWindow* window);
    // The event that wakes the window for the next call; the window hands it to RunNextCall.
    static QEvent::Type CallEventType();
    void RunNextCall();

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

    ui::CallQueue m_calls;
    QtMainWindow* m_window = nullptr;  // the GUI thread's only
};
