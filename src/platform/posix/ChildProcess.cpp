// Child processes on POSIX: posix_spawn with a pipe on the child's stdout. The child starts
// with the default signal handling, whatever the program has blocked or ignored.

#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

struct ChildProcess::Impl {
    pid_t pid = -1;
    int out = -1;  // the read end of the child's stdout
};

ChildProcess::ChildProcess() : m_impl(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
    if (m_impl->pid > 0) Wait();
    if (m_impl->out >= 0) ::close(m_impl->out);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         std::string& error, ChildStart) {
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int number : {SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, number);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&m_impl->pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        m_impl->pid = -1;
        error = "cannot start " + program + ": " + std::strerror(spawned);
        return false;
    }
    m_impl->out = pipeFds[0];
    return true;
}

size_t ChildProcess::ReadSome(char* buffer, size_t size) {
    if (m_impl->out < 0) return 0;
    for (;;) {
        const ssize_t n = ::read(m_impl->out, buffer, size);
        if (n >= 0) return size_t(n);
        if (errno != EINTR) return 0;
    }
}

void ChildProcess::Pass(ChildSignal signal) {
    if (m_impl->pid <= 0) return;
    const int number = signal == ChildSignal::Interrupt   ? SIGINT
                       : signal == ChildSignal::Terminate ? SIGTERM
                                                          : SIGHUP;
    ::kill(m_impl->pid, number);
}

void ChildProcess::End() {
    // Before its card is written the tool ends at SIGTERM at once, with 143.
    Pass(ChildSignal::Terminate);
}

int ChildProcess::Wait() {
    if (m_impl->pid <= 0) return -1;
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(m_impl->pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    m_impl->pid = -1;
    if (waited < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace platform
