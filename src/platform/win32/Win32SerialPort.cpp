#include "platform/win32/Win32SerialPort.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/Platform.h"
#include "platform/PortCallGate.h"
#include "platform/PortHints.h"
#include "platform/WriteStall.h"
#include "platform/win32/WideText.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// One overlapped write at a time covers at most this much, so that the stall bound measures
// a port that takes nothing, not a long frame on a slow line.
constexpr DWORD kWriteChunk = 4096;

// Waits look at the port's state this often: a Close from another thread ends them even if
// its cancel came too early to catch the I/O.
constexpr DWORD kWaitSliceMs = 50;

// Cancels one overlapped operation and waits until the system has let go of it. Under Wine a
// cancel that comes while bytes are being taken in finds nothing and is lost: only then is it
// asked again (asking again while a cancel is under way can bring Wine's server down).
void CancelAndWait(HANDLE handle, OVERLAPPED& overlapped, HANDLE event, bool closed) {
    // Close has cancelled it already: give that time to land before asking again.
    if (closed && WaitForSingleObject(event, kWaitSliceMs) == WAIT_OBJECT_0) return;
    for (;;) {
        const bool requested = CancelIoEx(handle, &overlapped) != FALSE;
        if (WaitForSingleObject(event, requested ? INFINITE : 20) == WAIT_OBJECT_0) return;
    }
}

// How drivers report a device that went away under an open handle (an unplugged USB port, a
// closed pty under Wine): the handle is as good as invalid.
bool IsDeviceGone(DWORD error) {
    switch (error) {
        case ERROR_INVALID_HANDLE:
        case ERROR_BROKEN_PIPE:
        case ERROR_NOT_READY:
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_OPERATION_ABORTED:  // a driver ends the I/O of a device it removes
            return true;
        default:
            return false;
    }
}

WriteResult WriteFailure(DWORD error) {
    return IsDeviceGone(error) ? WriteResult::InvalidHandle : WriteResult::Failed;
}

ReadState ReadFailure(DWORD error) {
    return error == ERROR_OPERATION_ABORTED ? ReadState::Aborted : ReadState::Failed;
}

// ---- Open failures, in words a Windows user can act on ----

void ReportOpenFailure(const std::string& name, DWORD error) {
    std::string reason;
    std::string text;
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED:
            reason = "missing";
            text = "cannot open " + name + ": the port does not exist";
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            reason = "in use";
            text = "cannot open " + name + ": the port is in use by another program";
            break;
        case ERROR_ACCESS_DENIED:
            reason = "access denied";
            text = "cannot open " + name +
                   ": access denied: the port is in use by another program (a terminal or the "
                   "card's own tools), or this account may not use it";
            break;
        default:
            reason = "error " + std::to_string(error);
            text = "cannot open " + name + ": " + win32::SystemErrorText(error);
            break;
    }
    TraceOpenHintOnce(name, reason, [&] { return text; });
}

// Every byte both ways untouched: Wine leaves a tty cooked, and a driver may keep flow control
// or NUL stripping from an earlier user. The speed and line format stay the driver's. Reads
// carry their own bounds, so no driver time-out may end them early.
bool PassBytesUntouched(HANDLE handle) {
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(handle, &settings)) return false;
    settings.fBinary = TRUE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fNull = FALSE;
    settings.fErrorChar = FALSE;
    settings.fAbortOnError = FALSE;
    if (!SetCommState(handle, &settings)) return false;
    COMMTIMEOUTS timeouts{};  // all zero: a read ends when all its bytes are in
    return SetCommTimeouts(handle, &timeouts) != FALSE;
}

// ---- The open port ----

class Win32SerialPort final : public SerialPort {
  public:
    Win32SerialPort(std::string name, HANDLE handle, HANDLE readEvent, HANDLE writeEvent)
        : m_name(std::move(name)),
          m_handle(handle),
          m_readEvent(readEvent),
          m_writeEvent(writeEvent),
          m_gate([this] { Release(); }) {}
    ~Win32SerialPort() override {
        std::lock_guard<std::mutex> lock(m_readMutex);
        if (m_readInFlight) EndInFlight(ReadState::Aborted);
        m_readCall.reset();
    }

    WriteResult Write(const uint8_t* data, size_t size) override;
    void StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) override;
    bool ReadPending() const override { return m_readPending.load(); }
    ReadResult TestRead() override;
    ReadResult WaitRead() override;
    ReadResult CancelRead() override;
    void Close() override {
        m_gate.Close([this] { CancelIoEx(m_handle, nullptr); });
    }

  private:
    void Release() {
        CloseHandle(m_handle);
        CloseHandle(m_readEvent);
        CloseHandle(m_writeEvent);
    }
    WriteResult WriteChunk(const uint8_t* data, DWORD size, DWORD& written);
    ReadResult Finish(ReadResult result);
    ReadResult Collect();
    ReadResult EndInFlight(ReadState stateIfCancelled);
    bool BoundPassed() const { return m_readBounded && Clock::now() >= m_readDeadline; }

    const std::string m_name;
    const HANDLE m_handle;
    const HANDLE m_readEvent;   // manual reset, set when the read completes
    const HANDLE m_writeEvent;  // the same for the write

    std::mutex m_writeMutex;  // one write at a time
    OVERLAPPED m_writeOverlapped{};

    // The outstanding read. While the OS holds it, it counts as a call inside the gate, so the
    // handle outlives it even when Close comes from another thread.
    std::mutex m_readMutex;
    std::atomic<bool> m_readPending{false};
    bool m_readInFlight = false;  // the OS has it; otherwise m_readEnded is its result
    ReadResult m_readEnded;
    OVERLAPPED m_readOverlapped{};
    bool m_readBounded = false;
    Clock::time_point m_readDeadline;

    PortCallGate m_gate;
    std::optional<PortCallGate::Call> m_readCall;  // after m_gate: it leaves before the gate goes
};

WriteResult Win32SerialPort::WriteChunk(const uint8_t* data, DWORD size, DWORD& written) {
    written = 0;
    m_writeOverlapped = OVERLAPPED{};
    m_writeOverlapped.hEvent = m_writeEvent;
    ResetEvent(m_writeEvent);
    if (!WriteFile(m_handle, data, size, nullptr, &m_writeOverlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return WriteFailure(error);
        const auto stalled = Clock::now() + std::chrono::milliseconds(kSerialWriteStallLimitMs);
        while (WaitForSingleObject(m_writeEvent, kWaitSliceMs) == WAIT_TIMEOUT) {
            if (m_gate.IsClosed()) {
                CancelAndWait(m_handle, m_writeOverlapped, m_writeEvent, true);
                return WriteResult::InvalidHandle;
            }
            if (Clock::now() >= stalled) {
                CancelAndWait(m_handle, m_writeOverlapped, m_writeEvent, false);
                Trace(WriteStallText(m_name));
                return WriteResult::Failed;
            }
        }
    }
    if (!GetOverlappedResult(m_handle, &m_writeOverlapped, &written, TRUE))
        return WriteFailure(GetLastError());
    return WriteResult::Done;
}

WriteResult Win32SerialPort::Write(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    PortCallGate::Call call(m_gate);
    if (!call) return WriteResult::InvalidHandle;
    size_t sent = 0;
    while (sent < size) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(size - sent, kWriteChunk));
        const WriteResult result = WriteChunk(data + sent, chunk, written);
        if (m_gate.IsClosed()) return WriteResult::InvalidHandle;
        if (result != WriteResult::Done) return result;
        if (written == 0) return WriteResult::Failed;  // the driver took nothing and said so
        sent += written;
    }
    return WriteResult::Done;
}

void Win32SerialPort::StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (m_readPending.load() || (buffer == nullptr && size > 0)) return;
    m_readPending.store(true);
    m_readInFlight = false;
    m_readBounded = boundMs != kNoReadBound;
    m_readDeadline = Clock::now() + std::chrono::milliseconds(m_readBounded ? boundMs : 0);
    m_readCall.emplace(m_gate);
    if (!*m_readCall) {
        m_readEnded = ReadResult{ReadState::Aborted, 0};
        return;
    }
    if (size == 0) {
        m_readEnded = ReadResult{ReadState::Done, 0};
        return;
    }
    m_readOverlapped = OVERLAPPED{};
    m_readOverlapped.hEvent = m_readEvent;
    ResetEvent(m_readEvent);
    const DWORD wanted = DWORD(std::min<size_t>(size, MAXDWORD));
    if (ReadFile(m_handle, buffer, wanted, nullptr, &m_readOverlapped)) {
        DWORD count = 0;
        GetOverlappedResult(m_handle, &m_readOverlapped, &count, FALSE);
        m_readEnded = ReadResult{ReadState::Done, count};
        return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
        m_readEnded = ReadResult{ReadFailure(error), 0};
        return;
    }
    m_readInFlight = true;
}

// The read is over: the buffer is the caller's again, and the handle may go.
ReadResult Win32SerialPort::Finish(ReadResult result) {
    m_readInFlight = false;
    m_readCall.reset();
    m_readPending.store(false);
    if (m_gate.IsClosed() && result.state != ReadState::Failed) result.state = ReadState::Aborted;
    return result;
}

// The completion of a read whose event is set.
ReadResult Win32SerialPort::Collect() {
    DWORD count = 0;
    if (GetOverlappedResult(m_handle, &m_readOverlapped, &count, TRUE))
        return Finish(ReadResult{ReadState::Done, count});
    return Finish(ReadResult{ReadFailure(GetLastError()), count});
}

// Cancels the read the OS holds and waits for it to let go; a read that completed just
// before the cancel keeps its result.
ReadResult Win32SerialPort::EndInFlight(ReadState stateIfCancelled) {
    CancelAndWait(m_handle, m_readOverlapped, m_readEvent, m_gate.IsClosed());
    DWORD count = 0;
    if (GetOverlappedResult(m_handle, &m_readOverlapped, &count, TRUE))
        return Finish(ReadResult{ReadState::Done, count});
    const DWORD error = GetLastError();
    if (error == ERROR_OPERATION_ABORTED) return Finish(ReadResult{stateIfCancelled, count});
    return Finish(ReadResult{ReadFailure(error), count});
}

ReadResult Win32SerialPort::TestRead() {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    if (!m_readInFlight) return Finish(m_readEnded);
    if (m_gate.IsClosed()) return EndInFlight(ReadState::Aborted);
    if (WaitForSingleObject(m_readEvent, 0) == WAIT_OBJECT_0) return Collect();
    if (BoundPassed()) return EndInFlight(ReadState::Done);
    return ReadResult{ReadState::Pending, 0};
}

ReadResult Win32SerialPort::WaitRead() {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    if (!m_readInFlight) return Finish(m_readEnded);
    for (;;) {
        DWORD waitMs = kWaitSliceMs;
        if (m_readBounded) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(m_readDeadline - Clock::now());
            if (left.count() <= 0) return EndInFlight(ReadState::Done);
            waitMs = DWORD(std::min<int64_t>(waitMs, left.count()));
        }
        switch (WaitForSingleObject(m_readEvent, waitMs)) {
            case WAIT_OBJECT_0:
                return Collect();
            case WAIT_TIMEOUT:
                if (m_gate.IsClosed()) return EndInFlight(ReadState::Aborted);
                continue;
            default:
                return EndInFlight(ReadState::Failed);
        }
    }
}

ReadResult Win32SerialPort::CancelRead() {
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_readPending.load()) return ReadResult{ReadState::Failed, 0};
    if (!m_readInFlight) return Finish(m_readEnded);
    return EndInFlight(ReadState::Aborted);
}

}  // namespace

SerialPortHandle OpenSerialDevice(const std::string& portName) {
    const std::wstring path = L"\\\\.\\" + win32::Widen(portName);
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ReportOpenFailure(portName, GetLastError());
        return nullptr;
    }
    if (!PassBytesUntouched(handle)) {
        CloseHandle(handle);
        TraceOpenHintOnce(portName, "not a serial port",
                          [&] { return portName + " is not a serial port"; });
        return nullptr;
    }
    const HANDLE readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (readEvent == nullptr || writeEvent == nullptr) {
        const DWORD error = GetLastError();
        if (readEvent != nullptr) CloseHandle(readEvent);
        if (writeEvent != nullptr) CloseHandle(writeEvent);
        CloseHandle(handle);
        ReportOpenFailure(portName, error);
        return nullptr;
    }
    return std::make_shared<Win32SerialPort>(portName, handle, readEvent, writeEvent);
}

}  // namespace platform
