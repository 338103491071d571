/*
 * Opens and configures a pty pair in fixed steps, each of which on failure goes through one helper
 * that reports the step and closes what was opened so far; the other functions work through the
 * held slave fd.
 */
#include "cardsim/PtyPair.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cardsim {
namespace {

// Takes the text of errno before closing, since close may change errno.
bool Fail(PtyPair& pair, std::string& error, const char* step) {
    error = std::string("cannot create a pty (") + step + "): " + std::strerror(errno);
    ClosePtyPair(pair);
    return false;
}

}  // namespace

bool OpenPtyPair(PtyPair& pair, std::string& error) {
    pair.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pair.master < 0) return Fail(pair, error, "posix_openpt");
    if (grantpt(pair.master) != 0) return Fail(pair, error, "grantpt");
    if (unlockpt(pair.master) != 0) return Fail(pair, error, "unlockpt");
    char path[128];
    if (ptsname_r(pair.master, path, sizeof path) != 0) return Fail(pair, error, "ptsname");
    pair.slavePath = path;

    termios raw{};
    if (tcgetattr(pair.master, &raw) != 0) return Fail(pair, error, "tcgetattr");
    // Raw mode stops the tty from echoing or translating, so that binary frames with bytes such as
    // 0x0D or 0x03 pass unchanged.
    cfmakeraw(&raw);
    if (tcsetattr(pair.master, TCSANOW, &raw) != 0) return Fail(pair, error, "tcsetattr");
    const int flags = fcntl(pair.master, F_GETFL);
    if (flags < 0 || fcntl(pair.master, F_SETFL, flags | O_NONBLOCK) != 0) {
        return Fail(pair, error, "O_NONBLOCK");
    }
    pair.heldSlave = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pair.heldSlave < 0) return Fail(pair, error, "open slave");
    return true;
}

// Resetting both fds to -1 makes a second call harmless; slavePath keeps its text.
void ClosePtyPair(PtyPair& pair) {
    if (pair.master >= 0) close(pair.master);
    if (pair.heldSlave >= 0) close(pair.heldSlave);
    pair.master = -1;
    pair.heldSlave = -1;
}

void PrepareFreshOpen(const PtyPair& pair) {
    if (pair.heldSlave < 0) return;
    tcflush(pair.heldSlave, TCIFLUSH);
    ioctl(pair.heldSlave, TIOCNXCL);
}

// The held fd shares its input queue with the tool's fd, so it can count without reading. A closed
// pair or a failed ioctl gives 0.
int UnreadBySlave(const PtyPair& pair) {
    int count = 0;
    if (pair.heldSlave < 0 || ioctl(pair.heldSlave, FIONREAD, &count) != 0) return 0;
    return count;
}

}  // namespace cardsim
