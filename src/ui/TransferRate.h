#pragma once
// Speed and time left of one transfer, from the moments its progress was reported: the
// average over the last few seconds, so that one slow or quick datagram does not make the
// numbers jump. The caller passes the moments in; nothing here reads a clock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace ui {

// A moment on any steady clock, counted from any fixed start (the front end's
// steady_clock::now().time_since_epoch(), a test's own numbers).
using Moment = std::chrono::milliseconds;

class TransferRate {
  public:
    // The average is taken over at least this span, and said only once this much has passed.
    static constexpr Moment kWindow{3000};
    static constexpr Moment kMinSpan{1000};

    // Bytes sent so far at `at`. A moment before the last one is ignored; fewer bytes than
    // before mean a new transfer, which starts the measurement again.
    void Add(Moment at, int64_t sent);
    // Forgets every report.
    void Reset() { m_samples.clear(); }

    // Unknown until the reports span kMinSpan.
    std::optional<int64_t> BytesPerSecond() const;
    // Whole seconds, rounded up; 0 once `total` is reached; unknown while the speed is
    // unknown or nothing moves.
    std::optional<int64_t> SecondsLeft(int64_t total) const;

    bool Empty() const { return m_samples.empty(); }
    Moment LastMoment() const { return m_samples.back().at; }
    int64_t LastSent() const { return m_samples.back().sent; }

  private:
    struct Sample {
        Moment at;
        int64_t sent;
    };
    // The span the average covers: from the front (the newest sample at least kWindow old,
    // or the first) to the back.
    Moment Span() const { return m_samples.back().at - m_samples.front().at; }
    int64_t Moved() const { return m_samples.back().sent - m_samples.front().sent; }

    std::deque<Sample> m_samples;
};

}  // namespace ui
