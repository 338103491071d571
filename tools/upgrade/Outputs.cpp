#include "upgrade/Outputs.h"

#include "upgrade/Texts.h"

namespace cli {

GuardedOutput::GuardedOutput(TextOutput& out, TextOutput* fallback, std::function<void()> onGone)
    : m_out(out), m_fallback(fallback), m_onGone(std::move(onGone)) {}

bool GuardedOutput::Write(const std::string& text) {
    // The text whose write failed is not dropped: it goes on to the fallback in the same call,
    // after onGone has had its say.
    if (!m_gone.load() && m_out.Write(text)) return true;
    // The exchange lets just one caller see false, so onGone runs once even when two threads fail
    // together.
    if (!m_gone.exchange(true) && m_onGone) m_onGone();
    return m_fallback != nullptr && m_fallback->Write(text);
}

Outputs::Outputs(const CliOptions& options, TextOutput& out, TextOutput& err)
    : m_trace(options.trace),
      m_err(err, nullptr, [&out] { out.Write(Text(TextId::ErrClosed)); }),
      // Human lines on stdout fall back to stderr; JSON lines are not mixed into it.
      m_out(out, options.json ? nullptr : &m_err, [this] { m_err.Write(Text(TextId::OutClosed)); }),
      m_prompt(options.json || !out.IsTerminal() ? m_err : m_out),
      m_promptOnHuman(!options.quiet && (options.json || out.IsTerminal())) {
    if (options.json) m_json = std::make_unique<JsonOutput>(m_out);
    if (!options.quiet) m_human = std::make_unique<HumanOutput>(options.json ? m_err : m_out);
}

void Outputs::Each(const std::function<void(EventSink&)>& call) {
    if (m_json) call(*m_json);
    if (m_human) call(*m_human);
    if (m_extra) call(*m_extra);
}

void Outputs::Label(const std::string& text) {
    Each([&](EventSink& s) { s.Label(text); });
}
void Outputs::Version(const std::string& version, const std::string& labelText) {
    Each([&](EventSink& s) { s.Version(version, labelText); });
}
void Outputs::Image(const std::string& path) {
    Each([&](EventSink& s) { s.Image(path); });
}
void Outputs::Progress(const ProgressReport& report) {
    Each([&](EventSink& s) { s.Progress(report); });
}
void Outputs::Facts(const RunFacts& facts) {
    Each([&](EventSink& s) { s.Facts(facts); });
}

void Outputs::Box(const std::string& caption, const std::string& icon, const std::string& text) {
    Each([&](EventSink& s) { s.Box(caption, icon, text); });
}
void Outputs::Question(const std::string& text, bool goOn, const std::string& by) {
    Each([&](EventSink& s) { s.Question(text, goOn, by); });
}
void Outputs::Trace(const std::string& line) {
    if (m_trace) Each([&](EventSink& s) { s.Trace(line); });
}
void Outputs::Notice(const std::string& text) {
    Each([&](EventSink& s) { s.Notice(text); });
}
void Outputs::SignalNotice(const std::string& text, bool last) {
    Each([&](EventSink& s) { s.SignalNotice(text, last); });
}
void Outputs::Banner(const std::string& text) {
    Each([&](EventSink& s) { s.Banner(text); });
}
void Outputs::BeginCard(int card) {
    Each([&](EventSink& s) { s.BeginCard(card); });
}
void Outputs::CardEnded(const CardResult& result) {
    Each([&](EventSink& s) { s.CardEnded(result); });
}
void Outputs::Summary(const std::vector<CardResult>& cards, uint32_t asked) {
    Each([&](EventSink& s) { s.Summary(cards, asked); });
}
void Outputs::End(const RunEnd& end) {
    Each([&](EventSink& s) { s.End(end); });
}

void Outputs::Prompt(const std::string& text) {
    // On the human output's own stream the prompt takes the progress line off first.
    if (m_promptOnHuman) {
        // m_human is not null here: m_promptOnHuman is true only without quiet, the condition
        // under which it is made.
        m_human->Prompt(text);
    } else {
        m_prompt.Prompt(text);
    }
}

void Outputs::PromptAnswered() {
    // Takes the same branch as Prompt, so the open-prompt flag is cleared on the object that set
    // it.
    if (m_promptOnHuman) {
        m_human->PromptAnswered();
    } else {
        m_prompt.PromptAnswered();
    }
}

}  // namespace cli
