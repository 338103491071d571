// The about box in Qt: template 100's texts and layout, the ways to close it, and its opening
// from the window's menu over the main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "common/WorkerMessages.h"
#include "qt/DialogControls.h"
#include "ui/AboutDlg.h"

namespace {

// The application object has to exist before a test builds any widget. State is reset on both
// sides, so a test neither inherits from the one before nor leaves anything to the next.
class AboutDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ResetWindowTestState();
    }
    void TearDown() override { ResetWindowTestState(); }
};

TEST_F(AboutDlgTest, NamesTheProgramAndItsVersionInTemplateLayout) {
    CAboutDlg dialog;
    QtDialogWindow about(dialog);
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("关于 DownLoad_Varro"));
    const DialogUnits& du = about.Units();
    // Expected pixels are worked out from the dialog's own units, as are the positions below, so
    // no pixel count is fixed here.
    EXPECT_EQ(about.size(), QSize(du.ToPixelsX(235), du.ToPixelsY(55)));
    const std::vector<QWidget*>& controls = about.Controls();
    // Fatal on a mismatch, because the checks below index the list by position. The button is
    // looked up by its id instead.
    ASSERT_EQ(controls.size(), 4u);

    auto* icon = qobject_cast<QLabel*>(controls[0]);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->pos(), QPoint(du.ToPixelsX(11), du.ToPixelsY(17)));

    EXPECT_EQ(GetControlWindowText(controls[1]), "DownLoad_Varro 1.0 版");
    EXPECT_EQ(controls[1]->geometry(), du.ToPixels(40, 10, 119, 8));
    // Only the presence of the second line is checked, not its wording.
    EXPECT_FALSE(GetControlWindowText(controls[2]).empty());
    EXPECT_EQ(controls[2]->geometry(), du.ToPixels(40, 25, 119, 8));

    auto* ok = qobject_cast<QPushButton*>(about.GetDlgItem(kIdOk));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QString::fromUtf8("确定"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), du.ToPixels(178, 7, 50, 14));
}

TEST_F(AboutDlgTest, OkEnterEscapeAndTheCloseBoxEndIt) {
    // Each way to close gets a fresh dialog in the loop below, so no answer depends on what an
    // earlier one left.
    const std::function<void(QtDialogWindow&)> answers[] = {
        [](QtDialogWindow& d) { qobject_cast<QPushButton*>(d.GetDlgItem(kIdOk))->click(); },
        [](QtDialogWindow& d) { QTest::keyClick(&d, Qt::Key_Return); },
        [](QtDialogWindow& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QtDialogWindow& d) { d.close(); },
    };
    for (const auto& answer : answers) {
        CAboutDlg dialog;
        QtDialogWindow about(dialog);
        // Set up before RunModal, which blocks until the answer has closed the box; the answer
        // therefore runs inside the box's own loop.
        ModalAnswerer answerer([&](QWidget*) { answer(about); });
        about.RunModal();
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_FALSE(about.isVisible());
    }
}

TEST_F(AboutDlgTest, TheMenuEntryOpensItOverTheMainWindowWhileProgressGoesOn) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    window.show();
    QMenu* menu = window.SystemMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("关于 DownLoad_Varro(&A)..."));
    EXPECT_EQ(actions[1]->data().toInt(), ID_SYSCMD_ABOUT);

    // A fatal assertion in the lambda leaves only the lambda, so this flag tells the test body
    // whether the box was really the expected dialog.
    bool opened = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* about = qobject_cast<QtDialogWindow*>(modal);
        ASSERT_NE(about, nullptr);
        opened = true;
        EXPECT_EQ(about->windowTitle(), QString::fromUtf8("关于 DownLoad_Varro"));
        EXPECT_EQ(about->parentWidget(), &window);
        EXPECT_TRUE(about->isModal());
        EXPECT_FALSE(about->windowIcon().isNull());
        // The window's thread runs the box's loop: worker messages still move the bar.
        window.Handle()->PostWorkerMessage(WM_DL_PROGRESS, 37, 0);
        // The message is posted, so the bar reaches 37 only once events are handled. That happens
        // here while the about box is still open.
        PumpEvents();
        EXPECT_EQ(main.dialog.BarSlot(0).GetPos(), 37);
        about->accept();
    });
    // The flag is read right after this call, so the box must open and close within it; the
    // accept() above is what lets it return.
    actions[1]->trigger();
    EXPECT_TRUE(opened);
}

TEST_F(AboutDlgTest, F1OpensItOverTheMainWindow) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    window.show();
    QWidget* opened = nullptr;
    ModalAnswerer answerer([&](QWidget* modal) {
        opened = modal;
        EXPECT_EQ(modal->windowTitle(), QString::fromUtf8("关于 DownLoad_Varro"));
        EXPECT_EQ(modal->parentWidget(), &window);
        static_cast<QDialog*>(modal)->accept();
    });
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_NE(opened, nullptr);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AboutDlgTest, ARightClickOpensTheMenu) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* shownMenu = nullptr;
    // The menu takes over event handling while it is open, so a timer started beforehand has to
    // find it and close it. Without that the test would hang in sendEvent.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            // Kept only to be compared with the window's menu after the popup has closed.
            shownMenu = popup;
            popup->close();
        }
    });
    poll.start(5);
    // A context menu event carries the same point twice, in the window's coordinates and in the
    // screen's.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10),
                                 window.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&window, &rightClick);
    EXPECT_EQ(shownMenu, window.SystemMenu());
}

}  // namespace
