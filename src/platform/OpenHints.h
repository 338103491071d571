#pragma once
// Why a port that the search found could not be opened, for whoever tells a person. The
// trace output says it in detail; a hook, which the window installs, hears of the two reasons
// a user can act on, once per port and reason like the trace.

#include <functional>
#include <string>

namespace platform {

enum class OpenProblem {
    NoPermission,  // the user may not open the port
    Busy,          // another program holds it
};

struct OpenHint {
    std::string devicePath;   // e.g. /dev/ttyUSB0
    OpenProblem problem = OpenProblem::Busy;
    std::string holders;      // Busy: "ModemManager (pid 812)", ...; empty when not known
    bool heldByModemManager = false;
};

// Called on the thread whose open failed; it must not wait for the window. An empty hook
// (the default) hears nothing.
using OpenHintHook = std::function<void(const OpenHint&)>;
void SetOpenHintHook(OpenHintHook hook);

// For the serial backend: passes the hint to the hook, if there is one.
void ReportOpenHint(const OpenHint& hint);

}  // namespace platform
