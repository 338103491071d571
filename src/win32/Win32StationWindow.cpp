#include "win32/Win32StationWindow.h"

namespace win32ui {
namespace {

constexpr UINT_PTR kTickTimer = 1;

}  // namespace

Win32StationWindow::Win32StationWindow(CStationDlg& dialog)
    : Win32DialogWindow(dialog, nullptr), m_logic(dialog) {}

void Win32StationWindow::OnCreated() {
    SetTimer(Window(), kTickTimer, kStationTickMs, nullptr);
}

void Win32StationWindow::OnDestroyed() {
    KillTimer(Window(), kTickTimer);
}

bool Win32StationWindow::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
    if (message != WM_TIMER || wParam != kTickTimer) return false;
    m_logic.OnTimer();
    result = TRUE;
    return true;
}

}  // namespace win32ui
