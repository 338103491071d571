#pragma once
// The window port of the Win32 main window, for the whole process (the jobs that name it live
// as long). Labels, boxes and the date question go to the window's logic on the window's thread
// (sent, so the caller goes on once they are done; from that thread itself they run at once);
// worker messages are posted; the burn-file button is pressed with a button-down and a
// button-up that nobody waits for.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "common/WindowPort.h"

class CDownLoad_VarroDlg;

namespace win32ui {

// Runs a call of the port on the window's thread: wParam points to a PortCall.
inline constexpr UINT kPortCallMessage = WM_APP + 0x10;
using PortCall = std::function<void(CDownLoad_VarroDlg&)>;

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
    // False when there is no window, or it went before the call could run.
    bool RunOnWindowThread(const PortCall& call);

    std::atomic<HWND> m_window{nullptr};
};

}  // namespace win32ui
