#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/OsHooks.h"

namespace platform::os {

// The line and its end in one system call, so that lines from other processes sharing the
// output do not cut into it; stderr has no buffer of its own to keep in order with.
void WriteTraceLine(const std::string& line) {
    char end = '\n';
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&end, 1}};
    int count = 2;
    while (count > 0) {
        const ssize_t written = ::writev(STDERR_FILENO, parts, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nowhere to write: the trace is lost, the work goes on
        size_t left = size_t(written);
        while (count > 0 && left >= parts[0].iov_len) {
            left -= parts[0].iov_len;
            parts[0] = parts[1];
            --count;
        }
        if (count > 0) {
            parts[0].iov_base = static_cast<char*>(parts[0].iov_base) + left;
            parts[0].iov_len -= left;
        }
    }
}

}  // namespace platform::os
