#include "upgrade/CardAfterCard.h"

#include "platform/Platform.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/Progress.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

constexpr uint32_t kLookMs = 500;  // for the next card, and for the card before to go

ProgressReport ProgressOf(const station::ChildLine& line) {
    ProgressReport report;
    report.percent = int(line.Number("percent", 0));
    report.sent = line.Number("sent", -1);
    report.total = line.Number("total", -1);
    report.bytesPerSecond = line.Decimal("bytesPerSecond", -1);
    report.secondsLeft = line.Decimal("secondsLeft", -1);
    return report;
}

station::EngineSetup EngineSetupOf(const CardAfterCardSetup& setup) {
    station::EngineSetup engine;
    engine.program = setup.program;
    engine.childArguments = [arguments = setup.childArguments](int card, const std::string&) {
        return arguments(card);
    };
    engine.slots = 1;
    engine.count = setup.count;
    engine.language = CurrentLanguage();
    engine.oneAfterAnother = true;
    engine.cardPresent = setup.cardPresent;
    engine.recordLocation = setup.usbLocation;
    return engine;
}

}  // namespace

CardAfterCard::CardAfterCard(CardAfterCardSetup setup, EventSink& out, station::CardLog* log)
    : m_setup(std::move(setup)),
      m_out(out),
      m_engine(std::make_unique<station::Engine>(EngineSetupOf(m_setup),
                                                 static_cast<station::StationListener*>(this))) {
    // The log outlives the station.
    if (log != nullptr && log->IsOpen()) {
        m_engine->SetLog(std::shared_ptr<station::CardLog>(log, [](auto*) {}));
    }
}

CardAfterCard::~CardAfterCard() = default;

bool CardAfterCard::Stopping() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

void CardAfterCard::OnSignal(Signal signal, SignalSource source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // SIGTERM outranks a Ctrl-C before it: the station ends as a supervisor asked.
    if (!m_stoppedBy || signal == Signal::Terminate) {
        if (m_inCard && m_stoppedBy != signal) {
            m_out.SignalNotice(Text(signal == Signal::Terminate ? TextId::StationTerminateAfterCard
                                                                : TextId::StationStopsAfterCard),
                               false);
        }
        m_stoppedBy = signal;
    }
    m_stop = true;
    // A terminal's signal has reached the card's process already; SIGTERM comes from no
    // terminal.
    if (source == SignalSource::Process || signal == Signal::Terminate) {
        m_engine->PassToChildren(ChildSignalOf(signal));
    }
    m_engine->Wake();
}

void CardAfterCard::CardStarted(const station::CardRun& card) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inCard = true;
    }
    m_out.BeginCard(card.number);
}

void CardAfterCard::CardLine(const station::CardRun& card, const station::ChildLine& line) {
    if (!line.IsEvent()) {
        m_out.Notice(line.raw);  // not an event: said as it stands
        return;
    }
    const std::string& kind = line.kind;
    if (kind == "label") {
        m_out.Label(line.Text("text"));
    } else if (kind == "version") {
        m_out.Version(line.Text("version"), line.Text("text"));
    } else if (kind == "image") {
        m_out.Image(line.Text("path"));
    } else if (kind == "progress") {
        m_out.Progress(ProgressOf(line));
    } else if (kind == "facts") {
        m_out.Facts(line.Facts());
    } else if (kind == "box") {
        m_out.Box(line.Text("caption"), line.Text("icon"), line.Text("text"));
    } else if (kind == "question") {
        m_out.Question(line.Text("text"), line.Text("answer") == "yes", line.Text("by"));
    } else if (kind == "trace") {
        m_out.Trace(line.Text("text"));
    } else if (kind == "notice") {
        m_out.Notice(line.Text("text"));
    } else if (kind == "banner") {
        if (card.number == 1) m_out.Banner(line.Text("text"));  // the same for every card
    }
}

void CardAfterCard::CardEnded(const station::CardRun& card) {
    CardResult result;
    result.card = card.number;
    result.version = card.version;
    result.result = card.result;
    result.exitCode = card.exitCode;
    result.completed = card.completed;
    result.seconds = card.seconds;
    result.outcome = card.outcome;
    const bool interrupted = card.exitCode == kExitInterrupted;
    const bool signalled = interrupted || card.exitCode == kExitTerminated;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inCard = false;
        if (signalled) {  // the card's signal stops the station too
            if (!m_stoppedBy) m_stoppedBy = interrupted ? Signal::Interrupt : Signal::Terminate;
            m_stop = true;
        }
    }
    if (signalled) m_engine->StopTaking();
    if (!card.counted) return;  // a signal while the child waited for a card ends no card
    m_out.CardEnded(result);
    m_results.push_back(result);
}

void CardAfterCard::TakeCardOut(const station::CardRun&) {
    m_out.Notice(Text(TextId::TakeCardOut));
}

int CardAfterCard::Run() {
    for (;;) {
        if (Stopping()) m_engine->StopTaking();
        m_engine->Look();
        if (m_engine->Done()) break;
        m_engine->WaitForReports(int(platform::ScaledMs(kLookMs)));
        m_engine->Pump();
    }
    m_out.Summary(m_results, m_setup.count);
    const int exitCode = ExitCode();
    m_out.End(exitCode);
    return exitCode;
}

int CardAfterCard::ExitCode() const {
    bool allCompleted = !m_results.empty();
    for (const CardResult& result : m_results) allCompleted = allCompleted && result.completed;
    const bool allDone = m_setup.count != 0 && m_results.size() == m_setup.count;
    std::optional<Signal> stoppedBy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stoppedBy = m_stoppedBy;
    }
    // Stopped before every card asked for was done: never 0.
    if (stoppedBy && !allDone) {
        if (*stoppedBy == Signal::Terminate) return kExitTerminated;
        if (*stoppedBy == Signal::HangUp) return kExitHungUp;
        return kExitInterrupted;
    }
    return allCompleted ? kExitCompleted : kExitFailed;
}

}  // namespace cli
