#include "upgrade/JsonOutput.h"

namespace cli {
namespace {

void AddCard(JsonObject& object, const CardResult& card) {
    object.Number("card", card.card)
        .Text("version", card.version)
        .Text("result", card.result)
        .Flag("completed", card.completed)
        .Text("outcome", card.outcome)
        .Number("exitCode", card.exitCode)
        .Decimal("seconds", card.seconds);
}

}  // namespace

JsonOutput::JsonOutput(TextOutput& out, Stamp stamp) : m_out(out), m_stamp(std::move(stamp)) {}

JsonObject JsonOutput::Begin(const char* event) {
    JsonObject object;
    object.Text("event", event).Text("time", m_stamp());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_card > 0) object.Number("card", m_card);
    return object;
}

void JsonOutput::Emit(const JsonObject& object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_out.Write(object.Line() + "\n");
}

void JsonOutput::Label(const std::string& text) {
    Emit(Begin("label").Text("text", text));
}

void JsonOutput::Version(const std::string& version, const std::string& labelText) {
    Emit(Begin("version").Text("version", version).Text("text", labelText));
}

void JsonOutput::Image(const std::string& path) {
    Emit(Begin("image").Text("path", path));
}

void JsonOutput::Progress(const ProgressReport& report) {
    JsonObject object = Begin("progress");
    object.Number("percent", report.percent);
    if (report.sent >= 0) object.Number("sent", report.sent);
    if (report.total >= 0) object.Number("total", report.total);
    if (report.bytesPerSecond >= 0) object.Decimal("bytesPerSecond", report.bytesPerSecond);
    if (report.secondsLeft >= 0) object.Decimal("secondsLeft", report.secondsLeft);
    Emit(object);
}

void JsonOutput::Facts(const RunFacts& facts) {
    Emit(Begin("facts")
             .Text("atPort", facts.atPort)
             .Text("usbLocation", facts.usbLocation)
             .Text("downloadPort", facts.downloadPort)
             .Text("configFile", facts.configFile)
             .Text("imageFile", facts.imageFile)
             .Number("imageSize", int64_t(facts.imageSize))
             .Text("imageCrc", facts.imageCrc));
}

void JsonOutput::Box(const std::string& caption, const std::string& icon, const std::string& text) {
    Emit(Begin("box")
             .Text("caption", caption)
             .Text("icon", icon)
             .Text("text", text)
             .Text("answer", "OK"));
}

void JsonOutput::Question(const std::string& text, bool goOn, const std::string& by) {
    Emit(Begin("question").Text("text", text).Text("answer", goOn ? "yes" : "no").Text("by", by));
}

void JsonOutput::Trace(const std::string& line) {
    Emit(Begin("trace").Text("text", line));
}

void JsonOutput::Notice(const std::string& text) {
    Emit(Begin("notice").Text("text", text));
}

void JsonOutput::Banner(const std::string& text) {
    Emit(Begin("banner").Text("text", text));
}

void JsonOutput::BeginCard(int card) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_card = card;
    }
    Emit(Begin("card"));
}

void JsonOutput::CardEnded(const CardResult& result) {
    JsonObject object;
    object.Text("event", "card-end").Text("time", m_stamp());
    AddCard(object, result);
    Emit(object);  // what comes before the next card still belongs to this one
}

void JsonOutput::Summary(const std::vector<CardResult>& cards, uint32_t asked) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_card = 0;  // the summary and the end are the station's
    }
    int completed = 0;
    double seconds = 0;
    for (const CardResult& card : cards) {
        completed += card.completed ? 1 : 0;
        seconds += card.seconds;
    }
    Emit(Begin("summary")
             .Number("cards", int64_t(cards.size()))
             .Number("completed", completed)
             .Number("failed", int64_t(cards.size()) - completed)
             .Number("asked", asked)
             .Number("notDone", asked > cards.size() ? int64_t(asked - cards.size()) : 0)
             .Decimal("seconds", seconds));
}

void JsonOutput::End(const RunEnd& end) {
    JsonObject object = Begin("end");
    object.Number("exitCode", end.exitCode);
    if (!end.outcome.empty()) object.Text("outcome", end.outcome);
    if (end.replyCode >= 0) object.Number("replyCode", end.replyCode);
    if (end.windowExitCode >= 0) object.Number("windowExitCode", end.windowExitCode);
    Emit(object);
}

}  // namespace cli
