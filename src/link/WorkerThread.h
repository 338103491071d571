#pragma once
// A worker thread that others can wait for and ask to stop.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class WorkerThread {
  public:
    using Routine = std::function<uint32_t()>;

    // Starts `routine` on a new detached thread; the routine's result is the exit code.
    static std::shared_ptr<WorkerThread> Start(Routine routine);

    // Blocks until the routine has returned.
    void Join();
    // Waits at most `ms` milliseconds of real time; true when the routine has returned.
    bool JoinFor(uint32_t ms);
    bool Finished() const;
    uint32_t ExitCode() const;

    // Asks the routine to stop; its loops check StopRequested and return. The exit code
    // then reads 1, as for a thread that was stopped from outside.
    void RequestStop();
    bool StopRequested() const;

    // For the routine itself: whether the worker it runs on has been asked to stop (false on a
    // thread that no WorkerThread started).
    static bool CurrentStopRequested();

  private:
    WorkerThread() = default;
    void Finish(uint32_t code);

    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    bool m_stop = false;
    uint32_t m_exitCode = 0;
};

using WorkerThreadHandle = std::shared_ptr<WorkerThread>;
