#pragma once
// The window port on the terminal: the window's loop as the workers reach it, and one thing
// the terminal adds. Where the window would stay open with nothing more to happen (a failed
// download that the supervisor does not end, an image that is not accepted), nobody is there
// to close it: the run ends here, after the window's own message, with exit code 1.

#include "common/WindowPort.h"
#include "ui/MessageLoop.h"
#include "upgrade/Outputs.h"

namespace cli {

class TerminalPort : public WindowPort {
  public:
    TerminalPort(ui::MessageLoop& loop, Outputs& out) : m_loop(loop), m_out(out) {}

    bool IsAlive() override { return m_loop.IsAlive(); }
    void SetControlText(int controlId, const std::string& text) override {
        m_loop.SetControlText(controlId, text);
    }
    void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowStandardMessageBox(const std::string& text) override {
        m_loop.ShowStandardMessageBox(text);
    }
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageIcon icon) override {
        m_loop.ShowMessageBox(text, caption, icon);
    }
    bool ConfirmImageDate(const std::string& dateText) override {
        return m_loop.ConfirmImageDate(dateText);
    }
    void PressBurnFileButton() override;

  private:
    // On the window's thread, after the window has handled what came before.
    void EndIfStopped(bool stopped);

    ui::MessageLoop& m_loop;
    Outputs& m_out;
};

inline constexpr char kLeftOpenText[] =
    "the window would stay open here with nothing more to do: ended with exit code 1";

}  // namespace cli
