/*
 * Runs jobs one at a time on a single long-lived thread, with m_busy and m_stop, both guarded by
 * m_mutex, signalling through one condition variable.
 */
#include "link/HelperThread.h"

#include <utility>

HelperThread::HelperThread() : m_thread([this] { Run(); }) {}

HelperThread::~HelperThread() {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Run tests m_stop before taking a job, so stopping while busy could drop one not yet
        // begun.
        m_changed.wait(lock, [this] { return !m_busy; });
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HelperThread::Start(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = std::move(job);
        m_busy = true;
    }
    m_changed.notify_all();
}

void HelperThread::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void HelperThread::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_stop; });
        if (m_stop) return;
        std::function<void()> job = std::move(m_job);
        // m_busy stays true while the job runs unlocked, so Wait keeps blocking.
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
