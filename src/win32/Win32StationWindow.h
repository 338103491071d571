#pragma once
// The Win32 window of the station window's logic (CStationDlg, template 130): the logic's
// timer, every kStationTickMs on the window's thread for as long as the window is there, also
// while a question or the folder chooser is up over it.

#include <windows.h>

#include "ui/StationDlg.h"
#include "win32/Win32DialogWindow.h"

namespace win32ui {

class Win32StationWindow : public Win32DialogWindow {
  public:
    // Without an owner: the application's main window.
    explicit Win32StationWindow(CStationDlg& dialog);

  protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    CStationDlg& m_logic;
};

}  // namespace win32ui
