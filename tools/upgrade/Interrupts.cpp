#include "upgrade/Interrupts.h"

namespace cli {

InterruptAction InterruptPolicy::OnInterrupt(bool downloading, double now) {
    if (!downloading) return InterruptAction::EndNow;
    // Warned at 10 s, an interrupt at 15 s gives up; at 16 s it warns afresh.
    if (m_asked && now - m_askedAt <= kInterruptConfirmSeconds) return InterruptAction::GiveUp;
    m_asked = true;
    m_askedAt = now;
    return InterruptAction::AskAgain;
}

}  // namespace cli
