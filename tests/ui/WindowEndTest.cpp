// How the main window ends: Enter, Escape and the close box end it, except while the card is
// being written; then Enter and Escape do nothing and the close box asks first.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "MainWindowFixture.h"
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

class WindowEndTest : public MainWindowTest, public testing::WithParamInterface<EndCase> {
  protected:
    // A window still running is ended as Cancel would: not while the card is being written.
    void TearDown() override {
        g_bDownloading.store(false);
        MainWindowTest::TearDown();
    }
};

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

INSTANTIATE_TEST_SUITE_P(Ways, WindowEndTest, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return info.param.name;
                         });

}  // namespace
