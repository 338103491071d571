#pragma once
// The main window's logic as the program runs it, without a toolkit: modally on a window
// thread of its own (ui::MessageLoop), with the recorder as its window and in front of its
// port. The test thread stands for the workers; what it does through the port is handled on
// the window's thread, in order.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/ProcessState.h"
#include "support/RecordingWindow.h"
#include "support/WindowThread.h"
#include "ui/DownLoad_VarroDlg.h"
#include "ui/MessageLoop.h"

class MainWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        window.Forward(&loop);
        run = std::make_unique<WindowThread>(loop, dialog);
        window.ClearEvents();  // the initialisation's own events are tested on their own
    }
    void TearDown() override {
        run.reset();
        window.Forward(nullptr);
        ResetProcessState();
    }

    // Runs `call` on the window's thread and returns when it has run.
    void OnWindow(const std::function<void(CDownLoad_VarroDlg&)>& call) {
        ASSERT_TRUE(loop.Send(call));
    }
    // Returns once everything posted so far has been handled.
    void Flush() {
        OnWindow([](CDownLoad_VarroDlg&) {});
    }

    RecordingWindow window;
    ui::MessageLoop loop{window};
    CDownLoad_VarroDlg dialog;
    std::unique_ptr<WindowThread> run;
};
