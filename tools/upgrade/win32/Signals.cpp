// Console events on Windows: Ctrl-C and Ctrl-Break are the interrupt, a closed console window,
// a logoff or a shutdown the hang-up. Windows calls the handler on a thread of its own for each
// event; they are passed on one at a time. Ctrl-C reaches every process on the console, the
// station's children too, as a terminal's does on POSIX.

#include "upgrade/Signals.h"

#include <windows.h>

#include <mutex>

namespace cli {
namespace {

std::mutex g_mutex;
std::function<void(Signal)>* g_handler = nullptr;  // lives to the end of the process

BOOL WINAPI OnConsoleEvent(DWORD event) {
    Signal signal = Signal::Interrupt;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            signal = Signal::HangUp;
            break;
        default:
            return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        (*g_handler)(signal);
    }
    // Windows ends the process as soon as the handler of a hang-up returns; holding it here
    // lets a download that goes on run for as long as Windows waits.
    if (signal == Signal::HangUp) Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void HandleSignals(std::function<void(Signal)> handler) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_handler == nullptr) {
            g_handler = new std::function<void(Signal)>(std::move(handler));
        } else {
            *g_handler = std::move(handler);
        }
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace cli
