#pragma once
// What one run tells, as the front end hears it from the window logic; the human lines and
// the JSON lines are two renderings of the same events.

#include <cstdint>
#include <string>
#include <vector>

#include "upgrade/Progress.h"

namespace cli {

// One card's line in station mode's summary.
struct CardResult {
    int card = 0;         // from 1
    std::string version;  // the card's hardware version; empty when it was not read
    std::string result;   // the last message, one line
    int exitCode = 0;
    bool completed = false;  // the upgrade completed
    double seconds = 0;
};

class EventSink {
  public:
    virtual ~EventSink() = default;

    // The main label.
    virtual void Label(const std::string& text) = 0;
    // The card's hardware version, and the label's text that shows it.
    virtual void Version(const std::string& version, const std::string& labelText) = 0;
    // The image the upgrade takes.
    virtual void Image(const std::string& path) = 0;
    virtual void Progress(const ProgressReport& report) = 0;
    // A message box, answered OK. `icon`: "warning", "stop", "information" or "none".
    virtual void Box(const std::string& caption, const std::string& icon,
                     const std::string& text) = 0;
    // The date question and its answer; `by`: "terminal", "--yes", "--no", "no terminal".
    virtual void Question(const std::string& text, bool goOn, const std::string& by) = 0;
    // A line of the trace output, the hidden status line's texts among them (--trace only).
    virtual void Trace(const std::string& line) = 0;
    // What the front end itself has to say (Ctrl-C, a closed output, station steps).
    virtual void Notice(const std::string& text) = 0;
    // Station mode: the next card's upgrade begins (what follows belongs to it), a card's
    // result, and the totals.
    virtual void BeginCard(int card) = 0;
    virtual void CardEnded(const CardResult& result) = 0;
    virtual void Summary(const std::vector<CardResult>& cards) = 0;
    // The last event of a run.
    virtual void End(int exitCode) = 0;
};

}  // namespace cli
