/*
 * Runs a command-line tool as a child process, for tests that look at its output and exit code.
 * RunTool connects it to pipes, collects both streams until they end or the time is up, and
 * returns the result in one call. PtyTool gives it a terminal instead: a reader thread appends
 * what the tool prints to a buffer under a mutex, while the test waits for texts, types, sends
 * signals and finally calls Wait for the exit code. Both ways end in Reap, which kills a tool that
 * outlives its deadline.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The tools run here speak English, whatever the machine's locale: the lines the tests look for
// are the English ones. A test of another language says so on the tool's command line (env).
const bool kEnglishTools = setenv("LC_ALL", "C", 1) == 0;

// The pointers borrow the strings' memory, so `texts` must outlive the result. The closing null is
// what exec needs to find the end of the arguments.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

int MsLeft(Clock::time_point deadline) {
    // Clamped at 0 because poll takes a negative timeout as "wait forever"; a deadline already
    // passed must make it return at once.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for `pid` until the deadline, then kills it.
int Reap(pid_t pid, Clock::time_point deadline) {
    // A pidfd becomes readable when the process ends, which lets poll wait for the child with a
    // time limit that waitpid does not have.
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    bool killed = false;
    if (pidFd >= 0) {
        pollfd ended{pidFd, POLLIN, 0};
        if (poll(&ended, 1, MsLeft(deadline)) <= 0) {
            kill(pid, SIGKILL);
            killed = true;
        }
        close(pidFd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: a tool ended by SIGTERM (15) gives 143, the same number as one that
    // exits with 143 itself.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& args, bool closedStdout, int boundMs) {
    ToolResult result;
    int in[2], out[2], err[2];
    // Close-on-exec keeps the pipes' own descriptors out of the child; the copies made by dup2 as
    // 0, 1 and 2 do not inherit the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Closed before the spawn, so that even the child's first write to stdout finds no reader.
    if (closedStdout) close(out[0]);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, args[0].c_str(), &actions, nullptr, Pointers(args).data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copies of the write ends, or reading out and err would never
    // reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) return result;

    // The tool sees end of file on its stdin from the start.
    close(in[1]);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    std::vector<pollfd> fds;
    if (!closedStdout) fds.push_back({out[0], POLLIN, 0});
    fds.push_back({err[0], POLLIN, 0});
    // Both streams are read in one loop, so a tool that fills one pipe is not stuck while the
    // other is being read.
    while (!fds.empty() && MsLeft(deadline) > 0) {
        if (poll(fds.data(), fds.size(), MsLeft(deadline)) < 0 && errno != EINTR) break;
        for (size_t i = 0; i < fds.size();) {
            if (fds[i].revents == 0) {
                ++i;
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (fds[i].fd == err[0] ? result.err : result.out).append(buffer, size_t(n));
                ++i;
            } else if (n < 0 && errno == EINTR) {
                ++i;
            } else {
                close(fds[i].fd);
                fds.erase(fds.begin() + long(i));
            }
        }
    }
    for (const pollfd& fd : fds) close(fd.fd);
    result.exitCode = Reap(pid, deadline);
    return result;
}

PtyTool::PtyTool(int columns) {
    // O_NOCTTY keeps the test process from taking this pty as its own controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) std::abort();
    m_slavePath = ptsname(m_master);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    ioctl(m_master, TIOCSWINSZ, &size);
    tcgetattr(m_master, &m_before);
}

PtyTool::~PtyTool() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        Wait(1000);
    }
    // The thread has to be joined before the descriptor it polls is closed.
    StopReading();
    if (m_master >= 0) close(m_master);
}

bool PtyTool::Start(const std::vector<std::string>& args) {
    const std::vector<char*> argv = Pointers(args);  // nothing allocates after the fork
    const std::string slavePath = m_slavePath;
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
        // A session of its own with the pty as its controlling terminal, as a login shell has.
        setsid();
        const int slave = open(slavePath.c_str(), O_RDWR);
        if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
        for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
        // If the slave was itself opened as 0, 1 or 2, closing it would take away a standard
        // stream.
        if (slave > 2) close(slave);
        execv(argv[0], argv.data());
        _exit(127);
    }
    m_reader = std::thread([this] { Read(); });
    return true;
}

void PtyTool::Signal(int number) {
    // Goes to the tool's process alone, unlike a Ctrl-C typed on the terminal. The check matters
    // because kill with 0 or -1 would address whole groups of processes.
    if (m_pid > 0) kill(m_pid, number);
}

void PtyTool::Read() {
    char buffer[4096];
    while (!m_stopReading.load()) {
        pollfd ready{m_master, POLLIN, 0};
        if (poll(&ready, 1, kReadPollMs) <= 0) continue;  // looks at the stop flag now and then
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once no process holds the slave any more
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output.append(buffer, size_t(n));
        m_grown.notify_all();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_grown.notify_all();
}

void PtyTool::StopReading() {
    m_stopReading = true;
    if (m_reader.joinable()) m_reader.join();
}

bool PtyTool::WaitFor(const std::string& text, size_t from, int boundMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The end of the output also wakes the wait, so a tool that died early fails at once; the
    // second search then tells a text found from a mere end.
    return m_grown.wait_for(lock, std::chrono::milliseconds(boundMs), [&] {
        return m_ended || m_output.find(text, from) != std::string::npos;
    }) && m_output.find(text, from) != std::string::npos;
}

void PtyTool::Type(const std::string& text) {
    (void)!write(m_master, text.data(), text.size());
}

void PtyTool::HangUp() {
    // After this nothing more is read; closing the master then hangs up the terminal for the tool.
    StopReading();
    close(m_master);
    m_master = -1;
}

int PtyTool::Wait(int boundMs) {
    if (m_pid <= 0) return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    const int code = Reap(m_pid, deadline);
    // Once reaped, the number may belong to another process, so Signal and the destructor must not
    // use it again; a second Wait returns -1.
    m_pid = -1;
    // What the tool wrote last is read once nobody holds the terminal any more.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_grown.wait_until(lock, deadline, [this] { return m_ended || m_stopReading.load(); });
    return code;
}

std::string PtyTool::Output() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

size_t PtyTool::OutputSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output.size();
}

termios PtyTool::SettingsNow() const {
    termios now{};
    tcgetattr(m_master, &now);
    return now;
}
