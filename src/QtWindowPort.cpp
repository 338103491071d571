#include "QtWindowPort.h"

#include <QCoreApplication>
#include <QThread>
#include <memory>

#include "DownLoad_VarroDlg.h"
#include "WindowEvents.h"
#include "platform/Platform.h"

QtWindowPort& QtWindowPort::Instance() {
    // Jobs keep pointing at the port after the window has gone; it is never freed.
    static QtWindowPort* const port = new QtWindowPort();
    return *port;
}

void QtWindowPort::Attach(CDownLoad_VarroDlg* dialog) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialog = dialog;
}

void QtWindowPort::Detach(CDownLoad_VarroDlg* dialog) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dialog == dialog) m_dialog = nullptr;
}

bool QtWindowPort::IsAlive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dialog != nullptr;
}

bool QtWindowPort::RunOnGuiThread(const std::function<void(CDownLoad_VarroDlg&)>& call) {
    auto pending = std::make_shared<PendingCall>();
    CDownLoad_VarroDlg* direct = nullptr;
    {
        // The window is destroyed on the GUI thread, which detaches it under this lock
        // first: the event below is posted to a live window, and the window's end drops it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dialog == nullptr) return false;
        if (QThread::currentThread() == m_dialog->thread()) {
            direct = m_dialog;
        } else {
            QCoreApplication::postEvent(m_dialog, new PortCallEvent(call, pending));
        }
    }
    if (direct != nullptr) {
        call(*direct);
        return true;
    }
    pending->Wait();
    return true;
}

void QtWindowPort::Post(QEvent* event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dialog == nullptr) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(m_dialog, event);
}

void QtWindowPort::SetControlText(int controlId, const std::string& text) {
    RunOnGuiThread([&](CDownLoad_VarroDlg& dialog) { dialog.SetItemText(controlId, text); });
}

void QtWindowPort::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    Post(new WorkerMessageEvent(message, wParam, lParam));
}

void QtWindowPort::ShowStandardMessageBox(const std::string& text) {
    RunOnGuiThread([&](CDownLoad_VarroDlg& dialog) {
        dialog.ShowBox(text, platform::ApplicationName(), MessageIcon::Warning);
    });
}

void QtWindowPort::ShowMessageBox(const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
    RunOnGuiThread([&](CDownLoad_VarroDlg& dialog) { dialog.ShowBox(text, caption, icon); });
}

bool QtWindowPort::ConfirmImageDate(const std::string& dateText) {
    // A window that has gone cannot ask: the image is then taken as it is, as with no window.
    bool goOn = true;
    RunOnGuiThread([&](CDownLoad_VarroDlg& dialog) { goOn = dialog.AskDate(dateText); });
    return goOn;
}

void QtWindowPort::PressBurnFileButton() {
    Post(new BurnPressEvent());
}
