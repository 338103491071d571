#pragma once
// The main window's modal run for a front end without a toolkit's loop (the command line, the
// tests of the core): the thread in RunModal is the window's thread. It creates nothing; the
// window is the view it is given. It runs the window's initialisation, then the window port's
// calls from other threads one at a time and in order, until the window ends. A call from the
// window's own thread that waits runs at once; posts always wait their turn.

#include <cstdint>

#include "common/WindowPort.h"
#include "ui/CallQueue.h"
#include "ui/DialogView.h"

namespace ui {

class MessageLoop : public WindowPort, public FrontEnd {
  public:
    // `view` is the window; its Handle() becomes the application's main window for the run.
    explicit MessageLoop(DialogView& view);
    ~MessageLoop() override;
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Blocks until the dialog ends; its result. Calls still waiting then return undone.
    int RunModal(CDownLoad_VarroDlg& dialog) override;

    using Call = CallQueue::Call;
    // Runs `call` on the window's thread and returns once it has run; false when no window
    // runs, or when it ended before the call's turn came.
    bool Send(const Call& call);
    // Queues `call` for the window's thread without waiting; false when no window runs.
    bool Post(Call call);

    // Waits (real time, bounded) until `count` calls from other threads wait for the window's
    // thread; false when fewer do at the end.
    bool WaitForCallsWaiting(int count, uint32_t boundMs = 20000);

    bool IsAlive() override;
    void SetControlText(int controlId, const std::string& text) override;
    void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowStandardMessageBox(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageIcon icon) override;
    bool ConfirmImageDate(const std::string& dateText) override;
    void PressBurnFileButton() override;

  private:
    DialogView& m_view;
    CallQueue m_calls;
};

}  // namespace ui
