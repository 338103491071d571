// The date-confirmation dialog in Qt: template 129's texts and layout, the keys and buttons
// that answer it, and the way the window port asks it over the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "demo/AutoAnswers.h"
#include "qt/DialogControls.h"
#include "ui/VersionDlg.h"

namespace {

// Exercises the date question at two levels. Some tests wrap a CVersionDlg in a QtDialogWindow,
// run it modally and let a ModalAnswerer inspect or answer it from inside that run; the others
// call ConfirmImageDate on the main window's port and check the bool it returns. The answerer has
// to be created before the modal call, which returns only once the question is closed. The fixture
// resets the shared state on both sides of a test but opens no main window, so a test that needs
// one makes its own.
class VersionDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ResetWindowTestState();
    }
    void TearDown() override { ResetWindowTestState(); }
};

// What the question shows once its modal run has initialised it.
void InspectShown(QtDialogWindow& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("file version information"));
    // Expected sizes go through the dialog's own unit conversion, so the checks hold for whatever
    // font the platform supplies.
    const DialogUnits& du = dialog.Units();
    EXPECT_EQ(dialog.size(), QSize(du.ToPixelsX(187), du.ToPixelsY(94)));

    const struct {
        int id;
        QRect rect;
        const char* text;
    } expected[] = {
        {kIdOk, du.ToPixels(35, 65, 50, 14), "OK"},
        {kIdCancel, du.ToPixels(109, 64, 50, 14), "Cancel"},
        {IDC_VERSION_DATE, du.ToPixels(47, 18, 94, 14), "版本时间2005年6月19日"},
        {IDC_VERSION_QUESTION, du.ToPixels(36, 39, 133, 10), "版本信息不正常。还要继续下载吗？"},
    };
    for (const auto& control : expected) {
        SCOPED_TRACE(control.id);
        QWidget* widget = dialog.GetDlgItem(control.id);
        // Leaves only this function; the caller's lambda still goes on to reject the dialog.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.rect);
        EXPECT_EQ(GetControlWindowText(widget), control.text);
    }
    auto* date = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_VERSION_DATE));
    EXPECT_EQ(date->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(date->text(), QString::fromUtf8("版本时间2005年6月19日"));
    // The Enter case below sends its key to the dialog, not to a button, and counts on OK being
    // the default.
    EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.GetDlgItem(kIdOk))->isDefault());
}

TEST_F(VersionDlgTest, ShowsTheDateUnderItsCaptionInTemplateLayout) {
    CVersionDlg question;
    question.m_strDate = "版本时间2005年6月19日";
    QtDialogWindow dialog(question);
    ModalAnswerer answerer([&](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        InspectShown(dialog);
        dialog.reject();
    });
    // Blocks here until the lambda rejects the dialog; the inspection has already run when it
    // returns.
    dialog.RunModal();
    EXPECT_EQ(answerer.Answered(), 1);
}

struct AnswerCase {
    const char* name;
    // Called while the dialog's modal loop is running, and has to end that loop, or RunModal would
    // not return.
    std::function<void(QtDialogWindow&)> answer;
    int result;
};

// GoogleTest would otherwise print the parameter as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// Kept apart from the base fixture so that the TEST_F tests, which have no parameter, can go on
// using VersionDlgTest.
class VersionDlgAnswerTest : public VersionDlgTest,
                             public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(VersionDlgAnswerTest, EndsWithTheAnswersResult) {
    CVersionDlg question;
    question.m_strDate = "版本时间2004年1月1日";
    QtDialogWindow dialog(question);
    ModalAnswerer answerer([&](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        GetParam().answer(dialog);
    });
    EXPECT_EQ(dialog.RunModal(), GetParam().result);
    EXPECT_EQ(answerer.Answered(), 1);
    // The result must also reach the logic object, not just RunModal's caller.
    EXPECT_EQ(question.Result(), GetParam().result);
}

void Click(QtDialogWindow& dialog, int id) {
    qobject_cast<QPushButton*>(dialog.GetDlgItem(id))->click();
}

// Five ways to answer come down to two results: the button and Enter give kIdOk, while Cancel,
// Escape and closing the window give kIdCancel. The names become part of the test names, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionDlgAnswerTest,
    ::testing::Values(
        AnswerCase{"OkButton", [](QtDialogWindow& d) { Click(d, kIdOk); }, kIdOk},
        AnswerCase{"Enter", [](QtDialogWindow& d) { QTest::keyClick(&d, Qt::Key_Return); }, kIdOk},
        AnswerCase{"CancelButton", [](QtDialogWindow& d) { Click(d, kIdCancel); }, kIdCancel},
        AnswerCase{"Escape", [](QtDialogWindow& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                   kIdCancel},
        AnswerCase{"CloseBox", [](QtDialogWindow& d) { d.close(); }, kIdCancel}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(VersionDlgTest, TheWindowPortAsksModallyOverTheMainWindow) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    window.show();
    // Both answers are asked on the same window, so the second round also shows that the question
    // can be asked again.
    for (bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        QRect questionFrame;
        QWidget* owner = nullptr;
        std::string shownDate;
        // Owner, frame and date are copied out while the question is open and checked after the
        // call has returned.
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* question = qobject_cast<QtDialogWindow*>(modal);
            ASSERT_NE(question, nullptr);
            owner = question->parentWidget();
            questionFrame = question->frameGeometry();
            shownDate = GetControlWindowText(question->GetDlgItem(IDC_VERSION_DATE));
            if (goOn)
                question->accept();
            else
                question->reject();
        });
        EXPECT_EQ(window.Handle()->ConfirmImageDate("版本时间0年0月0日"), goOn);
        EXPECT_EQ(owner, &window);
        EXPECT_EQ(shownDate, "版本时间0年0月0日");
        // Allows for rounding when the frames are centred: an offset of (1, 1) has length 2 and
        // passes, (2, 1) has length 3 and fails.
        EXPECT_LE((questionFrame.center() - window.frameGeometry().center()).manhattanLength(), 2);
    }
}

TEST_F(VersionDlgTest, AutomaticAnswersGiveThePresetAnswerWithoutShowing) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    for (bool preset : {true, false}) {
        window.SetModalStandIn(demo::AutoAnswers(preset));
        ModalAnswerer answerer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        EXPECT_EQ(window.Handle()->ConfirmImageDate("版本时间2005年5月31日"), preset);
        EXPECT_EQ(answerer.Answered(), 0);
    }
}

}  // namespace
