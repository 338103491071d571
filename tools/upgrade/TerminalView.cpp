/*
 * Stands in for the main window on a terminal: what the window logic sets on its controls is
 * stored and, where it matters, sent to the outputs as an event. TextDialogView is the plain store
 * of texts and selections, and TerminalView adds the reporting on top. Facts about the run are
 * gathered under m_mutex and sent as a whole after each change. The image date question is the one
 * place that may wait for a person, and without a clear yes it is answered with Cancel.
 */
#include "upgrade/TerminalView.h"

#include <cctype>
#include <cstdio>

#include "common/ControlIds.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"
#include "ui/AboutDlg.h"
#include "ui/DialogTemplates.h"
#include "ui/VersionDlg.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

std::string TemplateText(const ui::DialogTemplate& dialog, int id) {
    for (const ui::TemplateControl& control : dialog.controls) {
        if (control.id == id) return control.text;
    }
    return "";
}

// Only "y" and "yes" in either case agree; an empty line or other text means no.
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

// The entries themselves are not kept; a refilled list only loses its selection.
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
    // Nobody can be asked on this plain view, so the dialog is cancelled at once; TerminalView
    // overrides this with a real question.
    dialog.OnCommand(kIdCancel);
    return dialog.Result();
}

int TextDialogView::RunAboutDialog(CAboutDlg& dialog) {
    dialog.OnCommand(kIdOk);
    return dialog.Result();
}

// ---- TerminalView ----

TerminalView::TerminalView(const CliOptions& options, Outputs& out, Session& session,
                           std::function<void()> onStep)
    : m_options(options), m_out(out), m_session(session), m_onStep(std::move(onStep)) {}

// Only the bar of slot 0 is kept apart. The total and the seven slots after it get bars of their
// own that stay hidden, and another id gives null.
ui::BarView* TerminalView::Bar(int id) {
    if (id == IDC_PROGRESS_SLOT0) return &m_bar;
    if (id == IDC_PROGRESS_ALL || (id > IDC_PROGRESS_SLOT0 && id < IDC_PROGRESS_SLOT0 + 8)) {
        return &m_hiddenBars[id];
    }
    return nullptr;
}

void TerminalView::SetTitle(const std::string& title) {
    TextDialogView::SetTitle(title);
    m_out.Banner(title);
}

void TerminalView::SetItemText(int id, const std::string& text) {
    TextDialogView::SetItemText(id, text);
    switch (id) {
        case IDC_MAIN_LABEL:
            // Runs before the label is reported, so the hook acts ahead of the event it belongs
            // to.
            if (m_onStep) m_onStep();
            if (m_started) {
                m_out.Label(text);
            } else {
                m_out.Banner(text);
            }
            break;
        case IDC_HW_VERSION: {
            // The label's first text names no version yet; the version comes as a fact first.
            std::string version;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The swap empties m_version, so one version is reported once even if the label is
                // set again. HardwareVersion must therefore be called before the label's text, or
                // no version event goes out.
                version.swap(m_version);
            }
            if (!version.empty()) m_out.Version(version, text);
            break;
        }
        case IDC_PATH_LABEL:
            if (!text.empty()) m_out.Image(text);
            break;
        case IDC_TOOL_VERSION:
            m_out.Banner(text);
            break;
        default:
            break;
    }
}

void TerminalView::HardwareVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_version = version;
}

void TerminalView::Progress(int64_t sent, int64_t total, int percent) {
    m_out.Progress(m_meter.Update(percent, sent, total, SteadySeconds()));
}

void TerminalView::Outcome(UpgradeOutcome outcome, int code) {
    m_session.SetOutcome(outcome, code);
}

// `change` runs with m_mutex held, so it must not call back into a method that takes the lock. The
// copy lets the outputs be called after the lock is released.
void TerminalView::ChangeFacts(const std::function<void(RunFacts&)>& change) {
    RunFacts facts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_facts);
        facts = m_facts;
    }
    m_out.Facts(facts);
}

void TerminalView::PortTaken(CardPort port, const std::string& name) {
    std::string location;
    if (port == CardPort::At) {
        // The ports are listed before ChangeFacts takes the lock. A port that is not in the list
        // leaves the location empty.
        for (const platform::PortInfo& info : platform::CurrentPortSystem().ListPorts()) {
            if (info.name == name) location = info.usbLocation;
        }
    }
    ChangeFacts([&](RunFacts& facts) {
        if (port == CardPort::Download) {
            facts.downloadPort = name;
            // The location belongs to the AT port, so the one found earlier is kept when the
            // download port is taken.
            return;
        }
        facts.atPort = name;
        facts.usbLocation = location;
    });
}

void TerminalView::Configuration(const std::string& path) {
    ChangeFacts([&](RunFacts& facts) { facts.configFile = path; });
}

void TerminalView::ImageChecked(const std::string& path, uint64_t size, bool crcRead,
                                uint16_t crc) {
    char crcText[8] = "";
    // Padded to four digits: 0x1a becomes "0x001a", which with its end fits the 8 bytes. A CRC
    // that was not read stays an empty text, distinct from "0x0000".
    if (crcRead) std::snprintf(crcText, sizeof crcText, "0x%04x", unsigned(crc));
    ChangeFacts([&](RunFacts& facts) {
        facts.imageFile = path;
        facts.imageSize = size;
        facts.imageCrc = crcText;
    });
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
    m_out.Notice(Text(TextId::ChooseFileNotice));
    // No file is picked on a terminal: the caller gets the same as from a person who chose none.
    return std::nullopt;
}

// The command line's answer comes first, then a person at the terminal, and otherwise the answer
// is no. `by` records which of them decided, for the question event.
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
    // The hang-up is tested as well, since a run may carry on after its terminal has gone.
    if (!InputIsTerminal() || m_session.HungUp()) {
        by = "no terminal";  // nothing old is written unattended
        return false;
    }
    m_out.Prompt(question);
    std::string answer;
    const bool typed = ReadInputLine(answer);
    m_out.PromptAnswered();
    by = typed ? "terminal" : "no answer";
    // Input that ends before a line was read counts as no, whatever is left in `answer`.
    return typed && IsYes(answer);
}

// The question runs on a view of its own template: its initialisation fills in the date, then
// the answer is given as the OK or Cancel of a person.
int TerminalView::RunVersionDialog(CVersionDlg& dialog) {
    // A separate view takes the dialog's texts, so the date does not land among the main window's
    // controls, where SetItemText would also report it.
    TextDialogView question;
    dialog.Attach(&question);
    dialog.OnInitDialog();
    // Can be read only after OnInitDialog, which puts the date into the attached view.
    const std::string date = question.GetItemText(IDC_VERSION_DATE);
    if (m_onStep) m_onStep();
    std::string by;
    const bool goOn =
        Answer(date + " " + TemplateText(dialog.Template(), IDC_VERSION_QUESTION), by);
    m_out.Question(date, goOn, by);
    dialog.OnCommand(goOn ? kIdOk : kIdCancel);
    // `question` ends with this method, so the dialog must let go of it first or keep a dangling
    // pointer.
    dialog.Attach(nullptr);
    return dialog.Result();
}

}  // namespace cli
