#pragma once
// The main window's modal run as a front end without a toolkit runs it: on a window thread of
// its own, in a ui::MessageLoop. The test's own threads then act as the workers.

#include <atomic>
#include <thread>

#include "ui/MessageLoop.h"

class CDownLoad_VarroDlg;

class WindowThread {
  public:
    // Starts the modal run of `dialog` in `loop`; returns once its initialisation has ended.
    WindowThread(ui::MessageLoop& loop, CDownLoad_VarroDlg& dialog);
    // Ends the run as Cancel would, if it is still going, and waits for the thread.
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // Waits until the run has ended; its result.
    int Join();

  private:
    ui::MessageLoop& m_loop;
    std::thread m_thread;
    int m_result = 0;
    std::atomic<bool> m_ended{false};
};
