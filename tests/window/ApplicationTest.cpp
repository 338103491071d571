// The application object: the window runs modally, and closing it ends the process with exit
// code 0 even while a worker thread is still running.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "WindowTestSupport.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "link/Slots.h"
#include "platform/Platform.h"
#include "ui/DownLoad_Varro.h"

namespace {

class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the death test's child runs the test binary afresh up to the EXPECT_EXIT,
        // instead of going on from a forked copy of a process that already has Qt and threads
        // running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EnsureApplication();
        ResetWindowTestState();
    }
    void TearDown() override { ResetWindowTestState(); }
};

// A download that never ends by itself.
void StartEndlessWorker() {
    // Sits in slot 0 and looks for a stop request about every 10 ms; without one it runs on, so
    // the window closes while it is busy.
    g_hSlotThread.Set(0, WorkerThread::Start([] {
                          while (!WorkerThread::CurrentStopRequested()) platform::Sleep(10);
                          return 0u;
                      }));
}

TEST_F(ApplicationTest, InitInstanceRunsTheWindowOnceAndReturnsFalse) {
    int starts = 0;
    bool wasShown = false;
    QtFrontEnd frontEnd;
    frontEnd.SetPrepare([&](QtMainWindow& window) {
        // The zero timer fires only once the event loop runs, so reject() reaches a window that is
        // already up and ends its modal run.
        QTimer::singleShot(0, &window, [&] {
            wasShown = window.isVisible();
            window.reject();
        });
    });
    CDownLoad_VarroApp app(frontEnd, [&] { ++starts; });
    // False follows the MFC convention: the window's run is already over and no message loop
    // should follow.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(wasShown);
    EXPECT_EQ(GetMainWindow(), nullptr);
}

// One way to end the window. The flag is stored in g_bDownloading before the window opens, which
// makes the close box ask first.
struct EndCase {
    const char* name;
    std::function<void(QtMainWindow&)> end;
    bool cardBeingWritten = false;
};

// Lets GoogleTest print a case by its name in messages rather than as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplicationEndTest : public ApplicationTest, public ::testing::WithParamInterface<EndCase> {};

// The block runs in a child process, so the exit under test leaves the test runner alive. The
// child must exit by itself with code 0 and its stderr must match the last argument; if Run()
// simply returned, the test would fail.
TEST_P(ApplicationEndTest, ClosingTheWindowEndsTheProcessWhileAWorkerRuns) {
    const auto& end = GetParam().end;
    const bool cardBeingWritten = GetParam().cardBeingWritten;
    EXPECT_EXIT(
        {
            g_bDownloading.store(cardBeingWritten);
            // The close box's question, when the card is being written: Yes.
            ModalAnswerer answerer([](QWidget* modal) {
                // Modal widgets other than a message box are left alone.
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    box->button(QMessageBox::Yes)->click();
                }
            });
            QtFrontEnd frontEnd;
            frontEnd.SetPrepare([&](QtMainWindow& window) {
                QTimer::singleShot(0, &window, [&] { end(window); });
            });
            CDownLoad_VarroApp app(frontEnd, StartEndlessWorker);
            app.Run();
        },
        ::testing::ExitedWithCode(0), "process exit, code 0");
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ends, ApplicationEndTest,
    ::testing::Values(
        EndCase{"Enter", [](QtMainWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }},
        EndCase{"Escape", [](QtMainWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        EndCase{"CloseBox", [](QtMainWindow& w) { w.close(); }},
        EndCase{"CloseBoxAnsweredYesWhileTheCardIsWritten", [](QtMainWindow& w) { w.close(); },
                true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
