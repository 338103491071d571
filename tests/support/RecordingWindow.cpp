#include "support/RecordingWindow.h"

#include <chrono>

#include "common/ControlIds.h"
#include "ui/AboutDlg.h"
#include "ui/TextProgressCtrl.h"
#include "ui/VersionDlg.h"

using Kind = WindowEvent::Kind;

namespace {

constexpr int kBorderWidth = 1;
constexpr int kCaptionBufferSize = 1024;

WindowEvent MakeEvent(Kind kind, int controlId = 0) {
    WindowEvent event;
    event.kind = kind;
    event.controlId = controlId;
    return event;
}

bool IsBar(ui::ControlKind kind) {
    return kind == ui::ControlKind::ProgressBar || kind == ui::ControlKind::ProgressBarBordered;
}

}  // namespace

// The pointer is cleared before the control is detached, so a call back into this view during
// Attach finds no bar to notify.
RecordingBar::~RecordingBar() {
    if (CTextProgressCtrl* bar = m_bar) {
        m_bar = nullptr;
        bar->Attach(nullptr);
    }
}

void RecordingBar::Resize(int clientWidth) {
    // An unchanged width sends no OnSize, so moving a bar without resizing it does not reach the
    // control.
    if (clientWidth == m_clientWidth) return;
    m_clientWidth = clientWidth;
    if (m_bar != nullptr) m_bar->OnSize();
}

void RecordingBar::SetWindowTextOf(const std::string& text) {
    if (m_bar != nullptr) m_bar->OnSetText(text);
}

RecordingWindow::RecordingWindow(const ui::DialogTemplate& dialogTemplate)
    : m_title(dialogTemplate.caption) {
    for (const ui::TemplateControl& source : dialogTemplate.controls) {
        // When a template uses an id more than once, only the first control is kept; later ones
        // cannot be reached by id.
        if (m_controls.count(source.id) != 0) continue;
        Control& control = m_controls[source.id];
        const ui::UnitRect& r = source.rect;
        control.rect = {r.x, r.y, r.width, r.height};
        if (IsBar(source.kind)) {
            // A bar's template text is the control's, never its caption.
            control.bordered = source.kind == ui::ControlKind::ProgressBarBordered;
            // The border takes one unit on each side: a bordered bar 200 wide gets a client width
            // of 198, a plain one keeps 200.
            const int border = control.bordered ? 2 * kBorderWidth : 0;
            control.bar = std::make_unique<RecordingBar>(r.width - border);
        } else {
            control.text = source.text;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The window port.

WindowPort* RecordingWindow::Target() const {
    // The pointer is copied under the lock and used after it is released, so a target has to
    // outlive calls that already fetched it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_forward;
}

// This window's own flag decides first: once it is false the target is not asked. With the flag
// set, a target that is not alive still makes the answer false.
bool RecordingWindow::IsAlive() {
    WindowPort* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_alive) return false;
        target = m_forward;
    }
    return target == nullptr || target->IsAlive();
}

void RecordingWindow::SetAlive(bool alive) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alive = alive;
}

void RecordingWindow::Forward(WindowPort* target) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_forward = target;
}

// The event is stored before waiters wake and before the hook runs, so both find it in the list.
// The hook is copied under the lock and called without it, on the recording thread, which lets it
// read this recorder or cause further events. A copy already taken still runs after SetOnEvent
// replaces the hook.
void RecordingWindow::Record(WindowEvent event) {
    std::function<void(const WindowEvent&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        hook = m_onEvent;
    }
    m_changed.notify_all();
    if (hook) hook(event);
}

void RecordingWindow::SetControlText(int controlId, const std::string& text) {
    // With a target set, the text is passed on and no event is added here; LastControlText then
    // sees it only if the target's work leads back to SetItemText.
    if (WindowPort* target = Target()) {
        target->SetControlText(controlId, text);
        return;
    }
    WindowEvent event = MakeEvent(Kind::ControlText, controlId);
    event.text = text;
    Record(event);
}

void RecordingWindow::PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    WindowEvent event = MakeEvent(Kind::WorkerMessage);
    event.message = message;
    event.wParam = wParam;
    event.lParam = lParam;
    // Recorded before forwarding, so WaitForMessage works with or without a target, and can return
    // before the target has received the message.
    Record(event);
    if (WindowPort* target = Target()) target->PostWorkerMessage(message, wParam, lParam);
}

void RecordingWindow::ShowStandardMessageBox(const std::string& text) {
    if (WindowPort* target = Target()) {
        target->ShowStandardMessageBox(text);
        return;
    }
    // Port and view boxes end in the same function, so a test finds both under one event kind.
    ShowStandardBox(text);
}

void RecordingWindow::ShowMessageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon) {
    if (WindowPort* target = Target()) {
        target->ShowMessageBox(text, caption, icon);
        return;
    }
    ShowCaptionedBox(text, caption, icon);
}

bool RecordingWindow::NextDateAnswer() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty queue means "go on", so a test queues an answer only to refuse or to mix replies.
    // AskQuestion has the opposite default.
    if (m_dateAnswers.empty()) return true;
    const bool answer = m_dateAnswers.front();
    m_dateAnswers.pop_front();
    return answer;
}

bool RecordingWindow::ConfirmImageDate(const std::string& dateText) {
    if (WindowPort* target = Target()) return target->ConfirmImageDate(dateText);
    // The answer is taken before the event is recorded, so an answer queued by the hook applies to
    // the next question, not to this one.
    const bool answer = NextDateAnswer();
    WindowEvent event = MakeEvent(Kind::DateQuestion);
    event.text = dateText;
    Record(event);
    return answer;
}

void RecordingWindow::PressBurnFileButton() {
    // The hook sees the press before the target does.
    Record(MakeEvent(Kind::BurnPress));
    if (WindowPort* target = Target()) target->PressBurnFileButton();
}

// ---------------------------------------------------------------------------------------------
// The view.

RecordingWindow::Control* RecordingWindow::Find(int id) {
    // Takes no lock itself: callers hold m_mutex, and locking again here would deadlock.
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : &found->second;
}

const RecordingWindow::Control* RecordingWindow::Find(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : &found->second;
}

void RecordingWindow::ShowItem(int id, bool show) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An unknown id changes no state, yet the event is still recorded, as in the other item
        // setters.
        if (Control* control = Find(id)) control->shown = show;
    }
    WindowEvent event = MakeEvent(Kind::Show, id);
    event.on = show;
    Record(event);
}

void RecordingWindow::MoveItem(int id, const ui::Rect& rect) {
    RecordingBar* bar = nullptr;
    int clientWidth = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Control* control = Find(id)) {
            control->rect = rect;
            // The bar pointer stays usable after the lock is released because controls are added
            // only in the constructor and their bars are not replaced.
            bar = control->bar.get();
            clientWidth = rect.width - (control->bordered ? 2 * kBorderWidth : 0);
        }
    }
    // Called outside the lock, since the control's OnSize may call back into this window. A
    // bordered bar moved to a width of 102 is resized to 100.
    if (bar != nullptr) bar->Resize(clientWidth);
    WindowEvent event = MakeEvent(Kind::Move, id);
    event.rect = rect;
    Record(event);
}

void RecordingWindow::SetItemText(int id, const std::string& text) {
    RecordingBar* bar = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Control* control = Find(id)) {
            control->text = text;
            bar = control->bar.get();
        }
    }
    // The bar's control gets the text through OnSetText, outside the lock; GetItemText later asks
    // that control rather than reading the stored text.
    if (bar != nullptr) bar->SetWindowTextOf(text);
    WindowEvent event = MakeEvent(Kind::ControlText, id);
    event.text = text;
    Record(event);
}

std::string RecordingWindow::GetItemText(int id) {
    // BarOf takes and releases the lock itself, so it has to be called before the lock below.
    RecordingBar* bar = BarOf(id);
    if (bar != nullptr) {
        // A bar answers with its caption.
        if (bar->Bound() == nullptr) return {};
        char caption[kCaptionBufferSize];
        // The array's full size, 1024, is passed as the limit for the caption.
        bar->Bound()->OnGetText(caption, sizeof caption);
        return caption;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    return control == nullptr ? std::string() : control->text;
}

void RecordingWindow::EnableItem(int id, bool enable) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Control* control = Find(id)) control->enabled = enable;
    }
    WindowEvent event = MakeEvent(Kind::Enable, id);
    event.on = enable;
    Record(event);
}

void RecordingWindow::SetItemColour(int id, const ui::Colour& colour) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Control* control = Find(id)) control->colour = colour;
    }
    WindowEvent event = MakeEvent(Kind::Colour, id);
    event.colour = colour;
    Record(event);
}

void RecordingWindow::FillList(int id, const std::vector<std::string>& items) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Control* control = Find(id)) {
            control->items = items;
            // Refilling drops the old selection, with no ListSelect event for it; -1 is what
            // GetListSelection returns until an index is set.
            control->selection = -1;
        }
    }
    WindowEvent event = MakeEvent(Kind::ListFill, id);
    event.items = items;
    Record(event);
}

void RecordingWindow::SetListSelection(int id, int index) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Control* control = Find(id)) control->selection = index;
    }
    WindowEvent event = MakeEvent(Kind::ListSelect, id);
    event.value = index;
    Record(event);
}

int RecordingWindow::GetListSelection(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    // An unknown id and a list without a selection both give -1.
    return control == nullptr ? -1 : control->selection;
}

ui::BarView* RecordingWindow::Bar(int id) {
    return BarOf(id);
}

// Locks on its own, so it must not be called with m_mutex held. The result is null for an unknown
// id as well as for a control that is not a bar.
RecordingBar* RecordingWindow::BarOf(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    return control == nullptr ? nullptr : control->bar.get();
}

void RecordingWindow::SetTitle(const std::string& title) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_title = title;
    }
    WindowEvent event = MakeEvent(Kind::Title);
    event.text = title;
    Record(event);
}

void RecordingWindow::SetOuterSize(int width, int height) {
    WindowEvent event = MakeEvent(Kind::OuterSize);
    // The size is kept only in the event, as a rectangle at 0, 0; no control moves.
    event.rect = {0, 0, width, height};
    Record(event);
}

void RecordingWindow::SetAppIcon() {
    Record(MakeEvent(Kind::AppIcon));
}

void RecordingWindow::AppendAboutEntry(int commandId, const std::string& text) {
    WindowEvent event = MakeEvent(Kind::AboutEntry);
    event.value = commandId;
    event.text = text;
    Record(event);
}

void RecordingWindow::ShowStandardBox(const std::string& text) {
    WindowEvent event = MakeEvent(Kind::StandardBox);
    event.text = text;
    event.icon = MessageIcon::Warning;
    Record(event);
}

void RecordingWindow::ShowCaptionedBox(const std::string& text, const std::string& caption,
                                       MessageIcon icon) {
    WindowEvent event = MakeEvent(Kind::CaptionedBox);
    event.text = text;
    event.caption = caption;
    event.icon = icon;
    Record(event);
}

bool RecordingWindow::AskQuestion(const std::string& text) {
    // With no queued answer the question is answered "no", so an unplanned question does not let
    // the code continue as if confirmed.
    bool yes = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_questionAnswers.empty()) {
            yes = m_questionAnswers.front();
            m_questionAnswers.pop_front();
        }
    }
    WindowEvent event = MakeEvent(Kind::Question);
    event.text = text;
    event.on = yes;
    Record(event);
    return yes;
}

void RecordingWindow::CloseQuestion() {
    Record(MakeEvent(Kind::QuestionClosed));
}

std::optional<std::string> RecordingWindow::ChooseFileToOpen() {
    return NextChoice(m_fileChoices, Kind::FileChooser);
}

std::optional<std::string> RecordingWindow::ChooseFolder() {
    return NextChoice(m_folderChoices, Kind::FolderChooser);
}

std::optional<std::string> RecordingWindow::NextChoice(
    std::deque<std::optional<std::string>>& choices, WindowEvent::Kind kind) {
    std::optional<std::string> choice;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!choices.empty()) {
            choice = choices.front();
            choices.pop_front();
        }
    }
    WindowEvent event = MakeEvent(kind);
    event.text = choice.value_or("");
    event.on = choice.has_value();
    Record(event);
    return choice;
}

// The question runs on a window of its own template: its initialisation fills 1003 and the
// caption, then the scripted answer is given as the user's OK or Cancel.
int RecordingWindow::RunVersionDialog(CVersionDlg& dialog) {
    // The inner window keeps its own events, so what the dialog does to its controls does not show
    // up in this recorder; only the one DateQuestion event does.
    RecordingWindow question(dialog.Template());
    dialog.Attach(&question);
    dialog.OnInitDialog();
    WindowEvent event = MakeEvent(Kind::DateQuestion);
    // Read after OnInitDialog, which fills the field, and before OnCommand ends the dialog.
    event.text = question.GetItemText(IDC_VERSION_DATE);
    event.caption = question.Title();
    // Uses the same queue as ConfirmImageDate, so answers are consumed in the order the questions
    // come, whichever way they are asked.
    const bool goOn = NextDateAnswer();
    Record(event);
    dialog.OnCommand(goOn ? kIdOk : kIdCancel);
    // The inner window is a local, so the dialog must let go of it before this function returns.
    dialog.Attach(nullptr);
    return dialog.Result();
}

int RecordingWindow::RunAboutDialog(CAboutDlg& dialog) {
    RecordingWindow about(dialog.Template());
    dialog.Attach(&about);
    dialog.OnInitDialog();
    WindowEvent event = MakeEvent(Kind::AboutBox);
    event.caption = about.Title();
    Record(event);
    // The box has no scripted answer: it is closed with OK.
    dialog.OnCommand(kIdOk);
    dialog.Attach(nullptr);
    return dialog.Result();
}

void RecordingWindow::EndDialog(int result) {
    WindowEvent event = MakeEvent(Kind::EndDialog);
    event.value = result;
    Record(event);
}

// ---------------------------------------------------------------------------------------------
// Scripts and reading.

void RecordingWindow::QueueDateAnswer(bool goOn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dateAnswers.push_back(goOn);
}

void RecordingWindow::QueueQuestionAnswer(bool yes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_questionAnswers.push_back(yes);
}

void RecordingWindow::QueueFileChoice(std::optional<std::string> path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Queue an empty optional to script a cancel between two real choices.
    m_fileChoices.push_back(std::move(path));
}

void RecordingWindow::QueueFolderChoice(std::optional<std::string> path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folderChoices.push_back(std::move(path));
}

void RecordingWindow::SetOnEvent(std::function<void(const WindowEvent&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onEvent = std::move(hook);
}

void RecordingWindow::ClearEvents() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the events go; control state, queued answers and the hook stay.
    m_events.clear();
}

std::vector<WindowEvent> RecordingWindow::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so the filters below loop over a fixed snapshot without holding the lock
    // while other threads go on recording.
    return m_events;
}

std::vector<WindowEvent> RecordingWindow::EventsOf(Kind kind) const {
    std::vector<WindowEvent> out;
    for (const WindowEvent& event : Events()) {
        if (event.kind == kind) out.push_back(event);
    }
    return out;
}

std::vector<WindowEvent> RecordingWindow::Messages(uint32_t message) const {
    std::vector<WindowEvent> out;
    for (const WindowEvent& event : EventsOf(Kind::WorkerMessage)) {
        if (event.message == message) out.push_back(event);
    }
    return out;
}

std::vector<std::string> RecordingWindow::StatusTexts() const {
    std::vector<std::string> out;
    for (const WindowEvent& event : EventsOf(Kind::ControlText)) {
        if (event.controlId == IDC_STATUS_LINE) out.push_back(event.text);
    }
    return out;
}

std::string RecordingWindow::LastControlText(int controlId) const {
    // Empty when the control never got a text, and also when its last text was empty. It reads
    // events, so texts from before ClearEvents are gone.
    std::string last;
    for (const WindowEvent& event : EventsOf(Kind::ControlText)) {
        if (event.controlId == controlId) last = event.text;
    }
    return last;
}

bool RecordingWindow::WaitUntil(const std::function<bool(const std::vector<WindowEvent>&)>& done,
                                uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition runs with m_mutex held, so it must use the list it is given and not call this
    // recorder. It is tested at once and again after each recorded event; on time-out the last
    // test gives the result.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(m_events); });
}

bool RecordingWindow::WaitForMessage(uint32_t message, uint32_t timeoutMs) const {
    // A message that was recorded before the call also counts, so a test that waits for a second
    // one has to clear the events first or count them through WaitUntil.
    return WaitUntil(
        [message](const std::vector<WindowEvent>& events) {
            for (const WindowEvent& event : events) {
                if (event.kind == Kind::WorkerMessage && event.message == message) return true;
            }
            return false;
        },
        timeoutMs);
}

bool RecordingWindow::IsShown(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    // An unknown id reads as not shown, so a false result alone does not prove that the control
    // exists.
    return control != nullptr && control->shown;
}

bool RecordingWindow::IsEnabled(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    return control != nullptr && control->enabled;
}

std::optional<ui::Colour> RecordingWindow::ItemColour(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    return control == nullptr ? std::nullopt : control->colour;
}

ui::Rect RecordingWindow::ItemRect(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    return control == nullptr ? ui::Rect{} : control->rect;
}

std::vector<std::string> RecordingWindow::ListItems(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Control* control = Find(id);
    return control == nullptr ? std::vector<std::string>() : control->items;
}

std::string RecordingWindow::Title() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_title;
}
