#pragma once
// The events that reach the main window from other threads: worker messages, presses of the
// burn-file button and window-port calls that the GUI thread runs on the caller's behalf.

#include <QEvent>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QtMainWindow;

// One of the WM_DL_* messages with its two parameters.
class WorkerMessageEvent : public QEvent {
  public:
    WorkerMessageEvent(uint32_t message, intptr_t wParam, intptr_t lParam);
    static QEvent::Type EventType();

    const uint32_t message;
    const intptr_t wParam;
    const intptr_t lParam;
};

// A click on the burn-file button.
class BurnPressEvent : public QEvent {
  public:
    BurnPressEvent();
    static QEvent::Type EventType();
};

// Completion of a call that another thread waits for. It completes when the call has run,
// or when its event is dropped because the window has gone.
class PendingCall {
  public:
    void Finish();
    void Wait();

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
};

class PortCallEvent : public QEvent {
  public:
    using Call = std::function<void(QtMainWindow&)>;
    PortCallEvent(Call call, std::shared_ptr<PendingCall> pending);
    ~PortCallEvent() override;  // releases the waiting thread, whether the call ran or not
    static QEvent::Type EventType();

    void Run(QtMainWindow& window) const { m_call(window); }

  private:
    Call m_call;
    std::shared_ptr<PendingCall> m_pending;
};
