/*
 * Gives each event class its own Qt type number, registered on first use, and lets a thread wait
 * for a call it posted. The waiter and the event share one PendingCall; the event's destructor
 * finishes it, which wakes the waiter.
 */
#include "qt/WindowEvents.h"

namespace {
QEvent::Type NewEventType() {
    return static_cast<QEvent::Type>(QEvent::registerEventType());
}
}  // namespace

WorkerMessageEvent::WorkerMessageEvent(uint32_t message, intptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}

QEvent::Type WorkerMessageEvent::EventType() {
    static const QEvent::Type type = NewEventType();
    return type;
}

BurnPressEvent::BurnPressEvent() : QEvent(EventType()) {}

QEvent::Type BurnPressEvent::EventType() {
    static const QEvent::Type type = NewEventType();
    return type;
}

void PendingCall::Finish() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_done.notify_all();
}

void PendingCall::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The flag covers a Finish that came before this Wait, as well as spurious wake-ups.
    m_done.wait(lock, [this] { return m_finished; });
}

PortCallEvent::PortCallEvent(Call call, std::shared_ptr<PendingCall> pending)
    : QEvent(EventType()), m_call(std::move(call)), m_pending(std::move(pending)) {}

PortCallEvent::~PortCallEvent() {
    // Qt deletes a posted event after delivery or when its receiver is destroyed, so both ways end
    // here.
    m_pending->Finish();
}

QEvent::Type PortCallEvent::EventType() {
    static const QEvent::Type type = NewEventType();
    return type;
}
