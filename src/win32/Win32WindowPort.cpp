#include "win32/Win32WindowPort.h"

#include "common/ControlIds.h"
#include "ui/DownLoad_VarroDlg.h"

namespace win32ui {

Win32WindowPort& Win32WindowPort::Instance() {
    static Win32WindowPort* port = new Win32WindowPort;  // never destroyed: jobs name it
    return *port;
}

void Win32WindowPort::Attach(HWND window) {
    m_window.store(window);
}

void Win32WindowPort::Detach() {
    m_window.store(nullptr);
}

bool Win32WindowPort::IsAlive() {
    const HWND window = m_window.load();
    return window != nullptr && IsWindow(window);
}

bool Win32WindowPort::RunOnWindowThread(const PortCall& call) {
    const HWND window = m_window.load();
    if (window == nullptr) return false;
    // The window's own thread gets the call at once; another waits until it has run.
    return SendMessageW(window, kPortCallMessage, reinterpret_cast<WPARAM>(&call), 0) != 0;
}

void Win32WindowPort::SetControlText(int controlId, const std::string& text) {
    RunOnWindowThread([&](CDownLoad_VarroDlg& logic) { logic.SetItemText(controlId, text); });
}

void Win32WindowPort::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (const HWND window = m_window.load()) {
        PostMessageW(window, message, WPARAM(wParam), LPARAM(lParam));
    }
}

void Win32WindowPort::ShowStandardMessageBox(const std::string& text) {
    RunOnWindowThread([&](CDownLoad_VarroDlg& logic) { logic.ShowStandardBox(text); });
}

void Win32WindowPort::ShowMessageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon) {
    RunOnWindowThread(
        [&](CDownLoad_VarroDlg& logic) { logic.ShowCaptionedBox(text, caption, icon); });
}

// A window that has gone cannot ask: the image is then taken as it is, as with no window.
bool Win32WindowPort::ConfirmImageDate(const std::string& dateText) {
    bool goOn = true;
    RunOnWindowThread([&](CDownLoad_VarroDlg& logic) { goOn = logic.AskDate(dateText); });
    return goOn;
}

// At point 0, 0 of the button; the button turns the pair into a click on the window's thread.
void Win32WindowPort::PressBurnFileButton() {
    const HWND window = m_window.load();
    const HWND button = window != nullptr ? GetDlgItem(window, IDC_BURN_FILE) : nullptr;
    if (button == nullptr) return;
    SendNotifyMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    SendNotifyMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
}

}  // namespace win32ui
