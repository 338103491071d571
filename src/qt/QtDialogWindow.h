#pragma once
// A dialog window built from one of the program's templates (its font, caption, frame, size in
// dialog units and controls, each reachable by its id) for a dialog's logic: the window is the
// logic's DialogView, and the user's commands go to the logic.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qt/DialogUnits.h"
#include "ui/Dialog.h"

class QMenu;

// The open-file dialog: the chosen file's full path, or nothing when it was cancelled.
using FileChooser = std::function<std::optional<std::string>(QWidget* owner)>;
std::optional<std::string> ChooseFileWithDialog(QWidget* owner);
// The folder chooser, the same way.
std::optional<std::string> ChooseFolderWithDialog(QWidget* owner);

class QtDialogWindow : public QDialog, public ui::DialogView {
    Q_OBJECT

  public:
    // Attaches itself to `dialog` until it goes.
    QtDialogWindow(ui::Dialog& dialog, QWidget* parent = nullptr);
    ~QtDialogWindow() override;

    // The modal run: the dialog's initialisation, then the loop until the dialog ends.
    virtual int RunModal();

    // The control with this id; the first one for kIdcStatic. Null when there is none.
    QWidget* GetDlgItem(int id) const;
    // Every control in template order.
    const std::vector<QWidget*>& Controls() const { return m_controls; }
    const DialogUnits& Units() const { return m_units; }
    // The window's menu (the system menu's place on Linux): a right click opens it.
    QMenu* SystemMenu() const { return m_systemMenu; }
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetFolderChooser(FileChooser chooser) { m_chooseFolder = std::move(chooser); }

    // OK (the default button, Enter) and Cancel (Escape, the close box) are the logic's.
    void accept() override;
    void reject() override;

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
    // Fits the frame to the outer size that SetOuterSize asked for, once the platform tells
    // the frame's extent.
    void ApplyOuterSize();
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The close box is the logic's: the window closes only if the logic ends the run.
    void closeEvent(QCloseEvent* event) override;

  private:
    ui::Dialog& m_dialog;
    DialogUnits m_units;
    std::vector<QWidget*> m_controls;
    std::map<int, QWidget*> m_controlById;
    std::optional<QSize> m_outerSize;
    QMenu* m_systemMenu = nullptr;
    QPointer<QDialog> m_question;  // the question that AskQuestion shows now
    FileChooser m_chooseFile = ChooseFileWithDialog;
    FileChooser m_chooseFolder = ChooseFolderWithDialog;
};
