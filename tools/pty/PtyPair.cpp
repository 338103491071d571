#include "pty/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cardsim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSendStallMs = 10000;

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

PtyPair::PtyPair(Line line, Slave slave) {
    if (!Open(line, slave)) Close();
}

PtyPair::~PtyPair() {
    Close();
}

bool PtyPair::Open(Line line, Slave slave) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return Fail("posix_openpt");
    if (grantpt(m_master) != 0) return Fail("grantpt");
    if (unlockpt(m_master) != 0) return Fail("unlockpt");
    char path[128];
    if (ptsname_r(m_master, path, sizeof path) != 0) return Fail("ptsname");
    m_slavePath = path;

    if (line == Line::Raw) {
        termios raw{};
        if (tcgetattr(m_master, &raw) != 0) return Fail("tcgetattr");
        cfmakeraw(&raw);
        if (tcsetattr(m_master, TCSANOW, &raw) != 0) return Fail("tcsetattr");
    }
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) return Fail("O_NONBLOCK");
    if (slave == Slave::NotHeld) return true;
    m_heldSlave = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_heldSlave < 0) return Fail("open slave");
    return true;
}

bool PtyPair::Fail(const char* step) {
    m_error = std::string("cannot create a pty (") + step + "): " + std::strerror(errno);
    return false;
}

void PtyPair::Close() {
    if (m_master >= 0) close(m_master);
    if (m_heldSlave >= 0) close(m_heldSlave);
    m_master = -1;
    m_heldSlave = -1;
}

void PtyPair::PrepareFreshOpen() const {
    if (m_heldSlave < 0) return;
    tcflush(m_heldSlave, TCIFLUSH);
    ioctl(m_heldSlave, TIOCNXCL);
}

size_t PtyPair::UnreadBySlave() const {
    int count = 0;
    if (m_heldSlave < 0 || ioctl(m_heldSlave, FIONREAD, &count) != 0) return 0;
    return size_t(count);
}

void PtyPair::Send(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        pollfd fd{m_master, POLLOUT, 0};
        if (poll(&fd, 1, kSendStallMs) <= 0) {
            std::fprintf(stderr, "pty %s: the tool reads nothing\n", m_slavePath.c_str());
            std::abort();
        }
    }
}

std::vector<uint8_t> PtyPair::Receive(size_t count, int boundMs) {
    std::vector<uint8_t> bytes;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    while (bytes.size() < count) {
        uint8_t chunk[4096];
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

}  // namespace cardsim
