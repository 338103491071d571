#pragma once
// How much of a transfer is sent, as the whole percentage the bars show: the one rule for the
// transfer's progress messages and for whoever shows bytes sent of a total.

#include <climits>
#include <cmath>
#include <cstdint>

// Truncated toward zero; saturated so that a header whose lengths disagree cannot overflow.
// Nothing of nothing is 0.
inline int PercentageSent(int64_t sent, int64_t total) {
    const double percent = double(sent) / double(total) * 100.0;
    if (std::isnan(percent)) return 0;
    if (percent >= double(INT_MAX)) return INT_MAX;
    if (percent <= double(INT_MIN)) return INT_MIN;
    return int(percent);
}
