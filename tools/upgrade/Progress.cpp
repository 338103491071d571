/*
 * Turns raw byte counts into speed and time left, and formats them for the terminal or for plain
 * output. ProgressMeter::Update keeps the first usable report as its starting point and compares
 * later ones with it, so it needs one meter per download and a clock that never runs back.
 * ProgressLine and ProgressStepText build their text from the same three helpers, which give an
 * empty string for a value below zero. ParseSentBytes goes the other way and reads the counts out
 * of a status text.
 */
#include "upgrade/Progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

constexpr int kBarWidth = 20;
constexpr int kBarMinColumns = 72;  // below this the bar is left out

// "1.43 MiB of 3.40 MiB", or what is known of it.
std::string SentOfTotal(const ProgressReport& report) {
    if (report.sent < 0) return "";
    if (report.total < 0) return FormatBytes(report.sent);
    return FormatBytes(report.sent) + " of " + FormatBytes(report.total);
}

std::string Speed(const ProgressReport& report) {
    return report.bytesPerSecond < 0 ? "" : FormatBytes(int64_t(report.bytesPerSecond)) + "/s";
}

std::string TimeLeft(const ProgressReport& report) {
    // Rounded up: "0:00 left" only at the end.
    return report.secondsLeft < 0 ? "" : FormatDuration(std::ceil(report.secondsLeft)) + " left";
}

// An empty part adds no separator either, so an unknown speed leaves no gap between the byte
// counts and the time left.
void Append(std::string& out, const std::string& part, const char* separator) {
    if (part.empty()) return;
    if (!out.empty()) out += separator;
    out += part;
}

std::string Bar(int percent) {
    const int clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // Integer division rounds down: 42 % fills 8 of the 20 places, 99 % fills 19, and the bar is
    // full only from 100 % on.
    const int filled = clamped * kBarWidth / 100;
    // Appended in place: GCC 12 at -O3 takes `"[" + std::string(...)` for an overlapping copy
    // (-Wrestrict, a false alarm).
    std::string bar = "[";
    bar.append(size_t(filled), '#');
    bar.append(size_t(kBarWidth - filled), ' ');
    bar += ']';
    return bar;
}

std::string Percent(int percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    return text;
}

}  // namespace

ProgressReport ProgressMeter::Update(int percent, int64_t sent, int64_t total, double now) {
    ProgressReport report{percent, sent, total, -1, -1};
    if (sent < 0) return report;
    if (!m_started) {
        m_started = true;
        m_startTime = now;
        m_startSent = sent;
        return report;
    }
    const double span = now - m_startTime;
    // Too short a span would give a wild speed, and a count below the first one a negative speed;
    // both stay at -1.
    if (span < kMinSpan || sent < m_startSent) return report;
    report.bytesPerSecond = double(sent - m_startSent) / span;
    // A total of -1 fails the first test, since `sent` is not negative here, and the second
    // prevents a division by zero. With 1 MiB sent at 10 s and 3 MiB of 4 MiB at 12 s, the speed
    // is 1 MiB/s and 1 s is left.
    if (total >= sent && report.bytesPerSecond > 0) {
        report.secondsLeft = double(total - sent) / report.bytesPerSecond;
    }
    return report;
}

std::string FormatBytes(int64_t bytes) {
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    } else if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.0f KiB", double(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.2f MiB", double(bytes) / (1024.0 * 1024.0));
    }
    return text;
}

std::string FormatDuration(double seconds) {
    // 3723 s gives 1, 62 % 60 = 2 and 3, so "1:02:03".
    const long long whole = seconds <= 0 ? 0 : std::llround(seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string ProgressLine(const ProgressReport& report, int columns) {
    std::string line = Percent(report.percent);
    if (columns <= 0 || columns >= kBarMinColumns) {
        line += ' ';
        line += Bar(report.percent);
    }
    std::string details;
    Append(details, SentOfTotal(report), "  ");
    Append(details, Speed(report), "  ");
    Append(details, TimeLeft(report), "  ");
    Append(line, details, " ");
    if (columns > 0 && line.size() >= size_t(columns)) line.resize(size_t(columns - 1));
    return line;
}

std::string ProgressStepText(const ProgressReport& report) {
    std::string details;
    Append(details, SentOfTotal(report), ", ");
    Append(details, Speed(report), ", ");
    Append(details, TimeLeft(report), ", ");
    std::string text = "progress " + std::to_string(report.percent) + "%";
    if (!details.empty()) text += " (" + details + ")";
    return text;
}

bool ParseSentBytes(const std::string& status, int64_t& sent, int64_t& total) {
    long long s = 0, t = 0;
    int end = 0;
    // %n stores the bytes matched so far and is not counted in the result, hence 2. If the text
    // after the second number differs, `end` stays 0; if more text follows, `end` falls short of
    // the size. Both are refused, with `sent` and `total` untouched.
    if (std::sscanf(status.c_str(), "下载数据.....(已下载%lld字节[共%lld字节])%n", &s, &t, &end) !=
            2 ||
        size_t(end) != status.size()) {
        return false;
    }
    sent = s;
    total = t;
    return true;
}

}  // namespace cli
