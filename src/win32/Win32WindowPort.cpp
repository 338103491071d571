#include "win32/Win32WindowPort.h"

#include "common/ControlIds.h"
#include "ui/DownLoad_VarroDlg.h"

namespace win32ui {

Win32WindowPort& Win32WindowPort::Instance() {
    static Win32WindowPort* port = new Win32WindowPort;  // never destroyed: jobs name it
    return *port;
}

void Win32WindowPort::Attach(HWND window, CDownLoad_VarroDlg& logic) {
    m_window.store(window);
    m_calls.Open(logic, [window] { PostMessageW(window, kPortCallMessage, 0, 0); });
}

void Win32WindowPort::Detach() {
    m_calls.Close();
    m_window.store(nullptr);
}

bool Win32WindowPort::IsAlive() {
    const HWND window = m_window.load();
    return m_calls.IsOpen() && window != nullptr && IsWindow(window);
}

void Win32WindowPort::SetControlText(int controlId, const std::string& text) {
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { logic.SetItemText(controlId, text); });
}

void Win32WindowPort::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    m_calls.Post([=](CDownLoad_VarroDlg& logic) { logic.WindowProc(message, wParam, lParam); });
}

void Win32WindowPort::ShowStandardMessageBox(const std::string& text) {
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { logic.ShowStandardBox(text); });
}

void Win32WindowPort::ShowMessageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon) {
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { logic.ShowCaptionedBox(text, caption, icon); });
}

// A window that has gone cannot ask: the image is then taken as it is, as with no window.
bool Win32WindowPort::ConfirmImageDate(const std::string& dateText) {
    bool goOn = true;
    m_calls.Send([&](CDownLoad_VarroDlg& logic) { goOn = logic.AskDate(dateText); });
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
