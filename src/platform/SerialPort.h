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
    Aborted,  // the port was closed, possibly from another thread
    Failed,   // any other failure, e.g. the device went away; `count` bytes delivered before it
};

struct ReadResult {
    ReadState state = ReadState::Failed;
    size_t count = 0;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Writes the whole buffer and waits until it has been written.
    virtual WriteResult Write(const uint8_t* data, size_t size) = 0;

    // Starts a read of `size` bytes into `buffer`, which must stay valid until the read has
    // completed. At most one read is outstanding; starting another one while a read is
    // pending is a caller error and is ignored.
    virtual void StartRead(uint8_t* buffer, size_t size) = 0;
    virtual bool ReadPending() const = 0;

    // Without waiting: Pending, or the completion of the outstanding read (Done once all
    // `size` bytes are in). With no read outstanding: Failed.
    virtual ReadResult TestRead() = 0;

    // Waits for the outstanding read to complete, at most `timeoutMs` (give it a ScaledMs
    // value). When the bound passes first, the read completes as Done with the bytes that
    // arrived, possibly none, as a port with a read time-out does.
    virtual ReadResult WaitRead(uint32_t timeoutMs) = 0;

    // Safe from any thread and more than once: a pending read ends as Aborted, and every
    // later operation fails (writes report InvalidHandle).
    virtual void Close() = 0;
};

using SerialPortHandle = std::shared_ptr<SerialPort>;

}  // namespace platform
