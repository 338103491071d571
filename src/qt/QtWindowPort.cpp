#include "qt/QtWindowPort.h"

#include <QCoreApplication>

#include "common/ControlIds.h"
#include "qt/QtMainWindow.h"
#include "ui/DownLoad_VarroDlg.h"

QtWindowPort& QtWindowPort::Instance() {
    // Jobs keep pointing at the port after the window has gone; it is never freed.
    static QtWindowPort* const port = new QtWindowPort();
    return *port;
}

QEvent::Type QtWindowPort::CallEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void QtWindowPort::Attach(QtMainWindow* window) {
    m_window = window;
    // Under the queue's lock: the window detaches under it first as it goes, so the event is
    // posted to a live window, and the window's end drops it.
    m_calls.Open(window->MainDialog(),
                 [window] { QCoreApplication::postEvent(window, new QEvent(CallEventType())); });
}

void QtWindowPort::Detach(QtMainWindow* window) {
    if (m_window != window) return;
    m_window = nullptr;
    m_calls.Close();
}

void QtWindowPort::RunNextCall() {
    m_calls.RunNext();
}

bool QtWindowPort::IsAlive() {
    return m_calls.IsOpen();
}

bool QtWindowPort::WaitForCallsWaiting(int count, uint32_t boundMs) {
    return m_calls.WaitForCallsWaiting(count, boundMs);
}

void QtWindowPort::SetControlText(int controlId, const std::string& text) {
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { logic.SetItemText(controlId, text); });
}

void QtWindowPort::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    m_calls.Post([=](CDownLoad_VarroDlg& logic) { logic.WindowProc(message, wParam, lParam); });
}

void QtWindowPort::ShowStandardMessageBox(const std::string& text) {
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { logic.ShowStandardBox(text); });
}

void QtWindowPort::ShowMessageBox(const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { logic.ShowCaptionedBox(text, caption, icon); });
}

bool QtWindowPort::ConfirmImageDate(const std::string& dateText) {
    // A window that has gone cannot ask: the image is then taken as it is, as with no window.
    bool goOn = true;
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { goOn = logic.AskDate(dateText); });
    return goOn;
}

void QtWindowPort::PressBurnFileButton() {
    // A press reaches the command even while the button is disabled.
    m_calls.Post([](CDownLoad_VarroDlg& logic) { logic.OnCommand(IDC_BURN_FILE); });
}
