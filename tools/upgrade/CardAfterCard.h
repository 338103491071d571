#pragma once
// --repeat and --count: card after card, on the station with one slot for a card at any port
// (station/Engine.h): each upgrade in a child process of its own (the core ends its process
// when an upgrade ends, and one card's failure must not touch the next), the next card only
// once the one before has been taken out, then a summary of every card. This front end hands
// the children's events on to the outputs under their card's number.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "station/Engine.h"
#include "upgrade/Events.h"
#include "upgrade/Signals.h"

namespace cli {

struct CardAfterCardSetup {
    std::string program;  // the child's program: this tool itself
    // The child's arguments for card `card` (from 1): one upgrade, events as JSON on stdout.
    std::function<std::vector<std::string>(int card)> childArguments;
    uint32_t count = 0;  // 0: until Ctrl-C
    // Whether a port of a card is present: between two cards the station waits until the
    // finished card has been taken out.
    std::function<bool()> cardPresent;
    std::string usbLocation;  // --usb-port: a record's location where the AT port says none
};

class CardAfterCard : private station::StationListener {
  public:
    // `log` null or closed: no records.
    CardAfterCard(CardAfterCardSetup setup, EventSink& out, station::CardLog* log = nullptr);
    ~CardAfterCard() override;

    // Runs the cards; the exit code: 0 only when every card asked for completed, 1 when one
    // did not, and the signal's code when a signal stopped the station before that.
    int Run();
    // From the signal thread: the station stops after the card in hand, or at once while it
    // waits between cards. The card in hand hears the signal as from a terminal: a signal
    // sent to the station alone is passed on to it.
    void OnSignal(Signal signal, SignalSource source);

  private:
    void CardStarted(const station::CardRun& card) override;
    void CardLine(const station::CardRun& card, const station::ChildLine& line) override;
    void CardEnded(const station::CardRun& card) override;
    void TakeCardOut(const station::CardRun& last) override;
    void LogError(const std::string& error) override { m_out.Notice(error); }

    bool Stopping() const;
    int ExitCode() const;

    CardAfterCardSetup m_setup;
    EventSink& m_out;
    std::unique_ptr<station::Engine> m_engine;
    std::vector<CardResult> m_results;

    mutable std::mutex m_mutex;
    bool m_stop = false;                // under m_mutex
    bool m_inCard = false;              // under m_mutex: a card's upgrade has begun
    std::optional<Signal> m_stoppedBy;  // under m_mutex
};

}  // namespace cli
