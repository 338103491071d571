#pragma once
// A stand-in for the main window in tests without a display. As the window port it records
// every call in order and answers message boxes and the date question from a script; given a
// port to pass the calls on to (a ui::MessageLoop running the real window logic), it records
// posts and presses and passes everything on. As the logic's DialogView it keeps the state of
// a window made from a template (texts, visibility, lists, bars) and records every change;
// message boxes and dialogs are answered from the same script.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/WindowPort.h"
#include "ui/DialogTemplates.h"
#include "ui/DialogView.h"

struct WindowEvent {
    enum class Kind {
        // The window port's, or the view's when the calls are passed on.
        ControlText,
        WorkerMessage,
        StandardBox,
        CaptionedBox,
        DateQuestion,
        BurnPress,
        // The view's own.
        Show,
        Move,
        Enable,
        Colour,
        ListFill,
        ListSelect,
        Title,
        OuterSize,
        AppIcon,
        AboutEntry,
        FileChooser,
        FolderChooser,
        AboutBox,
        EndDialog,
        Question,
        QuestionClosed,
    };
    Kind kind = Kind::ControlText;
    int controlId = 0;    // ControlText and the control operations
    std::string text;     // ControlText, boxes, DateQuestion, Title, AboutEntry, Question
    std::string caption;  // CaptionedBox; DateQuestion: the dialog's title
    MessageIcon icon = MessageIcon::None;
    uint32_t message = 0;  // WorkerMessage
    intptr_t wParam = 0, lParam = 0;
    bool on = false;                 // Show, Enable; Question: the answer, true for Yes
    ui::Rect rect;                   // Move; OuterSize (width and height)
    ui::Colour colour;               // Colour
    int value = 0;                   // ListSelect, AboutEntry's command, EndDialog's result
    std::vector<std::string> items;  // ListFill
};

// A progress control of the recorded window: its client width, and how often it was asked to
// repaint. Its owner's thread only.
class RecordingBar : public ui::BarView {
  public:
    explicit RecordingBar(int clientWidth = 0) : m_clientWidth(clientWidth) {}
    ~RecordingBar() override;  // lets its bar go
    RecordingBar(const RecordingBar&) = delete;
    RecordingBar& operator=(const RecordingBar&) = delete;

    void Bind(CTextProgressCtrl* bar) override { m_bar = bar; }
    bool IsAlive() const override { return m_alive; }
    int ClientWidth() const override { return m_clientWidth; }
    void Invalidate() override { ++m_invalidations; }
    ui::Colour HighlightColour() const override { return kHighlight; }
    ui::Colour WindowColour() const override { return kWindow; }

    // The control's own events: a new size (WM_SIZE), a window text (WM_SETTEXT).
    void Resize(int clientWidth);
    void SetWindowTextOf(const std::string& text);
    void SetAlive(bool alive) { m_alive = alive; }

    CTextProgressCtrl* Bound() const { return m_bar; }
    int Invalidations() const { return m_invalidations; }

    static constexpr ui::Colour kHighlight{0, 120, 215};
    static constexpr ui::Colour kWindow{255, 255, 255};

  private:
    CTextProgressCtrl* m_bar = nullptr;
    int m_clientWidth;
    bool m_alive = true;
    int m_invalidations = 0;
};

class RecordingWindow : public WindowPort, public ui::DialogView {
  public:
    // A window of `dialogTemplate`'s controls with their template texts, all shown and
    // enabled. A dialog unit counts as a pixel until a control is moved.
    explicit RecordingWindow(const ui::DialogTemplate& dialogTemplate = ui::MainDialogTemplate());

    // The window port.
    bool IsAlive() override;
    void SetControlText(int controlId, const std::string& text) override;
    void PostWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void ShowStandardMessageBox(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption,
                        MessageIcon icon) override;
    bool ConfirmImageDate(const std::string& dateText) override;
    void PressBurnFileButton() override;

    // The logic's view.
    WindowPort* Handle() override { return this; }
    void ShowItem(int id, bool show) override;
    void MoveItem(int id, const ui::Rect& rect) override;
    void SetItemText(int id, const std::string& text) override;
    std::string GetItemText(int id) override;
    void EnableItem(int id, bool enable) override;
    void SetItemColour(int id, const ui::Colour& colour) override;
    void FillList(int id, const std::vector<std::string>& items) override;
    void SetListSelection(int id, int index) override;
    int GetListSelection(int id) override;
    ui::BarView* Bar(int id) override;
    void SetTitle(const std::string& title) override;
    void SetOuterSize(int width, int height) override;
    void SetAppIcon() override;
    void AppendAboutEntry(int commandId, const std::string& text) override;
    std::optional<std::string> ChooseFileToOpen() override;
    std::optional<std::string> ChooseFolder() override;
    void ShowStandardBox(const std::string& text) override;
    void ShowCaptionedBox(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;
    bool AskQuestion(const std::string& text) override;
    void CloseQuestion() override;
    int RunVersionDialog(CVersionDlg& dialog) override;
    int RunAboutDialog(CAboutDlg& dialog) override;
    void EndDialog(int result) override;

    // Passes the port's calls on to `target` (null: records them itself).
    void Forward(WindowPort* target);
    void SetAlive(bool alive);
    // Answers for the coming date questions, in order; true (OK) once the queue is empty.
    void QueueDateAnswer(bool goOn);
    // Answers for the coming open-file dialogs, in order; cancelled once the queue is empty.
    void QueueFileChoice(std::optional<std::string> path);
    // The same for the folder chooser.
    void QueueFolderChoice(std::optional<std::string> path);
    // Answers for the coming questions, in order (true: Yes); No once the queue is empty.
    void QueueQuestionAnswer(bool yes);
    // Called on the calling thread after each event has been recorded (outside the lock).
    void SetOnEvent(std::function<void(const WindowEvent&)> hook);
    // Forgets the events so far; the state stays.
    void ClearEvents();

    std::vector<WindowEvent> Events() const;
    std::vector<WindowEvent> EventsOf(WindowEvent::Kind kind) const;
    std::vector<WindowEvent> Messages(uint32_t message) const;  // worker messages of one kind
    std::vector<std::string> StatusTexts() const;               // texts of control 1010, in order
    std::string LastControlText(int controlId) const;           // empty when never set
    // Waits (real time, bounded) until `done` holds over the events; false on time-out.
    bool WaitUntil(const std::function<bool(const std::vector<WindowEvent>&)>& done,
                   uint32_t timeoutMs = 20000) const;
    // Waits until a worker message of this kind has been posted.
    bool WaitForMessage(uint32_t message, uint32_t timeoutMs = 20000) const;

    // The view's state now.
    bool IsShown(int id) const;
    bool IsEnabled(int id) const;
    // The label's own colour; nothing while it has the system's.
    std::optional<ui::Colour> ItemColour(int id) const;
    ui::Rect ItemRect(int id) const;
    std::vector<std::string> ListItems(int id) const;
    std::string Title() const;
    // The bar of a progress control of the template; null for other ids.
    RecordingBar* BarOf(int id) const;

  private:
    struct Control {
        std::string text;
        bool shown = true;
        bool enabled = true;
        std::optional<ui::Colour> colour;
        ui::Rect rect;
        std::vector<std::string> items;
        int selection = -1;
        std::unique_ptr<RecordingBar> bar;
        bool bordered = false;
    };

    void Record(WindowEvent event);
    WindowPort* Target() const;
    bool NextDateAnswer();
    std::optional<std::string> NextChoice(std::deque<std::optional<std::string>>& choices,
                                          WindowEvent::Kind kind);
    Control* Find(int id);
    const Control* Find(int id) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<WindowEvent> m_events;
    std::deque<bool> m_dateAnswers;
    std::deque<std::optional<std::string>> m_fileChoices;
    std::deque<std::optional<std::string>> m_folderChoices;
    std::deque<bool> m_questionAnswers;
    std::function<void(const WindowEvent&)> m_onEvent;
    bool m_alive = true;
    WindowPort* m_forward = nullptr;
    std::map<int, Control> m_controls;  // the first control of an id
    std::string m_title;
};
