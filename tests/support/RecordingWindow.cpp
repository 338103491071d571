#include "support/RecordingWindow.h"

#include <chrono>

#include "common/ControlIds.h"

using Kind = WindowEvent::Kind;

namespace {
WindowEvent MakeEvent(Kind kind) {
    WindowEvent event;
    event.kind = kind;
    return event;
}
}  // namespace

bool RecordingWindow::IsAlive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alive;
}

void RecordingWindow::SetAlive(bool alive) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alive = alive;
}

void RecordingWindow::Record(WindowEvent event) {
    std::function<void(const WindowEvent&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        hook = m_onEvent;
    }
    m_changed.notify_all();
    if (hook) hook(event);
}

void RecordingWindow::SetControlText(int controlId, const std::string& text) {
    WindowEvent event = MakeEvent(Kind::ControlText);
    event.controlId = controlId;
    event.text = text;
    Record(event);
}

void RecordingWindow::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    WindowEvent event = MakeEvent(Kind::WorkerMessage);
    event.message = message;
    event.wParam = wParam;
    event.lParam = lParam;
    Record(event);
}

void RecordingWindow::ShowStandardMessageBox(const std::string& text) {
    WindowEvent event = MakeEvent(Kind::StandardBox);
    event.text = text;
    event.icon = MessageIcon::Warning;
    Record(event);
}

void RecordingWindow::ShowMessageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon) {
    WindowEvent event = MakeEvent(Kind::CaptionedBox);
    event.text = text;
    event.caption = caption;
    event.icon = icon;
    Record(event);
}

bool RecordingWindow::ConfirmImageDate(const std::string& dateText) {
    bool answer = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_dateAnswers.empty()) {
            answer = m_dateAnswers.front();
            m_dateAnswers.pop_front();
        }
    }
    WindowEvent event = MakeEvent(Kind::DateQuestion);
    event.text = dateText;
    Record(event);
    return answer;
}

void RecordingWindow::PressBurnFileButton() { Record(MakeEvent(Kind::BurnPress)); }

void RecordingWindow::QueueDateAnswer(bool goOn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dateAnswers.push_back(goOn);
}

void RecordingWindow::SetOnEvent(std::function<void(const WindowEvent&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onEvent = std::move(hook);
}

std::vector<WindowEvent> RecordingWindow::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

std::vector<WindowEvent> RecordingWindow::EventsOf(Kind kind) const {
    std::vector<WindowEvent> out;
    for (const WindowEvent& event : Events()) {
        if (event.kind == kind) out.push_back(event);
    }
    return out;
}

std::vector<WindowEvent> RecordingWindow::Messages(uint32_t message) const {
    std::vector<WindowEvent> out;
    for (const WindowEvent& event : EventsOf(Kind::WorkerMessage)) {
        if (event.message == message) out.push_back(event);
    }
    return out;
}

std::vector<std::string> RecordingWindow::StatusTexts() const {
    std::vector<std::string> out;
    for (const WindowEvent& event : EventsOf(Kind::ControlText)) {
        if (event.controlId == IDC_STATUS_LINE) out.push_back(event.text);
    }
    return out;
}

std::string RecordingWindow::LastControlText(int controlId) const {
    std::string last;
    for (const WindowEvent& event : EventsOf(Kind::ControlText)) {
        if (event.controlId == controlId) last = event.text;
    }
    return last;
}

bool RecordingWindow::WaitUntil(const std::function<bool(const std::vector<WindowEvent>&)>& done,
                                uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(m_events); });
}

bool RecordingWindow::WaitForMessage(uint32_t message, uint32_t timeoutMs) const {
    return WaitUntil(
        [message](const std::vector<WindowEvent>& events) {
            for (const WindowEvent& event : events) {
                if (event.kind == Kind::WorkerMessage && event.message == message) return true;
            }
            return false;
        },
        timeoutMs);
}
