#pragma once
// The Win32 window of the main window's logic (CDownLoad_VarroDlg, template 102): the target
// of the window port, the worker messages handed to the logic, the about entry of the system
// menu, and the icon drawn while minimised.

#include <windows.h>

#include "ui/DownLoad_VarroDlg.h"
#include "win32/Win32DialogWindow.h"

namespace win32ui {

class Win32MainWindow : public Win32DialogWindow {
  public:
    // Without an owner: the application's main window.
    explicit Win32MainWindow(CDownLoad_VarroDlg& dialog);

    WindowPort* Handle() override;

  protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    void PaintMinimised();

    CDownLoad_VarroDlg& m_logic;
    HICON m_hAppIcon;
};

// Runs the main window on the calling thread, which is then the window's thread.
class Win32FrontEnd : public ui::FrontEnd {
  public:
    int RunModal(CDownLoad_VarroDlg& dialog) override;
};

}  // namespace win32ui
