// How the main window ends: Enter, Escape and the close box end it, except while the card is
// being written; then Enter and Escape do nothing and the close box asks first.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "MainWindowFixture.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "ui/DialogTemplates.h"

namespace {

using Kind = WindowEvent::Kind;

constexpr char kQuestion[] =
    "数据卡正在升级，现在关闭本工具可能导致数据卡无法再使用。\r\n确定要关闭吗？";

struct EndCase {
    const char* name;
    bool downloading;
    std::function<void(CDownLoad_VarroDlg&)> act;
    std::vector<bool> answers;  // to the questions, in order
    int questions;              // asked
    bool ends;
    int result;  // when it ends
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

void Enter(CDownLoad_VarroDlg& dialog) {
    dialog.OnCommand(kIdOk);
}
void Escape(CDownLoad_VarroDlg& dialog) {
    dialog.OnCommand(kIdCancel);
}
void CloseBox(CDownLoad_VarroDlg& dialog) {
    dialog.OnClose();
}

const EndCase kEndCases[] = {
    {"EnterBeforeOrAfter", false, Enter, {}, 0, true, kIdOk},
    {"EscapeBeforeOrAfter", false, Escape, {}, 0, true, kIdCancel},
    {"CloseBoxBeforeOrAfter", false, CloseBox, {}, 0, true, kIdCancel},
    {"EnterWhileWriting", true, Enter, {}, 0, false, 0},
    {"EscapeWhileWriting", true, Escape, {}, 0, false, 0},
    {"CloseBoxWhileWritingNo", true, CloseBox, {false}, 1, false, 0},
    {"CloseBoxWhileWritingYes", true, CloseBox, {true}, 1, true, kIdCancel},
};

class WritingWindowTest : public MainWindowTest {
  protected:
    // A window still running is ended as Cancel would: not while the card is being written.
    void TearDown() override {
        g_bDownloading.store(false);
        MainWindowTest::TearDown();
    }
};

class WindowEndTest : public WritingWindowTest, public testing::WithParamInterface<EndCase> {};

TEST_P(WindowEndTest, EndsAsThePhaseOfTheUpgradeAllows) {
    const EndCase& c = GetParam();
    g_bDownloading.store(c.downloading);
    for (bool yes : c.answers) window.QueueQuestionAnswer(yes);
    OnWindow(c.act);
    if (!c.ends) Flush();  // the window still runs its loop

    const std::vector<WindowEvent> questions = window.EventsOf(Kind::Question);
    ASSERT_EQ(questions.size(), size_t(c.questions));
    for (const WindowEvent& question : questions) EXPECT_EQ(question.text, kQuestion);
    EXPECT_EQ(dialog.HasEnded(), c.ends);
    const std::vector<WindowEvent> ends = window.EventsOf(Kind::EndDialog);
    ASSERT_EQ(ends.size(), c.ends ? 1u : 0u);
    if (c.ends) {
        EXPECT_EQ(run->Join(), c.result);
    }
}

// The download ends while the close question is up, unanswered: the ending's box takes the
// question's place, whatever the user would have answered, and the window stays for the end
// that the box announces.
struct MootCase {
    const char* name;
    bool answer;  // what the question would have returned
};

void PrintTo(const MootCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseQuestionTest : public WritingWindowTest, public testing::WithParamInterface<MootCase> {};

constexpr char kCompletedText[] = "固件升级完成.\r\n请重新插拔数据卡!";

TEST_P(CloseQuestionTest, GoesAwayWhenTheDownloadEndsBeneathIt) {
    g_bDownloading.store(true);
    window.QueueQuestionAnswer(GetParam().answer);
    // The toolkit's loop of the question runs the worker's box meanwhile.
    window.SetOnEvent([](const WindowEvent& event) {
        if (event.kind != Kind::Question) return;
        g_bDownloading.store(false);
        StandardMessageBox(kCompletedText);
    });
    OnWindow(CloseBox);
    window.SetOnEvent({});
    Flush();

    std::vector<Kind> kinds;
    for (const WindowEvent& event : window.Events()) kinds.push_back(event.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Question, Kind::QuestionClosed, Kind::StandardBox}));
    EXPECT_EQ(window.EventsOf(Kind::StandardBox).at(0).text, kCompletedText);
    EXPECT_FALSE(dialog.HasEnded());
}

TEST_F(WritingWindowTest, CloseQuestionStaysForABoxWhileTheCardIsStillWritten) {
    g_bDownloading.store(true);
    window.QueueQuestionAnswer(false);
    window.SetOnEvent([](const WindowEvent& event) {
        if (event.kind == Kind::Question) StandardMessageBox("a hint while writing");
    });
    OnWindow(CloseBox);
    window.SetOnEvent({});
    EXPECT_TRUE(window.EventsOf(Kind::QuestionClosed).empty());
    EXPECT_EQ(window.EventsOf(Kind::StandardBox).size(), 1u);
    EXPECT_FALSE(dialog.HasEnded());
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         testing::Values(MootCase{"WouldBeYes", true},
                                         MootCase{"WouldBeNo", false}),
                         [](const testing::TestParamInfo<MootCase>& info) {
                             return info.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Ways, WindowEndTest, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return info.param.name;
                         });

}  // namespace
