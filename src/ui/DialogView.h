#pragma once
// What the window logic needs of a toolkit's dialog window, addressed by control id. A front
// end implements it on each window it builds from a template; the logic runs on the window's
// thread and reaches the toolkit through nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/WindowPort.h"

class CAboutDlg;
class CDownLoad_VarroDlg;
class CTextProgressCtrl;
class CVersionDlg;

namespace ui {

// Pixels, relative to the client area of the control's window.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// A progress control that a CTextProgressCtrl has taken over: from then on the control paints
// what the bar's numbers say and hands its text to the bar.
class BarView {
  public:
    virtual ~BarView() = default;

    // The bar that the control serves from now on; null when the bar lets it go.
    virtual void Bind(CTextProgressCtrl* bar) = 0;
    // Whether the control's window exists.
    virtual bool IsAlive() const = 0;
    // The width of the area inside the control's border, in pixels.
    virtual int ClientWidth() const = 0;
    // Marks the whole control as to be repainted.
    virtual void Invalidate() = 0;
    // After every position change, whether it repaints or not (what a screen reader reads).
    virtual void PositionChanged() {}
    // The system's colours that a bar takes once, when it is first bound.
    virtual Colour HighlightColour() const = 0;  // COLOR_HIGHLIGHT
    virtual Colour WindowColour() const = 0;     // COLOR_WINDOW
};

class DialogView {
  public:
    virtual ~DialogView() = default;

    // The window as other threads reach it (the hNotifyWnd of a job); null for a dialog that
    // no other thread addresses.
    virtual WindowPort* Handle() = 0;

    // Controls by id; an id that the template does not have is ignored (reads give nothing).
    virtual void ShowItem(int id, bool show) = 0;
    // Moves and sizes the control and repaints it.
    virtual void MoveItem(int id, const Rect& rect) = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual std::string GetItemText(int id) = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    // The colour of a label's text, from now on; a label starts in the system's colour.
    virtual void SetItemColour(int id, const Colour& colour) = 0;
    // A drop-down list's items; the list then has no selection.
    virtual void FillList(int id, const std::vector<std::string>& items) = 0;
    virtual void SetListSelection(int id, int index) = 0;  // -1: none
    virtual int GetListSelection(int id) = 0;
    // The progress control with this id; null if there is none.
    virtual BarView* Bar(int id) = 0;

    // The window itself.
    virtual void SetTitle(const std::string& title) = 0;
    // The outer size, frame included; the position and the stacking order stay.
    virtual void SetOuterSize(int width, int height) = 0;
    // Icon resource 128 as the window's big and small icon.
    virtual void SetAppIcon() = 0;
    // A separator and then the entry at the end of the window's system menu (the context menu
    // where the window manager owns the system menu); choosing it is OnSysCommand(commandId).
    virtual void AppendAboutEntry(int commandId, const std::string& text) = 0;

    // Modal for the window's thread and owned by this window; each returns when it is closed.
    // The standard box: the application name as caption, the warning icon, an OK button.
    virtual void ShowStandardBox(const std::string& text) = 0;
    virtual void ShowCaptionedBox(const std::string& text, const std::string& caption,
                                  MessageIcon icon) = 0;
    // A question: the application name as caption, the question icon, Yes and No (No the
    // default). True for Yes.
    virtual bool AskQuestion(const std::string& text) = 0;
    // Takes away the question that AskQuestion shows now, unanswered: it goes from the screen,
    // and AskQuestion returns (once the calls made meanwhile have returned) as for No. Nothing
    // happens when no question is up, or where a question cannot be taken away.
    virtual void CloseQuestion() {}
    // The open-file dialog: the chosen file's full path, or nothing when it was cancelled.
    virtual std::optional<std::string> ChooseFileToOpen() = 0;
    // The folder chooser: the chosen folder's full path, or nothing when it was cancelled.
    virtual std::optional<std::string> ChooseFolder() = 0;
    // Runs the date question (template 129) or the about box (template 100) over this window;
    // the result with which the dialog ended.
    virtual int RunVersionDialog(CVersionDlg& dialog) = 0;
    virtual int RunAboutDialog(CAboutDlg& dialog) = 0;

    // Ends this window's modal run; its run returns `result`.
    virtual void EndDialog(int result) = 0;
};

// What runs the main window modally: a front end's window and its loop.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Creates the window for `dialog` from its template, runs the dialog's initialisation and
    // then its modal loop; the result with which the dialog ended.
    virtual int RunModal(CDownLoad_VarroDlg& dialog) = 0;
};

}  // namespace ui
