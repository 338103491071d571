// The date question and the about box: what their initialisation shows, and how OK and Cancel
// end them.

#include <gtest/gtest.h>

#include "support/RecordingWindow.h"
#include "ui/AboutDlg.h"
#include "ui/VersionDlg.h"

namespace {

using Kind = WindowEvent::Kind;

// The question on a window of its own template, as a front end runs it.
struct OpenQuestion {
    // The order matters: OnInitDialog copies the date into a control of the window, so both the
    // date and the window have to be there before it runs.
    explicit OpenQuestion(const std::string& date) {
        question.m_strDate = date;
        question.Attach(&window);
        question.OnInitDialog();
    }
    // Detaches before the members are destroyed, so the question holds no pointer to a window that
    // is gone.
    ~OpenQuestion() { question.Attach(nullptr); }

    RecordingWindow window{ui::VersionDialogTemplate()};
    CVersionDlg question;
};

TEST(VersionDlgTest, ShowsTheDateUnderItsCaption) {
    OpenQuestion open("版本时间2005年6月19日");
    EXPECT_EQ(open.window.GetItemText(IDC_VERSION_DATE), "版本时间2005年6月19日");
    EXPECT_EQ(open.window.GetItemText(IDC_VERSION_QUESTION), "版本信息不正常。还要继续下载吗？");
    EXPECT_EQ(open.window.Title(), "file version information");
}

TEST(VersionDlgTest, OkReadsTheDateBackAndEndsWithOk) {
    OpenQuestion open("版本时间2004年1月1日");
    // The control now differs from the member, which shows that OK copies the control's text back
    // into m_strDate.
    open.window.SetItemText(IDC_VERSION_DATE, "as the control holds it");
    open.question.OnCommand(kIdOk);
    EXPECT_TRUE(open.question.HasEnded());
    EXPECT_EQ(open.question.Result(), kIdOk);
    EXPECT_EQ(open.question.m_strDate, "as the control holds it");
    const std::vector<WindowEvent> ends = open.window.EventsOf(Kind::EndDialog);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].value, kIdOk);
}

TEST(VersionDlgTest, CancelEndsWithCancelAndLeavesTheDate) {
    OpenQuestion open("版本时间2004年1月1日");
    open.window.SetItemText(IDC_VERSION_DATE, "changed");
    // The control differs from the member here too, but Cancel must end the dialog without copying
    // it back.
    open.question.OnCommand(kIdCancel);
    EXPECT_EQ(open.question.Result(), kIdCancel);
    EXPECT_EQ(open.question.m_strDate, "版本时间2004年1月1日");
}

// Each runs over its owner, through the owner's window.
TEST(DialogsTest, DoModalRunsTheDialogOverItsOwner) {
    RecordingWindow owner;
    CVersionDlg question;
    question.m_strDate = "版本时间0年0月0日";
    // Queued before DoModal, which returns after the dialog has ended and leaves no later chance
    // to answer. The about box gets no queued answer and still returns kIdOk.
    owner.QueueDateAnswer(false);
    EXPECT_EQ(question.DoModal(owner), kIdCancel);
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(owner), kIdOk);

    const std::vector<WindowEvent> questions = owner.EventsOf(Kind::DateQuestion);
    ASSERT_EQ(questions.size(), 1u);
    // The owner's window records the date exactly as set in m_strDate, zeros included.
    EXPECT_EQ(questions[0].text, "版本时间0年0月0日");
    const std::vector<WindowEvent> boxes = owner.EventsOf(Kind::AboutBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "关于 DownLoad_Varro");
}

}  // namespace
