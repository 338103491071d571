#pragma once
// Station mode: card after card, each upgrade in a child process of its own (the core ends
// its process when an upgrade ends, and one card's failure must not touch the next), then a
// summary of every card.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "upgrade/Events.h"
#include "upgrade/Json.h"
#include "upgrade/Signals.h"

namespace platform {
class ChildProcess;
}

namespace cli {

struct StationSetup {
    std::string program;  // the child's program: this tool itself
    // The child's arguments for card `card` (from 1): one upgrade, events as JSON on stdout.
    std::function<std::vector<std::string>(int card)> childArguments;
    uint32_t count = 0;  // 0: until Ctrl-C
    // Whether a port of a card is present: between two cards the station waits until the
    // finished card has been taken out.
    std::function<bool()> cardPresent;
};

class Station {
  public:
    Station(StationSetup setup, EventSink& out);

    // Runs the cards; the exit code: 0 only when every card asked for completed, 1 when one
    // did not, and the signal's code when a signal stopped the station before that.
    int Run();
    // From the signal thread: the station stops after the card in hand, or at once while it
    // waits between cards. The card in hand hears the signal as from a terminal: a signal
    // sent to the station alone is passed on to it.
    void OnSignal(Signal signal, SignalSource source);

  private:
    bool RunCard(int card, CardResult& result);
    // Hands one of the child's event lines on; what it tells goes into `result`.
    void Forward(const std::string& line, CardResult& result, bool& sawCard, bool firstCard);
    void WaitUntilCardRemoved();
    int ExitCode(const std::vector<CardResult>& results) const;

    StationSetup m_setup;
    EventSink& m_out;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    bool m_inCard = false;  // under m_mutex: a card's upgrade has begun
    platform::ChildProcess* m_child =
        nullptr;                        // under m_mutex: the card in hand's, until it is waited for
    std::optional<Signal> m_stoppedBy;  // under m_mutex
};

}  // namespace cli
