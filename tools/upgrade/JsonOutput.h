#pragma once
// --json: every event as one JSON object on a line of its own, e.g.
//   {"event":"label","time":"12:00:01.234","text":"设备检测中..."}
// Every object has "event" and "time"; in station mode also "card" from the card's start on.

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "upgrade/Console.h"
#include "upgrade/Events.h"

namespace cli {

// `object` as one line of --json, without its line end: its keys in the order they were set,
// and bytes that are not UTF-8 (a card's reply may hold any) as U+FFFD, so that the line is
// valid JSON whatever a card sends.
std::string JsonLine(const nlohmann::ordered_json& object);

class JsonOutput : public EventSink {
  public:
    using Stamp = std::function<std::string()>;
    explicit JsonOutput(TextOutput& out, Stamp stamp = TimeStamp);

    void Label(const std::string& text) override;
    void Version(const std::string& version, const std::string& labelText) override;
    void Image(const std::string& path) override;
    void Progress(const ProgressReport& report) override;
    void Facts(const RunFacts& facts) override;
    void Box(const std::string& caption, const std::string& icon, const std::string& text) override;
    void Question(const std::string& text, bool goOn, const std::string& by) override;
    void Trace(const std::string& line) override;
    void Notice(const std::string& text) override;
    void Banner(const std::string& text) override;
    void BeginCard(int card) override;
    void CardEnded(const CardResult& result) override;
    void Summary(const std::vector<CardResult>& cards, uint32_t asked) override;
    void End(const RunEnd& end) override;

  private:
    nlohmann::ordered_json Begin(const char* event);
    void Emit(const nlohmann::ordered_json& object);

    TextOutput& m_out;
    Stamp m_stamp;
    std::mutex m_mutex;
    int m_card = 0;
};

}  // namespace cli
