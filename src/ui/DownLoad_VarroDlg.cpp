#include "ui/DownLoad_VarroDlg.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "common/ControlIds.h"
#include "common/FailureLabels.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "image/ImageVerify.h"
#include "link/Slots.h"
#include "platform/Platform.h"
#include "ui/AboutDlg.h"
#include "ui/VersionDlg.h"

bool g_bImageVerified = false;

namespace {

static_assert(kBarSlotCount == kSlotCount, "a bar for every download slot");

constexpr int kSysCommandMask = 0xFFF0;  // the low four bits of a system command are the system's

// The layout that initialisation gives the window, in pixels of the client area.
constexpr ui::Rect kBarRect{68, 180, 400, 30};
// The main label reaches down to the bar: 25 pixels, as first laid out, cut the second line of
// the warning during the download in half.
constexpr ui::Rect kMainLabelRect{80, 150, 300, kBarRect.y - 150};
constexpr ui::Rect kBurnButtonRect{300, 60, 80, 25};
constexpr ui::Rect kPathLabelRect{50, 100, 400, 25};
constexpr ui::Rect kToolVersionRect{300, 240, 400, 25};

constexpr char kTextCloseWhileDownloading[] =
    "数据卡正在升级，现在关闭本工具可能导致数据卡无法再使用。\r\n确定要关闭吗？";

std::string ToolVersionText() {
    return std::string("工具版本号：") + TOOL_VERSION + "_" + TOOL_DATE;
}

// Blocks until the slot's worker thread has ended; no wait for an empty entry or a slot
// outside 0 to 7.
void WaitForSlotWorker(intptr_t slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    if (WorkerThreadHandle worker = g_hSlotThread.Get(static_cast<int>(slot))) worker->Join();
}

}  // namespace

CDownLoad_VarroDlg::CDownLoad_VarroDlg(std::function<void()> startSupervisor)
    : ui::Dialog(ui::MainDialogTemplate()), m_startSupervisor(std::move(startSupervisor)) {}

CDownLoad_VarroDlg::~CDownLoad_VarroDlg() = default;

int CDownLoad_VarroDlg::DoModal(ui::FrontEnd& frontEnd) {
    return frontEnd.RunModal(*this);
}

bool CDownLoad_VarroDlg::OnInitDialog() {
    // The base fills the lists and binds the bars; "USB" is selected from the member.
    ui::Dialog::OnInitDialog();
    AppendAboutEntry();
    View()->SetAppIcon();
    InitBars();
    View()->ShowItem(IDC_PROGRESS_ALL, false);
    View()->ShowItem(IDC_DETECT, false);
    UpdateData(false);
    View()->SetListSelection(IDC_CHIP_VENDOR, 0);
    // The version and the slots start empty before any worker can use them.
    g_szVersion[0] = '\0';
    ClearSlotTables();
    LayOutForUpgrade();
    // A card port that the search finds but cannot open is told to the user, once per port
    // and reason.
    m_openHints.Start(View()->Handle());
    // Last: from here on the workers drive the window.
    if (m_startSupervisor) m_startSupervisor();
    // The focus goes to the first control that takes one; none of the shown ones does.
    return true;
}

void CDownLoad_VarroDlg::DoDataExchange(bool saveAndValidate) {
    ui::DialogView& view = *View();
    if (!m_bBarsBound) {  // binding, once per window
        m_barAll.Attach(view.Bar(IDC_PROGRESS_ALL));
        for (int slot = 0; slot < kBarSlotCount; ++slot) {
            m_barSlot[slot].Attach(view.Bar(IDC_PROGRESS_SLOT0 + slot));
        }
        m_bBarsBound = true;
    }
    if (saveAndValidate) {
        m_strPath = view.GetItemText(IDC_PATH_EDIT);
        m_strStatus = view.GetItemText(IDC_STATUS_LINE);
        m_nDownloadMode = view.GetListSelection(IDC_DOWNLOAD_MODE);
    } else {
        view.SetItemText(IDC_PATH_EDIT, m_strPath);
        view.SetItemText(IDC_STATUS_LINE, m_strStatus);
        view.SetListSelection(IDC_DOWNLOAD_MODE, m_nDownloadMode);
    }
}

void CDownLoad_VarroDlg::OnDetach() {
    m_openHints.Stop();
    m_barAll.Attach(nullptr);
    for (CTextProgressCtrl& bar : m_barSlot) bar.Attach(nullptr);
    m_bBarsBound = false;
}

void CDownLoad_VarroDlg::AppendAboutEntry() {
    const std::string text = kAboutMenuText;
    if (!text.empty()) View()->AppendAboutEntry(ID_SYSCMD_ABOUT, text);
}

void CDownLoad_VarroDlg::InitBars() {
    m_barAll.SetRange(0, 100);
    m_barAll.SetPos(0);
    for (CTextProgressCtrl& bar : m_barSlot) {
        bar.SetRange(0, 100);
        bar.SetPos(0);
    }
}

void CDownLoad_VarroDlg::ClearSlotTables() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        g_hSlotPort.Set(slot, nullptr);
        g_hSlotThread.Set(slot, nullptr);
    }
}

void CDownLoad_VarroDlg::LayOutForUpgrade() {
    ui::DialogView& view = *View();
    // Everything of the template goes, then what the upgrade shows comes back.
    for (const ui::TemplateControl& control : Template().controls) {
        const int id = control.id;
        if ((id >= IDC_BURN_FILE && id <= IDC_HW_VERSION) || id == kIdCancel || id == kIdcStatic) {
            view.ShowItem(id, false);
        }
    }
    view.ShowItem(kIdcStatic, true);
    view.ShowItem(IDC_PROGRESS_SLOT0, true);
    view.SetOuterSize(kOuterWidth, kOuterHeight);
    view.MoveItem(IDC_PROGRESS_SLOT0, kBarRect);
    view.ShowItem(IDC_MAIN_LABEL, true);
    view.MoveItem(IDC_MAIN_LABEL, kMainLabelRect);
    view.SetTitle(kMainWindowTitle);
    SetOwnItemText(IDC_MAIN_LABEL, "请选择烧录文件...");
    view.MoveItem(IDC_BURN_FILE, kBurnButtonRect);
    view.ShowItem(IDC_HW_VERSION, true);
    SetOwnItemText(IDC_HW_VERSION, "硬件版本号:");
    view.ShowItem(IDC_PATH_LABEL, true);
    view.MoveItem(IDC_PATH_LABEL, kPathLabelRect);
    SetOwnItemText(IDC_PATH_LABEL, "");
    view.ShowItem(IDC_TOOL_VERSION, true);
    view.MoveItem(IDC_TOOL_VERSION, kToolVersionRect);
    SetOwnItemText(IDC_TOOL_VERSION, ToolVersionText());
}

// The window's own label texts go to the trace like those the workers set.
void CDownLoad_VarroDlg::SetOwnItemText(int controlId, const std::string& text) {
    platform::Trace("label " + std::to_string(controlId) + ": " + text);
    SetItemText(controlId, text);
}

void CDownLoad_VarroDlg::SetItemText(int controlId, const std::string& text) {
    View()->SetItemText(controlId, text);
}

void CDownLoad_VarroDlg::ShowStandardBox(const std::string& text) {
    TakeAwayMootCloseQuestion();
    View()->ShowStandardBox(text);
}

void CDownLoad_VarroDlg::ShowCaptionedBox(const std::string& text, const std::string& caption,
                                          MessageIcon icon) {
    TakeAwayMootCloseQuestion();
    View()->ShowCaptionedBox(text, caption, icon);
}

// Whether to close is no longer the user's question once the download has ended: its box
// shows alone, and neither answer can be given to a question that no longer holds.
void CDownLoad_VarroDlg::TakeAwayMootCloseQuestion() {
    if (!m_bCloseAsked || m_bCloseMoot || g_bDownloading.load()) return;
    m_bCloseMoot = true;
    platform::Trace("close question taken away: the download has ended");
    View()->CloseQuestion();
}

bool CDownLoad_VarroDlg::AskDate(const std::string& dateText) {
    CVersionDlg question;
    question.m_strDate = dateText;
    return question.DoModal(*View()) != kIdCancel;
}

void CDownLoad_VarroDlg::OnCommand(int id) {
    if (id == IDC_BURN_FILE) {
        OnBurnFile();
        return;
    }
    ui::Dialog::OnCommand(id);
}

void CDownLoad_VarroDlg::OnOK() {
    if (g_bDownloading.load()) {
        platform::Trace("Enter (OK) ignored while the card is being written");
        return;
    }
    ui::Dialog::OnOK();
}

void CDownLoad_VarroDlg::OnCancel() {
    if (g_bDownloading.load()) {
        platform::Trace("Escape (Cancel) ignored while the card is being written");
        return;
    }
    ui::Dialog::OnCancel();
}

void CDownLoad_VarroDlg::OnClose() {
    if (g_bDownloading.load()) {
        if (m_bCloseAsked) return;  // the question is up already
        m_bCloseAsked = true;
        m_bCloseMoot = false;
        const bool close = View()->AskQuestion(kTextCloseWhileDownloading);
        m_bCloseAsked = false;
        if (m_bCloseMoot) return;  // the download's end answered it
        platform::Trace(std::string("close while the card is being written: ") +
                        (close ? "yes, closing" : "no, the upgrade goes on"));
        if (!close) return;
    }
    ui::Dialog::OnCancel();
}

bool CDownLoad_VarroDlg::OnSysCommand(int id, intptr_t /*param*/) {
    if ((id & kSysCommandMask) != ID_SYSCMD_ABOUT) return false;
    CAboutDlg about;
    about.DoModal(*View());
    return true;
}

void CDownLoad_VarroDlg::OnBurnFile() {
    // The controls' texts first: the status read here is written back with the path below.
    UpdateData(true);
    if (!ChooseImage()) return;  // a cancelled choice changes nothing
    for (int id : {IDC_BURN_FILE, IDC_CHIP_VENDOR, IDC_DOWNLOAD_MODE}) {
        View()->EnableItem(id, false);
    }
    m_strPath = m_strImage;
    UpdateData(false);
    SetOwnItemText(IDC_PATH_LABEL, m_strPath);
    if (m_strPath.empty()) {
        SetOwnItemText(IDC_MAIN_LABEL, kLabelNoImage);
        CaptionedMessageBox("没有指定下载文件", "error", MessageIcon::Warning);
        return;
    }
    auto job = std::make_unique<DownloadJob>();
    job->hNotifyWnd = View()->Handle();
    job->strImagePath = m_strPath;
    job->nDownloadMode = m_nDownloadMode;
    SetOwnItemText(IDC_MAIN_LABEL, "正在检查文件完整性...");
    // The image is checked once in the run; a later press publishes a new job at once.
    if (!g_bImageVerified && !VerifyJobImage(job->strImagePath)) return;
    // The job before the state: whoever sees 1 finds the job.
    PublishJob(job.release());
    SetUpgradeState(kUpgradeAccepted);
}

bool CDownLoad_VarroDlg::ChooseImage() {
    const std::string preset = g_strPresetImage.Get();
    if (!preset.empty()) {
        m_strImage = preset;
        return true;
    }
    SetStatusText("select a file: ");
    const std::optional<std::string> chosen = View()->ChooseFileToOpen();
    if (!chosen) return false;
    m_strImage = *chosen;
    return true;
}

bool CDownLoad_VarroDlg::VerifyJobImage(const std::string& imagePath) {
    SetStatusText("正在验证文件。。。");
    const std::string path = imagePath;  // the check gets a copy
    ImageRejection why = ImageRejection::Faulty;
    if (VerifyImageFile(path, why) == 0) {
        SetStatusText("文件验证失败");
        // The check has shown its box; a declined date leaves a sound file, only an old one.
        SetOwnItemText(IDC_MAIN_LABEL, why == ImageRejection::DateDeclined ? kLabelDateDeclined
                                                                           : kLabelImageRejected);
        return false;
    }
    SetStatusText("文件验证通过。");
    g_bImageVerified = true;
    return true;
}

void CDownLoad_VarroDlg::WindowProc(uint32_t message, intptr_t wParam, intptr_t lParam) {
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
        case WM_DL_PORT_HINT:
            OnPortHints();
            break;
        default:
            break;
    }
}

void CDownLoad_VarroDlg::OnProgress(intptr_t percent, intptr_t slot) {
    const auto position = static_cast<int32_t>(percent);
    m_barAll.SetPos(position);
    if (slot >= 0 && slot < kSlotCount) m_barSlot[slot].SetPos(position);
}

// The three failure handlers show their box only once the slot's worker has ended: a worker
// makes no call that needs this thread after posting, so the wait ends. The main label says
// the upgrade failed before the box comes, so that both agree while the box is up.
void CDownLoad_VarroDlg::OnOpenFailed(intptr_t slot) {
    WaitForSlotWorker(slot);
    SetStatusText("打开串口失败。");
    SetOwnItemText(IDC_MAIN_LABEL, kLabelOpenFailed);
    CaptionedMessageBox("failed: open com - ", platform::ApplicationName(), MessageIcon::None);
    View()->EnableItem(IDC_BURN_FILE, true);
}

void CDownLoad_VarroDlg::OnLinkError(intptr_t slot) {
    WaitForSlotWorker(slot);
    SetStatusText("串口读自行超时或有误。");
    SetOwnItemText(IDC_MAIN_LABEL, kLabelLinkFailed);
    CaptionedMessageBox("串口读自行超时或有误", "ERROR", MessageIcon::Stop);
}

void CDownLoad_VarroDlg::OnDeviceError(intptr_t replyCode, intptr_t slot) {
    char status[32];
    std::snprintf(status, sizeof status, "error：%x", static_cast<unsigned>(replyCode));
    SetStatusText(status);
    WaitForSlotWorker(slot);
    SetOwnItemText(IDC_MAIN_LABEL, kLabelCardRefused);
    CaptionedMessageBox("下载有错误，请重新运行下载程序。", "ERROR", MessageIcon::Stop);
}

// The search goes on while the box is up: the thread whose open failed did not wait for it.
void CDownLoad_VarroDlg::OnPortHints() {
    for (const platform::OpenHint& hint : m_openHints.Take()) {
        StandardMessageBox(OpenHintText(hint));
    }
}
