#include "upgrade/TerminalView.h"

#include <cctype>

#include "common/ControlIds.h"
#include "platform/Platform.h"
#include "ui/AboutDlg.h"
#include "ui/DialogTemplates.h"
#include "ui/TextProgressCtrl.h"
#include "ui/VersionDlg.h"

namespace cli {
namespace {

constexpr char kVersionLabelPrefix[] = "硬件版本号: ";  // what detection puts before the version

std::string TemplateText(const ui::DialogTemplate& dialog, int id) {
    for (const ui::TemplateControl& control : dialog.controls) {
        if (control.id == id) return control.text;
    }
    return "";
}

bool IsYes(std::string answer) {
    for (char& c : answer) c = char(std::tolower(static_cast<unsigned char>(c)));
    return answer == "y" || answer == "yes";
}

}  // namespace

// ---- TextDialogView ----

void TextDialogView::SetItemText(int id, const std::string& text) {
    m_texts[id] = text;
}

std::string TextDialogView::GetItemText(int id) {
    const auto found = m_texts.find(id);
    return found == m_texts.end() ? std::string() : found->second;
}

void TextDialogView::FillList(int id, const std::vector<std::string>&) {
    m_selections[id] = -1;
}

void TextDialogView::SetListSelection(int id, int index) {
    m_selections[id] = index;
}

int TextDialogView::GetListSelection(int id) {
    const auto found = m_selections.find(id);
    return found == m_selections.end() ? -1 : found->second;
}

int TextDialogView::RunVersionDialog(CVersionDlg& dialog) {
    dialog.OnCommand(kIdCancel);
    return dialog.Result();
}

int TextDialogView::RunAboutDialog(CAboutDlg& dialog) {
    dialog.OnCommand(kIdOk);
    return dialog.Result();
}

// ---- TerminalBar ----

void TerminalBar::PositionChanged() {
    if (m_bar != nullptr && m_onPosition) m_onPosition(m_bar->GetPos());
}

// ---- TerminalView ----

TerminalView::TerminalView(const CliOptions& options, Outputs& out, Session& session,
                           std::function<void()> onStep)
    : m_options(options),
      m_out(out),
      m_session(session),
      m_onStep(std::move(onStep)),
      m_bar([this](int32_t position) { OnBarPosition(position); }) {}

ui::BarView* TerminalView::Bar(int id) {
    if (id == IDC_PROGRESS_SLOT0) return &m_bar;
    if (id == IDC_PROGRESS_ALL || (id > IDC_PROGRESS_SLOT0 && id < IDC_PROGRESS_SLOT0 + 8)) {
        return &m_hiddenBars.try_emplace(id, nullptr).first->second;
    }
    return nullptr;
}

void TerminalView::SetTitle(const std::string& title) {
    TextDialogView::SetTitle(title);
    m_out.Notice(title);
}

void TerminalView::SetItemText(int id, const std::string& text) {
    TextDialogView::SetItemText(id, text);
    switch (id) {
        case IDC_MAIN_LABEL:
            if (m_onStep) m_onStep();
            m_out.Label(text);
            break;
        case IDC_HW_VERSION:
            // The label's first text names no version yet.
            if (text.rfind(kVersionLabelPrefix, 0) == 0) {
                m_out.Version(text.substr(sizeof kVersionLabelPrefix - 1), text);
            }
            break;
        case IDC_PATH_LABEL:
            if (!text.empty()) m_out.Image(text);
            break;
        case IDC_TOOL_VERSION:
            m_out.Notice(text);
            break;
        case IDC_STATUS_LINE:
            // Its texts reach --trace through the trace output, where runs of one text are
            // cut short; the bytes sent are the progress line's.
            if (ParseSentBytes(text, m_sent, m_total)) {
                const int percent = m_percent < 0 ? 0 : m_percent;
                m_out.Progress(m_meter.Update(percent, m_sent, m_total, SteadySeconds()));
            }
            break;
        default:
            break;
    }
}

// The transfer moves the bar, then puts the bytes sent on the status line: the progress is
// told with the bytes.
void TerminalView::OnBarPosition(int32_t position) {
    m_percent = position;
}

void TerminalView::Box(const std::string& caption, const char* icon, const std::string& text) {
    if (m_onStep) m_onStep();
    m_out.Box(caption, icon, text);
}

void TerminalView::ShowStandardBox(const std::string& text) {
    Box(platform::ApplicationName(), IconName(MessageIcon::Warning), text);
}

void TerminalView::ShowCaptionedBox(const std::string& text, const std::string& caption,
                                    MessageIcon icon) {
    Box(caption, IconName(icon), text);
}

std::optional<std::string> TerminalView::ChooseFileToOpen() {
    m_out.Notice(
        "the window would ask for an image file here; the command line takes the "
        "image that belongs to the card's version only");
    return std::nullopt;
}

bool TerminalView::Answer(const std::string& question, std::string& by) {
    switch (m_options.dateAnswer) {
        case DateAnswer::Yes:
            by = "--yes";
            return true;
        case DateAnswer::No:
            by = "--no";
            return false;
        case DateAnswer::Ask:
            break;
    }
    if (!InputIsTerminal() || m_session.HungUp()) {
        by = "no terminal";  // nothing old is written unattended
        return false;
    }
    m_out.Prompt(question);
    std::string answer;
    const bool typed = ReadInputLine(answer);
    m_out.PromptAnswered();
    by = typed ? "terminal" : "no answer";
    return typed && IsYes(answer);
}

// The question runs on a view of its own template: its initialisation fills in the date, then
// the answer is given as the OK or Cancel of a person.
int TerminalView::RunVersionDialog(CVersionDlg& dialog) {
    TextDialogView question;
    dialog.Attach(&question);
    dialog.OnInitDialog();
    const std::string date = question.GetItemText(IDC_VERSION_DATE);
    if (m_onStep) m_onStep();
    std::string by;
    const bool goOn =
        Answer(date + " " + TemplateText(dialog.Template(), IDC_VERSION_QUESTION), by);
    m_out.Question(date, goOn, by);
    dialog.OnCommand(goOn ? kIdOk : kIdCancel);
    dialog.Attach(nullptr);
    return dialog.Result();
}

}  // namespace cli
