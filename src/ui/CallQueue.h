#pragma once
// The calls of other threads to the main window's logic, run on the window's thread one at a
// time and in the order in which they came: labels, boxes and questions that the caller waits
// for, and worker messages and presses that it does not wait for. Every front end reaches its
// window through one: the loop of the tests and the command line, the Qt window and the Win32
// window; each only wakes its window's thread when a call waits.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CDownLoad_VarroDlg;

namespace ui {

class CallQueue {
  public:
    using Call = std::function<void(CDownLoad_VarroDlg&)>;
    // Gets the window's thread to call RunNext once; runs on the caller's thread, under the
    // queue's lock (so that it never reaches a window that has gone).
    using Wake = std::function<void()>;

    CallQueue();
    ~CallQueue();
    CallQueue(const CallQueue&) = delete;
    CallQueue& operator=(const CallQueue&) = delete;

    // On the window's thread, once the window exists: from here calls reach `dialog`.
    void Open(CDownLoad_VarroDlg& dialog, Wake wake = {});
    // On the window's thread, as the window goes: nothing reaches it any more, and whoever
    // waits goes on, the call undone.
    void Close();
    bool IsOpen() const;

    // Runs `call` on the window's thread and returns once it has run (at once on the window's
    // thread itself); false when no window is open, or it went before the call's turn came.
    bool Send(const Call& call);
    // Queues `call` without waiting; false when no window is open.
    bool Post(Call call);

    // On the window's thread: runs the oldest waiting call; false when none waits.
    bool RunNext();
    // On the window's thread: waits until a call waits or the queue is closed.
    void WaitForCall();

    // Waits (real time, bounded) until `count` calls from other threads wait for the window's
    // thread; false when fewer do at the end.
    bool WaitForCallsWaiting(int count, uint32_t boundMs = 20000);

  private:
    struct Pending;
    std::shared_ptr<Pending> Enqueue(Call call);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Pending>> m_queue;
    CDownLoad_VarroDlg* m_dialog = nullptr;
    Wake m_wake;
    std::thread::id m_windowThread;
    int m_callsWaiting = 0;
};

}  // namespace ui
