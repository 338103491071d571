#pragma once
// What the card's ports run on: pty pairs through the real serial backend, or pairs of
// in-memory ports in the same process. The card's logic is the same on both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cardsim/SimulatedCard.h"
#include "platform/SerialPort.h"

namespace cardsim {

// The card's end of one of its ports. Everything runs on the card's thread under the card's
// lock, but OpenToolEnd, which may come from any thread, also once the card has let go.
class CardEnd {
  public:
    virtual ~CardEnd() = default;

    // What the port list gives as the port's devicePath.
    virtual std::string DevicePath() const = 0;
    // An open of the port for the tool; null when it cannot be opened (the POSIX backend says
    // why in the trace output).
    virtual platform::SerialPortHandle OpenToolEnd() = 0;
    // Before an open while the tool holds none: what the tool did not read is dropped.
    virtual void PrepareFreshOpen() = 0;
    // Bytes the card sent that the tool has not read yet.
    virtual size_t UnreadByTool() const = 0;
    // Without waiting: how many bytes the tool sent (0 when none are there), or nullopt when
    // the link is broken, with the reason in `failure`.
    virtual std::optional<size_t> Read(uint8_t* buffer, size_t size, std::string& failure) = 0;
    // Without waiting: how many of the bytes the link took; 0 when it is full.
    virtual size_t Write(const uint8_t* data, size_t size) = 0;
    // The port goes: the tool's open end reports it gone, and later opens fail.
    virtual void Close() = 0;
};

class CardLink {
  public:
    virtual ~CardLink() = default;

    // A new port's end; null with the reason in `error` when none can be had.
    virtual std::shared_ptr<CardEnd> NewEnd(uint64_t id, const std::string& name,
                                            std::string& error) = 0;

    // One end the card thread waits on, and what the wait found.
    struct Watch {
        CardEnd* end;
        bool wantWrite;  // the card has output that the link did not take yet
        bool readable = false;
        bool writable = false;
        bool broken = false;
    };
    // Waits until a watched end can be read or written, Wake is called, or `timeoutMs` has
    // passed (-1: no bound). Called without the card's lock.
    virtual void Wait(std::vector<Watch>& watches, int timeoutMs) = 0;
    // Ends the current or the next Wait; from any thread.
    virtual void Wake() = 0;
};

// Null with the reason in `error` when the link cannot be set up.
std::unique_ptr<CardLink> MakePtyLink(std::string& error);
std::unique_ptr<CardLink> MakeMemoryLink();
std::unique_ptr<CardLink> MakeLink(Link link, std::string& error);

}  // namespace cardsim
