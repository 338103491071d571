#pragma once
// Station mode: card after card, each upgrade in a child process of its own (the core ends
// its process when an upgrade ends, and one card's failure must not touch the next), then a
// summary of every card.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "upgrade/Events.h"
#include "upgrade/Json.h"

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

    // Runs the cards; the exit code: 0 only when every card completed.
    int Run();
    // Ctrl-C, from the signal thread: the station stops after the card in hand (which has
    // heard the Ctrl-C itself), or at once while it waits between cards.
    void OnInterrupt();

  private:
    bool RunCard(int card, CardResult& result);
    // Hands one of the child's event lines on; what it tells goes into `result`.
    void Forward(const std::string& line, CardResult& result, bool& sawCard);
    void WaitUntilCardRemoved();

    StationSetup m_setup;
    EventSink& m_out;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_childRunning{false};
};

// The text the window shows when the card has completed its upgrade.
bool IsCompletionText(const std::string& text);

}  // namespace cli
