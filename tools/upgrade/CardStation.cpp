#include "upgrade/CardStation.h"

#include "upgrade/ExitCodes.h"
#include "upgrade/HumanOutput.h"
#include "upgrade/JsonOutput.h"
#include "upgrade/Progress.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

constexpr int kLookMs = 500;
constexpr double kGiveUpWithinSeconds = 5;

station::EngineSetup EngineSetupOf(const CardStationSetup& setup) {
    station::EngineSetup engine;
    engine.program = setup.program;
    engine.childArguments = setup.childArguments;
    engine.listPorts = setup.listPorts;
    engine.slots = setup.slots;
    engine.count = setup.count;
    engine.locations = setup.locations;
    engine.language = CurrentLanguage();
    return engine;
}

}  // namespace

CardStation::CardStation(CardStationSetup setup, TextOutput* human, TextOutput* json,
                         station::CardLog& log)
    : m_setup(std::move(setup)),
      m_human(human),
      m_json(json),
      m_engine(std::make_unique<station::Engine>(EngineSetupOf(m_setup),
                                                 static_cast<station::StationListener*>(this))) {
    // The log outlives the station; a closed one takes no records.
    if (log.IsOpen()) m_engine->SetLog(std::shared_ptr<station::CardLog>(&log, [](auto*) {}));
    if (m_human != nullptr && m_human->IsTerminal()) {
        m_rows = std::make_unique<StationRows>(m_engine->Model(), *m_human);
    }
}

CardStation::~CardStation() = default;

bool CardStation::Stopping() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

void CardStation::OnSignal(Signal signal, SignalSource source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const double now = SteadySeconds();
    const bool again = m_stopAsked >= 0 && now - m_stopAsked <= kGiveUpWithinSeconds;
    if (signal == Signal::Interrupt && again) {
        m_notices.push_back(Text(TextId::StationGivesUp));
    } else if (!m_stopping) {
        m_notices.push_back(Text(TextId::StationStopsTaking));
    }
    m_stopping = true;
    m_stopAsked = now;
    // A terminal's Ctrl-C has reached every child already; what came to the station alone is
    // passed on, the second Ctrl-C as the give-up it is. The give-up is passed on even after a
    // terminal's: two Ctrl-Cs in quick succession can reach a busy child as one.
    const bool giveUp = signal == Signal::Interrupt && again;
    if ((source == SignalSource::Process || signal == Signal::Terminate || giveUp) &&
        (signal != Signal::Interrupt || again)) {
        m_engine->PassToChildren(ChildSignalOf(signal));
    }
    m_engine->Wake();
}

void CardStation::Emit(const std::string& line) {
    if (m_json) m_json->Write(line + "\n");
}

void CardStation::Say(const station::CardRun& card, const std::string& text) {
    if (m_rows) return;  // the card's row shows it
    Line(card.location + " #" + std::to_string(card.number) + ": " + OneLine(text));
}

void CardStation::Line(const std::string& text) {
    if (m_rows) {
        m_rows->Line(TimeStamp() + " " + text);
    } else if (m_human) {
        m_human->Write(TimeStamp() + " " + text + "\n");
    }
}

void CardStation::Show() {
    std::vector<std::string> notices;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        notices.swap(m_notices);
    }
    for (const std::string& notice : notices) Line(notice);
    if (m_rows) m_rows->Redraw();
}

void CardStation::CardStarted(const station::CardRun& card) {
    m_lastTenth[card.location] = -1;
    Emit(JsonLine({{"event", "card"},
                   {"time", TimeStamp()},
                   {"location", card.location},
                   {"card", card.number}}));
}

void CardStation::CardLine(const station::CardRun& card, const station::ChildLine& line) {
    if (!line.IsEvent()) {
        Say(card, line.raw);  // not an event: said as it stands
        return;
    }
    const std::string text = line.Text("text");
    if (line.kind == "label" || line.kind == "version" || line.kind == "box" ||
        line.kind == "notice") {
        Say(card, text);
    } else if (line.kind == "progress") {
        const int percent = int(line.Number("percent", 0));
        if (percent / 10 != m_lastTenth[card.location]) {
            m_lastTenth[card.location] = percent / 10;
            Say(card, std::to_string(percent) + "%");
        }
    }
    nlohmann::ordered_json event = line.event;
    event["location"] = card.location;
    event["card"] = card.number;
    Emit(JsonLine(event));
}

void CardStation::CardEnded(const station::CardRun& card) {
    const std::string time = FormatDuration(card.seconds);
    const std::string code = std::to_string(card.exitCode);
    const std::string who = card.location + " #" + std::to_string(card.number);
    Line(Text(card.completed ? TextId::CardCompleted : TextId::CardFailed, {who, time, code}));
    Emit(JsonLine({{"event", "card-end"},
                   {"time", TimeStamp()},
                   {"location", card.location},
                   {"card", card.number},
                   {"version", card.version},
                   {"result", OneLine(card.result)},
                   {"completed", card.completed},
                   {"outcome", card.outcome},
                   {"exitCode", card.exitCode},
                   {"seconds", card.seconds}}));
}

void CardStation::Summary(int exitCode) {
    const ui::StationModel& model = m_engine->Model();
    const ui::StationTotals& totals = model.Totals();
    nlohmann::ordered_json byLocation = nlohmann::ordered_json::object();
    std::string lines;
    for (const auto& [location, counts] : model.CountsByLocation()) {
        byLocation[location] = {{"completed", counts.completed}, {"failed", counts.failed}};
        lines += Text(TextId::LocationTotals,
                      {location, std::to_string(counts.completed), std::to_string(counts.failed)}) +
                 "\n";
    }
    const int cards = totals.completed + totals.failed;
    const double seconds = SteadySeconds() - m_start;
    if (m_human) {
        m_human->Write(lines +
                       Text(cards == 1 ? TextId::TotalsOneCard : TextId::TotalsCards,
                            {std::to_string(cards), std::to_string(totals.completed),
                             std::to_string(totals.failed), FormatDuration(seconds)}) +
                       "\n");
    }
    Emit(JsonLine({{"event", "summary"},
                   {"time", TimeStamp()},
                   {"cards", cards},
                   {"completed", totals.completed},
                   {"failed", totals.failed},
                   {"asked", m_setup.count},
                   {"seconds", seconds},
                   {"locations", byLocation}}));
    Emit(JsonLine({{"event", "end"}, {"time", TimeStamp()}, {"exitCode", exitCode}}));
}

int CardStation::Run() {
    m_start = SteadySeconds();
    Line(Text(TextId::StationWaiting, {std::to_string(m_engine->Model().SlotCount())}));
    for (;;) {
        if (Stopping()) m_engine->StopTaking();
        if (m_engine->Taking()) m_engine->Look();
        if (m_engine->Done()) break;
        m_engine->WaitForReports(kLookMs);
        m_engine->Pump();
        Show();
    }
    Show();
    const bool allCompleted = m_engine->AllCompleted() && m_engine->Started() > 0;
    const int exitCode = allCompleted ? kExitCompleted : kExitFailed;
    Summary(exitCode);
    return exitCode;
}

}  // namespace cli
