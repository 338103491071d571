#pragma once
// The station: it looks at the port list, starts one child process per card (one upgrade at
// the card's USB location, its events as JSON lines), feeds the slot model with what each
// child reports, and writes each card's log record as its child ends. Its front ends (the
// command line's --station, the station windows) say and show what it tells them.
//
// One card after another (--repeat) is the station with one slot, for a card at any port.
//
// It runs on its owner's thread: the owner calls Look and Pump (the command line in its loop,
// a window from its timer). A child's output is read on a thread of its own, which only
// queues what it read; WaitForReports lets a loop sleep until there is something to pump.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/PortSystem.h"
#include "station/CardLog.h"
#include "station/ChildLine.h"
#include "station/StationPorts.h"
#include "station/StationTexts.h"
#include "ui/StationModel.h"

namespace station {

// One card's run, as the station has followed it so far.
struct CardRun {
    std::string location;
    int number = 0;        // the station's count, from 1
    double start = 0;      // SteadySeconds
    std::string version;   // the card's hardware version; empty while unknown
    std::string result;    // the last box's text, or why the child did not start
    std::string outcome;   // the run's outcome word; empty while (or when) it said none
    bool sawCard = false;  // its child read the card's version
    // Once ended:
    int exitCode = 0;
    bool completed = false;  // the child ended with 0 after saying "completed"
    double seconds = 0;
    // One after another: false for a child that a signal (or its own Ctrl-C) ended while it
    // waited for its card. That is no card: it has no record.
    bool counted = true;
};

// What the station tells its front end, on the owner's thread.
class StationListener {
  public:
    virtual ~StationListener() = default;
    // A card's child is about to start.
    virtual void CardStarted(const CardRun& /*card*/) {}
    // A line of the card's child, after the model and the log have had it.
    virtual void CardLine(const CardRun& /*card*/, const ChildLine& /*line*/) {}
    // The card's child has ended (or never started); its record is written.
    virtual void CardEnded(const CardRun& /*card*/) {}
    // One after another: the card before is still plugged in; the next starts once it is
    // taken out. Once between two cards.
    virtual void TakeCardOut(const CardRun& /*last*/) {}
    // A card's record could not be written.
    virtual void LogError(const CardRun& /*card*/, const std::string& /*error*/) {}
    // A card's download port came up at `location` where no card was switched (a card left in
    // download mode): no card is started there. Once until its ports go.
    virtual void DownloadPortAlone(const std::string& /*location*/) {}
};

struct EngineSetup {
    std::string program;  // the child's program: kr9300e-upgrade
    // The child's arguments for card `card` (from 1) at `location`.
    std::function<std::vector<std::string>(int card, const std::string& location)> childArguments;
    std::function<std::vector<platform::PortInfo>()> listPorts;
    int slotCount = ui::StationModel::kMaxSlots;
    uint32_t count = 0;               // cards to take; 0: until stopped
    std::set<std::string> locations;  // empty: every location
    platform::ChildStart childStart;
    Language language = Language::Chinese;  // of the texts the station says itself
    // One card after another: the one slot's card is at any port, its child starts at once
    // (it waits for its card itself), and the next card's only once no port of a card is
    // present (`cardPresent`). `childArguments` gets kAnyLocation; `recordLocation` is a
    // record's location where the card's AT port says none.
    bool oneAfterAnother = false;
    std::function<bool()> cardPresent;
    std::string recordLocation;
};

class Engine {
  public:
    // The location of the one slot of one card after another.
    static constexpr char kAnyLocation[] = "*";

    // `listener` may be null, and outlives this.
    Engine(EngineSetup setup, StationListener* listener);
    ~Engine();  // waits for the children still running
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ui::StationModel& Model() { return m_model; }
    const ui::StationModel& Model() const { return m_model; }

    // The log of the cards that start from now on; null or closed: no records. A card keeps
    // the log it started with.
    void SetLog(std::shared_ptr<CardLog> log);

    // Looks at the ports once, tells the model, and while taking starts the children of the
    // cards that wait for their upgrade. One after another: while taking and no child runs,
    // starts the next card's child once the card before has gone (asking `cardPresent`).
    void Look();
    // Hands what the children reported since the last pump to the model, the log and the
    // listener; the cards whose children ended end here.
    void Pump();
    // Returns once a child reported or Wake was called (then at once), or after `ms`.
    void WaitForReports(int ms);
    // From any thread: the next (or the current) WaitForReports returns.
    void Wake();

    // A stop lets the cards being written go on to their end; taking ends by itself once
    // the count of cards has started.
    void StartTaking();
    void StopTaking();
    bool Taking() const;
    // Cards whose child has read the card: from there on the card is being changed, and its
    // child is let finish. The others' children still look for their card.
    int CardsBeingWritten() const;
    // Ends the children that have not read their card yet (a card pulled before its version
    // was read leaves its child looking for it for ever): a window that closes waits only for
    // the cards being written.
    void EndSearching();
    // Not taking, and every child ended.
    bool Done() const { return !Taking() && m_cards.empty(); }
    uint32_t Started() const { return m_started; }
    // Every card that ended completed (true before the first).
    bool AllCompleted() const { return m_allCompleted; }

    // From any thread: `signal` to every child running (a give-up, a SIGTERM).
    void PassToChildren(platform::ChildSignal signal);

  private:
    struct Card;
    struct Report {
        std::string location;
        std::string line;
        bool ended = false;
        int exitCode = 0;
    };

    // One after another: the next card's child, once the card before is out.
    void StartNext();
    void StartCard(const std::string& location);
    void Handle(const Report& report);
    void HandleLine(Card& card, const std::string& text);
    void EndCard(Card& card, int exitCode);
    // One after another: whether the card counts, its result after a signal, and the wait
    // for it to be taken out.
    void EndInTurn(CardRun& run);

    EngineSetup m_setup;
    StationListener* m_listener;
    ui::StationModel m_model;
    StationPorts m_ports;
    std::shared_ptr<CardLog> m_log;
    bool m_taking = true;
    uint32_t m_started = 0;
    bool m_allCompleted = true;
    bool m_removalPending = false;  // one after another: the card before may still be in
    bool m_toldTakeOut = false;
    CardRun m_last;                                        // one after another: the card before
    std::map<std::string, std::unique_ptr<Card>> m_cards;  // by location

    std::mutex m_mutex;
    std::condition_variable m_reported;
    std::deque<Report> m_reports;                     // under m_mutex
    bool m_woken = false;                             // under m_mutex
    std::vector<platform::ChildProcess*> m_children;  // under m_mutex: running
};

}  // namespace station
