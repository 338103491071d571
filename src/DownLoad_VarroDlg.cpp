#include "DownLoad_VarroDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "AboutDlg.h"
#include "AppIcon.h"
#include "DialogControls.h"
#include "QtWindowPort.h"
#include "VersionDlg.h"
#include "WindowEvents.h"
#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "image/ImageVerify.h"
#include "link/Slots.h"
#include "platform/Platform.h"

bool g_bImageVerified = false;

namespace {

// Caption, system menu, minimise box, no maximise box, a fixed frame, a taskbar button.
constexpr Qt::WindowFlags kMainWindowFrame =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

constexpr int kSysCommandMask = 0xFFF0;  // the low four bits of a system command are the system's

// The layout that initialisation gives the window, in pixels of the client area.
constexpr QRect kBarRect(68, 180, 400, 30);
constexpr QRect kMainLabelRect(80, 150, 300, 25);
constexpr QRect kBurnButtonRect(300, 60, 80, 25);
constexpr QRect kPathLabelRect(50, 100, 400, 25);
constexpr QRect kToolVersionRect(300, 240, 400, 25);

std::string ToolVersionText() {
    return std::string("工具版本号：") + TOOL_VERSION + "_" + TOOL_DATE;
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

// Blocks until the slot's worker thread has ended; no wait for an empty entry or a slot
// outside 0 to 7.
void WaitForSlotWorker(intptr_t slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    if (WorkerThreadHandle worker = g_hSlotThread.Get(static_cast<int>(slot))) worker->Join();
}

}  // namespace

std::optional<std::string> ChooseFileWithDialog(QWidget* owner) {
    // An open dialog with no filter, no default extension and no initial name. A typed name
    // need not exist: the image check then reports that it cannot open it.
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

CDownLoad_VarroDlg::CDownLoad_VarroDlg(std::function<void()> startSupervisor, QWidget* parent)
    : CTemplateDialog(MainDialogTemplate(), parent),
      m_hAppIcon(LoadAppIcon()),
      m_startSupervisor(std::move(startSupervisor)),
      m_port(QtWindowPort::Instance()) {
    setWindowFlags(kMainWindowFrame);
    SetAccessibleNames();
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_BURN_FILE)), &QPushButton::clicked, this,
            &CDownLoad_VarroDlg::OnBurnFile);
    // The window exists from here on: the status helpers and the workers may reach it.
    m_port.Attach(this);
    SetMainWindow(&m_port);
    OnInitDialog();
}

CDownLoad_VarroDlg::~CDownLoad_VarroDlg() {
    // Before anything else goes: no thread reaches the window from now on, and the calls that
    // other threads still wait for are released when the window's pending events are dropped.
    m_port.Detach(this);
    if (!m_port.IsAlive() && GetMainWindow() == &m_port) SetMainWindow(nullptr);
}

WindowPort* CDownLoad_VarroDlg::Port() const {
    return &m_port;
}

int CDownLoad_VarroDlg::DoModal() {
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CDownLoad_VarroDlg::OnInitDialog() {
    // 1. The platform's own initialisation: the lists' items, the members to the controls.
    FillDropDownLists();
    UpdateData(false);
    // 2. The about entry; 3. the big and the small icon; 4. the nine bars.
    AppendAboutEntry();
    setWindowIcon(m_hAppIcon);
    InitBars();
    // 5.
    ShowItem(IDC_PROGRESS_ALL, false);
    ShowItem(IDC_DETECT, false);
    UpdateData(false);
    static_cast<QComboBox*>(GetDlgItem(IDC_CHIP_VENDOR))->setCurrentIndex(0);
    // 6.
    g_szVersion[0] = '\0';
    ClearSlotTables();
    // 7.
    LayOutForUpgrade();
    // 8. The supervisor, last: from here on the workers drive the window.
    if (m_startSupervisor) m_startSupervisor();
    // 9. The focus goes to the first control that takes one; none of the shown ones does.
    return true;
}

void CDownLoad_VarroDlg::DoDataExchange(bool saveAndValidate) {
    if (m_barAll == nullptr) {  // binding, once
        m_barAll = static_cast<CTextProgressCtrl*>(GetDlgItem(IDC_PROGRESS_ALL));
        for (int slot = 0; slot < kSlotCount; ++slot) {
            m_barSlot[slot] =
                static_cast<CTextProgressCtrl*>(GetDlgItem(IDC_PROGRESS_SLOT0 + slot));
        }
    }
    QWidget* path = GetDlgItem(IDC_PATH_EDIT);
    QWidget* status = GetDlgItem(IDC_STATUS_LINE);
    auto* mode = static_cast<QComboBox*>(GetDlgItem(IDC_DOWNLOAD_MODE));
    if (saveAndValidate) {
        m_strPath = GetControlWindowText(path);
        m_strStatus = GetControlWindowText(status);
        m_nDownloadMode = mode->currentIndex();
    } else {
        SetControlWindowText(path, m_strPath);
        SetControlWindowText(status, m_strStatus);
        mode->setCurrentIndex(m_nDownloadMode);
    }
}

void CDownLoad_VarroDlg::FillDropDownLists() {
    const DialogTemplate& dialog = MainDialogTemplate();
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        auto* list = qobject_cast<QComboBox*>(Controls()[i]);
        if (list == nullptr) continue;
        for (const char* item : dialog.controls[i].items) {
            if (item != nullptr) list->addItem(QString::fromUtf8(item));
        }
        list->setCurrentIndex(-1);  // a filled list has no selection until one is made
    }
}

void CDownLoad_VarroDlg::AppendAboutEntry() {
    const QString text = QString::fromUtf8(kAboutMenuText);
    if (text.isEmpty()) return;
    m_systemMenu = new QMenu(this);
    m_systemMenu->addSeparator();
    QAction* about = m_systemMenu->addAction(text);
    about->setData(ID_SYSCMD_ABOUT);
    connect(m_systemMenu, &QMenu::triggered, this,
            [this](QAction* action) { OnSysCommand(action->data().toInt(), 0); });
}

void CDownLoad_VarroDlg::InitBars() {
    m_barAll->SetRange(0, 100);
    m_barAll->SetPos(0);
    for (CTextProgressCtrl* bar : m_barSlot) {
        bar->SetRange(0, 100);
        bar->SetPos(0);
    }
}

void CDownLoad_VarroDlg::ClearSlotTables() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        g_hSlotPort.Set(slot, nullptr);
        g_hSlotThread.Set(slot, nullptr);
    }
}

void CDownLoad_VarroDlg::LayOutForUpgrade() {
    const DialogTemplate& dialog = MainDialogTemplate();
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const int id = dialog.controls[i].id;
        if ((id >= IDC_BURN_FILE && id <= IDC_HW_VERSION) || id == IDCANCEL || id == IDC_STATIC) {
            Controls()[i]->hide();
        }
    }
    ShowItem(IDC_STATIC, true);
    ShowItem(IDC_PROGRESS_SLOT0, true);
    ApplyOuterSize();
    MoveItem(IDC_PROGRESS_SLOT0, kBarRect);
    ShowItem(IDC_MAIN_LABEL, true);
    MoveItem(IDC_MAIN_LABEL, kMainLabelRect);
    setWindowTitle(QString::fromUtf8(kMainWindowTitle));
    SetOwnItemText(IDC_MAIN_LABEL, "请选择烧录文件...");
    MoveItem(IDC_BURN_FILE, kBurnButtonRect);
    ShowItem(IDC_HW_VERSION, true);
    SetOwnItemText(IDC_HW_VERSION, "硬件版本号:");
    ShowItem(IDC_PATH_LABEL, true);
    MoveItem(IDC_PATH_LABEL, kPathLabelRect);
    SetOwnItemText(IDC_PATH_LABEL, "");
    ShowItem(IDC_TOOL_VERSION, true);
    MoveItem(IDC_TOOL_VERSION, kToolVersionRect);
    SetOwnItemText(IDC_TOOL_VERSION, ToolVersionText());
}

// The outer size is the frame's. Before the window is shown, or without a window manager,
// the frame adds nothing and the client area takes the whole size; once the platform tells
// the frame's extent the client area shrinks by it.
void CDownLoad_VarroDlg::ApplyOuterSize() {
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QSize client = QSize(kOuterWidth, kOuterHeight) - frameExtra;
    if (size() != client || minimumSize() != client || maximumSize() != client) {
        setFixedSize(client);
    }
}

void CDownLoad_VarroDlg::showEvent(QShowEvent* event) {
    CTemplateDialog::showEvent(event);
    ApplyOuterSize();
    // A window manager tells the frame's extent once the window is mapped.
    QTimer::singleShot(0, this, &CDownLoad_VarroDlg::ApplyOuterSize);
}

void CDownLoad_VarroDlg::moveEvent(QMoveEvent* event) {
    CTemplateDialog::moveEvent(event);
    ApplyOuterSize();  // a window manager reports its frame when it has placed the window
}

void CDownLoad_VarroDlg::ShowItem(int controlId, bool show) {
    if (QWidget* control = GetDlgItem(controlId)) control->setVisible(show);
}

void CDownLoad_VarroDlg::MoveItem(int controlId, const QRect& rect) {
    if (QWidget* control = GetDlgItem(controlId)) control->setGeometry(rect);
}

void CDownLoad_VarroDlg::SetAccessibleNames() {
    const struct {
        int id;
        const char* name;
    } names[] = {
        {IDC_STATIC, "下载"},
        {IDC_MAIN_LABEL, "升级状态"},
        {IDC_HW_VERSION, "硬件版本号"},
        {IDC_PATH_LABEL, "升级文件"},
        {IDC_TOOL_VERSION, "工具版本号"},
        {IDC_PROGRESS_SLOT0, "下载进度"},
    };
    for (const auto& entry : names) GetDlgItem(entry.id)->setAccessibleName(entry.name);
}

// The window's own label texts go to the trace like those the workers set.
void CDownLoad_VarroDlg::SetOwnItemText(int controlId, const std::string& text) {
    platform::Trace("label " + std::to_string(controlId) + ": " + text);
    SetItemText(controlId, text);
}

void CDownLoad_VarroDlg::SetItemText(int controlId, const std::string& text) {
    QWidget* control = GetDlgItem(controlId);
    if (control == nullptr) return;
    SetControlWindowText(control, text);
    if (controlId == IDC_MAIN_LABEL) emit stepChanged(ToDisplayText(text));
}

void CDownLoad_VarroDlg::ShowBox(const std::string& text, const std::string& caption,
                                 MessageIcon icon) {
    emit stepChanged(ToDisplayText(text));
    if (m_autoAnswers.enabled) {
        platform::Trace("automatic answer OK to box [" + caption + "]: " + text);
        return;
    }
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), ToDisplayText(text),
                    QMessageBox::Ok, this);
    box.exec();
}

bool CDownLoad_VarroDlg::AskDate(const std::string& dateText) {
    emit stepChanged(ToDisplayText(dateText));
    if (m_autoAnswers.enabled) {
        const bool goOn = m_autoAnswers.dateAnswer;
        platform::Trace(std::string("automatic answer ") + (goOn ? "OK" : "Cancel") +
                        " to the date question: " + dateText);
        return goOn;
    }
    CVersionDlg question(this);
    question.m_strDate = dateText;
    return question.DoModal() != IDCANCEL;
}

void CDownLoad_VarroDlg::OnSysCommand(int id, intptr_t /*param*/) {
    if ((id & kSysCommandMask) == ID_SYSCMD_ABOUT) {
        CAboutDlg about(this);
        about.DoModal();
    }
    // Every other system command is the window manager's.
}

void CDownLoad_VarroDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (m_systemMenu != nullptr) m_systemMenu->exec(event->globalPos());
}

void CDownLoad_VarroDlg::keyPressEvent(QKeyEvent* event) {
    // Enter is the dialog's OK command even without an OK button: it ends the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    CTemplateDialog::keyPressEvent(event);  // Escape ends it too
}

void CDownLoad_VarroDlg::paintEvent(QPaintEvent* event) {
    if (!isMinimized()) {
        CTemplateDialog::paintEvent(event);
        return;
    }
    // Where the platform paints a minimised window: the background, then the icon centred.
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int x = (width() - kIconSize + 1) / 2;
    const int y = (height() - kIconSize + 1) / 2;
    painter.drawPixmap(x, y, m_hAppIcon.pixmap(kIconSize, kIconSize));
}

bool CDownLoad_VarroDlg::event(QEvent* event) {
    if (event->type() == WorkerMessageEvent::EventType()) {
        const auto* message = static_cast<WorkerMessageEvent*>(event);
        OnWorkerMessage(message->message, message->wParam, message->lParam);
        return true;
    }
    if (event->type() == BurnPressEvent::EventType()) {
        // A press reaches the command even while the button is disabled.
        OnBurnFile();
        return true;
    }
    if (event->type() == PortCallEvent::EventType()) {
        static_cast<PortCallEvent*>(event)->Run(*this);
        return true;
    }
    if (event->type() == QEvent::WindowActivate) ApplyOuterSize();
    return CTemplateDialog::event(event);
}

void CDownLoad_VarroDlg::OnBurnFile() {
    UpdateData(true);                                                     // 1
    if (!ChooseImage()) return;                                           // 2
    for (int id : {IDC_BURN_FILE, IDC_CHIP_VENDOR, IDC_DOWNLOAD_MODE}) {  // 3
        GetDlgItem(id)->setEnabled(false);
    }
    m_strPath = m_strImage;  // 4
    UpdateData(false);
    SetOwnItemText(IDC_PATH_LABEL, m_strPath);  // 5
    if (m_strPath.empty()) {                 // 6
        CaptionedMessageBox("没有指定下载文件", "error", MessageIcon::Warning);
        return;
    }
    auto job = std::make_unique<DownloadJob>();  // 7
    job->hNotifyWnd = &m_port;
    job->strImagePath = m_strPath;
    job->nDownloadMode = m_nDownloadMode;
    SetOwnItemText(IDC_MAIN_LABEL, "正在检查文件完整性...");                 // 8
    if (!g_bImageVerified && !VerifyJobImage(job->strImagePath)) return;  // 9
    PublishJob(job.release());                                            // 10
    SetUpgradeState(kUpgradeAccepted);
}

bool CDownLoad_VarroDlg::ChooseImage() {
    const std::string preset = g_strPresetImage.Get();
    if (!preset.empty()) {
        m_strImage = preset;
        return true;
    }
    SetStatusText("select a file: ");
    const std::optional<std::string> chosen = m_chooseFile(this);
    if (!chosen) return false;
    m_strImage = *chosen;
    return true;
}

bool CDownLoad_VarroDlg::VerifyJobImage(const std::string& imagePath) {
    SetStatusText("正在验证文件。。。");
    const std::string path = imagePath;  // the check gets a copy
    if (VerifyImageFile(path) == 0) {
        SetStatusText("文件验证失败");
        return false;
    }
    SetStatusText("文件验证通过。");
    g_bImageVerified = true;
    return true;
}

void CDownLoad_VarroDlg::OnWorkerMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_DL_PROGRESS:
            OnProgress(wParam, lParam);
            break;
        case WM_DL_OPEN_FAILED:
            OnOpenFailed(wParam);
            break;
        case WM_DL_CONNECTED:
            SetStatusText("连接成功。");
            break;
        case WM_DL_LINK_ERROR:
            OnLinkError(wParam);
            break;
        case WM_DL_DEVICE_ERROR:
            OnDeviceError(wParam, lParam);
            break;
        default:
            break;
    }
}

void CDownLoad_VarroDlg::OnProgress(intptr_t percent, intptr_t slot) {
    const auto position = static_cast<int32_t>(percent);
    m_barAll->SetPos(position);
    if (slot >= 0 && slot < kSlotCount) m_barSlot[slot]->SetPos(position);
}

void CDownLoad_VarroDlg::OnOpenFailed(intptr_t slot) {
    WaitForSlotWorker(slot);
    SetStatusText("打开串口失败。");
    CaptionedMessageBox("failed: open com - ", platform::ApplicationName(), MessageIcon::None);
    GetDlgItem(IDC_BURN_FILE)->setEnabled(true);
}

void CDownLoad_VarroDlg::OnLinkError(intptr_t slot) {
    WaitForSlotWorker(slot);
    SetStatusText("串口读自行超时或有误。");
    CaptionedMessageBox("串口读自行超时或有误", "ERROR", MessageIcon::Stop);
}

void CDownLoad_VarroDlg::OnDeviceError(intptr_t replyCode, intptr_t slot) {
    char status[32];
    std::snprintf(status, sizeof status, "error：%x", static_cast<unsigned>(replyCode));
    SetStatusText(status);
    WaitForSlotWorker(slot);
    CaptionedMessageBox("下载有错误，请重新运行下载程序。", "ERROR", MessageIcon::Stop);
}
