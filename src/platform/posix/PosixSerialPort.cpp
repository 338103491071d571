#include "platform/posix/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/Platform.h"
#include "platform/PortCallGate.h"
#include "platform/PortHints.h"
#include "platform/PortHolders.h"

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

std::string OpenFailureText(const std::string& path, OpenFailure failure, int error) {
    switch (failure) {
        case OpenFailure::Permission:
            return "permission denied opening " + path +
                   ": add your user to the dialout group (then log in again) or install the "
                   "udev rule";
        case OpenFailure::Busy:
            return path + " is busy: held by another program" + DescribePortHolders(path);
        case OpenFailure::Missing:
            return "cannot open " + path + ": no such device";
        case OpenFailure::NotATerminal:
            return path + " is not a serial port";
        case OpenFailure::Other:
            break;
    }
    return "cannot open " + path + ": " + ErrorText(error);
}

// Unclassified errors are told apart by their number.
std::string ReasonKey(OpenFailure failure, int error) {
    switch (failure) {
        case OpenFailure::Permission:
            return "permission";
        case OpenFailure::Busy:
            return "busy";
        case OpenFailure::Missing:
            return "missing";
        case OpenFailure::NotATerminal:
            return "not a terminal";
        case OpenFailure::Other:
            break;
    }
    return "errno " + std::to_string(error);
}

// The hint for a person, for the reasons a user can act on.
void ReportHint(const std::string& path, OpenFailure failure) {
    if (failure != OpenFailure::Permission && failure != OpenFailure::Busy) return;
    OpenHint hint;
    hint.devicePath = path;
    hint.problem =
        failure == OpenFailure::Permission ? OpenProblem::NoPermission : OpenProblem::Busy;
    if (failure == OpenFailure::Busy) {
        const PortHolderNames holders = NamePortHolders(path);
        hint.holders = holders.names;
        hint.heldByModemManager = holders.modemManager;
    }
    ReportOpenHint(hint);
}

void ReportOpenFailure(const std::string& path, int error) {
    const OpenFailure failure = Classify(error);
    if (TraceOpenHintOnce(path, ReasonKey(failure, error),
                          [&] { return OpenFailureText(path, failure, error); })) {
        ReportHint(path, failure);
    }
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
        : m_path(std::move(path)),
          m_fd(fd),
          m_wakeRead(wakeRead),
          m_wakeWrite(wakeWrite),
          m_gate([this] { ReleaseFds(); }) {}

    WriteResult Write(const uint8_t* data, size_t size) override;
    void StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) override;
    bool ReadPending() const override { return m_readPending.load(); }
    ReadResult TestRead() override;
    ReadResult WaitRead() override;
    ReadResult CancelRead() override;
    void Close() override;

  private:
    // One operation using the descriptors: a Close from another thread leaves them open until
    // it is over. False once the port is closed.
    using Use = PortCallGate::Call;

    enum class Wait { Ready, Interrupted, TimedOut, Closed, HungUp, Failed };
    enum class Drain { Pending, Complete, Gone };

    using Clock = std::chrono::steady_clock;

    void ReleaseFds();
    Wait PollFor(short events, int timeoutMs);
    WriteResult WaitWritable();
    Drain DrainInput();
    ReadResult Finish(ReadState state);
    ReadResult Settle();
    int PollBoundMs() const;

    const std::string m_path;
    const int m_fd;
    const int m_wakeRead;  // readable once the port is closed: ends every poll
    const int m_wakeWrite;
    PortCallGate m_gate;  // after the descriptors, which it releases

    std::mutex m_readMutex;  // the outstanding read, one reader at a time
    std::atomic<bool> m_readPending{false};
    uint8_t* m_readBuffer = nullptr;
    size_t m_readSize = 0;
    size_t m_readCount = 0;
    bool m_readBounded = false;
    Clock::time_point m_readDeadline;
};

void PosixSerialPort::ReleaseFds() {
    ReleaseDevice(m_fd);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void PosixSerialPort::Close() {
    m_gate.Close([this] {
        const uint8_t wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakeWrite, &wake, 1);
    });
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
                Trace(WriteStallText(m_path));
                return WriteResult::Failed;
            case Wait::Failed:
                return WriteResult::Failed;
        }
    }
}

WriteResult PosixSerialPort::Write(const uint8_t* data, size_t size) {
    Use use(m_gate);
    if (!use) return WriteResult::InvalidHandle;
    size_t written = 0;
    while (written < size) {
        if (m_gate.IsClosed()) return WriteResult::InvalidHandle;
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

void PosixSerialPort::StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (m_readPending.load() || (buffer == nullptr && size > 0)) return;
    m_readBuffer = buffer;
    m_readSize = size;
    m_readCount = 0;
    m_readBounded = boundMs != kNoReadBound;
    if (m_readBounded) m_readDeadline = Clock::now() + std::chrono::milliseconds(boundMs);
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

// The outstanding read with what the port holds now: its completion, or Pending.
ReadResult PosixSerialPort::Settle() {
    const Drain drain = DrainInput();
    if (drain == Drain::Complete) return Finish(ReadState::Done);
    if (drain == Drain::Gone) return Finish(ReadState::Failed);
    if (m_readBounded && Clock::now() >= m_readDeadline) return Finish(ReadState::Done);
    return ReadResult{ReadState::Pending, 0};
}

// Until the read's bound, rounded up so that the last wait does not spin with a zero bound.
int PosixSerialPort::PollBoundMs() const {
    if (!m_readBounded) return -1;
    const auto left = m_readDeadline - Clock::now();
    const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return int(std::clamp<decltype(leftMs)>(leftMs, 0, INT_MAX));
}

ReadResult PosixSerialPort::TestRead() {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    Use use(m_gate);
    if (!use) return Finish(ReadState::Aborted);
    return Settle();
}

ReadResult PosixSerialPort::WaitRead() {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    Use use(m_gate);
    if (!use) return Finish(ReadState::Aborted);
    for (;;) {
        if (m_gate.IsClosed()) return Finish(ReadState::Aborted);
        const ReadResult settled = Settle();
        if (settled.state != ReadState::Pending) return settled;
        switch (PollFor(POLLIN, PollBoundMs())) {
            case Wait::Ready:
            case Wait::Interrupted:
            case Wait::TimedOut:
                continue;
            case Wait::Closed:
                return Finish(ReadState::Aborted);
            case Wait::HungUp:
                // Bytes that came before the hang-up still count.
                return Finish(DrainInput() == Drain::Complete ? ReadState::Done
                                                              : ReadState::Failed);
            case Wait::Failed:
                return Finish(ReadState::Failed);
        }
    }
}

ReadResult PosixSerialPort::CancelRead() {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    Use use(m_gate);
    if (!use) return Finish(ReadState::Aborted);
    // What has arrived is delivered, as an overlapped read that is cancelled delivers it.
    const ReadResult settled = Settle();
    return settled.state == ReadState::Pending ? Finish(ReadState::Aborted) : settled;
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
