/*
 * Routes one run's trace lines and exit code to the outputs, and decides on the signal thread
 * whether a signal ends the process. The interrupt policy chooses by whether a download is
 * running.
 */
#include "upgrade/Session.h"

#include "platform/Platform.h"

namespace cli {

Session::Session(Outputs& out) : m_out(out) {}

void Session::InstallHooks() {
    platform::SetTraceSink([this](const std::string& line) { m_out.Trace(line); });
    // Both hooks capture `this`, so the session must outlive their last call.
    platform::SetExitHook([this](int code) {
        m_out.End(code);
        RestoreTerminal();
    });
}

void Session::OnSignal(Signal signal) {
    if (signal == Signal::HangUp) {
        // Set before the policy is asked, so that a run which carries on no longer waits for an
        // answer from the lost terminal.
        m_hungUp = true;
        if (InterruptPolicy::OnHangUp(Downloading()) == HangUpAction::CarryOn) {
            m_out.Notice(kHangUpCarryOnText);
            return;
        }
        m_out.Notice(kHangUpEndText);
        platform::ExitProcess(kExitHungUp);
    }
    InterruptAction action;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        action = m_policy.OnInterrupt(Downloading(), SteadySeconds());
    }
    switch (action) {
        case InterruptAction::AskAgain:
            m_out.Notice(kAskAgainText);
            return;
        case InterruptAction::GiveUp:
            m_out.Notice(kGiveUpText);
            break;
        case InterruptAction::EndNow:
            m_out.Notice(kEndedText);
            break;
    }
    platform::ExitProcess(kExitInterrupted);
}

}  // namespace cli
