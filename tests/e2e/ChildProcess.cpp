/*
 * Starts a program with its output joined into one pipe, collects that output under a deadline and
 * reports how the program ended. RunChild spawns the child, then alternates between waiting on the
 * pipe and asking stopWhen, until the output ends, the condition holds or the time is up. Reap
 * then collects the exit status within what is left of the same deadline, so both phases share one
 * bound. The flags in ChildResult record which of these came first, and Describe turns them into
 * text.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Inherited entries are compared by the part before '=', so "DISPLAY=:0" is dropped when "DISPLAY"
// is in unset. Entries that recipe.env sets are dropped too, which keeps the old value from
// standing beside the new one.
std::vector<std::string> ChildEnvironment(const ChildRecipe& recipe) {
    std::vector<std::string> env;
    auto replaced = [&recipe](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        for (const std::string& gone : recipe.unset) {
            if (name == gone) return true;
        }
        for (const std::string& set : recipe.env) {
            if (name == set.substr(0, set.find('='))) return true;
        }
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!replaced(*entry)) env.push_back(*entry);
    }
    env.insert(env.end(), recipe.env.begin(), recipe.env.end());
    return env;
}

// Builds the null-terminated array that posix_spawn expects. The pointers refer into `texts`,
// which must stay alive and unchanged while they are used.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Returns the child's pid, or -1 when it could not be started. The path in args[0] is used as it
// is, without a PATH search.
pid_t Spawn(const ChildRecipe& recipe, int outputFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates on 1 and 2 stay open across exec, while the pipe's own descriptors are
    // close-on-exec and disappear in the child.
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    std::vector<std::string> args = recipe.args;
    std::vector<std::string> env = ChildEnvironment(recipe);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Reads what is there; false at the end of the output.
bool ReadSome(int fd, std::string& output) {
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) output.append(buffer, size_t(count));
    // A count of 0 means that every write end is closed. An interrupted read is not the end, so
    // the caller tries again.
    return count > 0 || (count < 0 && errno == EINTR);
}

// Waits for the child to end, at most until `deadline`; kills it when it has not by then.
void Reap(pid_t pid, Clock::time_point deadline, ChildResult& result) {
    // A pidfd becomes readable when the process ends, which lets poll wait for the child with a
    // timeout; waitpid has none.
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ended{pidFd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ended, 1, int(left.count())) <= 0) {
            // A child that stopWhen already ended keeps that reason, even if the deadline passes
            // here.
            result.timedOut = !result.stopped;
            kill(pid, SIGKILL);
        }
        close(pidFd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a kill the status says nothing about the program itself. A child that died from a
    // signal of its own leaves all three flags false.
    if (!result.stopped && !result.timedOut && WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    }
}

}  // namespace

ChildResult RunChild(const ChildRecipe& recipe) {
    ChildResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    const pid_t pid = Spawn(recipe, pipeFds[1]);
    // The parent must give up its write end, or the pipe would never report the end of the output.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return result;
    }
    result.started = true;

    // The output ends when the child has ended (it starts nothing that outlives it).
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(recipe.boundMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd waitFor{pipeFds[0], POLLIN, 0};
        if (poll(&waitFor, 1, int(left.count())) < 0 && errno != EINTR) break;
        // Any event leads to a read, because a closed pipe may report only a hang-up without
        // POLLIN.
        if (waitFor.revents != 0 && !ReadSome(pipeFds[0], result.output)) break;
        // The condition sees the whole output so far, so a text split over two reads is still
        // found.
        if (recipe.stopWhen && recipe.stopWhen(result.output)) {
            result.stopped = true;
            break;
        }
    }
    // The child has not been waited for yet, so its pid cannot have passed to another process.
    if (result.stopped || result.timedOut) kill(pid, SIGKILL);
    close(pipeFds[0]);
    Reap(pid, deadline, result);
    return result;
}

std::string Describe(const ChildResult& result) {
    std::string state;
    if (!result.started)
        state = "did not start";
    else if (result.exited)
        state = "exited with code " + std::to_string(result.exitCode);
    else if (result.stopped)
        state = "was stopped by the test";
    else if (result.timedOut)
        state = "did not end within its bound and was killed";
    else
        state = "ended without an exit code (a signal)";
    return "the child " + state + "; its output:\n" + result.output;
}
