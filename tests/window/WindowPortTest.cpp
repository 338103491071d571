// The window port of the Qt window: blocking calls from other threads, direct calls from the
// GUI thread, posts that do not wait, the window's registration, automatic answers and the
// step signal.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "common/WorkerMessages.h"
#include "demo/AutoAnswers.h"
#include "platform/Platform.h"
#include "qt/QtWindowPort.h"

namespace {

using WindowPortTest = MainWindowTest;

TEST_F(WindowPortTest, AnotherThreadsTextIsAppliedBeforeTheCallReturns) {
    std::atomic<bool> returned{false};
    bool returnedWhenApplied = true;
    QObject::connect(window, &QtMainWindow::stepChanged,
                     [&](const QString&) { returnedWhenApplied = returned.load(); });
    std::thread worker([&] {
        SetMainWindowText(IDC_MAIN_LABEL, "正在查找数据卡...");
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_FALSE(returnedWhenApplied);
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL), "正在查找数据卡...");
}

TEST_F(WindowPortTest, TheGuiThreadsOwnCallsRunAtOnce) {
    WindowPort* port = window->Handle();
    port->SetControlText(IDC_HW_VERSION, "硬件版本号: 2.10.00");
    EXPECT_EQ(ControlText(*window, IDC_HW_VERSION), "硬件版本号: 2.10.00");
    SetStatusTrace("sent", 3, -1);
    EXPECT_EQ(ControlText(*window, IDC_STATUS_LINE), "sent, 3, -1");

    std::vector<SeenBox> boxes;
    auto answerer = ModalAnswerer::AcceptingBoxes(boxes);
    port->ShowMessageBox("text", "ERROR", MessageIcon::Stop);
    ASSERT_EQ(boxes.size(), 1u);  // modal: shown and closed before the call returned
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

TEST_F(WindowPortTest, ABoxFromAnotherThreadReturnsWhenItIsClosed) {
    std::vector<SeenBox> boxes;
    auto answerer = ModalAnswerer::AcceptingBoxes(boxes);
    std::atomic<bool> returned{false};
    size_t boxesWhenReturned = 0;
    std::thread worker([&] {
        StandardMessageBox("固件升级完成.\r\n请重新插拔数据卡!");
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    boxesWhenReturned = boxes.size();
    ASSERT_EQ(boxesWhenReturned, 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("固件升级完成.\n请重新插拔数据卡!"));
    EXPECT_EQ(boxes[0].caption, QString::fromStdString(platform::ApplicationName()));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].ownedByMainWindow);
}

// The close box's question, left unanswered while the download ends: the ending's box takes
// its place, and the window stays for the end that the box announces.
TEST_F(WindowPortTest, TheDownloadsEndTakesAwayAnUnansweredCloseQuestion) {
    g_bDownloading.store(true);
    QPointer<QMessageBox> question;
    bool questionShownWithBox = false;
    QString boxText;
    std::thread worker;
    std::atomic<bool> returned{false};
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) return;
        if (box->icon() == QMessageBox::Question) {
            question = box;  // left open; the download ends meanwhile
            worker = std::thread([&] {
                g_bDownloading.store(false);
                StandardMessageBox("固件升级完成.\r\n请重新插拔数据卡!");
                returned = true;
            });
            return;
        }
        questionShownWithBox = question && question->isVisible();
        boxText = box->text();
        box->button(QMessageBox::Ok)->click();
        // Without the question taken away the test would wait in its loop for ever.
        if (question) QTimer::singleShot(0, question, [question] { question->done(0); });
    });
    window->close();
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_FALSE(questionShownWithBox);
    EXPECT_EQ(boxText, QString::fromUtf8("固件升级完成.\n请重新插拔数据卡!"));
    EXPECT_TRUE(question.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(main->dialog.HasEnded());
}

TEST_F(WindowPortTest, PostsAndPressesDoNotWait) {
    WindowPort* port = window->Handle();
    port->PostWorkerMessage(WM_DL_PROGRESS, 60, 0);
    port->PressBurnFileButton();  // no preset: the chooser would run
    int chooserRuns = 0;
    window->SetFileChooser([&](QWidget*) {
        ++chooserRuns;
        return std::optional<std::string>();
    });
    EXPECT_EQ(main->dialog.BarSlot(0).GetPos(), 0);  // not yet handled
    EXPECT_EQ(chooserRuns, 0);
    PumpEvents();
    EXPECT_EQ(main->dialog.BarSlot(0).GetPos(), 60);
    EXPECT_EQ(chooserRuns, 1);
}

TEST_F(WindowPortTest, TheWindowRegistersWhileItExists) {
    WindowPort* port = window->Handle();
    EXPECT_EQ(GetMainWindow(), port);
    EXPECT_TRUE(port->IsAlive());
    CloseWindow();
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_FALSE(port->IsAlive());
    // A job's window after the window has gone: nothing happens, nothing waits.
    port->SetControlText(IDC_MAIN_LABEL, "late");
    port->PostWorkerMessage(WM_DL_PROGRESS, 1, 0);
    port->PressBurnFileButton();
    port->ShowMessageBox("late", "ERROR", MessageIcon::Stop);
    EXPECT_TRUE(port->ConfirmImageDate("版本时间2004年1月1日"));
    SetStatusText("nobody");
}

// The call is posted and waits while the GUI thread runs no events; then the window goes, and
// with it the posted call, which releases its caller without having run.
TEST_F(WindowPortTest, AWaitingCallEndsUndoneWhenTheWindowGoes) {
    auto& port = QtWindowPort::Instance();  // a job's window: it outlives the window
    bool ran = false;
    QObject::connect(window, &QtMainWindow::stepChanged, [&](const QString&) { ran = true; });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        port.SetControlText(IDC_MAIN_LABEL, "never shown");
        returned = true;
    });
    EXPECT_TRUE(port.WaitForCallsWaiting(1));
    EXPECT_FALSE(returned.load());
    CloseWindow();  // the pending call is dropped, not run
    worker.join();  // would hang if the call waited for a window that has gone
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(port.WaitForCallsWaiting(1, 0));
    PumpEvents();
}

TEST_F(WindowPortTest, AutomaticAnswersTraceEachBoxAndShowNone) {
    window->SetModalStandIn(demo::AutoAnswers(false));
    ModalAnswerer answerer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    std::vector<QString> steps;
    QObject::connect(window, &QtMainWindow::stepChanged,
                     [&](const QString& step) { steps.push_back(step); });

    ::testing::internal::CaptureStderr();
    window->Handle()->ShowMessageBox("下载有错误，请重新运行下载程序。", "ERROR",
                                     MessageIcon::Stop);
    const bool goOn = window->Handle()->ConfirmImageDate("版本时间2005年6月19日");
    const std::string trace = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(goOn);
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_NE(trace.find("[ERROR]: 下载有错误，请重新运行下载程序。"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Cancel to the date question: 版本时间2005年6月19日"), std::string::npos)
        << trace;
    // The demo grabs the window before each box.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], QString::fromUtf8("下载有错误，请重新运行下载程序。"));
}

TEST_F(WindowPortTest, StepChangedFollowsTheMainLabelOnly) {
    std::vector<QString> steps;
    QObject::connect(window, &QtMainWindow::stepChanged,
                     [&](const QString& step) { steps.push_back(step); });
    window->Handle()->SetControlText(IDC_HW_VERSION, "硬件版本号: 2.00.00");
    window->Handle()->SetControlText(IDC_MAIN_LABEL,
                                     "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], QString::fromUtf8("升级进行中...\n请勿插拔数据卡或进行断电，待机操作"));
    // The label shows two lines; the text as set keeps its Windows line end.
    auto* label = qobject_cast<QLabel*>(window->GetDlgItem(IDC_MAIN_LABEL));
    EXPECT_EQ(label->text(), steps[0]);
    EXPECT_EQ(label->accessibleDescription(), steps[0]);
    EXPECT_EQ(ControlText(*window, IDC_MAIN_LABEL),
              "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作");
}

TEST_F(WindowPortTest, ThePortOutlivesEveryWindow) {
    WindowPort* first = window->Handle();
    CloseWindow();
    OpenMainWindow second;
    EXPECT_EQ(second.window.Handle(), first);
    EXPECT_EQ(&QtWindowPort::Instance(), first);
    EXPECT_TRUE(first->IsAlive());
}

}  // namespace
