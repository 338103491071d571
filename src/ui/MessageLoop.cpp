/*
 * Runs one dialog on the thread that calls RunModal and lets other threads reach it by queueing
 * closures in m_calls. Methods built on Send wait for their closure to run, while those built on
 * Post return without waiting. The queue opens before the dialog is attached and initialised, and
 * it closes before the view is detached.
 */
#include "ui/MessageLoop.h"

#include <chrono>

#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "ui/DownLoad_VarroDlg.h"

namespace ui {

MessageLoop::MessageLoop(DialogView& view) : m_view(view) {}

MessageLoop::~MessageLoop() = default;

int MessageLoop::RunModal(CDownLoad_VarroDlg& dialog) {
    m_calls.Open(dialog);
    WindowPort* handle = m_view.Handle();
    SetMainWindow(handle);
    dialog.Attach(&m_view);
    dialog.OnInitDialog();
    while (!dialog.HasEnded()) {
        m_calls.WaitForCall();
        m_calls.RunNext();
    }
    // The window has gone: nothing reaches it any more, and whoever waits goes on.
    m_calls.Close();
    dialog.Attach(nullptr);
    // Cleared only while it is still this run's handle, so a main window that was set in the
    // meantime stays.
    if (GetMainWindow() == handle) SetMainWindow(nullptr);
    return dialog.Result();
}

bool MessageLoop::Send(const Call& call) {
    return m_calls.Send(call);
}

bool MessageLoop::Post(Call call) {
    return m_calls.Post(std::move(call));
}

bool MessageLoop::WaitForCallsWaiting(int count, uint32_t boundMs) {
    return m_calls.WaitForCallsWaiting(count, boundMs);
}

bool MessageLoop::IsAlive() {
    return m_calls.IsOpen();
}

void MessageLoop::SetControlText(int controlId, const std::string& text) {
    Send([&](CDownLoad_VarroDlg& dialog) { dialog.SetItemText(controlId, text); });
}

void MessageLoop::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    // Copies its arguments, since the caller may have returned before the closure runs. The
    // closures given to Send can refer to the caller's variables because the caller waits.
    Post([=](CDownLoad_VarroDlg& dialog) { dialog.WindowProc(message, wParam, lParam); });
}

void MessageLoop::ShowStandardMessageBox(const std::string& text) {
    Send([&](CDownLoad_VarroDlg& dialog) { dialog.ShowStandardBox(text); });
}

void MessageLoop::ShowMessageBox(const std::string& text, const std::string& caption,
                                 MessageIcon icon) {
    Send([&](CDownLoad_VarroDlg& dialog) { dialog.ShowCaptionedBox(text, caption, icon); });
}

bool MessageLoop::ConfirmImageDate(const std::string& dateText) {
    // A window that has gone cannot ask: the image is then taken as it is, as with no window.
    bool goOn = true;
    Send([&](CDownLoad_VarroDlg& dialog) { goOn = dialog.AskDate(dateText); });
    return goOn;
}

void MessageLoop::PressBurnFileButton() {
    Post([](CDownLoad_VarroDlg& dialog) { dialog.OnCommand(IDC_BURN_FILE); });
}

}  // namespace ui
