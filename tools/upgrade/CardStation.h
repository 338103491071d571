#pragma once
// --station: several cards at once. The parent looks at the port list twice a second; each
// card whose AT port appears at a free location gets a child process of its own (one upgrade
// at that location, its events as JSON lines), at most one a slot. The parent keeps the slot
// model, says each card's steps with its location and card number, writes each card's log
// record as its child ends, and sums up per location at the end.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ui/StationModel.h"
#include "upgrade/CardLog.h"
#include "upgrade/CardRecorder.h"
#include "upgrade/ChildProcess.h"
#include "upgrade/CliOptions.h"
#include "upgrade/Console.h"
#include "upgrade/Signals.h"
#include "upgrade/StationPorts.h"
#include "upgrade/StationRows.h"

namespace cli {

struct CardStationSetup {
    std::string program;  // the child's program: this tool itself
    // The child's arguments for card `card` (from 1) at `location`.
    std::function<std::vector<std::string>(int card, const std::string& location)> childArguments;
    std::function<std::vector<platform::PortInfo>()> listPorts;
    int slots = ui::StationModel::kMaxSlots;
    uint32_t count = 0;               // 0: until Ctrl-C
    std::set<std::string> locations;  // empty: every location
};

class CardStation {
  public:
    // `human` null: no lines for people; `json` null: no JSON lines. `log` may be closed.
    CardStation(CardStationSetup setup, TextOutput* human, TextOutput* json, upgrade::CardLog& log);
    ~CardStation();

    // Runs until the count is reached or a signal stopped it, and every child has ended; the
    // exit code: 0 when every card taken completed, 1 otherwise.
    int Run();
    // From the signal thread: once, no new cards; Ctrl-C again within 5 seconds, the cards
    // being written give up.
    void OnSignal(Signal signal, SignalSource source);

  private:
    struct Card;
    struct Report {
        std::string location;
        std::string line;
        bool ended = false;
        int exitCode = 0;
    };

    void StartCard(const std::string& location);
    void Handle(const Report& report);
    void HandleEvent(Card& card, const std::string& line);
    void EndCard(Card& card, int exitCode);
    void Say(const Card& card, const std::string& text);
    // A line of the station's own for people: above the rows on a terminal.
    void Line(const std::string& text);
    // The lines the signal thread left for people, then the rows again.
    void Show();
    void Emit(const std::string& line);
    bool Taking() const;
    void Summary(int exitCode);

    CardStationSetup m_setup;
    TextOutput* m_human;
    TextOutput* m_json;
    upgrade::CardLog& m_log;
    ui::StationModel m_model;
    StationPorts m_ports;
    std::unique_ptr<StationRows> m_rows;  // on a terminal
    double m_start = 0;
    uint32_t m_started = 0;
    bool m_allCompleted = true;
    std::map<std::string, std::unique_ptr<Card>> m_cards;  // by location; the main thread's

    mutable std::mutex m_mutex;
    std::condition_variable m_reported;
    std::deque<Report> m_reports;           // under m_mutex
    bool m_stopping = false;                // under m_mutex
    bool m_woken = false;                   // under m_mutex: a signal came since the last wait
    std::vector<std::string> m_notices;     // under m_mutex: the signal thread's lines
    double m_stopAsked = -1;                // under m_mutex
    std::vector<ChildProcess*> m_children;  // under m_mutex: running, for signals
};

}  // namespace cli
