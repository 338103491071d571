// The card's ports in process: each open of a port is a fresh pair of memory ports, and the
// card thread sleeps on a condition variable that the ports' input and Wake both signal.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "cardsim/CardLink.h"
#include "cardsim/MemoryPortSystem.h"

namespace cardsim {
namespace {

// Something happened that the card thread should look at.
class Signal {
  public:
    void Raise() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_raised = true;
        }
        m_changed.notify_all();
    }
    // True when raised within the bound (-1: none); lowers it again.
    bool Wait(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto raised = [this] { return m_raised; };
        if (timeoutMs < 0) {
            m_changed.wait(lock, raised);
        } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), raised)) {
            return false;
        }
        m_raised = false;
        return true;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

class MemoryEnd final : public CardEnd {
  public:
    MemoryEnd(std::string path, std::shared_ptr<Signal> signal)
        : m_path(std::move(path)), m_signal(std::move(signal)) {}

    std::string DevicePath() const override { return m_path; }

    platform::SerialPortHandle OpenToolEnd() override {
        MemoryPortPair pair = m_device.Open();
        if (!pair.first) return nullptr;
        pair.second->SetOnInput([signal = m_signal] { signal->Raise(); });
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ends.push_back(std::move(pair.second));
        return pair.first;
    }

    // Each open is a fresh pair: nothing is left over from the last one.
    void PrepareFreshOpen() override {}

    size_t UnreadByTool() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ends.empty() ? 0 : m_ends.back()->UnreadByPeer();
    }

    // What the tool sent on its earlier opens comes first; an open that the tool has closed
    // is let go once it is read out.
    std::optional<size_t> Read(uint8_t* buffer, size_t size, std::string&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_ends.empty()) {
            MemoryPort& end = *m_ends.front();
            end.StartRead(buffer, size, 0);  // a bound already passed: what is there now
            const platform::ReadResult result = end.TestRead();
            if (result.count > 0) return result.count;
            if (result.state != platform::ReadState::Failed) return 0;
            m_ends.pop_front();
        }
        return 0;
    }

    // Nothing waits behind a full buffer here. With no open, the bytes go nowhere, as a
    // re-opened tty would drop them.
    size_t Write(const uint8_t* data, size_t size) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ends.empty()) m_ends.back()->Write(data, size);
        return size;
    }

    void Close() override {
        m_device.Unplug();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ends.clear();
    }

  private:
    const std::string m_path;
    const std::shared_ptr<Signal> m_signal;
    MemoryDevice m_device;
    // The card's ends of the tool's opens, oldest first; the tool opens from its own threads.
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<MemoryPort>> m_ends;
};

class MemoryLink final : public CardLink {
  public:
    std::shared_ptr<CardEnd> NewEnd(uint64_t id, const std::string& name, std::string&) override {
        return std::make_shared<MemoryEnd>("memory:" + name + "#" + std::to_string(id), m_signal);
    }

    // Every end is tried after a signal: reads and writes do not wait.
    void Wait(std::vector<Watch>& watches, int timeoutMs) override {
        if (!m_signal->Wait(timeoutMs)) return;
        for (Watch& watch : watches) watch.readable = watch.writable = true;
    }

    void Wake() override { m_signal->Raise(); }

  private:
    const std::shared_ptr<Signal> m_signal = std::make_shared<Signal>();
};

}  // namespace

std::unique_ptr<CardLink> MakeMemoryLink() {
    return std::make_unique<MemoryLink>();
}

std::unique_ptr<CardLink> MakeLink(Link link, std::string& error) {
    return link == Link::Pty ? MakePtyLink(error) : MakeMemoryLink();
}

}  // namespace cardsim
