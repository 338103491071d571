// The application object: it runs the main window once in its front end, the supervisor start
// as the window's last initialisation step, and returns false so that the program ends.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MainWindowFixture.h"
#include "common/MainWindow.h"
#include "ui/DownLoad_Varro.h"

namespace {

TEST(ApplicationTest, InitInstanceRunsTheWindowOnceAndReturnsFalse) {
    ResetProcessState();
    RecordingWindow window;
    ui::MessageLoop frontEnd(window);
    std::atomic<int> starts{0};
    CDownLoad_VarroApp app(frontEnd, [&] { ++starts; });
    std::atomic<bool> result{true};
    std::thread windowThread([&] { result = app.InitInstance(); });
    // The user closes the window once it is up.
    while (!frontEnd.IsAlive()) std::this_thread::yield();
    frontEnd.Post([](CDownLoad_VarroDlg& dialog) { dialog.OnCommand(kIdCancel); });
    windowThread.join();

    EXPECT_FALSE(result.load());
    EXPECT_EQ(starts.load(), 1);
    EXPECT_EQ(window.EventsOf(WindowEvent::Kind::EndDialog).size(), 1u);
    EXPECT_EQ(GetMainWindow(), nullptr);
    ResetProcessState();
}

}  // namespace
