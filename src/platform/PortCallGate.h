#pragma once
// The calls inside an open port's OS handle, counted, so that Close may come from any thread
// while a call is inside: Close marks the port closed and wakes the calls, and the handle is
// given back only once the last of them has left.

#include <atomic>
#include <functional>
#include <mutex>

namespace platform {

class PortCallGate {
  public:
    // `release` gives the OS handle back; it runs once, on the thread that ends its last use.
    explicit PortCallGate(std::function<void()> release);
    // Gives the handle back if nothing did yet; no call may be inside any more.
    ~PortCallGate();
    PortCallGate(const PortCallGate&) = delete;
    PortCallGate& operator=(const PortCallGate&) = delete;

    // One call that uses the handle for its lifetime; false (nothing entered) once the port
    // is closed.
    class Call {
      public:
        explicit Call(PortCallGate& gate) : m_gate(gate), m_entered(gate.Enter()) {}
        ~Call() {
            if (m_entered) m_gate.Leave();
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        explicit operator bool() const { return m_entered; }

      private:
        PortCallGate& m_gate;
        const bool m_entered;
    };

    // The first time: marks the port closed and runs `wake`, which must end the waits of the
    // calls inside; the handle goes at once when no call is inside. Later calls do nothing.
    void Close(const std::function<void()>& wake);
    bool IsClosed() const { return m_closed.load(); }

  private:
    bool Enter();
    void Leave();
    void ReleaseOnce();  // under m_mutex

    const std::function<void()> m_release;
    std::mutex m_mutex;  // guards m_inside and the release
    std::atomic<bool> m_closed{false};
    int m_inside = 0;
    bool m_released = false;
};

}  // namespace platform
