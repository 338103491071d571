// The process services every operating system shares; what differs comes from OsHooks.h.
#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/OsHooks.h"

namespace platform {
namespace {

std::atomic<double> g_timeScale{1.0};
std::atomic<SleepFunction> g_sleepFunction{nullptr};
std::atomic<TraceClock> g_traceClock{nullptr};
std::mutex g_traceMutex;
std::mutex g_dataDirMutex;
std::mutex g_hookMutex;
TraceSink g_traceSink;  // under g_hookMutex
ExitHook g_exitHook;    // under g_hookMutex
std::atomic<bool> g_exiting{false};
std::string g_dataDir;  // empty: the program's folder

thread_local uint64_t t_sleptMicroseconds = 0;  // this thread's time in Sleep

// The transfer traces several lines per datagram, so a line is put together in one kept
// buffer, and the local time is worked out only when the second changes.
struct TraceLineBuilder {
    // Differs from any present-day time, so the first trace fills `clock`.
    std::time_t second = -1;
    char clock[16] = {};  // "hh:mm:ss" of `second`
    std::string line;
};
TraceLineBuilder g_traceLine;  // under g_traceMutex

void AppendEscaped(std::string& out, const std::string& text) {
    if (text.find('\r') == std::string::npos && text.find('\n') == std::string::npos) {
        out += text;  // most lines: copied whole
        return;
    }
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
}

// "hh:mm:ss.mmm text", in g_traceLine.line.
const std::string& BuildTraceLine(std::chrono::system_clock::time_point now,
                                  const std::string& text) {
    TraceLineBuilder& b = g_traceLine;
    const std::time_t second = std::chrono::system_clock::to_time_t(now);
    if (second != b.second) {
        const std::tm local = os::LocalTime(second);
        std::snprintf(b.clock, sizeof b.clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                      local.tm_sec);
        b.second = second;
    }
    // Milliseconds within the current second, 0 to 999. The digits are written one by one to keep
    // leading zeros: 47 gives 0, 4 and 7, so ".047".
    const int ms =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000);
    b.line.assign(b.clock);
    b.line += '.';
    b.line += char('0' + ms / 100);
    b.line += char('0' + ms / 10 % 10);
    b.line += char('0' + ms % 10);
    b.line += ' ';
    AppendEscaped(b.line, text);
    // Refers to the shared buffer, so the caller must hold g_traceMutex until it has finished with
    // the line.
    return b.line;
}

}  // namespace

std::string EscapeForTrace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

void Sleep(uint32_t ms) {
    if (const SleepFunction sleep = g_sleepFunction.load()) {
        sleep(ms);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(
        std::chrono::microseconds(int64_t(ms * 1000.0 * g_timeScale.load())));
    t_sleptMicroseconds += uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
}

uint64_t ThreadSleptMicroseconds() {
    return t_sleptMicroseconds;
}

uint32_t ScaledMs(uint32_t ms) {
    const double scaled = ms * g_timeScale.load();
    // A nonzero bound never shrinks to 0: at scale 0.01, 50 ms gives 0.5 and becomes 1, while 250
    // ms gives 2.5 and is cut to 2.
    return scaled < 1.0 && ms > 0 ? 1 : uint32_t(scaled);
}

void SetTimeScale(double factor) {
    g_timeScale.store(factor);
}
double TimeScale() {
    return g_timeScale.load();
}

SleepFunction SetSleepFunction(SleepFunction sleep) {
    return g_sleepFunction.exchange(sleep);
}

TraceClock SetTraceClock(TraceClock clock) {
    return g_traceClock.exchange(clock);
}

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    // After the swap `sink` holds the previous sink, which the caller can install again later.
    std::swap(g_traceSink, sink);
    return sink;
}

void SetExitHook(ExitHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_exitHook = std::move(hook);
}

void Trace(const std::string& line) {
    TraceSink sink;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        sink = g_traceSink;
    }
    if (sink) {
        sink(EscapeForTrace(line));
        return;
    }
    const TraceClock clock = g_traceClock.load();
    const auto now = clock != nullptr ? clock() : std::chrono::system_clock::now();
    std::lock_guard<std::mutex> lock(g_traceMutex);
    os::WriteTraceLine(BuildTraceLine(now, line));
}

void ExitProcess(int code) {
    // exchange returns the old value, so just one thread gets past this test. A hook that called
    // ExitProcess would end up in this loop and block the exit for good.
    if (g_exiting.exchange(true)) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // the first one ends it
    }
    Trace("process exit, code " + std::to_string(code));
    ExitHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_exitHook;
    }
    if (hook) hook(code);
    // std::_Exit need not flush stdio buffers, so pending output could be lost without these two
    // calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

std::string ProgramDir() {
    const std::string path = ProgramPath();
    const size_t slash = path.rfind(os::kPathSeparator);
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

char PathSeparator() {
    return os::kPathSeparator;
}

void SetDataDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_dataDirMutex);
    g_dataDir = dir;
}

std::string DataDir() {
    {
        std::lock_guard<std::mutex> lock(g_dataDirMutex);
        if (!g_dataDir.empty()) return g_dataDir;
    }
    // Worked out on each call while no folder is set, so SetDataDir with an empty string brings
    // the program's folder back.
    return ProgramDir();
}

uintmax_t FileSize(const std::string& path, std::error_code& error) {
    const FileState state = ExamineFile(path);
    error = state.error;
    if (!error && state.kind != FileKind::Regular) {
        error = std::make_error_code(state.kind == FileKind::Folder ? std::errc::is_a_directory
                                                                    : std::errc::not_supported);
    }
    return error ? uintmax_t(-1) : state.size;
}

std::string ApplicationName() {
    const std::string path = ProgramPath();
    // Without a separator rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path as
    // the name.
    std::string name = path.substr(path.rfind(os::kPathSeparator) + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes, so "tool.v2.exe" becomes "tool.v2"; a name whose only dot
    // comes first, such as ".tool", stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace platform
