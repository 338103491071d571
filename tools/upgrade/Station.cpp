#include "upgrade/Station.h"

#include "link/ImageTransfer.h"
#include "platform/Platform.h"
#include "upgrade/ChildProcess.h"
#include "upgrade/CliOptions.h"
#include "upgrade/Progress.h"

namespace cli {
namespace {

constexpr uint32_t kRemovalPollMs = 500;
constexpr char kInterruptedResult[] = "interrupted (Ctrl-C)";

std::string TextOf(const JsonFields& fields, const char* key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second.text;
}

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

ProgressReport ProgressOf(const JsonFields& fields) {
    ProgressReport report;
    report.percent = int(NumberOf(fields, "percent", 0));
    report.sent = NumberOf(fields, "sent", -1);
    report.total = NumberOf(fields, "total", -1);
    report.bytesPerSecond = DecimalOf(fields, "bytesPerSecond");
    report.secondsLeft = DecimalOf(fields, "secondsLeft");
    return report;
}

}  // namespace

bool IsCompletionText(const std::string& text) {
    return text == kCompletedText;
}

Station::Station(StationSetup setup, EventSink& out) : m_setup(std::move(setup)), m_out(out) {}

void Station::OnInterrupt() {
    if (m_stop.exchange(true)) return;
    if (m_childRunning.load()) m_out.Notice("Ctrl-C: the station stops after this card");
}

void Station::Forward(const std::string& line, CardResult& result, bool& sawCard) {
    JsonFields fields;
    if (!ParseJsonObject(line, fields)) {
        m_out.Notice(line);  // not an event: said as it stands
        return;
    }
    const std::string event = TextOf(fields, "event");
    if (event == "label") {
        m_out.Label(TextOf(fields, "text"));
    } else if (event == "version") {
        sawCard = true;
        result.version = TextOf(fields, "version");
        m_out.Version(result.version, TextOf(fields, "text"));
    } else if (event == "image") {
        m_out.Image(TextOf(fields, "path"));
    } else if (event == "progress") {
        m_out.Progress(ProgressOf(fields));
    } else if (event == "box") {
        result.result = TextOf(fields, "text");
        m_out.Box(TextOf(fields, "caption"), TextOf(fields, "icon"), result.result);
    } else if (event == "question") {
        m_out.Question(TextOf(fields, "text"), TextOf(fields, "answer") == "yes",
                       TextOf(fields, "by"));
    } else if (event == "trace") {
        m_out.Trace(TextOf(fields, "text"));
    } else if (event == "notice") {
        m_out.Notice(TextOf(fields, "text"));
    }
    // "end": the child's exit code is taken from the child itself.
}

bool Station::RunCard(int card, CardResult& result) {
    m_out.BeginCard(card);
    result.card = card;
    const double start = SteadySeconds();
    ChildProcess child;
    std::string error;
    m_childRunning = true;
    if (!child.Start(m_setup.program, m_setup.childArguments(card), error)) {
        m_childRunning = false;
        result.result = error;
        result.exitCode = 1;
        return true;
    }
    bool sawCard = false;
    for (std::string line; child.ReadLine(line);) Forward(line, result, sawCard);
    result.exitCode = child.Wait();
    m_childRunning = false;
    result.seconds = SteadySeconds() - start;
    result.completed = result.exitCode == 0 && IsCompletionText(result.result);
    if (result.exitCode == kExitInterrupted) {
        result.result = kInterruptedResult;
        return sawCard;  // a Ctrl-C while waiting for a card ends no card
    }
    return true;
}

void Station::WaitUntilCardRemoved() {
    if (!m_setup.cardPresent()) return;
    m_out.Notice("take the card out; the next card is upgraded once it is plugged in");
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
        if (m_setup.count != 0 && card == m_setup.count) break;
        WaitUntilCardRemoved();
    }
    m_out.Summary(results);
    bool allCompleted = !results.empty();
    for (const CardResult& result : results) allCompleted = allCompleted && result.completed;
    const int exitCode = allCompleted ? 0 : 1;
    m_out.End(exitCode);
    return exitCode;
}

}  // namespace cli
