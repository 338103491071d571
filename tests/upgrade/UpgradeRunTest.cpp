// Whole upgrades through kr9300e-upgrade's demo form (the real front end, window logic and
// core on the simulated card): every output form, the date question answered each way, Ctrl-C
// and a lost terminal during the download, the failures that end a run, and bad input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "CliScenario.h"
#include "ToolRun.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

// The caption in square brackets, then the first line of the box's text. The text goes on after a
// line break ("请重新插拔数据卡!" in the JSON test), so this constant is a whole line of the output and
// InOrder can match it exactly.
constexpr char kCompletedBox[] = "[kr9300e-upgrade_demo] 固件升级完成.";
// Tests wait for this before a second Ctrl-C, and its absence shows that a Ctrl-C outside the
// download asked nothing.
constexpr char kAskAgain[] = "Press Ctrl-C again within 5 seconds to give up";
// The card's pause before each data datagram's answer (scaled): a download that lasts long
// enough for a person's Ctrl-C.
const std::vector<std::string> kSlowCard = {"--flash-delay-ms", "1000"};

// A line without a stamp, such as the second line of a box's text, comes back as an empty string
// and keeps its place. RunEnd counts lines from the end and relies on that.
std::vector<std::string> UnstampedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(text)) lines.push_back(Unstamped(line));
    return lines;
}

// json::parse throws on a line that is not JSON, and nothing here catches it, so one stray human
// line on stdout fails the calling test.
std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> objects;
    for (const std::string& line : Lines(text)) objects.push_back(json::parse(line));
    return objects;
}

// Where `wanted` stand in `lines` in this order; false with what is missing.
testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& wanted) {
    // The position moves forward and is not set back for the next wanted line. Other lines may
    // stand between two matches, but a wanted line that stands before the previous match counts as
    // missing.
    size_t at = 0;
    for (const std::string& line : wanted) {
        while (at < lines.size() && lines[at] != line) ++at;
        if (at == lines.size()) return testing::AssertionFailure() << "no line \"" << line << "\"";
        // Steps past the match, so a line wanted twice in a row must be there twice.
        ++at;
    }
    return testing::AssertionSuccess();
}

// RunTool puts the child on pipes, which is what makes the tool choose stamped lines over a
// redrawn progress line.
TEST(UpgradeRun, WithoutATerminalEveryStepIsAStampedLineAndTheProgressGoesInTens) {
    CliScenario scenario;
    const ToolResult result = RunTool(scenario.Args({}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // Without --json the human lines belong on stdout. With it they move to stderr, as the next
    // test checks.
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, Not(HasSubstr("\r")));
    for (const std::string& line : Lines(result.out)) {
        // Every line has its stamp; a text's further lines stand under the first.
        EXPECT_TRUE(!Unstamped(line).empty() || line.rfind(std::string(13, ' '), 0) == 0) << line;
    }
    const std::vector<std::string> lines = UnstampedLines(result.out);
    EXPECT_TRUE(InOrder(lines, {"设备检测中...", "正在读取硬件版本号", "硬件版本号: 2.00.00",
                                "image: " + scenario.File("datafile_s"), "正在检查文件完整性...",
                                "升级进行中...", kCompletedBox, "exit code 0"}));
    // One line in each step of 10 %, the first report that reaches it.
    std::vector<int> steps;
    for (const std::string& line : lines) {
        // "progress " is 9 characters long and stoi stops at the percent sign: "progress 37% (..."
        // gives 37, and the integer division puts it in step 3. 100 gives step 10.
        if (line.rfind("progress ", 0) == 0) steps.push_back(std::stoi(line.substr(9)) / 10);
    }
    // Exactly these eleven steps in this order: a step printed twice fails here just as a skipped
    // one does.
    EXPECT_THAT(steps, testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_THAT(result.out, HasSubstr(" progress 100% (40 KiB of 40 KiB"));
}

// The first list given to Args holds the tool's own options, the second the simulated card's. A
// card that reports 2.10.00 gets datafile_h, where the run above took datafile_s.
TEST(UpgradeRun, JsonLinesParseOneByOneAndTheHumanLinesGoToStderr) {
    CliScenario scenario;
    const ToolResult result =
        RunTool(scenario.Args({"--json", "--trace"}, {"--version", "2.10.00"}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<json> events = JsonLines(result.out);
    ASSERT_FALSE(events.empty());
    std::map<std::string, int> seen;
    // Starts below 0 so that a first report of 0 % passes. After the loop it holds the last
    // report, which must be 100.
    int lastPercent = -1;
    for (const json& event : events) {
        // An assertion rather than an expectation: the lookup of "event" below is on a const
        // object, where nlohmann's operator[] must not be given a missing key.
        ASSERT_TRUE(event.contains("event") && event.contains("time")) << event;
        ++seen[event["event"].get<std::string>()];
        if (event["event"] == "version") {
            EXPECT_EQ(event["version"], "2.10.00");
        }
        if (event["event"] == "image") {
            EXPECT_EQ(event["path"], scenario.File("datafile_h"));
        }
        if (event["event"] == "progress") {
            EXPECT_GE(event["percent"].get<int>(), lastPercent);
            lastPercent = event["percent"];
            EXPECT_LE(event["sent"].get<int64_t>(), event["total"].get<int64_t>());
        }
    }
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(seen["version"], 1);
    // Each step of ten gets one line in the plain form, but the JSON form reports at least once
    // per datagram, so a reader of the events sees the finer progress.
    EXPECT_GE(seen["progress"], CliScenario::SamsungDatagrams());
    EXPECT_GT(seen["trace"], 0);  // --trace: the trace output and the hidden status line
    // Ends up as the last box event of the run. If there was none it stays null, and the
    // comparisons below then fail without a crash, since operator[] on a non-const null value
    // makes an empty object of it.
    json box;
    for (const json& event : events) {
        if (event["event"] == "box") box = event;
    }
    // The event carries the text whole with its own \r\n, where the human form spreads it over
    // lines.
    EXPECT_EQ(box["text"], "固件升级完成.\r\n请重新插拔数据卡!");
    EXPECT_EQ(box["caption"], "kr9300e-upgrade_demo");
    EXPECT_EQ(events.back()["event"], "end");
    EXPECT_EQ(events.back()["exitCode"], 0);
    EXPECT_THAT(result.err, HasSubstr(" 硬件版本号: 2.10.00\n"));
    EXPECT_THAT(result.err, HasSubstr(" trace: status: 连接成功。\n"));
}

TEST(UpgradeRun, OnATerminalTheProgressLineIsRedrawnAndTheTerminalIsLeftAsFound) {
    CliScenario scenario;
    PtyTool tool(100);
    ASSERT_TRUE(tool.Start(scenario.Args({})));
    // Wait comes before the settings are compared: the tool puts the terminal back on its way out,
    // so an earlier look could find them still changed.
    EXPECT_EQ(tool.Wait(), 0) << tool.Output();
    const std::string output = tool.Output();
    // The carriage return at the start takes the cursor back to the first column, so each drawing
    // covers the one before. The percentage is padded to three places: "  0%" and "100%" are
    // equally wide.
    EXPECT_THAT(output, HasSubstr("\r  0% ["));
    EXPECT_THAT(output, HasSubstr("\r100% [####################] 40 KiB of 40 KiB"));
    EXPECT_THAT(output, Not(HasSubstr("progress 10%")));
    // Lines end in \r\n here and in a bare \n on a pipe, because the terminal adds the carriage
    // return to the tool's output.
    EXPECT_THAT(output, testing::EndsWith(" exit code 0\r\n"));
    const termios before = tool.SettingsBefore(), after = tool.SettingsNow();
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
}

// ---- The date question ----

struct DateCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> options;
    // Chooses the way to run: true for a PtyTool with typing, false for RunTool on pipes, where
    // `typed` is not used.
    bool terminal;
    const char* typed;  // on the terminal, after the prompt
    int exitCode;
    // The question's date, the answer, and in brackets where the answer came from: an option, the
    // terminal, or the lack of one.
    const char* answerLine;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

class DateQuestion : public testing::TestWithParam<DateCase> {};

TEST_P(DateQuestion, IsAnsweredAndTheRunEndsAccordingly) {
    const DateCase& c = GetParam();
    // The year given here is the one the question then shows, 2004年3月24日, which is too early for
    // the tool to go on without asking.
    CliScenario scenario(2004);
    std::string output;
    int exitCode = -1;
    if (c.terminal) {
        PtyTool tool;
        ASSERT_TRUE(tool.Start(scenario.Args(c.options)));
        // The prompt must be out before anything is typed, so that the answer goes to this
        // question and not to an earlier moment of the run.
        ASSERT_TRUE(tool.WaitFor("版本信息不正常。还要继续下载吗？ [y/N] ")) << tool.Output();
        tool.Type(c.typed);
        exitCode = tool.Wait();
        output = tool.Output();
    } else {
        const ToolResult result = RunTool(scenario.Args(c.options));
        exitCode = result.exitCode;
        output = result.out;
    }
    EXPECT_EQ(exitCode, c.exitCode) << output;
    EXPECT_THAT(output, HasSubstr(c.answerLine));
    // The expected exit code also tells the answers apart: 0 stands for a yes and a full upgrade,
    // anything else for a no.
    if (c.exitCode != 0) {
        // Turned down: the image is not written, and the run says why it ends.
        EXPECT_THAT(output, HasSubstr("file is error. please choose another file!"));
        EXPECT_THAT(output, HasSubstr("the window would stay open here"));
        EXPECT_THAT(output, Not(HasSubstr("升级进行中")));
    } else {
        EXPECT_THAT(output, HasSubstr(kCompletedBox));
    }
}

// Each way to answer, with the code it ends in: 0 after a yes and 4 after a no. A missing terminal
// and a bare Enter both count as no, as the capital N in the prompt says.
INSTANTIATE_TEST_SUITE_P(
    Answers, DateQuestion,
    testing::Values(
        DateCase{"yes_option",
                 {"--yes"},
                 false,
                 "",
                 0,
                 "date question: 版本时间2004年3月24日: yes (--yes)"},
        DateCase{
            "no_option", {"--no"}, false, "", 4, "date question: 版本时间2004年3月24日: no (--no)"},
        DateCase{"no_terminal",
                 {},
                 false,
                 "",
                 4,
                 "date question: 版本时间2004年3月24日: no (no terminal)"},
        DateCase{"typed_yes",
                 {},
                 true,
                 "y\n",
                 0,
                 "date question: 版本时间2004年3月24日: yes (terminal)"},
        DateCase{
            "typed_no", {}, true, "n\n", 4, "date question: 版本时间2004年3月24日: no (terminal)"},
        DateCase{"typed_enter",
                 {},
                 true,
                 "\n",
                 4,
                 "date question: 版本时间2004年3月24日: no (terminal)"}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// The demo's own images dated a day too early (-- --old-image), for a person to see the question.
TEST(UpgradeRun, TheDemosOldImageBringsTheDateQuestion) {
    // The same two answers by option as above, but with the demo's own images and so with their
    // date, 2005年6月19日.
    const struct {
        const char* answer;
        int exitCode;
        const char* answerLine;
        const char* end;
    } cases[] = {
        {"--yes", 0, "date question: 版本时间2005年6月19日: yes (--yes)", kCompletedBox},
        {"--no", 4, "date question: 版本时间2005年6月19日: no (--no)",
         "file is error. please choose another file!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const ToolResult result =
            RunTool({DemoPath(), c.answer, "--", "--time-scale", kTestTimeScale, "--old-image"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_THAT(result.out, HasSubstr("/old-image/datafile_s\n"));
        EXPECT_THAT(result.out, HasSubstr(c.answerLine));
        EXPECT_THAT(result.out, HasSubstr(c.end));
    }
    // The old images are the demo's own: another data folder does not go with them.
    const ToolResult mixed = RunTool({DemoPath(), "--data-dir", "/tmp", "--", "--old-image"});
    // 2 is the code for a command line that is refused, the same as for the unknown options
    // further down.
    EXPECT_EQ(mixed.exitCode, 2);
    EXPECT_THAT(mixed.err, HasSubstr("--old-image takes the demo's own old images"));
}

// ---- Ctrl-C and a lost terminal ----

TEST(UpgradeRun, OneCtrlCDuringTheDownloadWarnsAndTheUpgradeGoesOn) {
    CliScenario scenario;
    PtyTool tool;
    ASSERT_TRUE(tool.Start(scenario.Args({}, kSlowCard)));
    // The first progress line shows that the download has begun. A Ctrl-C typed before that would
    // end the run at once, with no warning.
    ASSERT_TRUE(tool.WaitFor("  0% [")) << tool.Output();
    // Byte 3 is what the Ctrl-C key sends. The terminal turns it into SIGINT for the foreground
    // process group, so the test goes through the real path of the signal.
    tool.Type("\x03");
    ASSERT_TRUE(tool.WaitFor(kAskAgain)) << tool.Output();
    EXPECT_EQ(tool.Wait(), 0) << tool.Output();
    EXPECT_THAT(tool.Output(), HasSubstr("the card may then be left unusable"));
    EXPECT_THAT(tool.Output(), HasSubstr(kCompletedBox));
}

TEST(UpgradeRun, TwoCtrlCsDuringTheDownloadGiveUpWithExitCode130) {
    CliScenario scenario;
    PtyTool tool;
    ASSERT_TRUE(tool.Start(scenario.Args({}, kSlowCard)));
    ASSERT_TRUE(tool.WaitFor("  0% [")) << tool.Output();
    tool.Type("\x03");
    // Waiting for the warning makes sure that the first Ctrl-C has been dealt with. Two sent in
    // one go could reach the tool as a single SIGINT, since a pending signal is not queued twice.
    ASSERT_TRUE(tool.WaitFor(kAskAgain)) << tool.Output();
    tool.Type("\x03");
    // 130 is 128 + 2, SIGINT. Wait gives the same number for a child that the signal itself
    // killed, so the closing "exit code 130" line below is what shows that the tool ended by its
    // own hand.
    EXPECT_EQ(tool.Wait(), 130) << tool.Output();
    EXPECT_THAT(tool.Output(), HasSubstr("Ctrl-C again: giving up the upgrade. The card may be "
                                         "left unusable: upgrade it again."));
    EXPECT_THAT(tool.Output(), Not(HasSubstr(kCompletedBox)));
    EXPECT_THAT(tool.Output(), testing::EndsWith(" exit code 130\r\n"));
    // The progress line went before the last word and is not drawn again under it.
    const std::string output = tool.Output();
    EXPECT_THAT(output.substr(output.find("Ctrl-C again: giving up")), Not(HasSubstr("% [")));
    EXPECT_EQ(tool.SettingsBefore().c_lflag, tool.SettingsNow().c_lflag);
}

TEST(UpgradeRun, CtrlCOutsideTheDownloadEndsAtOnce) {
    CliScenario scenario;
    PtyTool tool;
    // With no card plugged in, the run stays at the detection step, which gives the test a steady
    // moment outside the download.
    ASSERT_TRUE(tool.Start(scenario.Args({}, {"--unplugged"})));  // waiting for a card
    ASSERT_TRUE(tool.WaitFor("设备检测中...")) << tool.Output();
    tool.Type("\x03");
    EXPECT_EQ(tool.Wait(), 130) << tool.Output();
    EXPECT_THAT(tool.Output(), HasSubstr(" Ctrl-C: ended.\r\n"));
    EXPECT_THAT(tool.Output(), Not(HasSubstr(kAskAgain)));
    // The line starts afresh, not after the terminal's echo of the Ctrl-C.
    const std::string output = tool.Output();
    const size_t ended = output.find(" Ctrl-C: ended.");
    ASSERT_GT(ended, 13u);
    // The match begins at the space after the stamp, and the stamp is 12 characters long: it fills
    // ended - 12 to ended - 1. One further back is the last character of whatever was printed
    // before.
    const char before = output[ended - 13];  // just before the line's stamp
    EXPECT_TRUE(before == '\r' || before == '\n') << output;
}

TEST(UpgradeRun, SigtermOutsideTheDownloadEndsAtOnceWithItsOwnLastLines) {
    CliScenario scenario;
    PtyTool tool;
    // On the terminal stdout and stderr arrive as one stream, so JSON events and human lines are
    // mixed. That is why the end event is sought with a pattern below and not through JsonLines.
    ASSERT_TRUE(tool.Start(scenario.Args({"--json"}, {"--unplugged"})));  // waiting for a card
    ASSERT_TRUE(tool.WaitFor("设备检测中...")) << tool.Output();
    tool.Signal(SIGTERM);
    // 143 is 128 + 15, SIGTERM.
    EXPECT_EQ(tool.Wait(), 143) << tool.Output();
    EXPECT_THAT(tool.Output(), HasSubstr(" SIGTERM: ended.\r\n"));
    // The tool's own end, not the signal's: the last event says how it ended.
    EXPECT_THAT(tool.Output(),
                testing::ContainsRegex(
                    R"(\{"event":"end","time":"[0-9:.]+","exitCode":143,"outcome":"cancelled"\})"));
    EXPECT_EQ(tool.SettingsBefore().c_lflag, tool.SettingsNow().c_lflag);
}

TEST(UpgradeRun, ALostTerminalDuringTheDownloadLetsItFinish) {
    CliScenario scenario;
    // Once the terminal is gone the test can read no more of the output, so a file written by the
    // simulated card has to show that the download was finished.
    const std::string dump = scenario.File("flash.bin");
    PtyTool tool;
    // A shorter pause than kSlowCard's: 200 against 1000, as this run needs just one action from
    // the test during the download and then has to go through to its end.
    ASSERT_TRUE(tool.Start(scenario.Args({}, {"--flash-delay-ms", "200", "--dump-flash", dump})));
    ASSERT_TRUE(tool.WaitFor("  0% [")) << tool.Output();
    tool.HangUp();
    EXPECT_EQ(tool.Wait(), 0);
    EXPECT_FALSE(ReadFileBytes(dump).empty());  // the card completed: it dumped its flash
}

TEST(UpgradeRun, AClosedStdoutIsSaidOnStderrAndTheUpgradeCompletes) {
    CliScenario scenario;
    // The second argument gives the tool a stdout whose reader has already gone, so its first
    // write there fails. The human lines must then turn up on stderr, the completed box included.
    const ToolResult result = RunTool(scenario.Args({}), true);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("standard output was closed; the upgrade goes on"));
    EXPECT_THAT(result.err, HasSubstr(kCompletedBox));
}

// ---- The ends of a run ----

enum class ImageEdit { None, Remove, Corrupt };

// One way for a run to end. The codes fall into groups: 1 for an error the card reports in the
// download, 3 for its version, 4 for the image file.
struct EndCase {
    const char* name;
    std::vector<std::string> card;
    // Done to the scenario's datafile_s before the tool starts. The card in these cases leads to
    // that file unless its version is refused first.
    ImageEdit image;
    int exitCode;
    // Finer than the exit code: "image-crc-error" and "image-unreadable" both end with 4.
    const char* outcome;                 // the end event's
    int windowExitCode;                  // -1: the window would not end
    std::vector<std::string> lastLines;  // the run's last lines before "exit code N"
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class RunEnd : public testing::TestWithParam<EndCase> {};

// The exit code says how the upgrade went, whatever exit code the window has for it; the
// end event says the outcome and the window's code beside the tool's.
TEST_P(RunEnd, WithTheWindowsMessageAndTheExitCodeOfItsOutcome) {
    const EndCase& c = GetParam();
    CliScenario scenario;
    if (c.image == ImageEdit::Remove) std::remove(scenario.File("datafile_s").c_str());
    if (c.image == ImageEdit::Corrupt) {
        std::vector<uint8_t> bytes = ReadFileBytes(scenario.File("datafile_s"));
        ASSERT_GT(bytes.size(), 100u);
        // Flips all eight bits, so the byte is sure to differ whatever it was: 0x0F becomes 0xF0.
        // The file keeps its length, and the CRC check has to notice the change.
        bytes[100] ^= 0xFF;
        // The stream is a temporary, closed at the end of this statement, so the changed image is
        // fully written before the tool opens it.
        std::ofstream(scenario.File("datafile_s"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const ToolResult result = RunTool(scenario.Args({"--json"}, c.card));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    std::vector<std::string> lines = UnstampedLines(result.err);
    // Keeps the iterator arithmetic below inside the vector: the expected lines and the exit code
    // line must all be there.
    ASSERT_GE(lines.size(), c.lastLines.size() + 1) << result.err;
    EXPECT_EQ(lines.back(), "exit code " + std::to_string(c.exitCode));
    // Takes the lines just before the closing one. With 10 lines and two expected, that is indexes
    // 7 and 8, and index 9 is "exit code N".
    const std::vector<std::string> last(lines.end() - long(c.lastLines.size()) - 1,
                                        lines.end() - 1);
    EXPECT_EQ(last, c.lastLines) << result.err;
    const std::vector<json> events = JsonLines(result.out);
    ASSERT_FALSE(events.empty());
    const json& end = events.back();
    EXPECT_EQ(end["event"], "end");
    EXPECT_EQ(end["exitCode"], c.exitCode);
    EXPECT_EQ(end["outcome"], c.outcome);
    // An end event without the key counts as -1, the table's mark for a window that would have
    // stayed open.
    EXPECT_EQ(end.value("windowExitCode", -1), c.windowExitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEnd,
    testing::Values(
        // An error code in a data reply: the window would show its box and stay open.
        EndCase{"device_error",
                {"--reply", "3=0x02"},
                ImageEdit::None,
                1,
                "device-error",
                -1,  // the window would stay open
                {"[ERROR] 下载有错误，请重新运行下载程序。",
                 "the window would stay open here with nothing more to do: ended"}},
        // The final reply's error: the supervisor ends the run, as in the window.
        EndCase{"final_error",
                {"--final-reply", "0x02"},
                ImageEdit::None,
                1,
                "final-reply-error",
                1,
                {"[kr9300e-upgrade_demo] 下载有错误，请重新运行下载程序",
                 "[kr9300e-upgrade_demo] 下载程序错误，请重新下载"}},
        // The window ends these with 0; nothing was written to the card.
        EndCase{"unsupported_version",
                {"--version", "9.99.99"},
                ImageEdit::None,
                3,
                "version-unsupported",
                0,
                {"[kr9300e-upgrade_demo] 版本号匹配错误:9.99.99"}},
        EndCase{"unreadable_version",
                {"--reply-style", "none"},
                ImageEdit::None,
                3,
                "version-unreadable",
                0,
                {"[kr9300e-upgrade_demo] 读取卡侧版本号出错", ""}},  // its second line: unstamped
        EndCase{"image_crc_error",
                {},
                ImageEdit::Corrupt,
                4,
                "image-crc-error",
                0,
                {"[kr9300e-upgrade_demo] 烧录文件CRC检测错误!"}},
        EndCase{"image_missing",
                {},
                ImageEdit::Remove,
                4,
                "image-unreadable",
                1,
                {"[kr9300e-upgrade_demo] 打开升级文件失败!"}}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// ---- The language of the tool's own texts ----

struct LanguageCase {
    const char* name;
    // The -u options come before the NAME=value settings, as env reads its options first.
    std::vector<std::string> env;  // env(1)'s arguments before the program
    bool chinese;
};

TEST(UpgradeRun, ItsOwnTextsAreChineseByDefaultAndEnglishUnderAnEnglishOrCLocale) {
    // The rows follow the POSIX order: LC_ALL outranks LC_MESSAGES, which outranks LANG. An empty
    // LC_ALL counts as not set, so in the last row LC_MESSAGES=POSIX decides against the Chinese
    // LANG.
    const LanguageCase cases[] = {
        {"no locale", {"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG"}, true},
        {"Chinese", {"-u", "LC_MESSAGES", "LC_ALL=zh_CN.UTF-8", "LANG=en_US.UTF-8"}, true},
        {"English", {"-u", "LC_ALL", "-u", "LC_MESSAGES", "LANG=en_US.UTF-8"}, false},
        {"C", {"LC_ALL=C", "LANG=zh_CN.UTF-8"}, false},
        {"messages", {"LC_ALL=", "LC_MESSAGES=POSIX", "LANG=zh_CN.UTF-8"}, false},
    };
    CliScenario scenario;
    for (const LanguageCase& c : cases) {
        // env is the program that RunTool starts. It sets up the locale for the tool alone and
        // leaves the test's own environment as it is.
        std::vector<std::string> args = {"/usr/bin/env"};
        args.insert(args.end(), c.env.begin(), c.env.end());
        // --count brings out the station's lines, numbered by card, and a count of 1 lets the run
        // end by itself after one upgrade.
        const std::vector<std::string> station = scenario.Args({"--count", "1"});
        args.insert(args.end(), station.begin(), station.end());
        const ToolResult result = RunTool(args);
        EXPECT_EQ(result.exitCode, 0) << c.name << result.out << result.err;
        // The station's own lines change language; the window's texts stay as they are.
        EXPECT_THAT(result.out, HasSubstr(c.chinese ? " 第1张卡: 等待数据卡\n"
                                                    : " card 1: waiting for the card\n"))
            << c.name;
        EXPECT_THAT(result.out, HasSubstr(c.chinese ? "合计: 1张卡, 1张完成, 0张失败"
                                                    : "totals: 1 card, 1 completed"))
            << c.name;
        EXPECT_THAT(result.out, HasSubstr(kCompletedBox)) << c.name;

        // Cuts the list back to env and its arguments, so that --help runs under the same locale:
        // in the first row 1 + 6 = 7 entries stay.
        args.resize(1 + c.env.size());
        args.insert(args.end(), {ProgramPath(), "--help"});
        const ToolResult help = RunTool(args);
        EXPECT_THAT(help.out, HasSubstr(c.chinese ? "退出码" : "Exit codes")) << c.name;
    }
}

TEST(UpgradeRun, ABadCommandLineIsRefusedBeforeAnyCardIsTouched) {
    // Two bad command lines for the program and two for the demo, whose options for the simulated
    // card stand after "--".
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{ProgramPath(), "--frobnicate"},
          std::vector<std::string>{ProgramPath(), "--data-dir", "/nonexistent"},
          std::vector<std::string>{DemoPath(), "--", "--card", "x"},
          std::vector<std::string>{DemoPath(), "--", "--grabs", "/tmp"}}) {
        const ToolResult result = RunTool(args);
        EXPECT_EQ(result.exitCode, 2) << args.back();
        EXPECT_EQ(result.out, "");
        // The demo's name begins with the program's, so this one prefix fits the messages of both.
        EXPECT_THAT(result.err, testing::StartsWith("kr9300e-upgrade")) << args.back();
    }
}

TEST(UpgradeRun, HelpAndVersion) {
    const ToolResult help = RunTool({ProgramPath(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("Usage: kr9300e-upgrade [options]"));
    const ToolResult version = RunTool({ProgramPath(), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Compared whole, so the version must be the sole line on stdout.
    EXPECT_EQ(version.out, "kr9300e-upgrade 1.01.03_20090324\n");
}

// ---- --list ----

TEST(PortList, TheDemoListsItsCardAndTheProgramItsMachinesPortsAsJson) {
    CliScenario scenario;
    const ToolResult demo = RunTool(scenario.Args({"--list", "--json"}));
    EXPECT_EQ(demo.exitCode, 0) << demo.err;
    const std::vector<json> ports = JsonLines(demo.out);
    // One port, the simulated card's, and the end event that closes the list.
    ASSERT_EQ(ports.size(), 2u) << demo.out;
    EXPECT_EQ(ports[0]["event"], "port");
    EXPECT_EQ(ports[0]["role"], "at");
    EXPECT_EQ(ports[0]["openable"], true);
    EXPECT_EQ(ports[1]["event"], "end");
    EXPECT_EQ(ports[1]["exitCode"], 0);

    // This machine has no card: whatever it has, the lines parse and the end says 1.
    const ToolResult machine = RunTool({ProgramPath(), "--list", "--json"});
    const std::vector<json> lines = JsonLines(machine.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["event"], "end");
    // Checked against the process's own exit code and not a fixed number, so the test does not
    // depend on the ports of the machine it runs on.
    EXPECT_EQ(lines.back()["exitCode"], machine.exitCode);
}

}  // namespace
