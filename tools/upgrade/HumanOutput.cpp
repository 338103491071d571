#include "upgrade/HumanOutput.h"

#include <cstdarg>
#include <cstdio>

#include "upgrade/Texts.h"

namespace cli {
namespace {

// The attribute lets GCC and Clang check the arguments against the format; it needs this separate
// declaration because GCC refuses it on a definition.
std::string Row(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Row(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as control
        // characters; the cast lets UTF-8 text through unchanged. ESC (0x1B) comes out as the four
        // characters \x1b.
        const auto byte = uint8_t(c);
        if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", unsigned(byte));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

HumanOutput::HumanOutput(TextOutput& out, Stamp stamp)
    : m_out(out), m_stamp(std::move(stamp)), m_terminal(out.IsTerminal()) {}

void HumanOutput::Write(const std::string& text) {
    m_out.Write(text);
}

void HumanOutput::ClearProgress() {
    if (m_progressShown == 0) return;
    // Appended in place: GCC 12 at -O3 takes a text put before a string for an overlapping
    // copy (-Wrestrict, a false alarm).
    std::string blank = "\r";
    blank.append(m_progressShown, ' ');
    blank += '\r';
    Write(blank);
    m_progressShown = 0;
}

void HumanOutput::Lines(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string head = m_stamp() + " " + m_cardPrefix;
    std::string out = m_promptOpen ? "\n" : "";  // an open prompt's line ends first
    bool first = true;
    for (const std::string& line : SplitLines(text)) {
        out += (first ? head : std::string(head.size(), ' ')) + Printable(line) + "\n";
        first = false;
    }
    const bool redraw = m_progressShown > 0;
    ClearProgress();
    m_promptOpen = false;
    Write(out);
    if (redraw) {
        Write(m_progressText);
        m_progressShown = m_progressText.size();
    }
}

void HumanOutput::Label(const std::string& text) {
    Lines(text);
}

void HumanOutput::Version(const std::string& /*version*/, const std::string& labelText) {
    Lines(labelText);
}

void HumanOutput::Image(const std::string& path) {
    Lines(Text(TextId::ImageLine, {path}));
}

void HumanOutput::Progress(const ProgressReport& report) {
    if (!m_terminal) {
        // Integer division: 50 to 59 % are all step 5, and only the first report among them is
        // written. m_lastStep starts at -1, so a report of 0 % counts as a new step.
        const int step = report.percent / 10;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (step <= m_lastStep) return;
            m_lastStep = step;
        }
        Lines(ProgressStepText(report));
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_progressFinished) return;
    const std::string line = ProgressLine(report, m_out.Columns());
    std::string out = "\r" + line;
    // A shorter line would leave the old one's tail on screen: going from 60 to 55 characters adds
    // 5 blanks.
    if (line.size() < m_progressShown) out += std::string(m_progressShown - line.size(), ' ');
    Write(out);
    m_progressText = line;
    m_progressShown = line.size();
    if (report.percent >= 100) {  // done: the line stays as the last word on it
        Write("\n");
        m_progressShown = 0;
        m_progressFinished = true;
    }
}

void HumanOutput::Box(const std::string& caption, const std::string& /*icon*/,
                      const std::string& text) {
    Lines("[" + caption + "] " + text);
}

void HumanOutput::Question(const std::string& text, bool goOn, const std::string& by) {
    Lines(Text(TextId::DateQuestionLine, {text, Text(goOn ? TextId::Yes : TextId::No), by}));
}

void HumanOutput::Prompt(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nothing redraws the progress line after the prompt; it returns with the next report.
    ClearProgress();
    Write(m_stamp() + " " + m_cardPrefix + Printable(text) + " [y/N] ");
    m_promptOpen = true;
}

void HumanOutput::PromptAnswered() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_promptOpen = false;
}

void HumanOutput::Trace(const std::string& line) {
    Lines("trace: " + line);
}

void HumanOutput::Notice(const std::string& text) {
    Lines(text);
}

void HumanOutput::Banner(const std::string& text) {
    Lines(text);
}

void HumanOutput::SignalNotice(const std::string& text, bool last) {
    {
        // The terminal may have echoed ^C where the cursor stands: the line starts afresh.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_terminal && m_progressShown == 0 && !m_promptOpen) Write("\r");
        if (last) {
            ClearProgress();
            m_progressFinished = true;  // nothing is drawn under the last word
        }
    }
    Lines(text);
}

void HumanOutput::BeginCard(int card) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cardPrefix.clear();
        m_lastStep = -1;
        m_progressFinished = false;
    }
    Lines(Text(TextId::WaitingForCard, {std::to_string(card)}));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cardPrefix = Text(TextId::CardPrefix, {std::to_string(card)});
}

void HumanOutput::CardEnded(const CardResult& result) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cardPrefix.clear();
    }
    Lines(Text(result.completed ? TextId::CardCompleted : TextId::CardFailed,
               {std::to_string(result.card), FormatDuration(result.seconds),
                std::to_string(result.exitCode)}));
}

void HumanOutput::Summary(const std::vector<CardResult>& cards, uint32_t asked) {
    std::string table = Text(TextId::SummaryHeader);
    int completed = 0;
    double seconds = 0;
    for (const CardResult& card : cards) {
        table += Row("%4d  %-8s  %4d  %7s  %s\n", card.card,
                     card.version.empty() ? "-" : Printable(card.version).c_str(), card.exitCode,
                     FormatDuration(card.seconds).c_str(), Printable(OneLine(card.result)).c_str());
        completed += card.completed ? 1 : 0;
        seconds += card.seconds;
    }
    const size_t count = cards.size();
    table += Text(count == 1 ? TextId::TotalsOneCard : TextId::TotalsCards,
                  {std::to_string(count), std::to_string(completed),
                   std::to_string(count - size_t(completed)), FormatDuration(seconds)});
    if (asked > count) {
        table +=
            Text(TextId::TotalsNotDone, {std::to_string(asked), std::to_string(asked - count)});
    }
    table += "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearProgress();
    Write(table);
}

void HumanOutput::End(const RunEnd& end) {
    {
        // The last progress line stays as it was, and the terminal gets its line back.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_progressShown > 0) Write("\n");
        m_progressShown = 0;
    }
    Lines(Text(TextId::ExitCodeLine, {std::to_string(end.exitCode)}));
}

}  // namespace cli
