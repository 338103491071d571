#include "win32/Win32MainWindow.h"

#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/WorkerMessages.h"
#include "win32/NoWindow.h"
#include "win32/PathLabel.h"
#include "win32/Win32WindowPort.h"

namespace win32ui {
namespace {

bool IsWorkerMessage(UINT message) {
    return message == WM_DL_PROGRESS || message == WM_DL_OPEN_FAILED ||
           message == WM_DL_CONNECTED || message == WM_DL_LINK_ERROR ||
           message == WM_DL_DEVICE_ERROR;
}

}  // namespace

Win32MainWindow::Win32MainWindow(CDownLoad_VarroDlg& dialog)
    : Win32DialogWindow(dialog, nullptr),
      m_logic(dialog),
      m_hAppIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIdrMainFrame))) {}

WindowPort* Win32MainWindow::Handle() {
    return &Win32WindowPort::Instance();
}

void Win32MainWindow::OnCreated() {
    MakePathLabel(GetDlgItem(Window(), IDC_PATH_LABEL));
    Win32WindowPort::Instance().Attach(Window(), m_logic);
    SetMainWindow(&Win32WindowPort::Instance());
}

void Win32MainWindow::OnDestroyed() {
    // Another port may have been registered in the meantime; that one is left in place.
    if (GetMainWindow() == &Win32WindowPort::Instance()) SetMainWindow(nullptr);
    Win32WindowPort::Instance().Detach();
}

bool Win32MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    if (IsWorkerMessage(message)) {
        m_logic.WindowProc(message, intptr_t(wParam), intptr_t(lParam));
        result = TRUE;
        return true;
    }
    switch (message) {
        case kPortCallMessage:
            Win32WindowPort::Instance().RunNextCall();
            result = TRUE;
            return true;
        case WM_PAINT:
            if (!IsIconic(Window())) return false;
            PaintMinimised();
            result = TRUE;
            return true;
        case WM_QUERYDRAGICON:
            // One of the messages whose answer a dialog procedure returns itself.
            result = reinterpret_cast<INT_PTR>(m_hAppIcon);
            return true;
        default:
            return false;
    }
}

// The icon in the middle of the client area.
void Win32MainWindow::PaintMinimised() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(Window(), &paint);
    SendMessageW(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(Window(), &client);
    // With a client 160 pixels wide and a 32-pixel icon, x is (160 - 32 + 1) / 2 = 64.
    const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hAppIcon);
    EndPaint(Window(), &paint);
}

int Win32FrontEnd::RunModal(CDownLoad_VarroDlg& dialog) {
    Win32MainWindow window(dialog);
    const int result = window.RunModal();
    if (result == -1) EndWithoutWindow(GetLastError());
    return result;
}

}  // namespace win32ui
