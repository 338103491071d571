#include "ui/TransferRate.h"

namespace ui {

void TransferRate::Add(Moment at, int64_t sent) {
    if (!m_samples.empty()) {
        if (at < LastMoment()) return;
        if (sent < LastSent()) m_samples.clear();
    }
    m_samples.push_back({at, sent});
    // Keeps one sample at or beyond the window's edge, so the average spans the whole window.
    while (m_samples.size() >= 2 && m_samples[1].at <= at - kWindow) m_samples.pop_front();
}

std::optional<int64_t> TransferRate::BytesPerSecond() const {
    if (m_samples.empty() || Span() < kMinSpan) return std::nullopt;
    return Moved() * 1000 / Span().count();
}

std::optional<int64_t> TransferRate::SecondsLeft(int64_t total) const {
    if (!BytesPerSecond()) return std::nullopt;
    const int64_t left = total - LastSent();
    if (left <= 0) return 0;
    if (Moved() <= 0) return std::nullopt;
    // left / (moved / span), in milliseconds to seconds, rounded up.
    const int64_t perMille = Moved() * 1000;
    return (left * Span().count() + perMille - 1) / perMille;
}

}  // namespace ui
