#pragma once
// One upgrade's run as the terminal sees it: where the trace output goes, the last line before
// the process ends with the exit code its outcome gives, and what Ctrl-C, SIGTERM and a hang-up
// do while it runs.

#include <atomic>
#include <mutex>
#include <optional>

#include "common/SharedState.h"
#include "common/UpgradeFacts.h"
#include "upgrade/Interrupts.h"
#include "upgrade/Outputs.h"
#include "upgrade/Signals.h"

namespace cli {

class Session {
  public:
    explicit Session(Outputs& out);

    // The trace output goes to the outputs (shown with --trace), and the process's end is
    // said as the last event, with the exit code of the outcome.
    void InstallHooks();

    // Whether the card is out of its normal mode now (download-mode command sent, not yet
    // answered its last): the window's own guard.
    bool Downloading() const { return g_bDownloading.load(); }
    // Whether the terminal has gone: nothing is asked any more.
    bool HungUp() const { return m_hungUp.load(); }

    // How the upgrade ended, as the core decided it; the last one stands.
    void SetOutcome(UpgradeOutcome outcome, int code);

    // From the signal thread.
    void OnSignal(Signal signal);

    // Where the window would stay open with nothing more to happen: the run ends here, as a
    // failed upgrade the window itself would not have ended.
    [[noreturn]] void EndLeftOpen();

  private:
    // Ends the process from here, with the front end's own exit code.
    [[noreturn]] void EndNow(int exitCode);
    RunEnd EndOf(int windowExitCode);

    Outputs& m_out;
    std::atomic<bool> m_hungUp{false};
    std::atomic<bool> m_terminateAsked{false};
    std::mutex m_mutex;
    InterruptPolicy m_policy;                 // under m_mutex
    std::optional<UpgradeOutcome> m_outcome;  // under m_mutex
    int m_replyCode = -1;                     // under m_mutex
    int m_ownExitCode = -1;                   // under m_mutex; set when the front end ends it
    bool m_leftOpen = false;                  // under m_mutex
};

}  // namespace cli
