#pragma once
// The signals the front end handles, delivered on a thread of its own (posix/Signals.cpp;
// win32/Signals.cpp has Ctrl-C and the console closing in their place).

#include <functional>

#include "platform/ChildProcess.h"

namespace cli {

enum class Signal { Interrupt, HangUp, Terminate };

// Where a signal came from: the terminal (a typed Ctrl-C reaches every process in its
// foreground group, a station's children too), or a process that sent it to this one alone.
enum class SignalSource { Terminal, Process };

// Call first in main, before any other thread exists: from then on Ctrl-C (SIGINT), a hang-up
// (SIGHUP) and SIGTERM go to `handler`, one at a time, on the signal thread; a closed pipe
// makes writes fail rather than ending the process.
void HandleSignals(std::function<void(Signal, SignalSource)> handler);

// The signal as a child process is sent it.
inline platform::ChildSignal ChildSignalOf(Signal signal) {
    switch (signal) {
        case Signal::Interrupt:
            return platform::ChildSignal::Interrupt;
        case Signal::HangUp:
            return platform::ChildSignal::HangUp;
        case Signal::Terminate:
            break;
    }
    return platform::ChildSignal::Terminate;
}

}  // namespace cli
