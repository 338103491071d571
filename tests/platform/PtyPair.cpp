/*
 * Opens a pseudo-terminal pair and plays the device on its master end, and helps a test see when
 * another thread has gone to sleep. The constructor makes the master non-blocking, so Send and
 * Receive try the transfer first and poll when it makes no progress. Receive and
 * WaitUntilThreadSleeps turn their bound into a steady-clock deadline at the start, so retries do
 * not extend it.
 */
#include "platform/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, since a negative timeout would make poll()
// wait without end.
int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

PtyPair::PtyPair(Line line) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0) {
        std::perror("pty");
        std::abort();
    }
    m_slavePath = name;
    if (line == Line::Raw) {
        termios settings{};
        tcgetattr(m_master, &settings);
        cfmakeraw(&settings);
        tcsetattr(m_master, TCSANOW, &settings);
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    CloseMaster();
}

void PtyPair::CloseMaster() {
    if (m_master >= 0) close(m_master);
    // The -1 lets the destructor run after an explicit close without closing a descriptor number
    // that may be in use again.
    m_master = -1;
}

void PtyPair::Send(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += size_t(n);
        } else {
            pollfd fd{m_master, POLLOUT, 0};
            if (poll(&fd, 1, 10000) <= 0) std::abort();  // the tool never reads: a test fault
        }
    }
}

std::vector<uint8_t> PtyPair::Receive(size_t count, int boundMs) {
    std::vector<uint8_t> bytes;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    while (bytes.size() < count) {
        uint8_t chunk[4096];
        // Never asks for more than is still missing, so surplus bytes stay in the pty for the next
        // Receive.
        const ssize_t n = read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
            continue;
        }
        pollfd fd{m_master, POLLIN, 0};
        if (MsLeft(deadline) == 0 || poll(&fd, 1, MsLeft(deadline)) <= 0) break;
    }
    return bytes;
}

std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[size_t(i)] = uint8_t(i);
    return bytes;
}

int CurrentThreadId() {
    return int(gettid());
}

bool WaitUntilThreadSleeps(int tid, int boundMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    const std::string statPath = "/proc/self/task/" + std::to_string(tid) + "/stat";
    while (MsLeft(deadline) > 0) {
        std::ifstream in(statPath);
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The state follows the command name, which is in parentheses.
        const size_t close = stat.rfind(')');
        // In "12 (a) b) S 1" the last ')' ends the name and the state stands two characters on; a
        // name may itself contain ')', hence rfind.
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}
