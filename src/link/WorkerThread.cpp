/*
 * Runs a routine on a detached thread and publishes its end through a flag and a condition
 * variable, so waiting needs no std::thread object. Stopping is cooperative: RequestStop only sets
 * a flag, which the routine has to poll.
 */
#include "link/WorkerThread.h"

#include <chrono>
#include <thread>

namespace {
thread_local WorkerThread* t_current = nullptr;
}

std::shared_ptr<WorkerThread> WorkerThread::Start(Routine routine) {
    std::shared_ptr<WorkerThread> worker(new WorkerThread());
    // The lambda's own shared_ptr keeps the object alive through Finish, even when the caller
    // drops its handle early.
    std::thread([worker, routine = std::move(routine)] {
        t_current = worker.get();
        const uint32_t code = routine();
        t_current = nullptr;
        worker->Finish(code);
    }).detach();
    return worker;
}

void WorkerThread::Finish(uint32_t code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A stop requested before this point wins, even if the routine returned 0.
    m_exitCode = m_stop ? 1 : code;
    m_done = true;
    m_finished.notify_all();
}

void WorkerThread::Join() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_done; });
}

bool WorkerThread::JoinFor(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_finished.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
}

bool WorkerThread::Finished() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

// Reads 0 until Finish has run.
uint32_t WorkerThread::ExitCode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exitCode;
}

void WorkerThread::RequestStop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
}

bool WorkerThread::StopRequested() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

bool WorkerThread::CurrentStopRequested() {
    return t_current != nullptr && t_current->StopRequested();
}
