/*
 * Runs one child process per card, reads its output line by line as JSON events and replays them
 * on the station's own sink. Run loops over RunCard, which starts the child, passes its lines to
 * Forward and judges the result from the exit code and the reported outcome. OnSignal comes in on
 * another thread: m_mutex guards the child pointer, the card flag and the stop reason, while
 * m_stop is atomic so that the loops can test it without the lock. ExitCode then weighs the
 * results against the stop reason.
 */
#include "upgrade/Station.h"

#include "platform/ChildProcess.h"
#include "platform/Platform.h"
#include "upgrade/CliOptions.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/Progress.h"
#include "upgrade/Texts.h"

namespace cli {
namespace {

constexpr uint32_t kRemovalPollMs = 500;

std::string TextOf(const JsonFields& fields, const char* key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second.text;
}

// A value of another kind, such as a string, counts as absent too; a fraction is cut off.
int64_t NumberOf(const JsonFields& fields, const char* key, int64_t absent) {
    const auto found = fields.find(key);
    if (found == fields.end() || found->second.kind != JsonValue::Kind::Number) return absent;
    return int64_t(found->second.number);
}

double DecimalOf(const JsonFields& fields, const char* key) {
    const auto found = fields.find(key);
    if (found == fields.end() || found->second.kind != JsonValue::Kind::Number) return -1;
    return found->second.number;
}

// The -1 for an absent field is what ProgressReport uses for unknown, so the formatting leaves
// that part out.
ProgressReport ProgressOf(const JsonFields& fields) {
    ProgressReport report;
    report.percent = int(NumberOf(fields, "percent", 0));
    report.sent = NumberOf(fields, "sent", -1);
    report.total = NumberOf(fields, "total", -1);
    report.bytesPerSecond = DecimalOf(fields, "bytesPerSecond");
    report.secondsLeft = DecimalOf(fields, "secondsLeft");
    return report;
}

RunFacts FactsOf(const JsonFields& fields) {
    RunFacts facts;
    facts.atPort = TextOf(fields, "atPort");
    facts.usbLocation = TextOf(fields, "usbLocation");
    facts.downloadPort = TextOf(fields, "downloadPort");
    facts.configFile = TextOf(fields, "configFile");
    facts.imageFile = TextOf(fields, "imageFile");
    facts.imageSize = uint64_t(NumberOf(fields, "imageSize", 0));
    facts.imageCrc = TextOf(fields, "imageCrc");
    return facts;
}

}  // namespace

Station::Station(StationSetup setup, EventSink& out) : m_setup(std::move(setup)), m_out(out) {}

void Station::OnSignal(Signal signal, SignalSource source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // SIGTERM outranks a Ctrl-C before it: the station ends as a supervisor asked.
    if (!m_stoppedBy || signal == Signal::Terminate) {
        // Said only while a card is in hand and only when the reason changes, so a second SIGTERM
        // gives no second notice. A second Ctrl-C does not get this far.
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
    if (m_child != nullptr && (source == SignalSource::Process || signal == Signal::Terminate)) {
        // Called with the lock held, so RunCard cannot clear m_child and go on to wait for the
        // child in the middle of it.
        m_child->Pass(ChildSignalOf(signal));
    }
}

// Events with a name not handled here are dropped without a word. `sawCard` and `result` build up
// over the lines of one child, so the caller passes the same two for each line of a card.
void Station::Forward(const std::string& line, CardResult& result, bool& sawCard, bool firstCard) {
    JsonFields fields;
    if (!ParseJsonObject(line, fields)) {
        m_out.Notice(line);  // not an event: said as it stands
        return;
    }
    const std::string event = TextOf(fields, "event");
    if (event == "label") {
        m_out.Label(TextOf(fields, "text"));
    } else if (event == "version") {
        // A version is the sign that a card was really there; RunCard needs it to tell a stopped
        // upgrade from a stopped wait.
        sawCard = true;
        result.version = TextOf(fields, "version");
        m_out.Version(result.version, TextOf(fields, "text"));
    } else if (event == "image") {
        m_out.Image(TextOf(fields, "path"));
    } else if (event == "progress") {
        m_out.Progress(ProgressOf(fields));
    } else if (event == "facts") {
        m_out.Facts(FactsOf(fields));
    } else if (event == "box") {
        // A later box replaces the text of an earlier one, so the last box said becomes the card's
        // result.
        result.result = TextOf(fields, "text");
        m_out.Box(TextOf(fields, "caption"), TextOf(fields, "icon"), result.result);
    } else if (event == "question") {
        m_out.Question(TextOf(fields, "text"), TextOf(fields, "answer") == "yes",
                       TextOf(fields, "by"));
    } else if (event == "trace") {
        m_out.Trace(TextOf(fields, "text"));
    } else if (event == "notice") {
        m_out.Notice(TextOf(fields, "text"));
    } else if (event == "banner") {
        if (firstCard) m_out.Banner(TextOf(fields, "text"));  // the same for every card
    } else if (event == "end") {
        result.outcome = TextOf(fields, "outcome");  // the exit code comes from the child itself
    }
}

// Returns false when the child was stopped or cancelled before it saw a card; Run then ends the
// loop and leaves this card out of the summary.
bool Station::RunCard(int card, CardResult& result) {
    m_out.BeginCard(card);
    result.card = card;
    const double start = SteadySeconds();
    platform::ChildProcess child;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inCard = true;
    }
    const std::vector<std::string> args = m_setup.childArguments(card);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Start and the setting of m_child share one lock, so the signal thread finds either no
        // child or one that has started.
        if (!child.Start(m_setup.program, args, error)) {
            m_inCard = false;
            result.result = error;
            result.exitCode = kExitFailed;
            // A child that cannot be started still counts as a failed card, with the error as its
            // result, and the station goes on.
            return true;
        }
        m_child = &child;
    }
    bool sawCard = false;
    // Reads until the child has no more lines, so its events are handed on before its exit code is
    // looked at.
    for (std::string line; child.ReadLine(line);) Forward(line, result, sawCard, card == 1);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before Wait, because a signal must not be passed on to a process that has
        // already been waited for.
        m_child = nullptr;
        m_inCard = false;
    }
    result.exitCode = child.Wait();
    result.seconds = SteadySeconds() - start;
    // Both must agree: exit code 0 without a "completed" outcome event does not count as
    // completed.
    result.completed = result.exitCode == kExitCompleted && result.outcome == "completed";
    const bool interrupted = result.exitCode == kExitInterrupted;
    const bool signalled = interrupted || result.exitCode == kExitTerminated;
    if (signalled) {
        std::lock_guard<std::mutex> lock(m_mutex);  // the card's signal stops the station too
        // A reason OnSignal has already stored stays; this fills it in when only the child was hit
        // by the signal.
        if (!m_stoppedBy) m_stoppedBy = interrupted ? Signal::Interrupt : Signal::Terminate;
        m_stop = true;
        result.result = Text(interrupted ? TextId::InterruptedResult : TextId::TerminatedResult);
    }
    // A signal while the child waited for a card ends no card.
    return sawCard || !(signalled || result.outcome == OutcomeWord(UpgradeOutcome::Cancelled));
}

void Station::WaitUntilCardRemoved() {
    if (!m_setup.cardPresent()) return;
    // Said once, before the polling starts; m_stop is tested between the polls, so a signal ends
    // the wait without the card being taken out.
    m_out.Notice(Text(TextId::TakeCardOut));
    while (!m_stop.load() && m_setup.cardPresent()) platform::Sleep(kRemovalPollMs);
}

int Station::Run() {
    std::vector<CardResult> results;
    for (uint32_t card = 1; !m_stop.load() && (m_setup.count == 0 || card <= m_setup.count);
         ++card) {
        CardResult result;
        if (!RunCard(int(card), result)) break;
        m_out.CardEnded(result);
        results.push_back(result);
        // After the last card there is no next one to make room for, so nobody is asked to take it
        // out.
        if (m_setup.count != 0 && card == m_setup.count) break;
        WaitUntilCardRemoved();
    }
    m_out.Summary(results, m_setup.count);
    const int exitCode = ExitCode(results);
    m_out.End(exitCode);
    return exitCode;
}

// With a count of 3, Ctrl-C after two cards gives kExitInterrupted; if it comes during the third
// and that card still completes, the result is kExitCompleted. With a count of 0 allDone stays
// false, so a signal always decides the code.
int Station::ExitCode(const std::vector<CardResult>& results) const {
    // No results at all is a failure, not an empty success.
    bool allCompleted = !results.empty();
    for (const CardResult& result : results) allCompleted = allCompleted && result.completed;
    const bool allDone = m_setup.count != 0 && results.size() == m_setup.count;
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
