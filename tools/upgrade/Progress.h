#pragma once
// The download's progress as the terminal shows it: percentage, bytes sent of the total,
// speed and time left, measured from the reports the window logic gets.

#include <cstdint>
#include <string>

#include "station/Clock.h"

namespace cli {

struct ProgressReport {
    int percent = 0;
    int64_t sent = -1;           // bytes; -1 while unknown
    int64_t total = -1;          // bytes; -1 while unknown
    double bytesPerSecond = -1;  // -1 while too early to tell
    double secondsLeft = -1;     // -1 while unknown
};

// Seconds on a steady clock, for the meter and the timings of station mode.
using station::SteadySeconds;

// Turns reports into speed and time left. Times are seconds on any steady clock.
class ProgressMeter {
  public:
    // `sent` and `total` may be -1 (unknown).
    ProgressReport Update(int percent, int64_t sent, int64_t total, double now);

  private:
    // Speed is measured from the first report on, once this much time has passed.
    static constexpr double kMinSpan = 0.5;
    bool m_started = false;
    double m_startTime = 0;
    int64_t m_startSent = 0;
};

// "3.40 MiB", "812 KiB", "512 B".
std::string FormatBytes(int64_t bytes);
// "0:07", "12:03", "1:02:03", to the nearest second.
std::string FormatDuration(double seconds);

// The one line the terminal redraws: ASCII only, at most `columns` - 1 characters when
// columns > 0 (so that it never wraps), e.g.
// " 42% [########            ] 1.43 MiB of 3.40 MiB  812 KiB/s  0:02 left".
std::string ProgressLine(const ProgressReport& report, int columns);
// What the plain output says at each step of 10 %, e.g.
// "progress 40% (1.36 MiB of 3.40 MiB, 812 KiB/s, 0:02 left)".
std::string ProgressStepText(const ProgressReport& report);

// The bytes of the window logic's status text while data goes out,
// "下载数据.....(已下载%d字节[共%d字节])"; false for any other text.
bool ParseSentBytes(const std::string& status, int64_t& sent, int64_t& total);

}  // namespace cli
