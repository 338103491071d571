#pragma once
// Why a port cannot be opened, told once: callers retry every few milliseconds, and the trace
// output must not repeat the same advice at each try. The trace says it in detail; a hook,
// which the window installs, hears of the two reasons a person can act on, as often.

#include <functional>
#include <string>

namespace platform {

// Traces the text that `makeText` builds the first time this (port, reason) pair is seen, and
// does nothing later; `makeText` runs only then, so it may be slow. Safe from any thread.
// True when it traced: the first time.
bool TraceOpenHintOnce(const std::string& port, const std::string& reason,
                       const std::function<std::string()>& makeText);

enum class OpenProblem {
    NoPermission,  // the user may not open the port
    Busy,          // another program holds it
};

struct OpenHint {
    std::string devicePath;  // e.g. /dev/ttyUSB0
    OpenProblem problem = OpenProblem::Busy;
    std::string holders;  // Busy: "ModemManager (pid 812)", ...; empty when the system does not say
    bool heldByModemManager = false;
};

// Called on the thread whose open failed; it must not wait for the window. An empty hook (the
// default) hears nothing.
using OpenHintHook = std::function<void(const OpenHint&)>;
void SetOpenHintHook(OpenHintHook hook);

// For the serial backends: passes the hint to the hook, if there is one.
void ReportOpenHint(const OpenHint& hint);

// Tests forget what was shown so that each test sees its own hints.
void ForgetOpenHints();

}  // namespace platform
