#include "station/Engine.h"

#include <thread>

#include "station/CardRecorder.h"
#include "station/Clock.h"
#include "station/TextLines.h"

namespace station {
namespace {

// What a card whose child could not be started ends with, as the child's own failure.
constexpr int kNotStartedExitCode = 1;
// A child that Ctrl-C or SIGTERM ended: 128 + the signal, as the command line's exit codes
// (and a Windows child's Ctrl-C end, read as SIGINT's).
constexpr int kInterruptedExitCode = 130;
constexpr int kTerminatedExitCode = 143;

ui::Moment Ms(double seconds) {
    return ui::Moment(int64_t(seconds * 1000));
}

}  // namespace

struct Engine::Card {
    CardRun run;
    platform::ChildProcess child;
    std::thread reader;
    std::unique_ptr<CardRecorder> recorder;  // null: no log
    std::shared_ptr<CardLog> log;            // the recorder's
};

Engine::Engine(EngineSetup setup, StationListener* listener)
    : m_setup(std::move(setup)),
      m_listener(listener),
      m_model(m_setup.slotCount),
      m_ports(m_model, m_setup.locations) {}

Engine::~Engine() {
    for (auto& [location, card] : m_cards) {
        if (card->reader.joinable()) card->reader.join();
    }
}

void Engine::SetLog(std::shared_ptr<CardLog> log) {
    m_log = std::move(log);
    m_model.SetLogPath(m_log && m_log->IsOpen() ? m_log->Path() : "");
}

bool Engine::Taking() const {
    return m_taking && (m_setup.count == 0 || m_started < m_setup.count);
}

void Engine::StartTaking() {
    m_taking = true;
}

int Engine::CardsBeingWritten() const {
    int writing = 0;
    for (const auto& [location, card] : m_cards) writing += card->run.sawCard ? 1 : 0;
    return writing;
}

void Engine::EndSearching() {
    for (auto& [location, card] : m_cards) {
        if (!card->run.sawCard) card->child.End();
    }
}

void Engine::StopTaking() {
    m_taking = false;
}

void Engine::Look() {
    if (m_setup.oneAfterAnother) {
        StartNext();
        return;
    }
    for (const std::string& location : m_ports.Look(m_setup.listPorts())) {
        if (!Taking()) break;
        if (m_cards.count(location) == 0) StartCard(location);
    }
    for (const std::string& location : m_ports.TakeDownloadPortsAlone()) {
        if (m_listener) m_listener->DownloadPortAlone(location);
    }
}

void Engine::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = true;
    m_reported.notify_all();
}

void Engine::WaitForReports(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_reported.wait_for(lock, std::chrono::milliseconds(ms),
                        [this] { return !m_reports.empty() || m_woken; });
    m_woken = false;
}

void Engine::PassToChildren(platform::ChildSignal signal) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (platform::ChildProcess* child : m_children) child->Pass(signal);
}

void Engine::StartNext() {
    if (!m_cards.empty() || !Taking()) return;
    if (m_removalPending) {
        if (m_setup.cardPresent && m_setup.cardPresent()) {
            if (!m_toldTakeOut && m_listener) m_listener->TakeCardOut(m_last);
            m_toldTakeOut = true;
            return;
        }
        m_model.CardRemoved(kAnyLocation);
        m_removalPending = false;
    }
    StartCard(kAnyLocation);
}

void Engine::StartCard(const std::string& location) {
    if (!m_model.CardStarted(location, Ms(SteadySeconds()))) return;
    auto card = std::make_unique<Card>();
    CardRun& run = card->run;
    run.location = location;
    run.number = m_model.Slot(m_model.SlotOf(location)).card;
    run.start = SteadySeconds();
    if (m_log && m_log->IsOpen()) {
        card->log = m_log;
        const std::string recordLocation =
            m_setup.oneAfterAnother ? m_setup.recordLocation : location;
        card->recorder = std::make_unique<CardRecorder>(
            *card->log, recordLocation, m_setup.language, [this, &run](const std::string& error) {
                if (m_listener) m_listener->LogError(run, error);
            });
        card->recorder->BeginCard(run.number);
    }
    ++m_started;
    if (m_listener) m_listener->CardStarted(run);
    std::string error;
    if (!card->child.Start(m_setup.program, m_setup.childArguments(run.number, location), error,
                           m_setup.childStart)) {
        run.result = error;
        EndCard(*card, kNotStartedExitCode);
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
            m_reports.push_back({raw->run.location, line, false, 0});
            m_reported.notify_all();
        }
        const int exitCode = raw->child.Wait();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({raw->run.location, "", true, exitCode});
        m_reported.notify_all();
    });
    m_cards[location] = std::move(card);
}

void Engine::HandleLine(Card& card, const std::string& text) {
    const ChildLine line(text);
    CardRun& run = card.run;
    CardRecorder* recorder = card.recorder.get();
    if (line.kind == "label") {
        m_model.StepShown(run.location, line.Text("text"));
        if (recorder) recorder->Label(line.Text("text"));
    } else if (line.kind == "version") {
        run.version = line.Text("version");
        run.sawCard = true;
        m_model.VersionKnown(run.location, run.version);
        if (recorder) recorder->Version(run.version);
    } else if (line.kind == "image") {
        if (recorder) recorder->Image(line.Text("path"));
    } else if (line.kind == "progress") {
        const int64_t sent = line.Number("sent", -1);
        const int64_t total = line.Number("total", -1);
        if (recorder && sent >= 0) recorder->BytesSent(uint64_t(sent));
        if (sent >= 0 && total > 0) {
            m_model.Progress(run.location, sent, total, Ms(SteadySeconds()));
        }
    } else if (line.kind == "facts") {
        if (recorder) recorder->Facts(line.Facts());
    } else if (line.kind == "box") {
        run.result = line.Text("text");
        if (recorder) recorder->Box(run.result);
    } else if (line.kind == "end") {
        run.outcome = line.Text("outcome");  // the exit code comes from the child itself
    }
    if (m_listener) m_listener->CardLine(run, line);
}

void Engine::EndInTurn(CardRun& run) {
    const bool interrupted = run.exitCode == kInterruptedExitCode;
    const bool signalled = interrupted || run.exitCode == kTerminatedExitCode;
    run.counted = run.sawCard || !(signalled || run.outcome == "cancelled");
    if (signalled) run.result = SignalledResult(interrupted, m_setup.language);
    m_removalPending = true;
    m_toldTakeOut = false;
    m_last = run;
}

void Engine::EndCard(Card& card, int exitCode) {
    CardRun& run = card.run;
    run.exitCode = exitCode;
    run.seconds = SteadySeconds() - run.start;
    run.completed = exitCode == 0 && run.outcome == "completed";
    if (run.outcome.empty() && run.result.empty()) {
        run.result = CardEndedUnsaid(exitCode, m_setup.language);
    }
    if (m_setup.oneAfterAnother) EndInTurn(run);
    if (run.counted) m_allCompleted = m_allCompleted && run.completed;
    m_model.CardEnded(run.location,
                      run.completed ? ui::CardOutcome::Completed : ui::CardOutcome::Failed,
                      OneLine(run.result), exitCode, Ms(SteadySeconds()));
    if (card.recorder && run.counted) {
        card.recorder->CardEnded(run.outcome, run.result, exitCode, run.seconds);
    }
    if (m_listener) m_listener->CardEnded(run);
}

void Engine::Handle(const Report& report) {
    const auto found = m_cards.find(report.location);
    if (found == m_cards.end()) return;
    Card& card = *found->second;
    if (!report.ended) {
        HandleLine(card, report.line);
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

void Engine::Pump() {
    std::deque<Report> reports;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reports.swap(m_reports);
    }
    for (const Report& report : reports) Handle(report);
    m_model.TimePassed(Ms(SteadySeconds()));
}

}  // namespace station
