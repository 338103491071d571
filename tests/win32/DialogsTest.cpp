// The date question (template 129) and the about box (template 100) over the real main window
// under Wine, driven as a person drives them: the buttons clicked, Enter, Escape and the close
// box; the about box opened from the system menu by the keyboard.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "MainWindowRun.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "support/ProcessState.h"
#include "win32/Win32WindowPort.h"

namespace {

using win32_tests::ScreenHost;

constexpr char kDateText[] = "版本时间2005年6月19日";
constexpr char kVersionCaption[] = "file version information";

// Whether `dialog` lies centred over `owner`, within a pixel.
bool CentredOver(HWND dialog, HWND owner) {
    RECT d{}, o{};
    GetWindowRect(dialog, &d);
    GetWindowRect(owner, &o);
    return std::abs((d.left + d.right) - (o.left + o.right)) <= 1 &&
           std::abs((d.top + d.bottom) - (o.top + o.bottom)) <= 1;
}

class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        m_screen = ScreenHost::Get();
        ASSERT_NE(m_screen, nullptr);
    }
    void TearDown() override { ResetProcessState(); }

    ScreenHost* m_screen = nullptr;
};

enum class Answer { OkButton, Enter, CancelButton, Escape, CloseBox };

struct DateCase {
    Answer answer;
    bool goesOn;
    const char* name;
};

class DateQuestion : public Dialogs, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateQuestion, OkAndEnterGoOnCancelEscapeAndTheCloseBoxReject) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    // Asked from another thread; the window's thread runs the dialog.
    std::future<bool> asked = std::async(std::launch::async, [] {
        return win32ui::Win32WindowPort::Instance().ConfirmImageDate(kDateText);
    });
    const HWND dialog = win32_tests::WaitForWindow(GetCurrentProcessId(), kVersionCaption);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(win32_tests::ControlText(dialog, 1003), kDateText);
    EXPECT_EQ(win32_tests::ControlText(dialog, 1005), "版本信息不正常。还要继续下载吗？");
    EXPECT_FALSE(IsWindowEnabled(run.Window())) << "the main window is not disabled";
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), run.Window());
    EXPECT_TRUE(CentredOver(dialog, run.Window()));

    switch (GetParam().answer) {
        case Answer::OkButton: m_screen->ClickOn(GetDlgItem(dialog, kIdOk)); break;
        case Answer::Enter: m_screen->Press(dialog, {"Return"}); break;
        case Answer::CancelButton: m_screen->ClickOn(GetDlgItem(dialog, kIdCancel)); break;
        case Answer::Escape: m_screen->Press(dialog, {"Escape"}); break;
        case Answer::CloseBox: m_screen->Click(win32_tests::CloseBoxPoint(dialog)); break;
    }
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(asked.get(), GetParam().goesOn);
    EXPECT_TRUE(IsWindowEnabled(run.Window()));
}

INSTANTIATE_TEST_SUITE_P(Answers, DateQuestion,
                         ::testing::Values(DateCase{Answer::OkButton, true, "OkButton"},
                                           DateCase{Answer::Enter, true, "Enter"},
                                           DateCase{Answer::CancelButton, false, "CancelButton"},
                                           DateCase{Answer::Escape, false, "Escape"},
                                           DateCase{Answer::CloseBox, false, "CloseBox"}),
                         [](const ::testing::TestParamInfo<DateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Dialogs, TheSystemMenusAboutEntryOpensTheAboutBoxOverTheWindow) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    // The system menu from the keyboard; its last entry is the about entry.
    ASSERT_TRUE(m_screen->Press(run.Window(), {"alt+space", "Up", "Return"}));
    const HWND about = win32_tests::WaitForWindow(GetCurrentProcessId(), "关于 DownLoad_Varro");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(IsWindowEnabled(run.Window()));
    EXPECT_TRUE(CentredOver(about, run.Window()));
    EXPECT_NE(FindWindowExW(about, nullptr, L"Static", L"DownLoad_Varro 1.0 版"), nullptr);
    // Worker messages are still handled behind it.
    run.Fence();
    ASSERT_TRUE(m_screen->Press(about, {"Return"}));
    EXPECT_TRUE(win32_tests::WaitUntilGone(about));
    EXPECT_TRUE(IsWindowEnabled(run.Window()));
    EXPECT_FALSE(run.WaitForEnd(0)) << "closing the about box closed the window";
}

}  // namespace
