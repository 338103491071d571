#include "qt/QtWindowPort.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <memory>

#include "qt/QtMainWindow.h"
#include "qt/WindowEvents.h"
#include "ui/DownLoad_VarroDlg.h"

QtWindowPort& QtWindowPort::Instance() {
    // Jobs keep pointing at the port after the window has gone; it is never freed.
    static QtWindowPort* const port = new QtWindowPort();
    return *port;
}

void QtWindowPort::Attach(QtMainWindow* window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = window;
}

void QtWindowPort::Detach(QtMainWindow* window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window == window) m_window = nullptr;
}

bool QtWindowPort::IsAlive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_window != nullptr;
}

bool QtWindowPort::RunOnGuiThread(const std::function<void(QtMainWindow&)>& call) {
    auto pending = std::make_shared<PendingCall>();
    QtMainWindow* direct = nullptr;
    {
        // The window is destroyed on the GUI thread, which detaches it under this lock
        // first: the event below is posted to a live window, and the window's end drops it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_window == nullptr) return false;
        if (QThread::currentThread() == m_window->thread()) {
            direct = m_window;
        } else {
            QCoreApplication::postEvent(m_window, new PortCallEvent(call, pending));
            ++m_callsWaiting;
            m_waitingChanged.notify_all();
        }
    }
    if (direct != nullptr) {
        call(*direct);
        return true;
    }
    pending->Wait();
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_callsWaiting;
    return true;
}

bool QtWindowPort::WaitForCallsWaiting(int count, uint32_t boundMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_waitingChanged.wait_for(lock, std::chrono::milliseconds(boundMs),
                                     [&] { return m_callsWaiting >= count; });
}

void QtWindowPort::Post(QEvent* event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_window == nullptr) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(m_window, event);
}

void QtWindowPort::SetControlText(int controlId, const std::string& text) {
    RunOnGuiThread([&](QtMainWindow& window) { window.MainDialog().SetItemText(controlId, text); });
}

void QtWindowPort::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    Post(new WorkerMessageEvent(message, wParam, lParam));
}

void QtWindowPort::ShowStandardMessageBox(const std::string& text) {
    RunOnGuiThread([&](QtMainWindow& window) { window.MainDialog().ShowStandardBox(text); });
}

void QtWindowPort::ShowMessageBox(const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
    RunOnGuiThread(
        [&](QtMainWindow& window) { window.MainDialog().ShowCaptionedBox(text, caption, icon); });
}

bool QtWindowPort::ConfirmImageDate(const std::string& dateText) {
    // A window that has gone cannot ask: the image is then taken as it is, as with no window.
    bool goOn = true;
    RunOnGuiThread([&](QtMainWindow& window) { goOn = window.MainDialog().AskDate(dateText); });
    return goOn;
}

void QtWindowPort::PressBurnFileButton() {
    Post(new BurnPressEvent());
}
