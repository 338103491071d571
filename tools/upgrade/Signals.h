#pragma once
// The signals the front end handles, delivered on a thread of its own (posix/Signals.cpp;
// win32/Signals.cpp has Ctrl-C and the console closing in their place).

#include <functional>

namespace cli {

enum class Signal { Interrupt, HangUp };

// Call first in main, before any other thread exists: from then on Ctrl-C (SIGINT) and a
// hang-up (SIGHUP) go to `handler`, one at a time, on the signal thread; a closed pipe makes
// writes fail rather than ending the process.
void HandleSignals(std::function<void(Signal)> handler);

}  // namespace cli
