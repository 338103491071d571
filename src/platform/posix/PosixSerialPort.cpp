#include "platform/posix/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/OpenHints.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/linux/DeviceHolders.h"

namespace platform {
namespace {

std::string ErrorText(int error) {
    char buffer[128];
    return strerror_r(error, buffer, sizeof buffer);
}

// The device has gone away under us (unplugged card, closed pty master).
bool IsDeviceGone(int error) {
    return error == EIO || error == ENODEV || error == ENXIO || error == EBADF;
}

// ---- Open failures, each explained once per device path and reason ----

enum class OpenFailure { Permission, Busy, Missing, NotATerminal, Other };

std::mutex g_hintMutex;
std::set<std::pair<std::string, int>> g_hintsShown;

// True the first time a (path, reason) pair is seen.
bool FirstTime(const std::string& path, int reasonKey) {
    std::lock_guard<std::mutex> lock(g_hintMutex);
    return g_hintsShown.emplace(path, reasonKey).second;
}

OpenFailure Classify(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return OpenFailure::Permission;
        case EBUSY:
        case EWOULDBLOCK:
            return OpenFailure::Busy;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return OpenFailure::Missing;
        case ENOTTY:
            return OpenFailure::NotATerminal;
        default:
            return OpenFailure::Other;
    }
}

// The command name of the usual holder of a modem-like port.
constexpr char kModemManagerCommand[] = "ModemManager";

// Names the holders when /proc tells, and what to do about the usual one.
std::string BusyText(const std::string& path, const std::vector<DeviceHolder>& holders) {
    const std::string text = path + " is busy: held by another program";
    if (holders.empty()) {
        return text + " (one this user may not look at: sudo fuser -v " + path +
               " names it; ModemManager takes such ports unless the udev rule is installed)";
    }
    for (const DeviceHolder& holder : holders) {
        if (holder.comm == kModemManagerCommand) {
            return text + DescribeHolders(holders) +
                   ": install the udev rule to keep ModemManager away, or stop it with "
                   "sudo systemctl stop ModemManager";
        }
    }
    return text + DescribeHolders(holders);
}

std::string OpenFailureText(const std::string& path, OpenFailure failure, int error,
                            const std::vector<DeviceHolder>& holders) {
    switch (failure) {
        case OpenFailure::Permission:
            return "permission denied opening " + path +
                   ": add your user to the dialout group (then log in again) or install the "
                   "udev rule";
        case OpenFailure::Busy:
            return BusyText(path, holders);
        case OpenFailure::Missing:
            return "cannot open " + path + ": no such device";
        case OpenFailure::NotATerminal:
            return path + " is not a serial port";
        case OpenFailure::Other:
            break;
    }
    return "cannot open " + path + ": " + ErrorText(error);
}

// The hint for a person, for the reasons a user can act on.
void ReportHint(const std::string& path, OpenFailure failure,
                const std::vector<DeviceHolder>& holders) {
    if (failure != OpenFailure::Permission && failure != OpenFailure::Busy) return;
    OpenHint hint;
    hint.devicePath = path;
    hint.problem = failure == OpenFailure::Permission ? OpenProblem::NoPermission : OpenProblem::Busy;
    for (const DeviceHolder& holder : holders) {
        if (!hint.holders.empty()) hint.holders += ", ";
        hint.holders += holder.comm + " (pid " + std::to_string(holder.pid) + ")";
        hint.heldByModemManager |= holder.comm == kModemManagerCommand;
    }
    ReportOpenHint(hint);
}

void ReportOpenFailure(const std::string& path, int error) {
    const OpenFailure failure = Classify(error);
    // Unclassified errors are told apart by their number.
    const int reasonKey = failure == OpenFailure::Other ? 1000 + error : int(failure);
    if (!FirstTime(path, reasonKey)) return;
    const std::vector<DeviceHolder> holders =
        failure == OpenFailure::Busy ? FindDeviceHolders(path) : std::vector<DeviceHolder>();
    Trace(OpenFailureText(path, failure, error, holders));
    ReportHint(path, failure, holders);
}

// ---- Port configuration ----

// Raw bytes both ways, no flow control, no baud rate: the driver's own speed stays.
bool MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return false;
    const speed_t inputSpeed = cfgetispeed(&settings);
    const speed_t outputSpeed = cfgetospeed(&settings);
    cfmakeraw(&settings);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cflag &= ~CRTSCTS;
    // CLOCAL: a modem-status line must not hang the port up; CREAD: receive at all.
    settings.c_cflag |= CLOCAL | CREAD;
    // With VMIN 0 a non-blocking read of an empty port would return 0, which means hang-up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, inputSpeed);
    cfsetospeed(&settings, outputSpeed);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Gives the port back: lets others open it again, then closes it.
void ReleaseDevice(int fd) {
    ::ioctl(fd, TIOCNXCL);  // a pty keeps the flag across opens of its slave
    ::close(fd);
}

// ---- The open port ----

class PosixSerialPort final : public SerialPort {
  public:
    PosixSerialPort(std::string path, int fd, int wakeRead, int wakeWrite)
        : m_path(std::move(path)), m_fd(fd), m_wakeRead(wakeRead), m_wakeWrite(wakeWrite) {}
    ~PosixSerialPort() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ReleaseFds();
    }

    WriteResult Write(const uint8_t* data, size_t size) override;
    void StartRead(uint8_t* buffer, size_t size) override;
    bool ReadPending() const override { return m_readPending.load(); }
    ReadResult TestRead() override;
    ReadResult WaitRead(uint32_t timeoutMs) override;
    void Close() override;

  private:
    // Marks one operation as using the descriptors, so that a Close from another thread
    // leaves them open until the operation is over. False once the port is closed.
    class Use {
      public:
        explicit Use(PosixSerialPort& port) : m_port(port), m_entered(port.Enter()) {}
        ~Use() {
            if (m_entered) m_port.Leave();
        }
        explicit operator bool() const { return m_entered; }

      private:
        PosixSerialPort& m_port;
        bool m_entered;
    };

    enum class Wait { Ready, Interrupted, TimedOut, Closed, HungUp, Failed };
    enum class Drain { Pending, Complete, Gone };

    bool Enter();
    void Leave();
    void ReleaseFds();
    Wait PollFor(short events, int timeoutMs);
    WriteResult WaitWritable();
    Drain DrainInput();
    ReadResult Finish(ReadState state);
    ReadResult AfterDrain(Drain drain);

    const std::string m_path;
    const int m_fd;
    const int m_wakeRead;  // readable once the port is closed: ends every poll
    const int m_wakeWrite;

    std::mutex m_mutex;  // guards m_inUse and the release of the descriptors
    std::atomic<bool> m_closed{false};
    int m_inUse = 0;
    bool m_released = false;

    std::mutex m_readMutex;  // the outstanding read, one reader at a time
    std::atomic<bool> m_readPending{false};
    uint8_t* m_readBuffer = nullptr;
    size_t m_readSize = 0;
    size_t m_readCount = 0;
};

bool PosixSerialPort::Enter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed.load()) return false;
    ++m_inUse;
    return true;
}

void PosixSerialPort::Leave() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_inUse;
    if (m_closed.load() && m_inUse == 0) ReleaseFds();
}

void PosixSerialPort::ReleaseFds() {
    if (m_released) return;
    m_released = true;
    ReleaseDevice(m_fd);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void PosixSerialPort::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed.exchange(true)) return;
    const uint8_t wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wakeWrite, &wake, 1);
    if (m_inUse == 0) ReleaseFds();
}

PosixSerialPort::Wait PosixSerialPort::PollFor(short events, int timeoutMs) {
    pollfd fds[2] = {{m_fd, events, 0}, {m_wakeRead, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
    if (ready == 0) return Wait::TimedOut;
    if (fds[1].revents != 0) return Wait::Closed;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Wait::HungUp;
    return Wait::Ready;
}

// The driver's buffer is full: wait until it takes bytes again.
WriteResult PosixSerialPort::WaitWritable() {
    for (;;) {
        switch (PollFor(POLLOUT, int(kSerialWriteStallLimitMs))) {
            case Wait::Ready:
                return WriteResult::Done;
            case Wait::Interrupted:
                continue;
            case Wait::Closed:
            case Wait::HungUp:
                return WriteResult::InvalidHandle;
            case Wait::TimedOut:
                Trace("write to " + m_path + " stalled: the port took no byte for " +
                      std::to_string(kSerialWriteStallLimitMs) + " ms");
                return WriteResult::Failed;
            case Wait::Failed:
                return WriteResult::Failed;
        }
    }
}

WriteResult PosixSerialPort::Write(const uint8_t* data, size_t size) {
    Use use(*this);
    if (!use) return WriteResult::InvalidHandle;
    size_t written = 0;
    while (written < size) {
        if (m_closed.load()) return WriteResult::InvalidHandle;
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n > 0) {
            written += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const WriteResult waited = WaitWritable();
            if (waited != WriteResult::Done) return waited;
            continue;
        }
        if (n < 0 && IsDeviceGone(errno)) return WriteResult::InvalidHandle;
        return WriteResult::Failed;
    }
    // Every byte is with the driver; no tcdrain, which no Close could interrupt.
    return WriteResult::Done;
}

void PosixSerialPort::StartRead(uint8_t* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (m_readPending.load() || (buffer == nullptr && size > 0)) return;
    m_readBuffer = buffer;
    m_readSize = size;
    m_readCount = 0;
    m_readPending.store(true);
}

// Takes what the port holds, without waiting, into the outstanding read.
PosixSerialPort::Drain PosixSerialPort::DrainInput() {
    while (m_readCount < m_readSize) {
        const ssize_t n = ::read(m_fd, m_readBuffer + m_readCount, m_readSize - m_readCount);
        if (n > 0) {
            m_readCount += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Drain::Pending;
        // 0 is end of file: the tty was hung up.
        return Drain::Gone;
    }
    return Drain::Complete;
}

ReadResult PosixSerialPort::Finish(ReadState state) {
    m_readPending.store(false);
    return ReadResult{state, m_readCount};
}

ReadResult PosixSerialPort::AfterDrain(Drain drain) {
    if (drain == Drain::Complete) return Finish(ReadState::Done);
    if (drain == Drain::Gone) return Finish(ReadState::Failed);
    return ReadResult{ReadState::Pending, m_readCount};
}

ReadResult PosixSerialPort::TestRead() {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    Use use(*this);
    if (!use) return Finish(ReadState::Aborted);
    return AfterDrain(DrainInput());
}

ReadResult PosixSerialPort::WaitRead(uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    Use use(*this);
    if (!use) return Finish(ReadState::Aborted);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_closed.load()) return Finish(ReadState::Aborted);
        const ReadResult drained = AfterDrain(DrainInput());
        if (drained.state != ReadState::Pending) return drained;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return Finish(ReadState::Done);
        // Rounded up, so that the last wait does not spin with a zero bound.
        const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        switch (PollFor(POLLIN, int(leftMs))) {
            case Wait::Ready:
            case Wait::Interrupted:
            case Wait::TimedOut:
                continue;
            case Wait::Closed:
                return Finish(ReadState::Aborted);
            case Wait::HungUp: {
                // Bytes that came before the hang-up still count.
                const ReadResult last = AfterDrain(DrainInput());
                return last.state == ReadState::Pending ? Finish(ReadState::Failed) : last;
            }
            case Wait::Failed:
                return Finish(ReadState::Failed);
        }
    }
}

// ---- Opening ----

// Takes the port for this process alone. TIOCEXCL keeps other users out, but not root;
// the lock keeps out every opener that locks as well, this process included.
int TakeExclusively(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
    if (::ioctl(fd, TIOCEXCL) != 0) return errno;
    return 0;
}

}  // namespace

void ForgetSerialOpenHints() {
    std::lock_guard<std::mutex> lock(g_hintMutex);
    g_hintsShown.clear();
}

SerialPortHandle OpenSerialDevice(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ReportOpenFailure(devicePath, errno);
        return nullptr;
    }
    int error = TakeExclusively(fd);
    if (error == 0 && !MakeRaw(fd)) error = errno;
    int wake[2] = {-1, -1};
    if (error == 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) error = errno;
    if (error != 0) {
        // Only the holder of the lock may clear the exclusive flag.
        if (error == EBUSY)
            ::close(fd);
        else
            ReleaseDevice(fd);
        ReportOpenFailure(devicePath, error);
        return nullptr;
    }
    return std::make_shared<PosixSerialPort>(devicePath, fd, wake[0], wake[1]);
}

}  // namespace platform
