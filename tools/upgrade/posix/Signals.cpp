// Signals on POSIX: blocked in every thread and taken one at a time by sigwaitinfo on a thread
// of their own, so that the handler may do anything a thread may (write, lock, end the process).

#include "upgrade/Signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace cli {
namespace {

Signal SignalOf(int number) {
    if (number == SIGINT) return Signal::Interrupt;
    if (number == SIGTERM) return Signal::Terminate;
    return Signal::HangUp;
}

}  // namespace

void HandleSignals(std::function<void(Signal, SignalSource)> handler) {
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // threads started later inherit it
    std::thread([set, handler = std::move(handler)] {
        for (;;) {
            siginfo_t info{};
            const int number = sigwaitinfo(&set, &info);
            if (number < 0) continue;
            // kill(2) and sigqueue(3) say who sent it; the terminal's signals come from the kernel.
            const bool sent = info.si_code == SI_USER || info.si_code == SI_QUEUE;
            handler(SignalOf(number), sent ? SignalSource::Process : SignalSource::Terminal);
        }
    }).detach();
}

}  // namespace cli
