/*
 * Shows the station's slots as rows of controls and turns the buttons into calls on the station.
 * The window is refreshed in two ways: the model's listener repaints the part a change names, and
 * OnTimer runs the station's Tick, then refreshes the buttons and the state line. A close
 * confirmed while cards are being written only sets m_closing, and the timer ends the dialog once
 * the count reaches zero. The listener holds a pointer to this window, so it is removed on detach
 * and again on destruction.
 */
#include "ui/StationDlg.h"

#include "ui/StationSlot.h"

namespace {

// The controls hidden together when the station has no slot for a row. ShowSlot writes the others
// but leaves Name alone.
constexpr StationField kRowFields[] = {StationField::Name,    StationField::Location,
                                       StationField::Version, StationField::Bar,
                                       StationField::Step,    StationField::Result};

std::string Count(int count) {
    return std::to_string(count);
}

std::string StopQuestion(int writing) {
    return "有 " + Count(writing) +
           " 张数据卡正在升级。停止后不再接收新卡，正在升级的数据卡会升级到结束。\r\n"
           "确定要停止吗？";
}

std::string CloseQuestion(int writing) {
    return "有 " + Count(writing) +
           " 张数据卡正在升级，本工具会等它们升级结束后再关闭。\r\n确定要关闭吗？";
}

// Joins the versions with a full-width comma and puts none before the first: "A" and "B" give
// "镜像版本：A，B".
std::string VersionsText(const std::vector<std::string>& versions) {
    if (versions.empty()) return "镜像版本：（无）";
    std::string text = "镜像版本：";
    for (size_t i = 0; i < versions.size(); ++i) text += (i == 0 ? "" : "，") + versions[i];
    return text;
}

// The result line: how an ended upgrade ended, as its run said it; nothing before the end.
std::string ResultText(const ui::StationSlot& slot) {
    const bool ended =
        slot.state == ui::SlotState::Completed || slot.state == ui::SlotState::Failed;
    return ended ? slot.message : std::string();
}

}  // namespace

CStationDlg::CStationDlg(ui::StationControl& station, std::string logFolder,
                         std::string otherLogFolder)
    : ui::Dialog(ui::StationDialogTemplate()),
      m_station(station),
      m_logFolder(std::move(logFolder)),
      m_otherLogFolder(std::move(otherLogFolder)) {}

CStationDlg::~CStationDlg() {
    // The station is only referenced and may outlive this window; a listener left behind would
    // call into a destroyed object.
    m_station.Model().SetListener({});
}

bool CStationDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    ui::DialogView& view = *View();
    view.SetTitle(kStationWindowTitle);
    view.SetAppIcon();
    m_closing = false;
    m_asking = false;
    // Forgetting the last text and colours makes the first ShowState and ShowSlot write them, even
    // where they equal those of an earlier run.
    m_stateText.clear();
    m_colouredState.fill(std::nullopt);
    const ui::StationModel& model = m_station.Model();
    for (int slot = 0; slot < ui::StationModel::kMaxSlots; ++slot) {
        CTextProgressCtrl& bar = m_bars[size_t(slot)];
        // Bars are attached for hidden rows too, so m_bars can be indexed by slot without asking
        // which rows are in use.
        bar.Attach(view.Bar(StationSlotControlId(slot, StationField::Bar)));
        bar.SetRange(0, 100);
        bar.SetPos(0);
        // Rows of slots that the station does not have stay away.
        if (slot >= model.SlotCount()) {
            for (StationField field : kRowFields)
                view.ShowItem(StationSlotControlId(slot, field), false);
            continue;
        }
        ShowSlot(slot);
    }
    ShowHeader();
    ShowTotals();
    ShowState();
    // Set after the first fill, which reads the model directly, and before the log is opened.
    m_station.Model().SetListener(
        [this](const ui::StationChange& change) { OnModelChange(change); });
    if (!m_logFolder.empty()) OpenStartLog();
    return true;
}

void CStationDlg::OnDetach() {
    // The listener goes before the bars are detached, so no model change can reach a row that is
    // being taken down.
    m_station.Model().SetListener({});
    for (CTextProgressCtrl& bar : m_bars) bar.Attach(nullptr);
}

void CStationDlg::OnCommand(int id) {
    if (id == IDC_STATION_START) OnStart();
    if (id == IDC_STATION_STOP) OnStop();
    if (id == IDC_STATION_LOG_FOLDER) OnLogFolder();
    ui::Dialog::OnCommand(id);
}

void CStationDlg::OnStart() {
    if (m_closing || m_station.Taking()) return;
    m_station.StartTaking();
    ShowState();
}

void CStationDlg::OnStop() {
    if (m_closing || m_asking || !m_station.Taking()) return;
    const int writing = m_station.CardsBeingWritten();
    if (writing > 0) {
        // While the question is up, this flag makes another stop or close request return at once
        // instead of asking a second time.
        m_asking = true;
        const bool yes = View()->AskQuestion(StopQuestion(writing));
        m_asking = false;
        if (!yes) return;
    }
    m_station.StopTaking();
    ShowState();
}

void CStationDlg::OnClose() {
    if (m_closing || m_asking) return;
    const int writing = m_station.CardsBeingWritten();
    if (writing > 0) {
        m_asking = true;
        const bool yes = View()->AskQuestion(CloseQuestion(writing));
        m_asking = false;
        if (!yes) return;
    }
    // No new card may start once the close is agreed, otherwise the count that the timer waits on
    // could keep rising.
    m_station.StopTaking();
    m_closing = true;
    ShowState();
    // The count is read again because cards may have ended while the question was up. At zero the
    // window ends here; otherwise OnTimer ends it later.
    if (m_station.CardsBeingWritten() == 0) EndDialog(kIdCancel);
}

void CStationDlg::OnLogFolder() {
    const std::optional<std::string> folder = View()->ChooseFolder();
    // Without a chosen folder the present log stays as it is.
    if (folder) OpenLog(*folder);
}

void CStationDlg::OpenLog(const std::string& folder) {
    std::string error;
    if (!m_station.SetLogFolder(folder, error)) SayLogRefused(folder, error);
    ShowHeader();
}

// The first folder's refusal is the one said when neither takes the log.
void CStationDlg::OpenStartLog() {
    std::string error, otherError;
    // The second folder is tried only when the first refuses and a second one was given. The box
    // therefore appears only when no folder took the log, and otherError is not shown.
    if (!m_station.SetLogFolder(m_logFolder, error) &&
        (m_otherLogFolder.empty() || !m_station.SetLogFolder(m_otherLogFolder, otherError))) {
        SayLogRefused(m_logFolder, error);
    }
    ShowHeader();
}

void CStationDlg::SayLogRefused(const std::string& folder, const std::string& error) {
    View()->ShowStandardBox("无法在此目录打开日志文件：" + folder + "\r\n" + error +
                            "\r\n请点击“选择日志目录...”另选目录。");
}

void CStationDlg::OnTimer() {
    // A tick can still arrive when the view is detached or the dialog has ended; there is then
    // nothing to refresh.
    if (View() == nullptr || HasEnded()) return;
    m_station.Tick();
    // Follows Tick, which may have changed the number of cards being written without a model
    // change that leads to ShowState.
    ShowState();
    if (m_closing && m_station.CardsBeingWritten() == 0) EndDialog(kIdCancel);
}

void CStationDlg::OnModelChange(const ui::StationChange& change) {
    if (View() == nullptr) return;
    switch (change.what) {
        case ui::StationChange::What::Slot:
            // The slot number indexes m_bars and the model's slots, so one outside the station's
            // range is dropped.
            if (change.slot >= 0 && change.slot < m_station.Model().SlotCount()) {
                ShowSlot(change.slot);
            }
            break;
        case ui::StationChange::What::Totals:
            ShowTotals();
            break;
        case ui::StationChange::What::Header:
            ShowHeader();
            break;
        case ui::StationChange::What::Waiting:
            // The number of waiting locations is part of the state line, so that line is rebuilt.
            ShowState();
            break;
    }
}

void CStationDlg::ShowSlot(int slot) {
    const ui::StationSlot& shown = m_station.Model().Slot(slot);
    auto id = [slot](StationField field) { return StationSlotControlId(slot, field); };
    SetText(id(StationField::Location), ui::LocationText(shown.location));
    SetText(id(StationField::Version), shown.version);
    m_bars[size_t(slot)].SetPos(shown.percent);
    SetText(id(StationField::Step), ui::SlotText(shown));
    SetText(id(StationField::Result), ResultText(shown));
    // The step and the result in the state's colour; a colour repaints, so only on a change.
    std::optional<ui::SlotState>& coloured = m_colouredState[size_t(slot)];
    // An empty optional differs from any state, so a row is coloured the first time it is shown.
    if (coloured != shown.state) {
        coloured = shown.state;
        View()->SetItemColour(id(StationField::Step), ui::StateColour(shown.state));
        View()->SetItemColour(id(StationField::Result), ui::StateColour(shown.state));
    }
}

void CStationDlg::ShowTotals() {
    const ui::StationTotals& totals = m_station.Model().Totals();
    SetText(IDC_STATION_TOTALS, "完成：" + Count(totals.completed) + "  失败：" +
                                    Count(totals.failed) + "  进行中：" + Count(totals.inProgress));
}

void CStationDlg::ShowHeader() {
    const ui::StationModel& model = m_station.Model();
    SetText(IDC_STATION_DATA_FOLDER, "数据目录：" + model.DataFolder());
    SetText(IDC_STATION_VERSIONS, VersionsText(model.ImageVersions()));
    SetText(IDC_STATION_LOG_PATH,
            model.LogPath().empty() ? "日志文件：（不记录）" : "日志文件：" + model.LogPath());
}

void CStationDlg::ShowState() {
    const bool taking = m_station.Taking();
    View()->EnableItem(IDC_STATION_START, !m_closing && !taking);
    View()->EnableItem(IDC_STATION_STOP, !m_closing && taking);
    const int writing = m_station.CardsBeingWritten();
    const size_t waiting = m_station.Model().LocationsWaiting().size();
    std::string text;
    // Closing outranks taking, and taking outranks writing. With three locations waiting while
    // taking, the line reads "正在接收新卡，3 张数据卡等待卡槽"; once a close is confirmed, only the cards still
    // being written are counted.
    if (m_closing) {
        text = "等待 " + Count(writing) + " 张数据卡升级结束后关闭...";
    } else if (taking) {
        text = "正在接收新卡";
        if (waiting > 0) text += "，" + Count(int(waiting)) + " 张数据卡等待卡槽";
    } else if (writing > 0) {
        text = "已停止接收新卡，等待 " + Count(writing) + " 张数据卡升级结束...";
    } else {
        text = "已停止接收新卡";
    }
    // Each timer tick comes through here, so an unchanged line is not written again. The buttons
    // above are set on every call.
    if (text == m_stateText) return;
    m_stateText = text;
    View()->SetItemText(IDC_STATION_STATUS, text);
}

// Labels are set only when their text changes: every set repaints the control.
void CStationDlg::SetText(int id, const std::string& text) {
    if (View()->GetItemText(id) != text) View()->SetItemText(id, text);
}
