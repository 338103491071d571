#pragma once
// What one run tells, as the front end hears it from the window logic; the human lines and
// the JSON lines are two renderings of the same events.

#include <cstdint>
#include <string>
#include <vector>

#include "station/CardRecorder.h"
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
    std::string outcome;  // the upgrade's outcome word; empty when the child said none
};

// What the core decided for the card beside what it shows, as far as it has got.
using RunFacts = station::CardFacts;

// How a run ended: the tool's exit code, and for one upgrade its outcome and the code the
// window would have ended the process with.
struct RunEnd {
    RunEnd(int code = 0) : exitCode(code) {}  // a run that is no upgrade: the code alone
    int exitCode = 0;
    std::string outcome;      // OutcomeWord's; empty: not an upgrade
    int replyCode = -1;       // the card's reply code of a device or final reply error
    int windowExitCode = -1;  // -1: the window would not have ended (the front end ended it)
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
    // Each time one of the facts changes: all of them so far. Not shown to people.
    virtual void Facts(const RunFacts& /*facts*/) {}
    // A message box, answered OK. `icon`: "warning", "stop", "information" or "none".
    virtual void Box(const std::string& caption, const std::string& icon,
                     const std::string& text) = 0;
    // The date question and its answer; `by`: "terminal", "--yes", "--no", "no terminal".
    virtual void Question(const std::string& text, bool goOn, const std::string& by) = 0;
    // A line of the trace output, the hidden status line's texts among them (--trace only).
    virtual void Trace(const std::string& line) = 0;
    // What the front end itself has to say (Ctrl-C, a closed output, station steps).
    virtual void Notice(const std::string& text) = 0;
    // What the front end says on a signal, on a line of its own; `last`: the process ends
    // with it, and no progress line is drawn again.
    virtual void SignalNotice(const std::string& text, bool /*last*/) { Notice(text); }
    // The window's title and first texts, before the upgrade starts: once per run, and once
    // per station.
    virtual void Banner(const std::string& text) = 0;
    // Station mode: the next card's upgrade begins (what follows belongs to it), a card's
    // result, and the totals.
    virtual void BeginCard(int card) = 0;
    virtual void CardEnded(const CardResult& result) = 0;
    // `asked`: the number of cards asked for, 0 for until stopped.
    virtual void Summary(const std::vector<CardResult>& cards, uint32_t asked) = 0;
    // The last event of a run.
    virtual void End(const RunEnd& end) = 0;
};

}  // namespace cli
