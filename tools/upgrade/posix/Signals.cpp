// Signals on POSIX: blocked in every thread and taken one at a time by sigwait on a thread of
// their own, so that the handler may do anything a thread may (write, lock, end the process).

#include "upgrade/Signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace cli {

void HandleSignals(std::function<void(Signal)> handler) {
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // threads started later inherit it
    std::thread([set, handler = std::move(handler)] {
        for (;;) {
            int number = 0;
            if (sigwait(&set, &number) != 0) continue;
            handler(number == SIGINT ? Signal::Interrupt : Signal::HangUp);
        }
    }).detach();
}

}  // namespace cli
