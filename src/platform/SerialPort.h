#pragma once
// What the transfer and the detection need of an open serial port.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

enum class WriteResult {
    Done,           // every byte has gone out
    InvalidHandle,  // the port is closed or its device has gone away
    Failed,         // any other failure
};

enum class ReadState {
    Pending,  // still outstanding (only TestRead reports it)
    Done,     // completed; `count` bytes delivered, 0 to the size asked for
    Aborted,  // ended by CancelRead or by Close, possibly from another thread
    Failed,   // any other failure, e.g. the device went away; `count` bytes delivered before it
};

struct ReadResult {
    ReadState state = ReadState::Failed;
    size_t count = 0;
};

// A read that only completes or is cancelled.
inline constexpr uint32_t kNoReadBound = UINT32_MAX;

// Fits both poll() and overlapped I/O: a read is started with its bound, then tested, waited
// for or cancelled; no byte count is known while it is pending.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Writes the whole buffer and waits until it has been written.
    virtual WriteResult Write(const uint8_t* data, size_t size) = 0;

    // Starts a read of `size` bytes into `buffer`, which must stay valid until the read has
    // ended (completed, cancelled or aborted). The read completes when all `size` bytes are
    // in, or as Done with what has arrived (possibly 0 bytes) once `boundMs` has passed since
    // this call (give it a ScaledMs value; kNoReadBound: no bound). At most one read is
    // outstanding; starting another one while one is pending is a caller error and is ignored.
    virtual void StartRead(uint8_t* buffer, size_t size, uint32_t boundMs) = 0;
    virtual bool ReadPending() const = 0;

    // Without waiting: Pending (no byte count is promised while pending), or the read's
    // completion (Done, Aborted, Failed, with the count it delivered). A bound that has passed
    // completes the read here. With no read outstanding: Failed.
    virtual ReadResult TestRead() = 0;

    // Waits until the outstanding read completes: all bytes, its bound, Close, or a failure.
    // With kNoReadBound it waits until the bytes arrive or the port is closed. With no read
    // outstanding: Failed.
    virtual ReadResult WaitRead() = 0;

    // Ends the outstanding read now and says how many bytes it delivered (state Aborted; Done
    // if it had completed already). After it the buffer is free. With no read outstanding:
    // Failed, 0.
    virtual ReadResult CancelRead() = 0;

    // Safe from any thread and more than once: a pending read ends as Aborted, and every
    // later operation fails (writes report InvalidHandle).
    virtual void Close() = 0;
};

using SerialPortHandle = std::shared_ptr<SerialPort>;

}  // namespace platform
