// The download's progress: speed and time left from the reports, and the line that shows them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "upgrade/Progress.h"

namespace {

using cli::ProgressMeter;
using cli::ProgressReport;
using testing::HasSubstr;

// A negative speed or time left means not known yet.
TEST(ProgressMeter, MeasuresTheSpeedFromTheFirstReportOn) {
    ProgressMeter meter;
    const int64_t total = 4 * 1024 * 1024;
    // The first report sets the start; too soon after it nothing is told.
    ProgressReport report = meter.Update(1, 65536, total, 100.0);
    EXPECT_LT(report.bytesPerSecond, 0);
    report = meter.Update(2, 131072, total, 100.2);
    EXPECT_LT(report.bytesPerSecond, 0);
    // 1 MiB in 2 s.
    report = meter.Update(26, 65536 + 1024 * 1024, total, 102.0);
    // Counted from the first report, not the second: 1114112 - 65536 = 1048576 bytes in 102.0 -
    // 100.0 s is 524288 bytes/s. The 3080192 bytes left then take 5.875 s.
    EXPECT_DOUBLE_EQ(report.bytesPerSecond, 512 * 1024);
    EXPECT_DOUBLE_EQ(report.secondsLeft, double(total - 65536 - 1024 * 1024) / (512 * 1024));
    EXPECT_EQ(report.percent, 26);
    EXPECT_EQ(report.total, total);
}

TEST(ProgressMeter, WithoutByteCountsOnlyThePercentageIsKnown) {
    ProgressMeter meter;
    meter.Update(10, -1, -1, 1.0);
    // Eight seconds after the first report, so it is the missing byte counts, not too short a
    // time, that keep the speed unknown.
    const ProgressReport report = meter.Update(50, -1, -1, 9.0);
    EXPECT_EQ(report.percent, 50);
    EXPECT_LT(report.bytesPerSecond, 0);
    EXPECT_LT(report.secondsLeft, 0);
    EXPECT_EQ(cli::ProgressStepText(report), "progress 50%");
}

TEST(ProgressFormat, BytesAndDurations) {
    EXPECT_EQ(cli::FormatBytes(0), "0 B");
    EXPECT_EQ(cli::FormatBytes(1023), "1023 B");
    EXPECT_EQ(cli::FormatBytes(812 * 1024), "812 KiB");
    EXPECT_EQ(cli::FormatBytes(3565577), "3.40 MiB");
    EXPECT_EQ(cli::FormatDuration(0), "0:00");
    // Rounds to the nearest second: 1.2 gives 1 and 1.5 gives 2.
    EXPECT_EQ(cli::FormatDuration(1.2), "0:01");
    EXPECT_EQ(cli::FormatDuration(1.5), "0:02");
    EXPECT_EQ(cli::FormatDuration(723), "12:03");
    EXPECT_EQ(cli::FormatDuration(3723), "1:02:03");
}

TEST(ProgressLine, ShowsPercentageBytesSpeedAndTimeLeftWithoutEverWrapping) {
    // The 2.4 s left show as 0:03 below: the time left is rounded up, unlike in FormatDuration.
    const ProgressReport report{42, 1499136, 3565577, 812.0 * 1024, 2.4};
    // The bar has 20 cells, and 42% of them is 8.4, so 8 are filled. The whole line takes 70
    // characters; without the bar it takes 47, which is why 50 columns drop the bar.
    EXPECT_EQ(cli::ProgressLine(report, 80),
              " 42% [########            ] 1.43 MiB of 3.40 MiB  812 KiB/s  0:03 left");
    EXPECT_EQ(cli::ProgressLine(report, 50), " 42% 1.43 MiB of 3.40 MiB  812 KiB/s  0:03 left");
    // One column stays free, so a single column leaves room for nothing at all.
    for (int columns : {1, 10, 30, 49}) {
        EXPECT_LE(cli::ProgressLine(report, columns).size(), size_t(columns - 1)) << columns;
    }
    EXPECT_EQ(cli::ProgressStepText(report),
              "progress 42% (1.43 MiB of 3.40 MiB, 812 KiB/s, 0:03 left)");
}

TEST(ParseSentBytes, ReadsTheTransfersStatusTextOnly) {
    int64_t sent = 0, total = 0;
    ASSERT_TRUE(
        cli::ParseSentBytes("下载数据.....(已下载1499136字节[共3565577字节])", sent, total));
    EXPECT_EQ(sent, 1499136);
    EXPECT_EQ(total, 3565577);
    // Text cut off within the total, or going on after the closing bracket, is refused whole, even
    // though a sent count could be read from it.
    EXPECT_FALSE(cli::ParseSentBytes("下载数据.....(已下载12字节[共", sent, total));
    EXPECT_FALSE(cli::ParseSentBytes("下载数据.....(已下载1字节[共2字节]) more", sent, total));
    EXPECT_FALSE(cli::ParseSentBytes("连接成功。", sent, total));
}

}  // namespace
