#pragma once
// The lines for people: each event a line with the time; on a terminal the download's
// progress is one line redrawn in place, elsewhere a line at each step of 10 %.

#include <functional>
#include <mutex>
#include <string>

#include "station/TextLines.h"
#include "upgrade/Console.h"
#include "upgrade/Events.h"

namespace cli {

class HumanOutput : public EventSink {
  public:
    using Stamp = std::function<std::string()>;
    explicit HumanOutput(TextOutput& out, Stamp stamp = TimeStamp);

    void Label(const std::string& text) override;
    void Version(const std::string& version, const std::string& labelText) override;
    void Image(const std::string& path) override;
    void Progress(const ProgressReport& report) override;
    void Box(const std::string& caption, const std::string& icon, const std::string& text) override;
    void Question(const std::string& text, bool goOn, const std::string& by) override;
    void Trace(const std::string& line) override;
    void Notice(const std::string& text) override;
    void SignalNotice(const std::string& text, bool last) override;
    void Banner(const std::string& text) override;
    void BeginCard(int card) override;
    void CardEnded(const CardResult& result) override;
    void Summary(const std::vector<CardResult>& cards, uint32_t asked) override;
    void End(const RunEnd& end) override;

    // The question's prompt, on a terminal: "<text> [y/N] " on a line of its own, which the
    // answer's Enter ends; until then a line written ends it first (a Ctrl-C at the prompt).
    void Prompt(const std::string& text);
    void PromptAnswered();

  private:
    // Writes `text` (which may hold \r\n line breaks) as lines with the time stamp, the
    // continuation lines indented under the first.
    void Lines(const std::string& text);
    // Takes the progress line off the terminal before other text is written.
    void ClearProgress();
    void Write(const std::string& text);

    TextOutput& m_out;
    Stamp m_stamp;
    const bool m_terminal;
    std::mutex m_mutex;
    std::string m_cardPrefix;         // "card 2: " in station mode
    size_t m_progressShown = 0;       // terminal: length of the progress line on screen, 0: none
    std::string m_progressText;       // terminal: the line last drawn
    bool m_promptOpen = false;        // the prompt's line waits for its answer
    bool m_progressFinished = false;  // terminal: 100 % drawn, the line left standing
    int m_lastStep = -1;              // plain: the last 10 % step written
};

// A text as a terminal line shows it: control characters other than the line breaks the
// caller splits on are written as \xNN, so that a card's reply cannot drive the terminal.
std::string Printable(const std::string& text);
using station::OneLine;
using station::SplitLines;

}  // namespace cli
