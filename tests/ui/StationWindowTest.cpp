// The station window's logic on a recording window, over a station of the test's own that
// holds a real slot model: what the window shows at its start and after each change of the
// model, the start and stop buttons, the questions of a stop and a close while cards are
// being written, the wait for those cards, and the log's folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/ProcessState.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "support/TestStation.h"
#include "ui/StationDlg.h"
#include "ui/StationFacts.h"

namespace {

using Kind = WindowEvent::Kind;
using support::TestStation;
using ui::CardOutcome;
using ui::Moment;

// Slots count from 0 here, the same numbering that SlotOf answers with, so its result can be
// passed straight in once it is known not to be negative.
int Id(int slot, StationField field) {
    return StationSlotControlId(slot, field);
}

// Each test starts from a window that is already open, over a station that is not taking cards. A
// test that needs another model replaces it, detaches the dialog and calls Open again.
class StationWindowTest : public testing::Test {
  protected:
    void SetUp() override { Open(); }
    // The dialog lets go of the window while both still live; the members are destroyed only after
    // this.
    void TearDown() override { dialog.Attach(nullptr); }

    // The events of the opening are cleared at the end, so a test's events are those it caused
    // itself. The controls keep their texts and states through the clearing, and the first test
    // below relies on that.
    void Open() {
        dialog.Attach(&window);
        dialog.OnInitDialog();
        window.ClearEvents();
    }
    std::string Text(int id) const { return window.LastControlText(id); }
    // The texts set on controls since the last ClearEvents, by id.
    std::vector<int> ControlsSet() const {
        std::vector<int> ids;
        // One entry per event, in the order recorded: a control set twice is listed twice. An
        // empty result means that no text was set at all, even to the same value.
        for (const WindowEvent& event : window.EventsOf(Kind::ControlText)) {
            ids.push_back(event.controlId);
        }
        return ids;
    }
    bool Ended() const { return !window.EventsOf(Kind::EndDialog).empty(); }

    // The order of these three matters: the dialog takes the station when it is built, so the
    // station must come before it. Destruction runs backwards, the dialog first.
    TestStation station;
    RecordingWindow window{ui::StationDialogTemplate()};
    CStationDlg dialog{station};
};

// SetUp has already opened the window and cleared its events, so this test reads the state of the
// controls and not what was recorded.
TEST_F(StationWindowTest, OpensWithTheTitleEmptyRowsTheHeaderAndABarPerSlot) {
    EXPECT_EQ(window.Title(), kStationWindowTitle);
    for (int slot = 0; slot < ui::StationModel::kMaxSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Step)), "等待数据卡...");
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Location)), "");
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Result)), "");
        EXPECT_EQ(window.ItemColour(Id(slot, StationField::Step)),
                  ui::StateColour(ui::SlotState::Empty));
        EXPECT_TRUE(window.IsShown(Id(slot, StationField::Name)));
        // The bar is looked up by its control id, and a missing one must stop the test here
        // because the next check dereferences it.
        RecordingBar* bar = window.BarOf(Id(slot, StationField::Bar));
        ASSERT_NE(bar, nullptr);
        // The control in a row must be bound to the dialog's bar of the same slot. With two of
        // them exchanged, one card's progress would show on another card's row.
        EXPECT_EQ(bar->Bound(), &dialog.SlotBar(slot));
        EXPECT_EQ(dialog.SlotBar(slot).DisplayText(), "0%");
    }
    EXPECT_EQ(window.GetItemText(IDC_STATION_TOTALS), "完成：0  失败：0  进行中：0");
    EXPECT_EQ(window.GetItemText(IDC_STATION_DATA_FOLDER), "数据目录：");
    EXPECT_EQ(window.GetItemText(IDC_STATION_VERSIONS), "镜像版本：（无）");
    EXPECT_EQ(window.GetItemText(IDC_STATION_LOG_PATH), "日志文件：（不记录）");
    EXPECT_EQ(window.GetItemText(IDC_STATION_STATUS), "已停止接收新卡");
    EXPECT_TRUE(window.IsEnabled(IDC_STATION_START));
    EXPECT_FALSE(window.IsEnabled(IDC_STATION_STOP));
}

TEST(StationWindowSlotsTest, RowsOfSlotsTheStationDoesNotHaveStayAway) {
    TestStation station;
    // The model is replaced before the dialog is built and opened, so the dialog meets three slots
    // from its first moment.
    station.model = ui::StationModel(3);
    RecordingWindow window{ui::StationDialogTemplate()};
    CStationDlg dialog{station};
    dialog.Attach(&window);
    dialog.OnInitDialog();
    for (int slot = 0; slot < ui::StationModel::kMaxSlots; ++slot) {
        SCOPED_TRACE(slot);
        for (StationField field :
             {StationField::Name, StationField::Location, StationField::Version, StationField::Bar,
              StationField::Step, StationField::Result}) {
            // Slots 0, 1 and 2 show all six fields; from slot 3 on, each of them must be hidden,
            // the bar included.
            EXPECT_EQ(window.IsShown(Id(slot, field)), slot < 3);
        }
    }
    // No fixture does this here, so the test detaches the dialog itself before its locals go.
    dialog.Attach(nullptr);
}

TEST_F(StationWindowTest, TheHeaderFollowsTheModel) {
    // Nothing is called on the dialog between these setters and the checks: a change of the model
    // has to reach the window by itself, without waiting for a tick.
    station.model.SetDataFolder("/srv/镜像");
    station.model.SetImageVersions({"V1", "V2"});
    station.model.SetLogPath("/var/log/station.log");
    EXPECT_EQ(Text(IDC_STATION_DATA_FOLDER), "数据目录：/srv/镜像");
    EXPECT_EQ(Text(IDC_STATION_VERSIONS), "镜像版本：V1，V2");
    EXPECT_EQ(Text(IDC_STATION_LOG_PATH), "日志文件：/var/log/station.log");
}

// A Windows location path in the narrow column: the part below the root hub.
TEST_F(StationWindowTest, AWindowsLocationShowsThePortsBelowTheRootHub) {
    const std::string location = "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(4)";
    station.StartCard(location);
    const int slot = station.model.SlotOf(location);
    ASSERT_GE(slot, 0);
    // Everything up to and including "USBROOT(0)#" is dropped, which leaves the two ports. The
    // card is still known to the model by its full location, as the SlotOf call above shows.
    EXPECT_EQ(Text(Id(slot, StationField::Location)), "USB(2)#USB(4)");
}

// A card through its upgrade: what its row shows at each step, and that nothing else is set.
TEST_F(StationWindowTest, ACardsRowFollowsItsUpgradeAndOnlyItsRowIsSet) {
    station.StartCard("1-1.2");
    station.model.VersionKnown("1-1.2", "KR9300E_V2");
    station.model.StepShown("1-1.2", "正在下载...");
    // 300 of 1000 bytes make the 30 checked below. The moment is counted up before each report, so
    // that reports come in rising time.
    station.model.Progress("1-1.2", 300, 1000, Moment{++station.now});
    const int slot = station.model.SlotOf("1-1.2");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Text(Id(slot, StationField::Location)), "1-1.2");
    EXPECT_EQ(Text(Id(slot, StationField::Version)), "KR9300E_V2");
    EXPECT_EQ(Text(Id(slot, StationField::Step)), "正在下载...");
    EXPECT_EQ(dialog.SlotBar(slot).GetPos(), 30);
    EXPECT_EQ(dialog.SlotBar(slot).DisplayText(), "30%");
    EXPECT_EQ(Text(IDC_STATION_TOTALS), "完成：0  失败：0  进行中：1");
    for (StationField field : {StationField::Step, StationField::Result}) {
        EXPECT_EQ(window.ItemColour(Id(slot, field)), ui::StateColour(ui::SlotState::Working));
    }
    // This takes the control ids of one slot to be consecutive, with Name the lowest and Result
    // the highest. A field given an id outside that span would be reported as a stray control.
    const int first = Id(slot, StationField::Name), last = Id(slot, StationField::Result);
    // The totals line is the one control outside the row that may change, since a card at work is
    // counted there. A text set on another slot's row or on the header fails with its id.
    for (int id : ControlsSet()) {
        EXPECT_TRUE((id >= first && id <= last) || id == IDC_STATION_TOTALS) << id;
    }
    // More progress moves the bar and sets no text again.
    window.ClearEvents();
    station.model.Progress("1-1.2", 600, 1000, Moment{++station.now});
    EXPECT_EQ(dialog.SlotBar(slot).GetPos(), 60);
    EXPECT_TRUE(ControlsSet().empty());
    EXPECT_TRUE(window.EventsOf(Kind::Colour).empty());
}

// WindowEndTest.cpp has a different struct of the same name; the unnamed namespace in both files
// keeps the two types apart.
struct EndCase {
    CardOutcome outcome;
    const char* message;
    const char* step;
    const char* totals;
};

TEST_F(StationWindowTest, AnEndedCardShowsItsResultUntilTheCardIsPulled) {
    const EndCase cases[] = {
        {CardOutcome::Completed, "升级成功", "升级完成", "完成：1  失败：0  进行中：0"},
        {CardOutcome::Failed, "写入失败：数据卡无应答", "升级失败", "完成：0  失败：1  进行中：0"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.step);
        // A fresh model for each case puts the counts back to zero. Without it the second case
        // would still count the completed card of the first and read 1 done, 1 failed. Opening
        // again then shows the new model.
        station.model = ui::StationModel();
        dialog.Attach(nullptr);
        Open();
        station.StartCard("2-1");
        station.EndCard("2-1", c.outcome, c.message);
        const int slot = station.model.SlotOf("2-1");
        ASSERT_GE(slot, 0);
        EXPECT_EQ(Text(Id(slot, StationField::Step)), c.step);
        EXPECT_EQ(Text(Id(slot, StationField::Result)), c.message);
        EXPECT_EQ(Text(IDC_STATION_TOTALS), c.totals);
        EXPECT_EQ(window.ItemColour(Id(slot, StationField::Step)),
                  ui::StateColour(c.outcome == CardOutcome::Completed ? ui::SlotState::Completed
                                                                      : ui::SlotState::Failed));
        // Other cards come and go: the result stays.
        station.StartCard("2-2");
        // This card's success raises the completed count, so the totals are checked before it and
        // not again afterwards.
        station.EndCard("2-2", CardOutcome::Completed, "");
        station.model.CardRemoved("2-2");
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Step)), c.step);
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Result)), c.message);
        // The expected position is read from the model, so the test holds the bar to the slot's
        // percentage without fixing what that is after a success or a failure.
        EXPECT_EQ(dialog.SlotBar(slot).GetPos(), station.model.Slot(slot).percent);
        // Pulled: the row waits for the next card.
        station.model.CardRemoved("2-1");
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Step)), "等待数据卡...");
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Result)), "");
        EXPECT_EQ(window.GetItemText(Id(slot, StationField::Location)), "");
        EXPECT_EQ(dialog.SlotBar(slot).GetPos(), 0);
        EXPECT_EQ(window.ItemColour(Id(slot, StationField::Step)),
                  ui::StateColour(ui::SlotState::Empty));
    }
}

TEST_F(StationWindowTest, EachTickTicksTheStationAndTheWindowShowsWhatItBrought) {
    // One queued step runs per tick of the station, in the order queued. The card therefore does
    // not exist until OnTimer is called, and the window has to show it within that same call.
    station.ticksToCome.push_back([&] { station.StartCard("3-1"); });
    dialog.OnTimer();
    EXPECT_EQ(station.ticks, 1);
    const int slot = station.model.SlotOf("3-1");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Text(Id(slot, StationField::Location)), "3-1");
}

TEST_F(StationWindowTest, StartAndStopTakeTurnsAndTheStateLineSaysWhatTheStationDoes) {
    // The buttons are pressed through OnCommand here, which also covers the way from a control id
    // to its action; later tests call OnStart and OnStop directly.
    dialog.OnCommand(IDC_STATION_START);
    EXPECT_TRUE(station.taking);
    EXPECT_FALSE(window.IsEnabled(IDC_STATION_START));
    EXPECT_TRUE(window.IsEnabled(IDC_STATION_STOP));
    EXPECT_EQ(Text(IDC_STATION_STATUS), "正在接收新卡");

    // Stopping with no card being written asks nothing.
    dialog.OnCommand(IDC_STATION_STOP);
    EXPECT_FALSE(station.taking);
    EXPECT_TRUE(window.EventsOf(Kind::Question).empty());
    EXPECT_TRUE(window.IsEnabled(IDC_STATION_START));
    EXPECT_FALSE(window.IsEnabled(IDC_STATION_STOP));
    EXPECT_EQ(Text(IDC_STATION_STATUS), "已停止接收新卡");
}

TEST_F(StationWindowTest, ACardWaitingForASlotIsToldOnTheStateLine) {
    // With a single slot the first card takes it and the second has to wait.
    station.model = ui::StationModel(1);
    dialog.Attach(nullptr);
    Open();
    dialog.OnStart();
    station.StartCard("1-1");
    // The second card is only seen, not started, as there is no slot for it. It is counted as the
    // 1 waiting card on the state line.
    station.model.CardSeen("1-2");
    EXPECT_EQ(Text(IDC_STATION_STATUS), "正在接收新卡，1 张数据卡等待卡槽");
}

TEST_F(StationWindowTest, AStopWhileCardsAreWrittenAsksThenWaitsForThem) {
    dialog.OnStart();
    station.StartCard("1-1");
    station.StartCard("1-2");

    // The answer has to be queued before the call, because the question is asked and answered
    // inside OnStop.
    window.QueueQuestionAnswer(false);
    dialog.OnStop();
    const auto asked = window.EventsOf(Kind::Question);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "有 2 张数据卡正在升级。停止后不再接收新卡，正在升级的数据卡会升级到结束。\r\n"
              "确定要停止吗？");
    // A No leaves the station taking cards, and a later Stop can ask again.
    EXPECT_TRUE(station.taking);

    window.QueueQuestionAnswer(true);
    dialog.OnStop();
    EXPECT_FALSE(station.taking);
    EXPECT_EQ(Text(IDC_STATION_STATUS), "已停止接收新卡，等待 2 张数据卡升级结束...");
    // Each tick ends one card, so the number on the state line goes from 2 to 1, and then the
    // waiting part of the text disappears.
    station.ticksToCome.push_back([&] { station.EndCard("1-1", CardOutcome::Completed, ""); });
    station.ticksToCome.push_back([&] { station.EndCard("1-2", CardOutcome::Completed, ""); });
    dialog.OnTimer();
    EXPECT_EQ(Text(IDC_STATION_STATUS), "已停止接收新卡，等待 1 张数据卡升级结束...");
    dialog.OnTimer();
    EXPECT_EQ(Text(IDC_STATION_STATUS), "已停止接收新卡");
    // A stop that has waited for its cards leaves the window open; only a confirmed close ends it
    // after the wait.
    EXPECT_FALSE(Ended());
}

TEST_F(StationWindowTest, TheCloseBoxEndsAtOnceWhenNoCardIsBeingWritten) {
    // The station is started first so that the close can be seen to stop it as well.
    dialog.OnStart();
    dialog.OnClose();
    EXPECT_TRUE(window.EventsOf(Kind::Question).empty());
    EXPECT_FALSE(station.taking);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(dialog.Result(), kIdCancel);
}

TEST_F(StationWindowTest, ACloseWhileCardsAreWrittenAsksAndOnNoEverythingGoesOn) {
    dialog.OnStart();
    station.StartCard("1-1");
    window.QueueQuestionAnswer(false);
    dialog.OnClose();
    const auto asked = window.EventsOf(Kind::Question);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "有 1 张数据卡正在升级，本工具会等它们升级结束后再关闭。\r\n确定要关闭吗？");
    EXPECT_TRUE(station.taking);
    EXPECT_FALSE(dialog.Closing());
    EXPECT_FALSE(Ended());
}

TEST_F(StationWindowTest, AConfirmedCloseStopsTakingAndEndsOnceTheLastCardHasEnded) {
    dialog.OnStart();
    station.StartCard("1-1");
    station.StartCard("1-2");
    window.QueueQuestionAnswer(true);
    dialog.OnClose();
    EXPECT_FALSE(station.taking);
    EXPECT_TRUE(dialog.Closing());
    EXPECT_FALSE(Ended());
    // Both buttons are off while the window waits to close, whereas a completed stop turns Start
    // on again.
    EXPECT_FALSE(window.IsEnabled(IDC_STATION_START));
    EXPECT_FALSE(window.IsEnabled(IDC_STATION_STOP));
    EXPECT_EQ(Text(IDC_STATION_STATUS), "等待 2 张数据卡升级结束后关闭...");

    // Start and another close do nothing meanwhile; the rows still follow the cards.
    dialog.OnStart();
    dialog.OnClose();
    EXPECT_FALSE(station.taking);
    // The second OnClose asked nothing: the count is still that of the first question, and no
    // further answer was queued for it.
    EXPECT_EQ(window.EventsOf(Kind::Question).size(), 1u);

    station.ticksToCome.push_back([&] { station.EndCard("1-1", CardOutcome::Failed, "坏卡"); });
    // A tick that brings nothing, with 1-2 still being written, must not end the window.
    station.ticksToCome.push_back([] {});
    station.ticksToCome.push_back([&] { station.EndCard("1-2", CardOutcome::Completed, ""); });
    dialog.OnTimer();
    // A failed card counts as ended too: its message is shown and the wait goes from 2 cards to 1.
    EXPECT_EQ(Text(Id(station.model.SlotOf("1-1"), StationField::Result)), "坏卡");
    EXPECT_EQ(Text(IDC_STATION_STATUS), "等待 1 张数据卡升级结束后关闭...");
    dialog.OnTimer();
    EXPECT_FALSE(Ended());
    dialog.OnTimer();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(dialog.Result(), kIdCancel);
    // The ended window ticks no more.
    dialog.OnTimer();
    // Four timer calls but three ticks: the last one came after the end and did not reach the
    // station.
    EXPECT_EQ(station.ticks, 3);
}

// While the question is up the window's timer goes on (the question's loop runs it) and the
// user may press the close box or Stop again: no second question, and a Yes after the last
// card has ended meanwhile ends at once.
TEST_F(StationWindowTest, WhileTheQuestionIsUpTicksGoOnAndNoSecondQuestionComes) {
    dialog.OnStart();
    station.StartCard("1-1");
    station.ticksToCome.push_back([&] { station.EndCard("1-1", CardOutcome::Completed, ""); });
    // Should a second question come after all, this flag keeps the handler from calling itself
    // without end, and the count below fails instead.
    bool inside = false;
    // The handler runs inside the outer OnClose, after the question is recorded and before its
    // answer comes back. The nested tick ends the only card, so the Yes finds nothing left to wait
    // for.
    window.SetOnEvent([&](const WindowEvent& event) {
        if (event.kind != Kind::Question || inside) return;
        inside = true;
        dialog.OnClose();
        dialog.OnStop();
        dialog.OnTimer();
    });
    window.QueueQuestionAnswer(true);
    dialog.OnClose();
    // The handler refers to a local of this test, so it is removed before that local goes out of
    // scope.
    window.SetOnEvent({});
    EXPECT_EQ(window.EventsOf(Kind::Question).size(), 1u);
    EXPECT_EQ(station.ticks, 1);
    // Exactly one end: the tick under the question saw the last card finish, but nobody had
    // confirmed the close yet, so the end is left to the Yes.
    EXPECT_EQ(window.EventsOf(Kind::EndDialog).size(), 1u);
}

TEST_F(StationWindowTest, EnterAndEscapeDoNotEndTheStation) {
    // No card is being written here, so it is not a running upgrade that holds the window open.
    // The main window, in WindowEndTest.cpp, does end on these two commands.
    dialog.OnCommand(kIdOk);
    dialog.OnCommand(kIdCancel);
    EXPECT_FALSE(Ended());
}

TEST_F(StationWindowTest, TheLogFolderIsChosenAndItsLogShown) {
    // Cancelled: the station is not asked.
    window.QueueFolderChoice(std::nullopt);
    dialog.OnCommand(IDC_STATION_LOG_FOLDER);
    EXPECT_TRUE(station.logFolders.empty());

    window.QueueFolderChoice("/home/技术员/日志");
    dialog.OnCommand(IDC_STATION_LOG_FOLDER);
    // The station notes each folder it is asked to log in; a single entry shows that the cancelled
    // choice left no trace.
    EXPECT_EQ(station.logFolders, std::vector<std::string>{"/home/技术员/日志"});
    EXPECT_EQ(Text(IDC_STATION_LOG_PATH), "日志文件：/home/技术员/日志/DownLoad_Varro_station.log");
    EXPECT_TRUE(window.EventsOf(Kind::StandardBox).empty());

    // A folder where the log cannot be opened: the box says why, the old log stays shown.
    station.logOpens = false;
    window.QueueFolderChoice("/proc");
    dialog.OnCommand(IDC_STATION_LOG_FOLDER);
    const auto boxes = window.EventsOf(Kind::StandardBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "无法在此目录打开日志文件：/proc\r\n拒绝访问\r\n请点击“选择日志目录...”另选目录。");
    EXPECT_EQ(window.GetItemText(IDC_STATION_LOG_PATH),
              "日志文件：/home/技术员/日志/DownLoad_Varro_station.log");
}

// The log that the program asks for at the start, in its own folder: opened as the window
// opens, or a box that says why not and the window without a log.
TEST(StationWindowLogTest, TheLogOfTheStartIsOpenedAsTheWindowOpens) {
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        TestStation station;
        station.logOpens = opens;
        RecordingWindow window{ui::StationDialogTemplate()};
        CStationDlg dialog{station, "/opt/工具"};
        // Opened by hand and not through the fixture: the log is tried within OnInitDialog, and
        // the fixture's clearing of events would remove the box that is counted below.
        dialog.Attach(&window);
        dialog.OnInitDialog();
        EXPECT_EQ(station.logFolders, std::vector<std::string>{"/opt/工具"});
        EXPECT_EQ(
            window.GetItemText(IDC_STATION_LOG_PATH),
            opens ? "日志文件：/opt/工具/DownLoad_Varro_station.log" : "日志文件：（不记录）");
        EXPECT_EQ(window.EventsOf(Kind::StandardBox).size(), opens ? 0u : 1u);
        dialog.Attach(nullptr);
    }
}

// The program's folder does not take the log (an installed program's): the user's own folder
// does, without a word; where neither does, the box names the program's folder.
TEST(StationWindowLogTest, TheLogOfTheStartGoesToTheOtherFolderWhereTheFirstRefusesIt) {
    for (const bool otherOpens : {true, false}) {
        SCOPED_TRACE(otherOpens);
        TestStation station;
        station.refusedFolders = {"/usr/libexec/工具"};
        // In the second round both folders refuse, which is the case that has to end in a box.
        if (!otherOpens) station.refusedFolders.insert("/home/技术员");
        RecordingWindow window{ui::StationDialogTemplate()};
        CStationDlg dialog{station, "/usr/libexec/工具", "/home/技术员"};
        dialog.Attach(&window);
        dialog.OnInitDialog();
        // Both rounds ask the same two folders in this order; the second is tried only because the
        // first refused.
        EXPECT_EQ(station.logFolders,
                  (std::vector<std::string>{"/usr/libexec/工具", "/home/技术员"}));
        EXPECT_EQ(window.GetItemText(IDC_STATION_LOG_PATH),
                  otherOpens ? "日志文件：/home/技术员/DownLoad_Varro_station.log"
                             : "日志文件：（不记录）");
        const auto boxes = window.EventsOf(Kind::StandardBox);
        ASSERT_EQ(boxes.size(), otherOpens ? 0u : 1u);
        if (!otherOpens) {
            // The box speaks of the program's folder even though the user's own folder was the
            // last one tried.
            EXPECT_THAT(boxes[0].text, testing::HasSubstr("/usr/libexec/工具"));
        }
        dialog.Attach(nullptr);
    }
}

struct ImagesCase {
    std::vector<std::string> files;  // written in the data folder
    std::vector<std::string> versions;
};

// The header's versions are those whose image is a file in the data folder.
TEST(StationFactsTest, TheVersionsFoundAreThoseWithAnImageFile) {
    // The versions come in a fixed order and not in that of the files: datafile_h is written
    // before datafile_s, yet 2.00.00 is listed first. The .cfg file adds no version.
    const ImagesCase cases[] = {
        {{}, {}},
        {{"datafile_s"}, {"2.00.00"}},
        {{"datafile_h", "sumsang.cfg"}, {"2.10.00"}},
        {{"datafile_h", "datafile_s"}, {"2.00.00", "2.10.00"}},
        {{"datafile_s/x"}, {}},  // a folder of that name is no image
    };
    for (const ImagesCase& c : cases) {
        // A new folder for each case, so that an image from one case is not found in the next.
        TempDir folder;
        // All files get the same content, so the version found can only come from the file's name.
        for (const std::string& name : c.files) folder.Write(name, "image");
        platform::SetDataDir(folder.Path());
        ui::StationModel model;
        ui::ShowDataFolder(model);
        EXPECT_EQ(model.DataFolder(), folder.Path());
        EXPECT_EQ(model.ImageVersions(), c.versions) << (c.files.empty() ? "" : c.files[0]);
        // The data folder is set for the whole process, so it is reset before this temporary
        // folder goes away; the next case or test would otherwise start with a path that no longer
        // exists.
        ResetProcessState();
    }
}

}  // namespace
