#pragma once
// Runs the tool as a child process: on pipes with stdout and stderr kept apart, or on a
// terminal of its own (a real pty, the test typing and reading like a person). Every wait is
// bounded; a child that outlives its bound is killed.

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr int kToolBoundMs = 120000;

struct ToolResult {
    int exitCode = -1;  // 128 + signal when a signal ended it; -1: killed at the bound
    std::string out;
    std::string err;
};

// `args[0]` is the program's path; stdin is empty. `closedStdout`: stdout is a pipe whose reader
// has gone already.
ToolResult RunTool(const std::vector<std::string>& args, bool closedStdout = false,
                   int boundMs = kToolBoundMs);

// The tool on a terminal: the pty's slave is its controlling terminal and its stdin, stdout
// and stderr; Ctrl-C typed on it reaches the tool's process group as a person's would.
class PtyTool {
  public:
    explicit PtyTool(int columns = 100);
    ~PtyTool();  // kills a child that still runs
    PtyTool(const PtyTool&) = delete;
    PtyTool& operator=(const PtyTool&) = delete;

    bool Start(const std::vector<std::string>& args);
    // Waits until the output holds `text` (after `from`, a position in it); false when the
    // bound passed or the tool ended first.
    bool WaitFor(const std::string& text, size_t from = 0, int boundMs = kToolBoundMs);
    void Type(const std::string& text);
    // The terminal goes away, as when an SSH connection drops.
    void HangUp();
    // Sends `number` to the tool's process alone, as a supervisor's kill(1) does.
    void Signal(int number);
    // Waits for the end: the exit code, 128 + signal, or -1 when killed at the bound.
    int Wait(int boundMs = kToolBoundMs);
    std::string Output() const;
    size_t OutputSize() const;
    // The terminal's line settings as the test found them before the start and as they are now.
    const termios& SettingsBefore() const { return m_before; }
    termios SettingsNow() const;

  private:
    static constexpr int kReadPollMs = 50;
    void Read();
    void StopReading();

    int m_master = -1;
    std::string m_slavePath;
    pid_t m_pid = -1;
    termios m_before{};
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_grown;
    std::string m_output;
    bool m_ended = false;  // under m_mutex
    std::atomic<bool> m_stopReading{false};
};
