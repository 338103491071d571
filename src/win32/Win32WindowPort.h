#pragma once
// The window port of the Win32 main window, for the whole process (the jobs that name it live
// as long): other threads reach the window the way Windows lets them. A control's text goes
// with SetDlgItemTextW, which returns once the window's thread has applied it; worker messages
// are posted; message boxes are shown on the calling thread, owned by the main window; the
// burn-file button is pressed with a button-down and a button-up that nobody waits for.

#include <windows.h>

#include <atomic>
#include <string>

#include "common/WindowPort.h"

class CDownLoad_VarroDlg;

namespace win32ui {

// Asks the date question on the window's thread: wParam points to a DateQuestion.
inline constexpr UINT kAskDateMessage = WM_APP + 0x10;
struct DateQuestion {
    std::string dateText;
    bool goOn = true;
};

class Win32WindowPort : public WindowPort {
  public:
    // The one port of the process. Created on first use, never destroyed.
    static Win32WindowPort& Instance();

    // The main window, from its creation (WM_INITDIALOG) until it is destroyed.
    void Attach(HWND window);
    void Detach();
    HWND Window() const { return m_window.load(); }

    bool IsAlive() override;
    void SetControlText(int controlId, const std::string& text) override;
    void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowStandardMessageBox(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageIcon icon) override;
    bool ConfirmImageDate(const std::string& dateText) override;
    void PressBurnFileButton() override;

  private:
    Win32WindowPort() = default;

    std::atomic<HWND> m_window{nullptr};
};

}  // namespace win32ui
