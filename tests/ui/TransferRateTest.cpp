// Speed and time left from exact moments: too early to tell, the average over the window,
// rounding, the end reached, a new transfer and moments out of order.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ui/TransferRate.h"

namespace {

using ui::Moment;
using ui::TransferRate;

struct Report {
    int64_t ms;
    int64_t sent;
};

struct RateCase {
    const char* name;
    std::vector<Report> reports;
    int64_t total;
    std::optional<int64_t> bytesPerSecond;
    std::optional<int64_t> secondsLeft;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class TransferRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(TransferRateTest, SaysSpeedAndTimeLeftFromTheReports) {
    const RateCase& c = GetParam();
    TransferRate rate;
    for (const Report& r : c.reports) rate.Add(Moment{r.ms}, r.sent);
    EXPECT_EQ(rate.BytesPerSecond(), c.bytesPerSecond);
    EXPECT_EQ(rate.SecondsLeft(c.total), c.secondsLeft);
}

constexpr std::nullopt_t kUnknown = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Reports, TransferRateTest,
    testing::Values(
        RateCase{"Nothing", {}, 1000, kUnknown, kUnknown},
        RateCase{"OneReport", {{0, 0}}, 1000, kUnknown, kUnknown},
        RateCase{
            "LessThanASecond", {{0, 0}, {500, 50000}, {999, 99900}}, 1000000, kUnknown, kUnknown},
        RateCase{"ASecond", {{0, 0}, {500, 50000}, {1000, 100000}}, 1000000, 100000, 9},
        // 900 bytes left at 1000 B/s, rounded up.
        RateCase{"PartOfASecondLeft", {{0, 0}, {1000, 1000}}, 1900, 1000, 1},
        // The average covers the last three seconds only: 500000 bytes from 1000 to 4000.
        RateCase{"OverTheWindow",
                 {{0, 0}, {1000, 100000}, {2000, 200000}, {3000, 300000}, {4000, 600000}},
                 1000000,
                 166666,
                 3},
        // A gap longer than the window: the sample before it is the window's edge.
        RateCase{"AfterAGap", {{0, 0}, {1000, 100000}, {6000, 200000}}, 1000000, 20000, 40},
        RateCase{"AllSent", {{0, 0}, {1000, 1000}}, 1000, 1000, 0},
        RateCase{"NothingMoves", {{0, 500}, {2000, 500}}, 1000, 0, kUnknown},
        // Fewer bytes than before: a new transfer, measured from its own first report.
        RateCase{"NewTransfer",
                 {{0, 0}, {1000, 100000}, {1500, 10}, {2000, 60}},
                 1000,
                 kUnknown,
                 kUnknown},
        RateCase{
            "MomentBeforeTheLast", {{0, 0}, {1000, 100000}, {900, 200000}}, 1000000, 100000, 9}),
    [](const testing::TestParamInfo<RateCase>& info) { return info.param.name; });

}  // namespace
