#pragma once
// The few process services the core needs from the operating system: sleeping, the trace
// output, ending the process and the program's own location.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Files.h"  // the file calls, which most users of these need too

namespace platform {

// Every wait of the core goes through here, so that tests can run long pauses fast.
void Sleep(uint32_t ms);

// Time the calling thread has spent in Sleep so far, in microseconds: the benchmark of a
// whole upgrade tells the pauses apart from the rest with it.
uint64_t ThreadSleptMicroseconds();

// A bound (a read time-out) on the same clock as Sleep: `ms` in production, scaled in tests.
uint32_t ScaledMs(uint32_t ms);

// Tests only: 0.01 makes a ten-second pause last 100 ms. Production never calls it.
void SetTimeScale(double factor);
double TimeScale();

// Tests only: what Sleep waits with instead of the system, given the unscaled milliseconds,
// so that a test can count the core's time on a clock of its own; ThreadSleptMicroseconds
// then counts nothing. Null: the system's wait. Returns the function it replaces.
using SleepFunction = void (*)(uint32_t ms);
SleepFunction SetSleepFunction(SleepFunction sleep);

// A text as the trace output writes it: CR and LF as \r and \n, so each trace is one line.
std::string EscapeForTrace(const std::string& text);

// One line on the debugger's trace output (stderr on Linux), with a timestamp.
void Trace(const std::string& line);

// Tests only: where the trace's time stamps come from. Null: the system clock. Returns the
// clock it replaces.
using TraceClock = std::chrono::system_clock::time_point (*)();
TraceClock SetTraceClock(TraceClock clock);

// Where trace lines go instead of stderr, for a front end that shows them its own way: each
// line as EscapeForTrace leaves it, without the time stamp. Empty: stderr. The sink must not
// trace itself. Returns the sink it replaces.
using TraceSink = std::function<void(const std::string& line)>;
TraceSink SetTraceSink(TraceSink sink);

// Flushes the output and ends the process at once, without running static destructors
// under live threads. The first call's code stands: a thread that calls it while another
// is ending the process waits for the end.
[[noreturn]] void ExitProcess(int code);

// Runs once, in the first ExitProcess, before the output is flushed: a front end's last word
// on how the process ends. It must not call ExitProcess.
using ExitHook = std::function<void(int code)>;
void SetExitHook(ExitHook hook);

// Full path of the running executable, and its folder without a trailing separator.
std::string ProgramPath();
std::string ProgramDir();

// What separates folders in this system's paths: '/', or '\\' on Windows.
char PathSeparator();

// Where the program looks for its configuration files and images; the program's folder
// unless the demo or a test points it elsewhere.
void SetDataDir(const std::string& dir);
std::string DataDir();

// A command-line tool's arguments after the program's name, in UTF-8: on Windows from the
// UTF-16 command line, since `argv` there is in the code page and loses what it cannot hold.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The caption of the standard message box: the program file's name without its extension.
std::string ApplicationName();

}  // namespace platform
