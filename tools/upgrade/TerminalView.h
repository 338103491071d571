#pragma once
// The main window on a terminal: the window logic's view, by control id, called on the
// window's thread, and the sink of the core's facts. Each label the logic sets is a line, the
// bytes sent are the progress line, each message box is a line answered OK, the date question
// is asked on the terminal or answered by the options, and the outcome goes to the session.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/UpgradeFacts.h"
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
    void SetItemColour(int, const ui::Colour&) override {}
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
    std::optional<std::string> ChooseFolder() override { return std::nullopt; }
    int RunVersionDialog(CVersionDlg& dialog) override;
    int RunAboutDialog(CAboutDlg& dialog) override;
    void EndDialog(int) override {}

    const std::string& Title() const { return m_title; }

  private:
    std::map<int, std::string> m_texts;
    std::map<int, int> m_selections;
    std::string m_title;
};

// The progress control, which the terminal does not draw: the progress comes as a fact.
class TerminalBar : public ui::BarView {
  public:
    void Bind(CTextProgressCtrl*) override {}
    bool IsAlive() const override { return true; }
    int ClientWidth() const override { return kClientWidth; }
    void Invalidate() override {}
    void PositionChanged() override {}
    ui::Colour HighlightColour() const override { return {}; }
    ui::Colour WindowColour() const override { return {255, 255, 255}; }

  private:
    static constexpr int kClientWidth = 100;  // a pixel a percent
};

class TerminalView : public TextDialogView, public UpgradeFacts {
  public:
    TerminalView(const CliOptions& options, Outputs& out, Session& session,
                 std::function<void()> onStep = {});

    // The window's initialisation is over and the upgrade starts: what the window says from
    // here on is no more its banner.
    void UpgradeStarts() { m_started = true; }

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

    // The core's facts, on the thread that decided each.
    void HardwareVersion(const std::string& version) override;
    void Progress(int64_t sent, int64_t total, int percent) override;
    void Outcome(UpgradeOutcome outcome, int code) override;
    void PortTaken(CardPort port, const std::string& name) override;
    void Configuration(const std::string& path) override;
    void ImageChecked(const std::string& path, uint64_t size, bool crcRead, uint16_t crc) override;

  private:
    void Box(const std::string& caption, const char* icon, const std::string& text);
    // Changes the facts under the lock and says them all.
    void ChangeFacts(const std::function<void(RunFacts&)>& change);
    // The date question's answer and who gave it.
    bool Answer(const std::string& question, std::string& by);

    const CliOptions m_options;
    Outputs& m_out;
    Session& m_session;
    std::function<void()> m_onStep;
    WindowPort* m_handle = nullptr;
    bool m_started = false;  // the window's thread only
    TerminalBar m_bar;
    std::map<int, TerminalBar> m_hiddenBars;  // bars the window does not show
    ProgressMeter m_meter;                    // the transfer's thread only
    std::mutex m_mutex;
    std::string m_version;  // under m_mutex: the card's, said with the label that shows it
    RunFacts m_facts;       // under m_mutex
};

}  // namespace cli
