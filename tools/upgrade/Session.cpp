#include "upgrade/Session.h"

#include "platform/Platform.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/Texts.h"

namespace cli {

Session::Session(Outputs& out) : m_out(out) {}

void Session::InstallHooks() {
    platform::SetTraceSink([this](const std::string& line) { m_out.Trace(line); });
    platform::SetExitHook([this](int code) {
        const RunEnd end = EndOf(code);
        m_out.End(end);
        RestoreTerminal();
        return end.exitCode;
    });
}

void Session::SetOutcome(UpgradeOutcome outcome, int code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outcome = outcome;
    m_replyCode =
        outcome == UpgradeOutcome::DeviceError || outcome == UpgradeOutcome::FinalReplyError ? code
                                                                                             : -1;
}

RunEnd Session::EndOf(int windowExitCode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    RunEnd end;
    if (m_ownExitCode >= 0) {
        end.exitCode = m_ownExitCode;
        end.outcome = OutcomeWord(UpgradeOutcome::Cancelled);
        return end;
    }
    end.exitCode = ExitCodeOf(m_outcome);
    end.outcome = OutcomeWord(m_outcome);
    end.replyCode = m_replyCode;
    end.windowExitCode = m_leftOpen ? -1 : windowExitCode;
    return end;
}

void Session::EndNow(int exitCode) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ownExitCode = exitCode;
    }
    platform::ExitProcess(exitCode);
}

void Session::EndLeftOpen() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_leftOpen = true;
    }
    m_out.Notice(Text(TextId::LeftOpen));
    platform::ExitProcess(kExitFailed);
}

void Session::OnSignal(Signal signal) {
    if (signal == Signal::HangUp) {
        m_hungUp = true;
        if (InterruptPolicy::OnHangUp(Downloading()) == HangUpAction::CarryOn) {
            m_out.SignalNotice(Text(TextId::HangUpCarryOn), false);
            return;
        }
        m_out.SignalNotice(Text(TextId::HangUpEnded), true);
        EndNow(kExitHungUp);
    }
    if (signal == Signal::Terminate) {
        // A card being written is finished first; its outcome is then the exit code.
        if (Downloading()) {
            if (!m_terminateAsked.exchange(true)) {
                m_out.SignalNotice(Text(TextId::TerminateCarryOn), false);
            }
            return;
        }
        m_out.SignalNotice(Text(TextId::TerminateEnded), true);
        EndNow(kExitTerminated);
    }
    InterruptAction action;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        action = m_policy.OnInterrupt(Downloading(), SteadySeconds());
    }
    switch (action) {
        case InterruptAction::AskAgain:
            m_out.SignalNotice(Text(TextId::AskAgain), false);
            return;
        case InterruptAction::GiveUp:
            m_out.SignalNotice(Text(TextId::GiveUp), true);
            break;
        case InterruptAction::EndNow:
            m_out.SignalNotice(Text(TextId::InterruptEnded), true);
            break;
    }
    EndNow(kExitInterrupted);
}

}  // namespace cli
