#pragma once
// One whole upgrade on the terminal: the window logic, the supervisor and the core as the
// window runs them, with the terminal's view in the window's place. Never returns: the
// process ends with the upgrade.

#include <functional>

#include "upgrade/CliOptions.h"
#include "upgrade/Outputs.h"
#include "upgrade/Session.h"

namespace cli {

// `onStep` runs on the window's thread at each step (a label, a box, the question).
[[noreturn]] void RunOneUpgrade(const CliOptions& options, Outputs& out, Session& session,
                                std::function<void()> onStep);

}  // namespace cli
