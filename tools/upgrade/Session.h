#pragma once
// One upgrade's run as the terminal sees it: where the trace output goes, the last line before
// the process ends, and what Ctrl-C and a hang-up do while it runs.

#include <atomic>
#include <mutex>

#include "common/SharedState.h"
#include "upgrade/Interrupts.h"
#include "upgrade/Outputs.h"
#include "upgrade/Signals.h"

namespace cli {

class Session {
  public:
    explicit Session(Outputs& out);

    // The trace output goes to the outputs (shown with --trace), and the process's end is
    // said as the last event, with its exit code.
    void InstallHooks();

    // Whether the image is being written to the card now: the window's own guard.
    bool Downloading() const { return g_bDownloading.load(); }
    // Whether the terminal has gone: nothing is asked any more.
    bool HungUp() const { return m_hungUp.load(); }

    // From the signal thread.
    void OnSignal(Signal signal);

  private:
    Outputs& m_out;
    std::atomic<bool> m_hungUp{false};
    std::mutex m_mutex;
    InterruptPolicy m_policy;  // under m_mutex
};

}  // namespace cli
