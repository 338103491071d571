#include "qt/QtDialogWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/Platform.h"
#include "qt/AppIcon.h"
#include "qt/DialogControls.h"
#include "qt/QtProgressBar.h"
#include "ui/AboutDlg.h"
#include "ui/VersionDlg.h"

namespace {

// Caption, system menu and a fixed frame; no context-help button, no maximise box. A window
// with a taskbar button of its own is a top-level window rather than a dialog.
Qt::WindowFlags FrameFor(const ui::DialogTemplate& dialog) {
    Qt::WindowFlags flags = dialog.appWindow ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    if (dialog.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Stop:
            return QMessageBox::Critical;
        case MessageIcon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

std::optional<std::string> ChooseFileWithDialog(QWidget* owner) {
    // An open dialog with no filter, no default extension and no initial name. A typed name
    // need not exist: the image check then reports that it cannot open it.
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An accepted dialog without a selection counts as cancelled, so first() below has an element
    // to return.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> ChooseFolderWithDialog(QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

// Only a reference to `dialog` is kept, and the destructor still uses it, so the logic must
// outlive the window. The units are measured with the same font that the window gets, which keeps
// the rectangles in step with the texts.
QtDialogWindow::QtDialogWindow(ui::Dialog& dialog, QWidget* parent)
    : QDialog(parent, FrameFor(dialog.Template())),
      m_dialog(dialog),
      m_units(DialogFont(dialog.Template().fontFamily, dialog.Template().fontPoints)) {
    const ui::DialogTemplate& source = dialog.Template();
    setFont(DialogFont(source.fontFamily, source.fontPoints));
    setWindowTitle(QString::fromUtf8(source.caption));
    setFixedSize(m_units.ToPixelsX(source.width), m_units.ToPixelsY(source.height));
    m_controls = CreateTemplateControls(source, m_units, this);
    for (size_t i = 0; i < m_controls.size(); ++i) {
        const int id = source.controls[i].id;
        // Controls that share an id after the first can be reached only through Controls().
        m_controlById.emplace(id, m_controls[i]);  // keeps the first
        if (auto* button = qobject_cast<QPushButton*>(m_controls[i])) {
            connect(button, &QPushButton::clicked, this, [this, id] { m_dialog.OnCommand(id); });
        }
    }
    // By now the controls and the id map exist, so the logic can use the item methods from here
    // on.
    m_dialog.Attach(this);
}

// The logic loses its view here, before the base class destructor deletes the child controls.
QtDialogWindow::~QtDialogWindow() {
    m_dialog.Attach(nullptr);
}

// The initialisation may already end the dialog. done() then has no loop to stop, and exec() would
// start one that waits for a second ending.
int QtDialogWindow::RunModal() {
    m_dialog.OnInitDialog();
    if (m_dialog.HasEnded()) return m_dialog.Result();
    return exec();
}

QWidget* QtDialogWindow::GetDlgItem(int id) const {
    const auto found = m_controlById.find(id);
    return found == m_controlById.end() ? nullptr : found->second;
}

// The base slot is not called, so Enter alone does not close the window; the logic decides.
// EndDialog uses done(), which does not lead back here.
void QtDialogWindow::accept() {
    m_dialog.OnCommand(kIdOk);
}

void QtDialogWindow::reject() {
    m_dialog.OnCommand(kIdCancel);
}

void QtDialogWindow::EndDialog(int result) {
    done(result);
}

// An id without a control is ignored, here and in the other item setters.
void QtDialogWindow::ShowItem(int id, bool show) {
    if (QWidget* control = GetDlgItem(id)) control->setVisible(show);
}

// The rectangle goes to the control unscaled: pixels relative to this window, not dialog units.
void QtDialogWindow::MoveItem(int id, const ui::Rect& rect) {
    if (QWidget* control = GetDlgItem(id)) {
        control->setGeometry(rect.x, rect.y, rect.width, rect.height);
    }
}

void QtDialogWindow::SetItemText(int id, const std::string& text) {
    if (QWidget* control = GetDlgItem(id)) SetControlWindowText(control, text);
}

std::string QtDialogWindow::GetItemText(int id) {
    QWidget* control = GetDlgItem(id);
    return control == nullptr ? std::string() : GetControlWindowText(control);
}

void QtDialogWindow::EnableItem(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

void QtDialogWindow::SetItemColour(int id, const ui::Colour& colour) {
    QWidget* control = GetDlgItem(id);
    if (control == nullptr) return;
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
    control->setPalette(palette);
}

void QtDialogWindow::FillList(int id, const std::vector<std::string>& items) {
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(id));
    if (list == nullptr) return;
    list->clear();
    for (const std::string& item : items) list->addItem(QString::fromStdString(item));
    // A combo box selects the first item added to an empty list; this takes that selection away
    // until SetListSelection is called.
    list->setCurrentIndex(-1);
}

void QtDialogWindow::SetListSelection(int id, int index) {
    if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(id))) list->setCurrentIndex(index);
}

// The result -1 stands both for no selection and for an id that names no list.
int QtDialogWindow::GetListSelection(int id) {
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(id));
    return list == nullptr ? -1 : list->currentIndex();
}

// Null for an unknown id as well as for a control that is not a bar.
ui::BarView* QtDialogWindow::Bar(int id) {
    return qobject_cast<QtProgressBar*>(GetDlgItem(id));
}

void QtDialogWindow::SetTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
}

void QtDialogWindow::SetOuterSize(int width, int height) {
    m_outerSize = QSize(width, height);
    ApplyOuterSize();
}

// The outer size is the frame's. Before the window is shown, or without a window manager,
// the frame adds nothing and the client area takes the whole size; once the platform tells
// the frame's extent the client area shrinks by it.
void QtDialogWindow::ApplyOuterSize() {
    if (!m_outerSize) return;
    // With a frame 6 pixels wider and 30 higher than the client area, an outer size of 400 × 300
    // leaves a client area of 394 × 270.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QSize client = *m_outerSize - frameExtra;
    // Resizing can bring further events that lead back here; skipping the call when nothing
    // differs lets the size settle.
    if (size() != client || minimumSize() != client || maximumSize() != client) {
        setFixedSize(client);
    }
}

void QtDialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ApplyOuterSize();
    // A window manager tells the frame's extent once the window is mapped.
    if (m_outerSize) QTimer::singleShot(0, this, &QtDialogWindow::ApplyOuterSize);
}

void QtDialogWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    ApplyOuterSize();  // a window manager reports its frame when it has placed the window
}

bool QtDialogWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) ApplyOuterSize();
    return QDialog::event(event);
}

void QtDialogWindow::SetAppIcon() {
    setWindowIcon(LoadAppIcon());
}

// The menu is made with the first entry. A window without entries keeps a null menu, and a right
// click does nothing.
void QtDialogWindow::AppendAboutEntry(int commandId, const std::string& text) {
    if (m_systemMenu == nullptr) {
        m_systemMenu = new QMenu(this);
        connect(m_systemMenu, &QMenu::triggered, this,
                [this](QAction* action) { m_dialog.OnSysCommand(action->data().toInt(), 0); });
    }
    m_systemMenu->addSeparator();
    QAction* entry = m_systemMenu->addAction(QString::fromStdString(text));
    // The triggered handler reads the id back from here, so one connection serves each entry.
    entry->setData(commandId);
}

void QtDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (m_systemMenu != nullptr) m_systemMenu->exec(event->globalPos());
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
    // A hidden window has no run for the logic to end, so its close is accepted without asking.
    if (!isVisible()) {
        event->accept();
        return;
    }
    // Handling the close may delete this window. The guarded pointer then turns null, and
    // isVisible() is not called on a dead object.
    const QPointer<QtDialogWindow> alive(this);
    m_dialog.OnClose();
    // A window still visible means that the logic did not end the run, so the close is refused.
    if (alive && isVisible()) event->ignore();
}

void QtDialogWindow::ShowStandardBox(const std::string& text) {
    // The qualified call bypasses the virtual one: QtMainWindow's override would otherwise report
    // the step a second time for the same box.
    QtDialogWindow::ShowCaptionedBox(text, platform::ApplicationName(), MessageIcon::Warning);
}

void QtDialogWindow::ShowCaptionedBox(const std::string& text, const std::string& caption,
                                      MessageIcon icon) {
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), ToDisplayText(text),
                    QMessageBox::Ok, this);
    box.exec();
}

bool QtDialogWindow::AskQuestion(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(platform::ApplicationName()),
                    ToDisplayText(text), QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    m_question = &box;
    const int answer = box.exec();
    m_question = nullptr;
    return answer == QMessageBox::Yes;
}

void QtDialogWindow::CloseQuestion() {
    // Hidden at once; its loop ends once the calls made inside it have returned.
    if (m_question) m_question->done(QMessageBox::No);
}

std::optional<std::string> QtDialogWindow::ChooseFileToOpen() {
    return m_chooseFile(this);
}

std::optional<std::string> QtDialogWindow::ChooseFolder() {
    return m_chooseFolder(this);
}

// The nested window is a child of this one, which makes it modal to it. It lives for this call
// only, and its destructor detaches `dialog` before the caller goes on.
int QtDialogWindow::RunVersionDialog(CVersionDlg& dialog) {
    QtDialogWindow question(dialog, this);
    return question.RunModal();
}

int QtDialogWindow::RunAboutDialog(CAboutDlg& dialog) {
    QtDialogWindow about(dialog, this);
    about.setWindowIcon(LoadAppIcon());
    return about.RunModal();
}
