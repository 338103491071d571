/*
 * Counts this process's descriptors and threads by listing two folders of /proc/self, polls until
 * the thread count has come down, asks the kernel about children, and reads positive numbers from
 * the environment.
 */
#include "ProcessCounts.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace faults {
namespace {

// An error ends the loop instead of throwing, so an unreadable folder counts as 0.
int Entries(const char* folder) {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return count;
}

}  // namespace

ProcessCounts CountProcess() {
    // Listing /proc/self/fd opens a descriptor that is itself listed; both sides of a
    // before-and-after comparison include it.
    return {Entries("/proc/self/fd"), Entries("/proc/self/task")};
}

int SettledThreadCount(int atMost, uint32_t boundMs) {
    // Nothing tells when the kernel has let go of a joined thread's task: look again, briefly.
    constexpr auto kLookAgain = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    int threads = CountProcess().threads;
    while (threads > atMost && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLookAgain);
        threads = CountProcess().threads;
    }
    return threads;
}

bool HasChildren() {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    // With WNOHANG, 0 means children still run; a finished child is reaped here and still counts.
    return !(pid < 0 && errno == ECHILD);
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Trailing text is refused: "12x" stops at x and gives the fallback, as "0" does.
    return *end == '\0' && value > 0 ? uint64_t(value) : fallback;
}

}  // namespace faults
