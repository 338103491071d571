#pragma once
// Runs one blocking call on a thread of its own, so that a test can act while it blocks and
// learn, with a bound, whether it has returned.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Waits (bounded) until the thread `tid` of this process sleeps in the kernel, e.g. blocked in
// poll(); false when the bound passed first.
bool WaitUntilThreadSleeps(int tid, int boundMs = 10000);
// The calling thread's id, for WaitUntilThreadSleeps.
int CurrentThreadId();

class BackgroundCall {
  public:
    explicit BackgroundCall(std::function<void()> call)
        : m_thread([this, call = std::move(call)] {
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_tid = CurrentThreadId();
              }
              m_changed.notify_all();
              call();
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_done = true;
              }
              m_changed.notify_all();
          }) {}
    ~BackgroundCall() { m_thread.join(); }
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    // Waits (bounded) until the call blocks in the kernel, e.g. in poll().
    void WaitUntilBlocked() {
        int tid = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_tid != 0; });
            tid = m_tid;
        }
        if (tid != 0) WaitUntilThreadSleeps(tid);
    }

    // Whether the call returned within the bound (real time).
    bool WaitDone(int boundMs = 20000) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(boundMs),
                                  [this] { return m_done; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_tid = 0;
    bool m_done = false;
    std::thread m_thread;  // last: starts once the members above exist
};
