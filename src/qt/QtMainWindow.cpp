#include "qt/QtMainWindow.h"

#include <QKeyEvent>
#include <QPainter>

#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "platform/Platform.h"
#include "qt/AppIcon.h"
#include "qt/DialogControls.h"
#include "qt/QtWindowPort.h"
#include "ui/DownLoad_VarroDlg.h"
#include "ui/VersionDlg.h"

QtMainWindow::QtMainWindow(CDownLoad_VarroDlg& dialog, QWidget* parent)
    : QtDialogWindow(dialog, parent),
      m_logic(dialog),
      m_hAppIcon(LoadAppIcon()),
      m_port(QtWindowPort::Instance()) {
    SetAccessibleNames();
    // The window exists from here on: the status helpers and the workers may reach it.
    m_port.Attach(this);
    // Registered after the attach, so that whoever gets the port from GetMainWindow finds a window
    // behind it.
    SetMainWindow(&m_port);
}

QtMainWindow::~QtMainWindow() {
    // Before anything else goes: no thread reaches the window from now on, and the calls that
    // other threads still wait for are released when the window's pending events are dropped.
    m_port.Detach(this);
    // The registration stays when the port still reports itself alive after the detach, or when a
    // different port has been registered.
    if (!m_port.IsAlive() && GetMainWindow() == &m_port) SetMainWindow(nullptr);
}

// Going through Open means that a window opened beforehand is not initialised twice.
int QtMainWindow::RunModal() {
    Open();
    if (m_logic.HasEnded()) return m_logic.Result();
    return exec();
}

void QtMainWindow::Open() {
    if (m_bOpen) return;
    m_logic.OnInitDialog();
    // Set after the initialisation, so the texts that OnInitDialog sets emit no stepChanged.
    m_bOpen = true;
    emit opened();
}

WindowPort* QtMainWindow::Handle() {
    return &m_port;
}

void QtMainWindow::SetAccessibleNames() {
    const struct {
        int id;
        const char* name;
    } names[] = {
        {kIdcStatic, "下载"},
        {IDC_MAIN_LABEL, "升级状态"},
        {IDC_HW_VERSION, "硬件版本号"},
        {IDC_PATH_LABEL, "升级文件"},
        {IDC_TOOL_VERSION, "工具版本号"},
        {IDC_PROGRESS_SLOT0, "下载进度"},
    };
    // Each id in the table must have a control in the template, as the pointer is used directly.
    for (const auto& entry : names) GetDlgItem(entry.id)->setAccessibleName(entry.name);
}

void QtMainWindow::ShowStep(const QString& step) {
    if (m_bOpen) emit stepChanged(step);
}

// The control is updated before the signal, so a listener that grabs the window sees the new text.
void QtMainWindow::SetItemText(int id, const std::string& text) {
    QtDialogWindow::SetItemText(id, text);
    if (id == IDC_MAIN_LABEL) ShowStep(ToDisplayText(text));
}

std::optional<bool> QtMainWindow::StandInAnswer(const ModalRequest& request) {
    ShowStep(ToDisplayText(request.text));
    if (!m_standIn) return std::nullopt;
    return m_standIn(request);
}

void QtMainWindow::ShowStandardBox(const std::string& text) {
    if (StandInAnswer({ModalRequest::Kind::Box, text, platform::ApplicationName()})) return;
    QtDialogWindow::ShowStandardBox(text);
}

void QtMainWindow::ShowCaptionedBox(const std::string& text, const std::string& caption,
                                    MessageIcon icon) {
    if (StandInAnswer({ModalRequest::Kind::Box, text, caption})) return;
    QtDialogWindow::ShowCaptionedBox(text, caption, icon);
}

bool QtMainWindow::AskQuestion(const std::string& text) {
    if (const auto answer = StandInAnswer({ModalRequest::Kind::Question, text, ""})) {
        return *answer;
    }
    return QtDialogWindow::AskQuestion(text);
}

int QtMainWindow::RunVersionDialog(CVersionDlg& dialog) {
    const auto answer = StandInAnswer({ModalRequest::Kind::DateQuestion, dialog.m_strDate, ""});
    if (!answer) return QtDialogWindow::RunVersionDialog(dialog);
    return *answer ? kIdOk : kIdCancel;
}

void QtMainWindow::keyPressEvent(QKeyEvent* event) {
    // Help: the about box, which is otherwise only in the right-click menu on Linux.
    if (event->key() == Qt::Key_F1) {
        m_logic.OnSysCommand(ID_SYSCMD_ABOUT, 0);
        return;
    }
    // Enter is the dialog's OK command even without an OK button: it ends the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QtDialogWindow::keyPressEvent(event);  // Escape ends it too
}

void QtMainWindow::paintEvent(QPaintEvent* event) {
    if (!isMinimized()) {
        QtDialogWindow::paintEvent(event);
        return;
    }
    // Where the platform paints a minimised window: the background, then the icon centred.
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // The added 1 rounds an odd remainder up: a width of 161 gives (161 - 32 + 1) / 2 = 65.
    const int x = (width() - kIconSize + 1) / 2;
    const int y = (height() - kIconSize + 1) / 2;
    painter.drawPixmap(x, y, m_hAppIcon.pixmap(kIconSize, kIconSize));
}

bool QtMainWindow::event(QEvent* event) {
    if (event->type() == QtWindowPort::CallEventType()) {
        m_port.RunNextCall();
        return true;
    }
    return QtDialogWindow::event(event);
}

int QtFrontEnd::RunModal(CDownLoad_VarroDlg& dialog) {
    // The window lives for this one run, and its destructor detaches the port before the caller
    // gets the result.
    QtMainWindow window(dialog);
    // Called before the run, so signals connected here also catch opened().
    if (m_prepare) m_prepare(window);
    return window.RunModal();
}
