/*
 * One mutex orders entering, leaving and closing, so the release runs once: in Close when no call
 * is inside, otherwise in the last Leave, or in the destructor if the port was never closed.
 */
#include "platform/PortCallGate.h"

#include <utility>

namespace platform {

PortCallGate::PortCallGate(std::function<void()> release) : m_release(std::move(release)) {}

PortCallGate::~PortCallGate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ReleaseOnce();
}

bool PortCallGate::Enter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed.load()) return false;
    ++m_inside;
    return true;
}

void PortCallGate::Leave() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_inside;
    if (m_closed.load() && m_inside == 0) ReleaseOnce();
}

void PortCallGate::ReleaseOnce() {
    if (m_released) return;
    m_released = true;
    m_release();
}

void PortCallGate::Close(const std::function<void()>& wake) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed.exchange(true)) return;
    // Runs under m_mutex, which is not recursive, so `wake` must not call back into Enter, Leave
    // or Close.
    wake();
    if (m_inside == 0) ReleaseOnce();
}

}  // namespace platform
