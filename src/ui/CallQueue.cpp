#include "ui/CallQueue.h"

#include <chrono>

namespace ui {

// A queued call and whether it has run; a waiting caller is released either way.
struct CallQueue::Pending {
    Call call;
    bool done = false;
    bool ran = false;
};

CallQueue::CallQueue() = default;

CallQueue::~CallQueue() {
    Close();
}

void CallQueue::Open(CDownLoad_VarroDlg& dialog, Wake wake) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialog = &dialog;
    m_wake = std::move(wake);
    m_windowThread = std::this_thread::get_id();
}

void CallQueue::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialog = nullptr;
    m_wake = nullptr;
    m_windowThread = {};
    for (const std::shared_ptr<Pending>& pending : m_queue) pending->done = true;
    m_queue.clear();
    m_changed.notify_all();
}

bool CallQueue::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dialog != nullptr;
}

std::shared_ptr<CallQueue::Pending> CallQueue::Enqueue(Call call) {
    auto pending = std::make_shared<Pending>();
    pending->call = std::move(call);
    m_queue.push_back(pending);
    m_changed.notify_all();
    if (m_wake) m_wake();
    return pending;
}

bool CallQueue::Send(const Call& call) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_dialog == nullptr) return false;
    if (std::this_thread::get_id() == m_windowThread) {
        CDownLoad_VarroDlg& dialog = *m_dialog;
        lock.unlock();
        call(dialog);
        return true;
    }
    const std::shared_ptr<Pending> pending = Enqueue(call);
    ++m_callsWaiting;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return pending->done; });
    --m_callsWaiting;
    return pending->ran;
}

bool CallQueue::Post(Call call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dialog == nullptr) return false;
    Enqueue(std::move(call));
    return true;
}

bool CallQueue::RunNext() {
    std::shared_ptr<Pending> next;
    CDownLoad_VarroDlg* dialog = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty() || m_dialog == nullptr) return false;
        next = m_queue.front();
        m_queue.pop_front();
        dialog = m_dialog;
    }
    // Outside the lock: the call may run a nested loop that runs later calls.
    next->call(*dialog);
    std::lock_guard<std::mutex> lock(m_mutex);
    next->done = next->ran = true;
    m_changed.notify_all();
    return true;
}

void CallQueue::WaitForCall() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_queue.empty() || m_dialog == nullptr; });
}

bool CallQueue::WaitForCallsWaiting(int count, uint32_t boundMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(boundMs),
                              [&] { return m_callsWaiting >= count; });
}

}  // namespace ui
