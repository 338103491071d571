#pragma once
// --station: several cards at once, on the station (station/Engine.h): each card whose AT port
// appears at a free location gets a child process of its own, at most one a slot. This front
// end says each card's steps with its location and card number (rows on a terminal, else
// lines), writes the JSON lines, sums up per location at the end, and turns the signals into
// the station's stop and give-up.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "station/CardLog.h"
#include "station/Engine.h"
#include "upgrade/Console.h"
#include "upgrade/Signals.h"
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

class CardStation : private station::StationListener {
  public:
    // `human` null: no lines for people; `json` null: no JSON lines. `log` may be closed.
    CardStation(CardStationSetup setup, TextOutput* human, TextOutput* json, station::CardLog& log);
    ~CardStation() override;

    // Runs until the count is reached or a signal stopped it, and every child has ended; the
    // exit code: 0 when every card taken completed, 1 otherwise.
    int Run();
    // From the signal thread: once, no new cards; Ctrl-C again within 5 seconds, the cards
    // being written give up.
    void OnSignal(Signal signal, SignalSource source);

  private:
    void CardStarted(const station::CardRun& card) override;
    void CardLine(const station::CardRun& card, const station::ChildLine& line) override;
    void CardEnded(const station::CardRun& card) override;
    void LogError(const std::string& error) override { Line(error); }

    void Say(const station::CardRun& card, const std::string& text);
    // A line of the station's own for people: above the rows on a terminal.
    void Line(const std::string& text);
    // The lines the signal thread left for people, then the rows again.
    void Show();
    void Emit(const std::string& line);
    bool Stopping() const;
    void Summary(int exitCode);

    CardStationSetup m_setup;
    TextOutput* m_human;
    TextOutput* m_json;
    std::unique_ptr<station::Engine> m_engine;
    std::unique_ptr<StationRows> m_rows;  // on a terminal
    double m_start = 0;
    std::map<std::string, int> m_lastTenth;  // by location: the last 10 % step said

    mutable std::mutex m_mutex;
    bool m_stopping = false;             // under m_mutex
    std::vector<std::string> m_notices;  // under m_mutex: the signal thread's lines
    double m_stopAsked = -1;             // under m_mutex
};

}  // namespace cli
