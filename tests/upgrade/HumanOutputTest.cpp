// The lines for people: stamped lines, the progress line redrawn in place on a terminal and a
// line at each step of 10 % elsewhere, a card's bytes kept off the terminal's controls.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CapturedOutput.h"
#include "upgrade/HumanOutput.h"

namespace {

using cli::HumanOutput;
using cli::ProgressReport;
using testing::HasSubstr;
using testing::Not;

ProgressReport At(int percent) {
    return ProgressReport{percent, percent * 1000, 100000, -1, -1};
}

TEST(HumanOutput, StampsEachLineAndIndentsTheRestOfAText) {
    CapturedOutput out;
    HumanOutput human(out, TestStamp);
    human.Label("设备检测中...");
    human.Label("升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作");
    human.Box("kr9300e-upgrade", "warning", "固件升级完成.\r\n请重新插拔数据卡!");
    human.Version("2.00.00", "硬件版本号: 2.00.00");
    human.Image("/opt/kr/datafile_s");
    human.Question("2004-03-01", false, "no terminal");
    human.End(0);
    EXPECT_EQ(out.Text(),
              "12:34:56.789 设备检测中...\n"
              "12:34:56.789 升级进行中...\n"
              "             请勿插拔数据卡或进行断电，待机操作\n"
              "12:34:56.789 [kr9300e-upgrade] 固件升级完成.\n"
              "             请重新插拔数据卡!\n"
              "12:34:56.789 硬件版本号: 2.00.00\n"
              "12:34:56.789 image: /opt/kr/datafile_s\n"
              "12:34:56.789 date question: 2004-03-01: no (no terminal)\n"
              "12:34:56.789 exit code 0\n");
}

TEST(HumanOutput, WritesTheControlCharactersOfACardsReplyAsEscapes) {
    CapturedOutput out(true, 80);
    HumanOutput human(out, TestStamp);
    human.Version("2.0\x1b]0;owned\x07", "硬件版本号: 2.0\x1b]0;owned\x07");
    EXPECT_EQ(out.Text(), "12:34:56.789 硬件版本号: 2.0\\x1b]0;owned\\x07\n");
}

TEST(HumanOutput, WithoutATerminalWritesALineAtEachStepOfTenPercent) {
    CapturedOutput out(false);
    HumanOutput human(out, TestStamp);
    for (int percent : {0, 3, 9, 10, 11, 25, 31, 99, 100, 100}) human.Progress(At(percent));
    EXPECT_EQ(out.Text(),
              "12:34:56.789 progress 0% (0 B of 98 KiB)\n"
              "12:34:56.789 progress 10% (10 KiB of 98 KiB)\n"
              "12:34:56.789 progress 25% (24 KiB of 98 KiB)\n"
              "12:34:56.789 progress 31% (30 KiB of 98 KiB)\n"
              "12:34:56.789 progress 99% (97 KiB of 98 KiB)\n"
              "12:34:56.789 progress 100% (98 KiB of 98 KiB)\n");
    EXPECT_THAT(out.Text(), Not(HasSubstr("\r")));
}

TEST(HumanOutput, OnATerminalRedrawsOneProgressLineAndKeepsOtherLinesAboveIt) {
    CapturedOutput out(true, 60);
    HumanOutput human(out, TestStamp);
    human.Progress(At(1));
    human.Progress(At(2));
    const std::string first = cli::ProgressLine(At(1), 60);
    const std::string second = cli::ProgressLine(At(2), 60);
    ASSERT_GT(first.size(), second.size());
    // The shorter line covers what is left of the longer one.
    const std::string drawn =
        "\r" + first + "\r" + second + std::string(first.size() - second.size(), ' ');
    EXPECT_EQ(out.Text(), drawn);

    // A line in the middle of the download: the progress line goes, the line is written, the
    // progress line comes back below it.
    human.Trace("status: dl:WriteFile over");
    // std::string("\r") rather than "\r" + ...: GCC 12 at -O3 takes a text put before a
    // string for an overlapping copy (-Wrestrict, a false alarm).
    const std::string blank = std::string("\r") + std::string(second.size(), ' ') + "\r";
    EXPECT_EQ(out.Text(),
              drawn + blank + "12:34:56.789 trace: status: dl:WriteFile over\n" + second);

    // At 100 % the line stays, and the next line goes below it.
    human.Progress(At(100));
    human.Progress(At(100));  // the final datagram's report again
    human.Label("done");
    const std::string full = cli::ProgressLine(At(100), 60);
    EXPECT_THAT(out.Text(), testing::EndsWith("\r" + full + "\n12:34:56.789 done\n"));
}

TEST(HumanOutput, TheEndLeavesTheLastProgressLineStandingAndTheCursorOnANewLine) {
    CapturedOutput out(true, 60);
    HumanOutput human(out, TestStamp);
    human.Progress(At(37));
    human.End(130);
    EXPECT_EQ(out.Text(),
              std::string("\r") + cli::ProgressLine(At(37), 60) + "\n12:34:56.789 exit code 130\n");
}

TEST(HumanOutput, ASignalsLastWordTakesTheProgressLineOffAndEachStartsALineOfItsOwn) {
    CapturedOutput out(true, 60);
    HumanOutput human(out, TestStamp);
    human.Progress(At(37));
    const std::string line = cli::ProgressLine(At(37), 60);
    const std::string blank = std::string("\r") + std::string(line.size(), ' ') + "\r";
    // A warning: the progress line comes back below it.
    human.SignalNotice("warned", false);
    const std::string warned = std::string("\r") + line + blank + "12:34:56.789 warned\n" + line;
    EXPECT_EQ(out.Text(), warned);
    // The last word: the progress line goes and is not drawn again, not even by a report on
    // its way.
    human.SignalNotice("given up", true);
    human.Progress(At(38));
    human.End(130);
    EXPECT_EQ(out.Text(), warned + blank + "12:34:56.789 given up\n12:34:56.789 exit code 130\n");

    // Without a progress line the terminal's ^C echo may stand where the cursor is.
    CapturedOutput echo(true, 60);
    HumanOutput early(echo, TestStamp);
    early.SignalNotice("Ctrl-C: ended.", true);
    EXPECT_EQ(echo.Text(), "\r12:34:56.789 Ctrl-C: ended.\n");
}

TEST(HumanOutput, APromptTakesTheProgressLineOff) {
    CapturedOutput out(true, 60);
    HumanOutput human(out, TestStamp);
    human.Progress(At(5));
    human.Prompt("the image was built on 2004-03-01; go on?");
    const std::string line = cli::ProgressLine(At(5), 60);
    const std::string prompted = "\r" + line + "\r" + std::string(line.size(), ' ') +
                                 "\r12:34:56.789 the image was built on 2004-03-01; go on? [y/N] ";
    EXPECT_EQ(out.Text(), prompted);
    // A line before the answer (Ctrl-C at the prompt) starts on a line of its own.
    human.Notice("Ctrl-C: ended.");
    EXPECT_EQ(out.Text(), prompted + "\n12:34:56.789 Ctrl-C: ended.\n");
    // Once answered, the Enter typed has ended the prompt's line.
    human.Prompt("again?");
    human.PromptAnswered();
    human.Notice("after");
    EXPECT_THAT(out.Text(), testing::EndsWith("again? [y/N] 12:34:56.789 after\n"));
}

TEST(HumanOutput, StationModeMarksEachCardsLinesAndEndsWithASummary) {
    CapturedOutput out;
    HumanOutput human(out, TestStamp);
    human.BeginCard(1);
    human.Label("设备检测中...");
    human.CardEnded(
        {1, "2.00.00", "固件升级完成.\r\n请重新插拔数据卡!", 0, true, 42.2, "completed"});
    human.BeginCard(2);
    human.CardEnded({2, "", "interrupted (Ctrl-C)", 130, false, 3, "cancelled"});
    human.Summary({{1, "2.00.00", "固件升级完成.\r\n请重新插拔数据卡!", 0, true, 42.2, "completed"},
                   {2, "", "interrupted (Ctrl-C)", 130, false, 3, "cancelled"}},
                  0);
    EXPECT_EQ(out.Text(),
              "12:34:56.789 card 1: waiting for the card\n"
              "12:34:56.789 card 1: 设备检测中...\n"
              "12:34:56.789 card 1: completed in 0:42, exit code 0\n"
              "12:34:56.789 card 2: waiting for the card\n"
              "12:34:56.789 card 2: failed in 0:03, exit code 130\n"
              "card  hardware  exit     time  result\n"
              "   1  2.00.00      0     0:42  固件升级完成. 请重新插拔数据卡!\n"
              "   2  -          130     0:03  interrupted (Ctrl-C)\n"
              "totals: 2 cards, 1 completed, 1 failed, 0:45\n");
}

}  // namespace
