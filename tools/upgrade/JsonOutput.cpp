#include "upgrade/JsonOutput.h"

namespace cli {
namespace {

using nlohmann::ordered_json;

void AddCard(ordered_json& object, const CardResult& card) {
    object["card"] = card.card;
    object["version"] = card.version;
    object["result"] = card.result;
    object["completed"] = card.completed;
    object["outcome"] = card.outcome;
    object["exitCode"] = card.exitCode;
    object["seconds"] = card.seconds;
}

}  // namespace

std::string JsonLine(const ordered_json& object) {
    return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

JsonOutput::JsonOutput(TextOutput& out, Stamp stamp) : m_out(out), m_stamp(std::move(stamp)) {}

ordered_json JsonOutput::Begin(const char* event) {
    ordered_json object = {{"event", event}, {"time", m_stamp()}};
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_card > 0) object["card"] = m_card;
    return object;
}

void JsonOutput::Emit(const ordered_json& object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_out.Write(JsonLine(object) + "\n");
}

void JsonOutput::Label(const std::string& text) {
    ordered_json object = Begin("label");
    object["text"] = text;
    Emit(object);
}

void JsonOutput::Version(const std::string& version, const std::string& labelText) {
    ordered_json object = Begin("version");
    object["version"] = version;
    object["text"] = labelText;
    Emit(object);
}

void JsonOutput::Image(const std::string& path) {
    ordered_json object = Begin("image");
    object["path"] = path;
    Emit(object);
}

void JsonOutput::Progress(const ProgressReport& report) {
    ordered_json object = Begin("progress");
    object["percent"] = report.percent;
    if (report.sent >= 0) object["sent"] = report.sent;
    if (report.total >= 0) object["total"] = report.total;
    if (report.bytesPerSecond >= 0) object["bytesPerSecond"] = report.bytesPerSecond;
    if (report.secondsLeft >= 0) object["secondsLeft"] = report.secondsLeft;
    Emit(object);
}

void JsonOutput::Facts(const RunFacts& facts) {
    ordered_json object = Begin("facts");
    object["atPort"] = facts.atPort;
    object["usbLocation"] = facts.usbLocation;
    object["downloadPort"] = facts.downloadPort;
    object["configFile"] = facts.configFile;
    object["imageFile"] = facts.imageFile;
    object["imageSize"] = facts.imageSize;
    object["imageCrc"] = facts.imageCrc;
    Emit(object);
}

void JsonOutput::Box(const std::string& caption, const std::string& icon, const std::string& text) {
    ordered_json object = Begin("box");
    object["caption"] = caption;
    object["icon"] = icon;
    object["text"] = text;
    object["answer"] = "OK";
    Emit(object);
}

void JsonOutput::Question(const std::string& text, bool goOn, const std::string& by) {
    ordered_json object = Begin("question");
    object["text"] = text;
    object["answer"] = goOn ? "yes" : "no";
    object["by"] = by;
    Emit(object);
}

void JsonOutput::Trace(const std::string& line) {
    ordered_json object = Begin("trace");
    object["text"] = line;
    Emit(object);
}

void JsonOutput::Notice(const std::string& text) {
    ordered_json object = Begin("notice");
    object["text"] = text;
    Emit(object);
}

void JsonOutput::Banner(const std::string& text) {
    ordered_json object = Begin("banner");
    object["text"] = text;
    Emit(object);
}

void JsonOutput::BeginCard(int card) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before Begin, so the "card" event already carries the new number.
        m_card = card;
    }
    Emit(Begin("card"));
}

void JsonOutput::CardEnded(const CardResult& result) {
    ordered_json object = {{"event", "card-end"}, {"time", m_stamp()}};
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
    ordered_json object = Begin("summary");
    object["cards"] = cards.size();
    object["completed"] = completed;
    object["failed"] = int64_t(cards.size()) - completed;
    object["asked"] = asked;
    object["notDone"] = asked > cards.size() ? int64_t(asked - cards.size()) : 0;
    object["seconds"] = seconds;
    Emit(object);
}

void JsonOutput::End(const RunEnd& end) {
    ordered_json object = Begin("end");
    object["exitCode"] = end.exitCode;
    if (!end.outcome.empty()) object["outcome"] = end.outcome;
    if (end.replyCode >= 0) object["replyCode"] = end.replyCode;
    if (end.windowExitCode >= 0) object["windowExitCode"] = end.windowExitCode;
    Emit(object);
}

}  // namespace cli
