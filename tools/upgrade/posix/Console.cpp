// The terminal and the standard streams on POSIX.

#include "upgrade/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace cli {
namespace {

class FdOutput : public TextOutput {
  public:
    explicit FdOutput(int fd) : m_fd(fd), m_terminal(::isatty(fd) == 1) {}

    // A write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    bool Write(const std::string& text) override {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
            if (n > 0) {
                done += size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return false;  // EPIPE, EIO after a hang-up, EBADF for a closed stream
            }
        }
        return true;
    }
    bool IsTerminal() const override { return m_terminal; }
    // Gives 0 when the width is unknown: no terminal, or a failed query.
    int Columns() const override {
        winsize size{};
        if (!m_terminal || ::ioctl(m_fd, TIOCGWINSZ, &size) != 0) return 0;
        return size.ws_col;
    }

  private:
    const int m_fd;
    const bool m_terminal;
};

}  // namespace

// Constructed at the first call, which is when the descriptor is tested for being a terminal.
TextOutput& StandardOutput() {
    static FdOutput out(STDOUT_FILENO);
    return out;
}

TextOutput& StandardError() {
    static FdOutput err(STDERR_FILENO);
    return err;
}

bool InputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

// Reads a byte at a time so that nothing past the newline is consumed. Carriage returns are
// dropped, and the end of input or an error gives false.
bool ReadInputLine(std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return true;
        if (c != '\r') line += c;
    }
}

void RestoreTerminal() {}  // nothing was changed

std::string TimeStamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    // Nanoseconds are cut to whole milliseconds, not rounded: 45678901 prints as 045.
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min,
                  local.tm_sec, now.tv_nsec / 1000000);
    return stamp;
}

}  // namespace cli
