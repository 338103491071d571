#pragma once
// A thread of its own for one job at a time, so that its owner can go on meanwhile: the
// transfer frames the next datagram on it while the card answers the current one.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class HelperThread {
  public:
    HelperThread();
    // Waits for the job in hand, then ends the thread.
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Hands the thread a job. One at a time: the job before must have been waited for.
    void Start(std::function<void()> job);
    // Returns once the job started last has run; at once when there is none.
    void Wait();

  private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_busy = false;  // a job has been started and has not yet run to its end
    bool m_stop = false;
    std::thread m_thread;  // last: starts once the rest is ready
};
