#pragma once
// The outputs of one run, as the options choose them: the human lines on stdout, or the JSON
// lines on stdout and the human lines on stderr; and what happens when one of them goes away.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "upgrade/CliOptions.h"
#include "upgrade/Console.h"
#include "upgrade/Events.h"
#include "upgrade/HumanOutput.h"
#include "upgrade/JsonOutput.h"

namespace cli {

// A stream that may go away under the tool (a reader that closed the pipe, a terminal that
// was hung up): the first failed write calls `onGone` once, and later writes go to the
// fallback, or nowhere, so that the upgrade goes on whatever becomes of its output.
class GuardedOutput : public TextOutput {
  public:
    GuardedOutput(TextOutput& out, TextOutput* fallback, std::function<void()> onGone);
    bool Write(const std::string& text) override;
    bool IsTerminal() const override { return m_out.IsTerminal(); }
    int Columns() const override { return m_out.Columns(); }
    bool Gone() const { return m_gone.load(); }

  private:
    TextOutput& m_out;
    TextOutput* m_fallback;
    std::function<void()> m_onGone;
    std::atomic<bool> m_gone{false};
};

// Every event to every chosen output.
class Outputs : public EventSink {
  public:
    // `out` is stdout, `err` stderr (tests give their own).
    Outputs(const CliOptions& options, TextOutput& out, TextOutput& err);

    void Label(const std::string& text) override;
    void Version(const std::string& version, const std::string& labelText) override;
    void Image(const std::string& path) override;
    void Progress(const ProgressReport& report) override;
    void Facts(const RunFacts& facts) override;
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

    // The question's prompt on the terminal the answer is read from: the human output when
    // it is a terminal, else stderr.
    void Prompt(const std::string& text);
    void PromptAnswered();

    // A further sink of every event (the card log's), from now on; `sink` outlives this.
    void AddSink(EventSink* sink) { m_extra = sink; }

  private:
    void Each(const std::function<void(EventSink&)>& call);

    const bool m_trace;
    GuardedOutput m_err;
    GuardedOutput m_out;
    std::unique_ptr<HumanOutput> m_human;
    std::unique_ptr<JsonOutput> m_json;
    EventSink* m_extra = nullptr;
    HumanOutput m_prompt;        // where the question is asked
    const bool m_promptOnHuman;  // the human output's stream is that place
};

}  // namespace cli
