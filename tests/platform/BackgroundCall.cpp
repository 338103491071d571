/*
 * Watches one thread of this process through its stat file in /proc, so that a caller can tell
 * when it has gone to sleep.
 */
#include "platform/BackgroundCall.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

int CurrentThreadId() {
    return int(gettid());
}

bool WaitUntilThreadSleeps(int tid, int boundMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    const std::string statPath = "/proc/self/task/" + std::to_string(tid) + "/stat";
    while (Clock::now() < deadline) {
        std::ifstream in(statPath);
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The state follows the command name, which is in parentheses.
        const size_t close = stat.rfind(')');
        // In "42 (a) b) S 1" the last ')' ends the name although the name holds one too. A thread
        // that is gone gives an empty text, which never matches, so the loop runs to the deadline.
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}
