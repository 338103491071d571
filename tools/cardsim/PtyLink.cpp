// The card's ports on pty pairs: the tool opens the slaves with the real serial backend, and
// the card thread polls the masters.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cardsim/CardLink.h"
#include "platform/posix/PosixSerialPort.h"
#include "pty/PtyPair.h"

namespace cardsim {
namespace {

// Holds the pty pair by value, so the pair lives as long as the shared end that NewEnd hands out.
class PtyEnd final : public CardEnd {
  public:
    const PtyPair& Pty() const { return m_pty; }

    std::string DevicePath() const override { return m_pty.SlavePath(); }
    platform::SerialPortHandle OpenToolEnd() override {
        return platform::OpenSerialDevice(m_pty.SlavePath());
    }
    void PrepareFreshOpen() override { m_pty.PrepareFreshOpen(); }
    size_t UnreadByTool() const override { return m_pty.UnreadBySlave(); }
    // Three outcomes: a positive count is data, 0 means nothing to read for now (EAGAIN or EINTR),
    // and nullopt means the port is finished, with the reason in failure. A read that returns 0 is
    // therefore not passed on as 0 but as nullopt with "end of file".
    std::optional<size_t> Read(uint8_t* buffer, size_t size, std::string& failure) override {
        const ssize_t count = read(m_pty.Master(), buffer, size);
        if (count > 0) return size_t(count);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        failure = count == 0 ? std::string("end of file") : std::strerror(errno);
        return std::nullopt;
    }
    // May take fewer bytes than offered, so the caller keeps the rest. An error counts as 0 bytes
    // as well; a lost port shows through Read or the broken flag of Wait.
    size_t Write(const uint8_t* data, size_t size) override {
        const ssize_t count = write(m_pty.Master(), data, size);
        return count > 0 ? size_t(count) : 0;
    }
    void Close() override { m_pty.Close(); }

  private:
    PtyPair m_pty;
};

// Owns both ends of the wake pipe and closes them when it goes.
class PtyLink final : public CardLink {
  public:
    PtyLink(int wakeRead, int wakeWrite) : m_wakeRead(wakeRead), m_wakeWrite(wakeWrite) {}
    ~PtyLink() override {
        close(m_wakeRead);
        close(m_wakeWrite);
    }

    std::shared_ptr<CardEnd> NewEnd(uint64_t, const std::string&, std::string& error) override {
        auto end = std::make_shared<PtyEnd>();
        if (end->Pty().IsOpen()) return end;
        error = end->Pty().Error();
        return nullptr;
    }

    // Slot 0 of the poll list is the wake pipe, so watch i sits in slot i + 1. The ends must come
    // from this link, as the cast to PtyEnd is not checked.
    void Wait(std::vector<Watch>& watches, int timeoutMs) override {
        std::vector<pollfd>& fds = m_fds;
        fds.assign(1, {m_wakeRead, POLLIN, 0});
        for (const Watch& watch : watches) {
            const auto& pty = static_cast<const PtyEnd*>(watch.end)->Pty();
            fds.push_back({pty.Master(), short(POLLIN | (watch.wantWrite ? POLLOUT : 0)), 0});
        }
        // After a time-out or a failed poll the watches keep the flags they came in with.
        if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
        uint8_t drain[64];
        // Empties the pipe, so that many wakes cost one return: 100 pending bytes take two reads,
        // and a third finds nothing and ends the loop.
        while ((fds[0].revents & POLLIN) != 0 && read(m_wakeRead, drain, sizeof drain) > 0) {
        }
        for (size_t i = 0; i < watches.size(); ++i) {
            const short events = fds[i + 1].revents;
            watches[i].writable = (events & POLLOUT) != 0;
            watches[i].readable = (events & POLLIN) != 0;
            // poll reports these three events without being asked for them.
            watches[i].broken = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        }
    }

    // A full pipe may refuse the byte, but then the bytes in it already wake the poll.
    void Wake() override {
        const uint8_t byte = 1;
        (void)!write(m_wakeWrite, &byte, 1);
    }

  private:
    const int m_wakeRead;
    const int m_wakeWrite;
    std::vector<pollfd> m_fds;  // kept: the card waits once for every few KiB of a frame
};

}  // namespace

std::unique_ptr<CardLink> MakePtyLink(std::string& error) {
    int wake[2] = {-1, -1};
    // Non-blocking matters at both ends: the drain loop in Wait ends on an empty pipe, and Wake
    // cannot hang on a full one.
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create the wake pipe: ") + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<PtyLink>(wake[0], wake[1]);
}

}  // namespace cardsim

namespace cardsim {

std::vector<Link> AvailableLinks() {
    return {Link::InProcess, Link::Pty};
}

}  // namespace cardsim
