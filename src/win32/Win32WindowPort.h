#pragma once
// The window port of the Win32 main window, for the whole process (the jobs that name it live
// as long). Labels, boxes, the date question and worker messages go through the window logic's
// call queue, whose calls the window's thread runs as it wakes (a waiting call from another
// thread returns once done; from that thread itself it runs at once); the burn-file button is
// pressed with a button-down and a button-up that nobody waits for.

#include <windows.h>

#include <atomic>
#include <string>

#include "common/WindowPort.h"
#include "ui/CallQueue.h"

class CDownLoad_VarroDlg;

namespace win32ui {

// Wakes the window's thread for the next call of the port.
inline constexpr UINT kPortCallMessage = WM_APP + 0x10;

class Win32WindowPort : public WindowPort {
  public:
    // The one port of the process. Created on first use, never destroyed.
    static Win32WindowPort& Instance();

    // The main window, from its creation (WM_INITDIALOG) until it is destroyed; on the
    // window's thread.
    void Attach(HWND window, CDownLoad_VarroDlg& logic);
    void Detach();
    HWND Window() const { return m_window.load(); }
    // On kPortCallMessage.
    void RunNextCall() { m_calls.RunNext(); }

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
    ui::CallQueue m_calls;
};

}  // namespace win32ui
