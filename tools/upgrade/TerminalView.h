#pragma once
// The main window on a terminal: the window logic's view, by control id, called on the
// window's thread only. Each label the logic sets is a line, the bar's position and the bytes
// of the status line are the progress line, each message box is a line answered OK, and the
// date question is asked on the terminal or answered by the options.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/DialogView.h"
#include "upgrade/CliOptions.h"
#include "upgrade/Outputs.h"
#include "upgrade/Progress.h"
#include "upgrade/Session.h"

namespace cli {

// A dialog's controls as a window without a screen keeps them: texts, lists and selections,
// read back as they were set. Boxes and dialogs are the derived view's.
class TextDialogView : public ui::DialogView {
  public:
    WindowPort* Handle() override { return nullptr; }
    void ShowItem(int, bool) override {}
    void MoveItem(int, const ui::Rect&) override {}
    void SetItemText(int id, const std::string& text) override;
    std::string GetItemText(int id) override;
    void EnableItem(int, bool) override {}
    void FillList(int id, const std::vector<std::string>& items) override;
    void SetListSelection(int id, int index) override;
    int GetListSelection(int id) override;
    ui::BarView* Bar(int) override { return nullptr; }
    void SetTitle(const std::string& title) override { m_title = title; }
    void SetOuterSize(int, int) override {}
    void SetAppIcon() override {}
    void AppendAboutEntry(int, const std::string&) override {}
    void ShowStandardBox(const std::string&) override {}
    void ShowCaptionedBox(const std::string&, const std::string&, MessageIcon) override {}
    // The command line has no close box to ask about; No keeps whatever asked going.
    bool AskQuestion(const std::string&) override { return false; }
    std::optional<std::string> ChooseFileToOpen() override { return std::nullopt; }
    int RunVersionDialog(CVersionDlg& dialog) override;
    int RunAboutDialog(CAboutDlg& dialog) override;
    void EndDialog(int) override {}

    const std::string& Title() const { return m_title; }

  private:
    std::map<int, std::string> m_texts;
    std::map<int, int> m_selections;
    std::string m_title;
};

// The progress control: hands each position the bar takes to the view.
class TerminalBar : public ui::BarView {
  public:
    explicit TerminalBar(std::function<void(int32_t position)> onPosition)
        : m_onPosition(std::move(onPosition)) {}
    void Bind(CTextProgressCtrl* bar) override { m_bar = bar; }
    bool IsAlive() const override { return true; }
    int ClientWidth() const override { return kClientWidth; }
    void Invalidate() override {}
    void PositionChanged() override;
    ui::Colour HighlightColour() const override { return {}; }
    ui::Colour WindowColour() const override { return {255, 255, 255}; }

  private:
    static constexpr int kClientWidth = 100;  // a pixel a percent
    std::function<void(int32_t)> m_onPosition;
    CTextProgressCtrl* m_bar = nullptr;
};

class TerminalView : public TextDialogView {
  public:
    TerminalView(const CliOptions& options, Outputs& out, Session& session,
                 std::function<void()> onStep = {});

    // The window port the workers reach the window through (the job's hNotifyWnd).
    void SetHandle(WindowPort* handle) { m_handle = handle; }
    WindowPort* Handle() override { return m_handle; }

    void SetItemText(int id, const std::string& text) override;
    ui::BarView* Bar(int id) override;
    void SetTitle(const std::string& title) override;
    void ShowStandardBox(const std::string& text) override;
    void ShowCaptionedBox(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;
    std::optional<std::string> ChooseFileToOpen() override;
    int RunVersionDialog(CVersionDlg& dialog) override;

  private:
    void OnBarPosition(int32_t position);
    void Box(const std::string& caption, const char* icon, const std::string& text);
    // The date question's answer and who gave it.
    bool Answer(const std::string& question, std::string& by);

    const CliOptions m_options;
    Outputs& m_out;
    Session& m_session;
    std::function<void()> m_onStep;
    WindowPort* m_handle = nullptr;
    TerminalBar m_bar;
    std::map<int, TerminalBar> m_hiddenBars;  // bars the window does not show
    ProgressMeter m_meter;
    int64_t m_sent = -1, m_total = -1;
    int m_percent = -1;
};

}  // namespace cli
