#pragma once
// What a process holds that a soak must give back: open file descriptors, threads and
// child processes.

#include <cstdint>
#include <string>

namespace faults {

struct ProcessCounts {
    int openFds = 0;  // entries of /proc/self/fd
    int threads = 0;  // entries of /proc/self/task
};
ProcessCounts CountProcess();

// The thread count once it has come down to `atMost`, or as it stands when `boundMs` (real
// time) have passed: a thread that has been joined can stay listed for a moment.
int SettledThreadCount(int atMost, uint32_t boundMs = 5000);

// Whether this process still has a child, running or not yet reaped.
bool HasChildren();

// An environment variable as a positive number, or `fallback` when it is unset or not one.
uint64_t EnvNumber(const char* name, uint64_t fallback);

}  // namespace faults
