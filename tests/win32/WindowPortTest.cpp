// The window port and the window's own ends on the real Win32 window under Wine: message boxes
// owned by the window and modal for the calling thread, a failure's box only after the slot's
// worker has ended, the burn-file press, and Enter, Escape and the close box ending the run.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "MainWindowRun.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "link/Slots.h"
#include "link/WorkerThread.h"
#include "platform/Platform.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"
#include "support/UpgradeRig.h"
#include "win32/Win32WindowPort.h"

namespace {

using win32_tests::ScreenHost;

win32ui::Win32WindowPort& Port() {
    return win32ui::Win32WindowPort::Instance();
}

class WindowPort : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        m_screen = ScreenHost::Get();
        ASSERT_NE(m_screen, nullptr);
    }
    void TearDown() override { ResetProcessState(); }

    // Waits for the box, checks what it says and answers it with Enter.
    void AnswerBox(HWND owner, const std::string& caption, const std::string& text, UINT icon) {
        const HWND box = win32_tests::WaitForWindow(GetCurrentProcessId(), caption);
        ASSERT_NE(box, nullptr) << "no box captioned " << caption;
        EXPECT_EQ(win32_tests::MessageBoxText(box), text);
        EXPECT_EQ(win32_tests::MessageBoxIcon(box), icon);
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
        EXPECT_FALSE(IsWindowEnabled(owner));
        ASSERT_TRUE(m_screen->Press(box, {"Return"}));
        EXPECT_TRUE(win32_tests::WaitUntilGone(box));
    }

    ScreenHost* m_screen = nullptr;
};

TEST_F(WindowPort, BoxesAreOwnedByTheWindowAndModalForTheCallingThread) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    std::atomic<int> closed{0};
    std::future<void> standard = std::async(std::launch::async, [&] {
        Port().ShowStandardMessageBox("下载程序错误，请重新下载");
        ++closed;
    });
    AnswerBox(run.Window(), platform::ApplicationName(), "下载程序错误，请重新下载",
              MB_ICONWARNING);
    standard.wait();
    EXPECT_EQ(closed.load(), 1);

    std::future<void> captioned = std::async(std::launch::async, [&] {
        Port().ShowMessageBox("下载文件出现错误", "ERROR", MessageIcon::Stop);
        ++closed;
    });
    AnswerBox(run.Window(), "ERROR", "下载文件出现错误", MB_ICONERROR);
    captioned.wait();
    EXPECT_EQ(closed.load(), 2);
    EXPECT_TRUE(IsWindowEnabled(run.Window()));
}

// One road to the window: a worker's post and the box it shows next reach the window in the
// order they were made, so the box stands over the bar as the post left it.
TEST_F(WindowPort, APostAndTheBoxAfterItComeInTheirOrder) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    std::future<void> worker = std::async(std::launch::async, [] {
        Port().PostWorkerMessage(WM_DL_PROGRESS, 60, 0);
        Port().ShowStandardMessageBox("下载程序错误，请重新下载");
    });
    const HWND box = win32_tests::WaitForWindow(GetCurrentProcessId(), platform::ApplicationName());
    ASSERT_NE(box, nullptr);
    // The window's thread is in the box's loop now: the bar was set before the box came.
    EXPECT_EQ(run.Logic().BarSlot(0).GetPos(), 60);
    ASSERT_TRUE(m_screen->Press(box, {"Return"}));
    worker.wait();
}

// The window's thread waits for the worker before it shows the box: the worker sees the window
// stop answering, and no box yet, before it ends.
TEST_F(WindowPort, AFailuresBoxComesOnlyAfterTheSlotsWorkerHasEnded) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    const HWND window = run.Window();
    std::atomic<bool> windowWaited{false}, boxBeforeEnd{false};
    std::promise<void> posted;
    std::shared_future<void> postedSeen = posted.get_future().share();
    g_hSlotThread.Set(
        0, WorkerThread::Start([&, window]() -> uint32_t {
            postedSeen.wait();
            for (int tries = 0; tries < 2000 && !windowWaited; ++tries) {
                DWORD_PTR ignored = 0;
                windowWaited =
                    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 20, &ignored) == 0;
            }
            boxBeforeEnd = win32_tests::WaitForWindow(GetCurrentProcessId(), "ERROR", 0) != nullptr;
            return 0;
        }));
    Port().PostWorkerMessage(WM_DL_LINK_ERROR, 0, 0);
    posted.set_value();
    AnswerBox(window, "ERROR", "串口读自行超时或有误", MB_ICONERROR);
    EXPECT_TRUE(windowWaited) << "the window's thread never waited for the worker";
    EXPECT_FALSE(boxBeforeEnd) << "the box came while the worker still ran";
    EXPECT_EQ(win32_tests::ControlText(window, IDC_STATUS_LINE), "串口读自行超时或有误。");
}

// The press reaches the hidden button as a click: the preset image is checked and published.
TEST_F(WindowPort, ThePressOfTheHiddenButtonRunsTheBurnFileCommand) {
    TempDir folder;
    const std::string image = folder.Write("datafile_s", rig::SampleImage());
    g_strPresetImage.Set(image);
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    Port().PressBurnFileButton();
    const ULONGLONG end = GetTickCount64() + 20000;
    while (g_pJob.load() == nullptr && GetTickCount64() < end) Sleep(5);
    ASSERT_NE(g_pJob.load(), nullptr) << "no job published";
    EXPECT_EQ(g_pJob.load()->strImagePath, image);
    EXPECT_EQ(g_pJob.load()->hNotifyWnd, &Port());
    EXPECT_EQ(win32_tests::ControlText(run.Window(), IDC_PATH_LABEL), image);
    EXPECT_EQ(win32_tests::ControlText(run.Window(), IDC_MAIN_LABEL), "正在检查文件完整性...");
    // The press leaves the focus on the hidden button; Enter still ends the window.
    ASSERT_TRUE(m_screen->Press(run.Window(), {"Return"}));
    EXPECT_EQ(run.WaitForEnd(), kIdOk);
}

enum class Ending { Enter, Escape, CloseBox };

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
    switch (info.param) {
        case Ending::Enter:
            return "Enter";
        case Ending::Escape:
            return "Escape";
        case Ending::CloseBox:
            return "CloseBox";
    }
    return "?";
}

class WindowEnds : public WindowPort, public ::testing::WithParamInterface<Ending> {};

TEST_P(WindowEnds, EnterEscapeAndTheCloseBoxEndTheRun) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    switch (GetParam()) {
        case Ending::Enter:
            m_screen->Press(run.Window(), {"Return"});
            break;
        case Ending::Escape:
            m_screen->Press(run.Window(), {"Escape"});
            break;
        case Ending::CloseBox:
            m_screen->Click(win32_tests::CloseBoxPoint(run.Window()));
            break;
    }
    const std::optional<int> result = run.WaitForEnd();
    ASSERT_TRUE(result) << "the window is still open";
    EXPECT_EQ(*result, GetParam() == Ending::Enter ? kIdOk : kIdCancel);
}

// While the card is being written the window stays: Enter and Escape do nothing, and the close
// box asks first (No is the default answer).
TEST_F(WindowPort, WhileTheCardIsWrittenOnlyAYesToTheCloseBoxsQuestionEndsTheRun) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    g_bDownloading = true;
    ASSERT_TRUE(m_screen->Press(run.Window(), {"Return", "Escape"}));
    run.Fence();
    EXPECT_FALSE(run.WaitForEnd(0)) << "Enter or Escape ended the window";

    const std::string caption = platform::ApplicationName();
    for (const char* answer : {"Return", "y"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(m_screen->Click(win32_tests::CloseBoxPoint(run.Window())));
        const HWND question = win32_tests::WaitForWindow(GetCurrentProcessId(), caption);
        ASSERT_NE(question, nullptr);
        EXPECT_NE(win32_tests::MessageBoxText(question).find("数据卡"), std::string::npos)
            << win32_tests::MessageBoxText(question);
        EXPECT_EQ(win32_tests::MessageBoxIcon(question), UINT(MB_ICONQUESTION));
        ASSERT_TRUE(m_screen->Press(question, {answer}));
        EXPECT_TRUE(win32_tests::WaitUntilGone(question));
        // As a person would, the next click waits for the window to be back in front.
        EXPECT_TRUE(win32_tests::WaitUntilActive(run.Window()) || run.WaitForEnd(0));
    }
    // No kept the window; Yes ended it.
    EXPECT_EQ(run.WaitForEnd(), kIdCancel);
}

// The close box's question, left unanswered while the download ends: the ending's box takes
// its place, and the window stays for the end that the box announces.
TEST_F(WindowPort, TheDownloadsEndTakesAwayAnUnansweredCloseQuestion) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    g_bDownloading = true;
    const std::string caption = platform::ApplicationName();
    ASSERT_TRUE(m_screen->Click(win32_tests::CloseBoxPoint(run.Window())));
    const HWND question = win32_tests::WaitForWindow(GetCurrentProcessId(), caption);
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(win32_tests::MessageBoxIcon(question), UINT(MB_ICONQUESTION));

    const std::string completed = "固件升级完成.\r\n请重新插拔数据卡!";
    std::future<void> ending = std::async(std::launch::async, [completed] {
        g_bDownloading = false;
        Port().ShowStandardMessageBox(completed);
    });
    HWND box = nullptr;
    for (int tries = 0; tries < 400 && box == nullptr; ++tries) {
        const HWND shown = win32_tests::WaitForWindow(GetCurrentProcessId(), caption, 50);
        if (shown != nullptr && shown != question) box = shown;
    }
    ASSERT_NE(box, nullptr) << "the ending's box never came";
    EXPECT_EQ(win32_tests::MessageBoxText(box), completed);
    EXPECT_FALSE(IsWindow(question) && IsWindowVisible(question)) << "the question stayed";
    ASSERT_TRUE(m_screen->Press(box, {"Return"}));
    ending.wait();
    // A question that stayed is answered No, so that the test ends.
    if (IsWindow(question) && IsWindowVisible(question)) m_screen->Press(question, {"n"});
    EXPECT_TRUE(win32_tests::WaitUntilGone(question));
    EXPECT_FALSE(run.WaitForEnd(0)) << "the question's end closed the window";
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowEnds,
                         ::testing::Values(Ending::Enter, Ending::Escape, Ending::CloseBox),
                         EndingName);

}  // namespace
