// The main window's initialisation as its modal run starts it, the ways the run ends, and the
// about command of the window's menu.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "MainWindowFixture.h"
#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "link/Slots.h"

namespace {

using Kind = WindowEvent::Kind;

// The main window before and after its initialisation, with what the supervisor's start saw:
// by then the version and a slot's worker of a run before must have been reset.
class MainWindowInitTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        std::strcpy(g_szVersion, "2.00.00");
        g_hSlotThread.Set(3, WorkerThread::Start([] { return 0u; }));
    }
    void TearDown() override {
        run.reset();
        ResetProcessState();
    }

    // The modal run, up to the end of the initialisation.
    void Run() { run = std::make_unique<WindowThread>(loop, dialog); }

    void OnSupervisorStart() {
        ++starts;
        eventsAtStart = window.Events().size();
        reachable = GetMainWindow() == &window && window.IsAlive();
        stateReset = g_szVersion[0] == '\0';
        for (int slot = 0; slot < kSlotCount; ++slot) {
            stateReset = stateReset && g_hSlotThread.Get(slot) == nullptr &&
                         g_hSlotPort.Get(slot) == nullptr;
        }
    }

    RecordingWindow window;
    ui::MessageLoop loop{window};
    int starts = 0;
    size_t eventsAtStart = 0;
    bool reachable = false;
    bool stateReset = false;
    CDownLoad_VarroDlg dialog{[this] { OnSupervisorStart(); }};
    std::unique_ptr<WindowThread> run;
};

TEST_F(MainWindowInitTest, NothingStartsBeforeTheModalRun) {
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_TRUE(window.Events().empty());
    Run();
    EXPECT_EQ(starts, 1);
}

TEST_F(MainWindowInitTest, StartsTheSupervisorLastWithTheWindowReachable) {
    Run();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(eventsAtStart, window.Events().size()) << "the supervisor did not start last";
    EXPECT_TRUE(reachable);
}

TEST_F(MainWindowInitTest, ResetsTheVersionAndTheSlotsBeforeTheSupervisorStarts) {
    Run();
    EXPECT_TRUE(stateReset);
}

TEST_F(MainWindowInitTest, ShowsOnlyItsStartControlsWhereTheyBelong) {
    Run();
    const struct {
        int id;
        ui::Rect rect;
        const char* text;
    } shown[] = {
        {kIdcStatic, {22, 13, 258, 130}, "下载"},  // the template's rectangle
        {IDC_MAIN_LABEL, {80, 150, 300, 30}, "请选择烧录文件..."},
        {IDC_PROGRESS_SLOT0, {68, 180, 400, 30}, ""},
        {IDC_PATH_LABEL, {50, 100, 400, 25}, ""},
        {IDC_HW_VERSION, {31, 33, 59, 20}, "硬件版本号:"},
        {IDC_TOOL_VERSION, {300, 240, 400, 25}, "工具版本号：1.01.03_20090324"},
    };
    std::set<int> shownIds;
    for (const auto& control : shown) {
        SCOPED_TRACE(control.id);
        shownIds.insert(control.id);
        EXPECT_TRUE(window.IsShown(control.id));
        EXPECT_EQ(window.ItemRect(control.id), control.rect);
        EXPECT_EQ(window.GetItemText(control.id), control.text);
    }
    for (const ui::TemplateControl& control : ui::MainDialogTemplate().controls) {
        if (shownIds.count(control.id) == 0) {
            EXPECT_FALSE(window.IsShown(control.id)) << control.id;
        }
    }
    EXPECT_EQ(window.ItemRect(IDC_BURN_FILE), (ui::Rect{300, 60, 80, 25}));
}

TEST_F(MainWindowInitTest, TakesItsTitleAndOuterSizeOnce) {
    Run();
    EXPECT_EQ(window.Title(), "KR9300E升级工具--Tessil(原Korvan)");
    const std::vector<WindowEvent> sizes = window.EventsOf(Kind::OuterSize);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].rect.width, 550);
    EXPECT_EQ(sizes[0].rect.height, 300);
}

TEST_F(MainWindowInitTest, FillsTheTwoListsAndSelectsTheirDefaults) {
    Run();
    EXPECT_EQ(window.ListItems(IDC_DOWNLOAD_MODE), (std::vector<std::string>{"UART", "USB"}));
    EXPECT_EQ(window.GetListSelection(IDC_DOWNLOAD_MODE), 1);
    EXPECT_EQ(window.ListItems(IDC_CHIP_VENDOR), (std::vector<std::string>{"SAMSUNG", "HYNIX"}));
    EXPECT_EQ(window.GetListSelection(IDC_CHIP_VENDOR), 0);
}

TEST_F(MainWindowInitTest, AddsTheAboutEntryAndTheIcon) {
    Run();
    const std::vector<WindowEvent> entries = window.EventsOf(Kind::AboutEntry);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].value, ID_SYSCMD_ABOUT);
    EXPECT_EQ(entries[0].text, "关于 DownLoad_Varro(&A)...");
    EXPECT_EQ(window.EventsOf(Kind::AppIcon).size(), 1u);
}

// The nine bars are bound to their controls and stand at 0 of 0 to 100.
TEST_F(MainWindowInitTest, BindsTheNineBarsAtZero) {
    Run();
    EXPECT_EQ(window.BarOf(IDC_PROGRESS_ALL)->Bound(), &dialog.BarAll());
    for (int slot = 0; slot < kBarSlotCount; ++slot) {
        EXPECT_EQ(window.BarOf(IDC_PROGRESS_SLOT0 + slot)->Bound(), &dialog.BarSlot(slot));
        EXPECT_EQ(dialog.BarSlot(slot).GetPos(), 0);
    }
    EXPECT_EQ(dialog.BarSlot(0).DisplayText(), "0%");
}

struct EndCase {
    const char* name;
    int command;
    int result;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time beside the one from MainWindowTest.
class MainWindowEndTest : public MainWindowTest, public testing::WithParamInterface<EndCase> {};

// Enter is the dialog's OK, Escape and the close box its Cancel: both end the run.
TEST_P(MainWindowEndTest, EndsTheModalRun) {
    OnWindow([](CDownLoad_VarroDlg& d) { d.OnCommand(GetParam().command); });
    // Join comes first because it yields the run's result; the checks after it need a run that is
    // over.
    EXPECT_EQ(run->Join(), GetParam().result);
    EXPECT_FALSE(loop.IsAlive());
    EXPECT_EQ(GetMainWindow(), nullptr);
    // A job's window after the window has gone: nothing happens, nothing waits.
    window.SetControlText(IDC_MAIN_LABEL, "late");
    window.PressBurnFileButton();
    // With no window left to ask, the answer is yes, so a job that is still running does not hang
    // on the question.
    EXPECT_TRUE(window.ConfirmImageDate("版本时间2004年1月1日"));
    EXPECT_EQ(window.LastControlText(IDC_MAIN_LABEL), "");
}

INSTANTIATE_TEST_SUITE_P(Commands, MainWindowEndTest,
                         testing::Values(EndCase{"Ok", kIdOk, kIdOk},
                                         EndCase{"Cancel", kIdCancel, kIdCancel}),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return info.param.name;
                         });

TEST_F(MainWindowTest, TheAboutCommandOpensTheAboutBoxOverTheWindow) {
    bool handled = false;
    // The extra 0x3 fails a handler that compares the command without masking the low bits.
    // OnWindow returns only after the call has run, so reading the captured flag next is in order.
    OnWindow([&](CDownLoad_VarroDlg& d) { handled = d.OnSysCommand(ID_SYSCMD_ABOUT | 0x3, 0); });
    EXPECT_TRUE(handled);  // the low four bits are the system's
    const std::vector<WindowEvent> boxes = window.EventsOf(Kind::AboutBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "关于 DownLoad_Varro");

    OnWindow([&](CDownLoad_VarroDlg& d) { handled = d.OnSysCommand(0xF020, 0); });  // minimise
    EXPECT_FALSE(handled);  // the window manager's
    // The count is still the one box from before, so the refused command opened nothing.
    EXPECT_EQ(window.EventsOf(Kind::AboutBox).size(), 1u);
}

}  // namespace
