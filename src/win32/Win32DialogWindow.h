#pragma once
// A dialog of the program on its compiled template (resource/DownLoad_Varro.rc, written from
// src/ui's templates), run modally for a dialog's logic: the window is the logic's DialogView,
// and the user's commands (buttons, Enter, Escape, the close box, the system menu) go to the
// logic. Texts are UTF-8 above this folder and UTF-16 in every call to Windows.

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Dialog.h"
#include "win32/Win32ProgressBar.h"

namespace win32ui {

class Win32DialogWindow : public ui::DialogView {
  public:
    // `owner`: the window the dialog is run over (null: the desktop), disabled while it runs.
    Win32DialogWindow(ui::Dialog& dialog, HWND owner);
    ~Win32DialogWindow() override;
    Win32DialogWindow(const Win32DialogWindow&) = delete;
    Win32DialogWindow& operator=(const Win32DialogWindow&) = delete;

    // Creates the window from the template, runs the logic's initialisation, then the modal
    // loop until the logic ends the run; the result it ended with (-1: no window).
    int RunModal();
    HWND Window() const { return m_window; }

    WindowPort* Handle() override { return nullptr; }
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
    void ShowStandardBox(const std::string& text) override;
    void ShowCaptionedBox(const std::string& text, const std::string& caption,
                          MessageIcon icon) override;
    bool AskQuestion(const std::string& text) override;
    void CloseQuestion() override;
    std::optional<std::string> ChooseFileToOpen() override;
    std::optional<std::string> ChooseFolder() override;
    int RunVersionDialog(CVersionDlg& dialog) override;
    int RunAboutDialog(CAboutDlg& dialog) override;
    void EndDialog(int result) override;

  protected:
    ui::Dialog& Logic() const { return m_dialog; }
    // The window's messages before the dialog manager's; true when handled, with `result` as
    // the dialog procedure's answer.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    // WM_INITDIALOG, once the window exists and before the logic's initialisation.
    virtual void OnCreated() {}
    // WM_DESTROY, after the logic has let the window go.
    virtual void OnDestroyed() {}

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL InitDialog();
    void Destroy();
    void KeepKeyboardFocus();
    // The first control with this id (the first one for kIdcStatic); null when there is none.
    HWND Item(int id) const;

    ui::Dialog& m_dialog;
    HWND m_owner;
    HWND m_window = nullptr;
    std::map<int, std::unique_ptr<Win32ProgressBar>> m_bars;
    std::map<int, COLORREF> m_textColours;  // labels whose text has a colour of its own
};

// Places a dialog as it is first shown: centred over its owner, or on the screen without one,
// inside the work area of the owner's monitor.
void CentreWindow(HWND window, HWND owner);
// MessageBoxW with UTF-8 texts, owned by `owner` (null when it is no window), modal for the
// calling thread.
void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                    MessageIcon icon);

}  // namespace win32ui
