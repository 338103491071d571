#include "upgrade/CardStation.h"

#include <nlohmann/json.hpp>

#include "upgrade/ExitCodes.h"
#include "upgrade/HumanOutput.h"
#include "upgrade/Progress.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

constexpr int kLookMs = 500;
constexpr double kGiveUpWithinSeconds = 5;

ui::Moment Ms(double seconds) {
    return ui::Moment(int64_t(seconds * 1000));
}

std::string TextOf(const nlohmann::json& event, const char* key) {
    const auto found = event.find(key);
    return found != event.end() && found->is_string() ? found->get<std::string>() : "";
}

int64_t NumberOf(const nlohmann::json& event, const char* key, int64_t absent) {
    const auto found = event.find(key);
    return found != event.end() && found->is_number() ? found->get<int64_t>() : absent;
}

}  // namespace

struct CardStation::Card {
    Card(upgrade::CardLog& log, const std::string& where, CardRecorder::ErrorSink onError)
        : location(where), recorder(log, where, std::move(onError)) {}

    std::string location;
    int number = 0;
    double start = 0;
    ChildProcess child;
    std::thread reader;
    CardRecorder recorder;
    CardResult result;
    int lastTenth = -1;  // the last 10 % step said
};

CardStation::CardStation(CardStationSetup setup, TextOutput* human, TextOutput* json,
                         upgrade::CardLog& log)
    : m_setup(std::move(setup)),
      m_human(human),
      m_json(json),
      m_log(log),
      m_model(m_setup.slots),
      m_ports(m_model, m_setup.locations) {
    if (m_human != nullptr && m_human->IsTerminal()) {
        m_rows = std::make_unique<StationRows>(m_model, *m_human);
    }
}

CardStation::~CardStation() {
    for (auto& [location, card] : m_cards) {
        if (card->reader.joinable()) card->reader.join();
    }
}

bool CardStation::Taking() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_stopping && (m_setup.count == 0 || m_started < m_setup.count);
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
    m_woken = true;
    // A terminal's Ctrl-C has reached every child already; what came to the station alone is
    // passed on, the second Ctrl-C as the give-up it is. The give-up is passed on even after a
    // terminal's: two Ctrl-Cs in quick succession can reach a busy child as one.
    const bool giveUp = signal == Signal::Interrupt && again;
    if (source == SignalSource::Process || signal == Signal::Terminate || giveUp) {
        for (ChildProcess* child : m_children) {
            if (signal != Signal::Interrupt || again) child->Pass(signal);
        }
    }
    m_reported.notify_all();
}

void CardStation::Emit(const std::string& line) {
    if (m_json) m_json->Write(line + "\n");
}

void CardStation::Say(const Card& card, const std::string& text) {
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

void CardStation::StartCard(const std::string& location) {
    if (!m_model.CardStarted(location, Ms(SteadySeconds()))) return;
    // A record that could not be written: said with the card's location, whose line follows.
    auto card = std::make_unique<Card>(m_log, location, [this, location](const std::string& error) {
        Line(location + ": " + error);
    });
    card->number = m_model.Slot(m_model.SlotOf(location)).card;
    card->start = SteadySeconds();
    card->result.card = card->number;
    card->recorder.BeginCard(card->number);
    ++m_started;
    Emit(nlohmann::json{
        {"event", "card"}, {"time", TimeStamp()}, {"location", location}, {"card", card->number}}
             .dump());
    std::string error;
    if (!card->child.Start(m_setup.program, m_setup.childArguments(card->number, location),
                           error)) {
        card->result.result = error;
        EndCard(*card, kExitFailed);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_children.push_back(&card->child);
    }
    Card* raw = card.get();
    card->reader = std::thread([this, raw] {
        for (std::string line; raw->child.ReadLine(line);) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back({raw->location, line, false, 0});
            m_reported.notify_all();
        }
        const int exitCode = raw->child.Wait();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({raw->location, "", true, exitCode});
        m_reported.notify_all();
    });
    m_cards[location] = std::move(card);
}

void CardStation::HandleEvent(Card& card, const std::string& line) {
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) {
        Say(card, line);  // not an event: said as it stands
        return;
    }
    const std::string kind = TextOf(event, "event");
    const std::string text = TextOf(event, "text");
    if (kind == "label") {
        m_model.StepShown(card.location, text);
        card.recorder.Label(text);
        Say(card, text);
    } else if (kind == "version") {
        card.result.version = TextOf(event, "version");
        m_model.VersionKnown(card.location, card.result.version);
        card.recorder.Version(card.result.version, text);
        Say(card, text);
    } else if (kind == "progress") {
        ProgressReport report;
        report.percent = int(NumberOf(event, "percent", 0));
        report.sent = NumberOf(event, "sent", -1);
        report.total = NumberOf(event, "total", -1);
        card.recorder.Progress(report);
        if (report.sent >= 0 && report.total > 0) {
            m_model.Progress(card.location, report.sent, report.total, Ms(SteadySeconds()));
        }
        if (report.percent / 10 != card.lastTenth) {
            card.lastTenth = report.percent / 10;
            Say(card, std::to_string(report.percent) + "%");
        }
    } else if (kind == "facts") {
        RunFacts facts;
        facts.atPort = TextOf(event, "atPort");
        facts.usbLocation = TextOf(event, "usbLocation");
        facts.downloadPort = TextOf(event, "downloadPort");
        facts.configFile = TextOf(event, "configFile");
        facts.imageFile = TextOf(event, "imageFile");
        facts.imageSize = uint64_t(NumberOf(event, "imageSize", 0));
        facts.imageCrc = TextOf(event, "imageCrc");
        card.recorder.Facts(facts);
    } else if (kind == "box") {
        card.result.result = text;
        card.recorder.Box(TextOf(event, "caption"), TextOf(event, "icon"), text);
        Say(card, text);
    } else if (kind == "notice") {
        Say(card, text);
    } else if (kind == "end") {
        card.result.outcome = TextOf(event, "outcome");
    }
    event["location"] = card.location;
    event["card"] = card.number;
    Emit(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void CardStation::EndCard(Card& card, int exitCode) {
    CardResult& result = card.result;
    result.exitCode = exitCode;
    result.seconds = SteadySeconds() - card.start;
    result.completed = exitCode == kExitCompleted && result.outcome == "completed";
    if (result.outcome.empty() && result.result.empty()) {
        result.result = Text(TextId::CardEndedUnsaid, {std::to_string(exitCode)});
    }
    m_allCompleted = m_allCompleted && result.completed;
    m_model.CardEnded(card.location,
                      result.completed ? ui::CardOutcome::Completed : ui::CardOutcome::Failed,
                      OneLine(result.result), exitCode, Ms(SteadySeconds()));
    card.recorder.CardEnded(result);
    const std::string time = FormatDuration(result.seconds);
    const std::string code = std::to_string(exitCode);
    const std::string who = card.location + " #" + std::to_string(card.number);
    Line(Text(result.completed ? TextId::StationCardCompleted : TextId::StationCardFailed,
              {who, time, code}));
    Emit(nlohmann::json{{"event", "card-end"},
                        {"time", TimeStamp()},
                        {"location", card.location},
                        {"card", card.number},
                        {"version", result.version},
                        {"result", OneLine(result.result)},
                        {"completed", result.completed},
                        {"outcome", result.outcome},
                        {"exitCode", exitCode},
                        {"seconds", result.seconds}}
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void CardStation::Handle(const Report& report) {
    const auto found = m_cards.find(report.location);
    if (found == m_cards.end()) return;
    Card& card = *found->second;
    if (!report.ended) {
        HandleEvent(card, report.line);
        return;
    }
    if (card.reader.joinable()) card.reader.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase(m_children, &card.child);
    }
    EndCard(card, report.exitCode);
    m_cards.erase(found);
}

void CardStation::Summary(int exitCode) {
    const ui::StationTotals& totals = m_model.Totals();
    nlohmann::json byLocation = nlohmann::json::object();
    std::string lines;
    for (const auto& [location, counts] : m_model.CountsByLocation()) {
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
    Emit(nlohmann::json{{"event", "summary"},
                        {"time", TimeStamp()},
                        {"cards", cards},
                        {"completed", totals.completed},
                        {"failed", totals.failed},
                        {"asked", m_setup.count},
                        {"seconds", seconds},
                        {"locations", byLocation}}
             .dump());
    Emit(nlohmann::json{{"event", "end"}, {"time", TimeStamp()}, {"exitCode", exitCode}}.dump());
}

int CardStation::Run() {
    m_start = SteadySeconds();
    Line(Text(TextId::StationWaiting, {std::to_string(m_model.SlotCount())}));
    for (;;) {
        if (Taking()) {
            for (const std::string& location : m_ports.Look(m_setup.listPorts())) {
                if (!Taking()) break;
                if (m_cards.count(location) == 0) StartCard(location);
            }
            for (const std::string& location : m_ports.TakeDownloadPortsAlone()) {
                Line(Text(TextId::DownloadPortAlone, {location}));
            }
        }
        if (!Taking() && m_cards.empty()) break;
        std::deque<Report> reports;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_reported.wait_for(lock, std::chrono::milliseconds(kLookMs),
                                [this] { return !m_reports.empty() || m_woken; });
            reports.swap(m_reports);
            m_woken = false;
        }
        for (const Report& report : reports) Handle(report);
        m_model.TimePassed(Ms(SteadySeconds()));
        Show();
    }
    Show();
    const int exitCode = m_allCompleted && m_started > 0 ? kExitCompleted : kExitFailed;
    Summary(exitCode);
    return exitCode;
}

}  // namespace cli
