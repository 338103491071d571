#pragma once
// A stand-in for the main window in tests without a display: records every call in order and
// answers message boxes and the date question from a script.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/WindowPort.h"

struct WindowEvent {
    enum class Kind { ControlText, WorkerMessage, StandardBox, CaptionedBox, DateQuestion, BurnPress };
    Kind kind = Kind::ControlText;
    int controlId = 0;         // ControlText
    std::string text;          // ControlText, boxes, DateQuestion
    std::string caption;       // CaptionedBox
    MessageIcon icon = MessageIcon::None;
    uint32_t message = 0;      // WorkerMessage
    intptr_t wParam = 0, lParam = 0;
};

class RecordingWindow : public WindowPort {
public:
    bool IsAlive() override;
    void SetControlText(int controlId, const std::string& text) override;
    void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowStandardMessageBox(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool ConfirmImageDate(const std::string& dateText) override;
    void PressBurnFileButton() override;

    void SetAlive(bool alive);
    // Answers for the coming date questions, in order; true (OK) once the queue is empty.
    void QueueDateAnswer(bool goOn);
    // Called on the calling thread after each event has been recorded (outside the lock).
    void SetOnEvent(std::function<void(const WindowEvent&)> hook);

    std::vector<WindowEvent> Events() const;
    std::vector<WindowEvent> EventsOf(WindowEvent::Kind kind) const;
    std::vector<WindowEvent> Messages(uint32_t message) const;  // worker messages of one kind
    std::vector<std::string> StatusTexts() const;               // texts of control 1010, in order
    std::string LastControlText(int controlId) const;           // empty when never set
    // Waits (real time, bounded) until `done` holds over the events; false on time-out.
    bool WaitUntil(const std::function<bool(const std::vector<WindowEvent>&)>& done,
                   uint32_t timeoutMs = 20000) const;
    // Waits until a worker message of this kind has been posted.
    bool WaitForMessage(uint32_t message, uint32_t timeoutMs = 20000) const;

private:
    void Record(WindowEvent event);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<WindowEvent> m_events;
    std::deque<bool> m_dateAnswers;
    std::function<void(const WindowEvent&)> m_onEvent;
    bool m_alive = true;
};
