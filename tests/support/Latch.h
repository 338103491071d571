#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// A count that threads wait on until it reaches zero, on a mutex and a condition variable.
// Not std::latch: mingw-w64's libstdc++ 12 waits on it by checking the count outside the mutex
// that its wake-up takes, so a count_down in between is missed and the wait never returns.
class Latch {
  public:
    explicit Latch(std::ptrdiff_t count) : m_count(count) {}
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

    void CountDown() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count > 0 && --m_count == 0) m_zero.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_zero.wait(lock, [this] { return m_count == 0; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_zero;
    std::ptrdiff_t m_count;
};
