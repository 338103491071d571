// Station mode's runner with real child processes (shell scripts that speak the event lines a
// child upgrade writes): card after card, the summary, the exit code, and stopping on Ctrl-C.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CapturedOutput.h"
#include "LogFiles.h"
#include "link/ImageTransfer.h"
#include "platform/Platform.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"
#include "upgrade/CardAfterCard.h"
#include "upgrade/HumanOutput.h"
#include "upgrade/JsonOutput.h"
#include "upgrade/Texts.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;

// A child that reads the card's version, shows its last box and ends with `exitCode` and the
// outcome (by default: completed after the completion box, else a failed final reply).
std::vector<std::string> ChildScript(const std::string& version, const std::string& box,
                                     int exitCode, std::string outcome = "") {
    if (outcome.empty()) outcome = box == kCompletedText ? "completed" : "final-reply-error";
    const std::string events =
        cli::JsonLine({{"event", "label"}, {"text", "设备检测中..."}}) + "\n" +
        cli::JsonLine(
            {{"event", "version"}, {"version", version}, {"text", "硬件版本号: " + version}}) +
        "\n" + cli::JsonLine({{"event", "progress"}, {"percent", 100}}) + "\n" +
        cli::JsonLine({{"event", "box"},
                       {"caption", "kr9300e-upgrade"},
                       {"icon", "warning"},
                       {"text", box}}) +
        "\n" + cli::JsonLine({{"event", "end"}, {"exitCode", exitCode}, {"outcome", outcome}}) +
        "\n";
    return {"-c", "printf '%s' \"$0\"; exit " + std::to_string(exitCode), events};
}

// Parses line by line and throws on anything that is not JSON, so a child's raw text leaking into
// the output would fail the test.
std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
    return objects;
}

// Picks the lines of one event and keeps their order, so index 1 among the card-end lines is the
// second card.
std::vector<json> Events(const std::vector<json>& lines, const std::string& event) {
    std::vector<json> found;
    for (const json& line : lines) {
        if (line["event"] == event) found.push_back(line);
    }
    return found;
}

class StationTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        // Shortens the waits, as the station pauses between its looks for the card.
        platform::SetTimeScale(0.01);
    }
    void TearDown() override { ResetProcessState(); }

    cli::CardAfterCardSetup ShellStation(std::function<std::vector<std::string>(int)> children) {
        cli::CardAfterCardSetup setup;
        setup.program = "/bin/sh";
        setup.childArguments = std::move(children);
        setup.cardPresent = [] { return false; };
        return setup;
    }
};

TEST_F(StationTest, ThreeCardsOfWhichTheSecondFailsEndWithExitCodeOne) {
    CapturedOutput out, human;
    cli::JsonOutput events(out, TestStamp);
    cli::CardAfterCardSetup setup = ShellStation([](int card) {
        return card == 2 ? ChildScript("2.10.00", "下载程序错误，请重新下载", 1)
                         : ChildScript("2.00.00", kCompletedText, 0);
    });
    setup.count = 3;
    // After each card, the card is still seen twice before it has been taken out.
    std::atomic<int> presentPolls{0};
    setup.cardPresent = [&] { return ++presentPolls % 3 != 0; };
    cli::CardAfterCard station(setup, events);
    EXPECT_EQ(station.Run(), 1);

    const std::vector<json> lines = JsonLines(out.Text());
    const std::vector<json> ends = Events(lines, "card-end");
    ASSERT_EQ(ends.size(), 3u) << out.Text();
    EXPECT_EQ(ends[0]["completed"], true);
    EXPECT_EQ(ends[0]["version"], "2.00.00");
    EXPECT_EQ(ends[1]["completed"], false);
    EXPECT_EQ(ends[1]["exitCode"], 1);
    EXPECT_EQ(ends[1]["version"], "2.10.00");
    EXPECT_EQ(ends[1]["result"], "下载程序错误，请重新下载");
    EXPECT_EQ(ends[2]["completed"], true);  // the failure did not touch the next card
    EXPECT_EQ(ends[2]["exitCode"], 0);
    const std::vector<json> summary = Events(lines, "summary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0]["cards"], 3);
    EXPECT_EQ(summary[0]["failed"], 1);
    EXPECT_EQ(lines.back()["event"], "end");
    EXPECT_EQ(lines.back()["exitCode"], 1);
    // Each child's events come through under its card; the waits for removal were told.
    EXPECT_EQ(Events(lines, "label").size(), 3u);
    EXPECT_EQ(Events(lines, "label")[1]["card"], 2);
    EXPECT_EQ(Events(lines, "notice").size(), 2u);
    // The notice between two cards carries the card just done.
    EXPECT_EQ(Events(lines, "notice")[0]["card"], 1);
    EXPECT_EQ(Events(lines, "notice")[1]["card"], 2);
    EXPECT_EQ(presentPolls.load(), 6);
}

TEST_F(StationTest, EveryCardCompletedIsExitCodeZeroAndTheSummaryTableSaysSo) {
    CapturedOutput out;
    cli::HumanOutput human(out, TestStamp);
    cli::CardAfterCardSetup setup =
        ShellStation([](int) { return ChildScript("2.00.00", kCompletedText, 0); });
    setup.count = 2;
    cli::CardAfterCard station(setup, human);
    EXPECT_EQ(station.Run(), 0);
    EXPECT_THAT(out.Text(), HasSubstr("card 2: 硬件版本号: 2.00.00\n"));
    EXPECT_THAT(out.Text(), HasSubstr("   1  2.00.00      0 "));
    EXPECT_THAT(out.Text(), HasSubstr("   2  2.00.00      0 "));
    EXPECT_THAT(out.Text(), HasSubstr("totals: 2 cards, 2 completed, 0 failed"));
}

TEST_F(StationTest, AVersionErrorEndsWithZeroButIsNoCompletedCard) {
    CapturedOutput out;
    cli::JsonOutput events(out, TestStamp);
    cli::CardAfterCardSetup setup = ShellStation([](int) {
        return ChildScript("9.99.99", "版本号匹配错误:9.99.99", 0, "version-unsupported");
    });
    setup.count = 1;
    cli::CardAfterCard station(setup, events);
    EXPECT_EQ(station.Run(), 1);
    EXPECT_EQ(Events(JsonLines(out.Text()), "card-end")[0]["completed"], false);
}

TEST_F(StationTest, CtrlCDuringACardStopsAfterItAndWhileWaitingStopsAtOnce) {
    CapturedOutput out;
    cli::JsonOutput events(out, TestStamp);
    cli::CardAfterCard* running = nullptr;
    cli::CardAfterCardSetup setup = ShellStation([&](int card) {
        if (card == 2)
            running->OnSignal(cli::Signal::Interrupt,
                              cli::SignalSource::Terminal);  // as card 2's child starts
        return ChildScript("2.00.00", kCompletedText, 0);
    });
    cli::CardAfterCard station(setup, events);
    running = &station;
    EXPECT_EQ(station.Run(), 130);  // stopped by Ctrl-C, however the cards went
    std::vector<json> lines = JsonLines(out.Text());
    EXPECT_EQ(Events(lines, "card-end").size(), 2u);
    EXPECT_THAT(out.Text(), HasSubstr("the station stops after this card"));

    // A Ctrl-C while the station waits for a card ends the child before any card: no card.
    CapturedOutput waiting;
    cli::JsonOutput waitingEvents(waiting, TestStamp);
    cli::CardAfterCardSetup interrupted = ShellStation([](int card) {
        if (card == 1) return ChildScript("2.00.00", kCompletedText, 0);
        return std::vector<std::string>{"-c", "exit 130"};
    });
    cli::CardAfterCard second(interrupted, waitingEvents);
    EXPECT_EQ(second.Run(), 130);
    lines = JsonLines(waiting.Text());
    EXPECT_EQ(Events(lines, "card-end").size(), 1u);
    EXPECT_EQ(Events(lines, "summary")[0]["cards"], 1);
}

// The card log of card after card: a card whose child Ctrl-C ended after reading its version
// is a card, recorded as interrupted; a child that Ctrl-C ended while it waited for its card
// is none, and has no record. Either way the station stops after it.
TEST_F(StationTest, ACardThatCtrlCEndedIsRecordedAndAChildWithoutACardIsNot) {
    cli::SetLanguage(cli::Language::English);
    const std::string interrupted =
        cli::JsonLine({{"event", "version"}, {"version", "2.10.00"}, {"text", "2.10.00"}}) + "\n" +
        cli::JsonLine({{"event", "end"}, {"exitCode", 130}, {"outcome", "cancelled"}});
    for (const bool sawCard : {true, false}) {
        SCOPED_TRACE(sawCard ? "the second card was read" : "no second card yet");
        TempDir dir;
        station::CardLog log;
        std::string error;
        ASSERT_TRUE(log.Open(dir.File("cards.jsonl"), error)) << error;
        CapturedOutput out;
        cli::JsonOutput events(out, TestStamp);
        cli::CardAfterCardSetup setup = ShellStation([&](int card) {
            if (card == 1) return ChildScript("2.00.00", kCompletedText, 0);
            const std::string said = sawCard ? "echo '" + interrupted + "'; " : "";
            return std::vector<std::string>{"-c", said + "exit 130"};
        });
        setup.usbLocation = "1-1.4";
        cli::CardAfterCard station(setup, events, &log);
        EXPECT_EQ(station.Run(), 130);

        const std::vector<json> ends = Events(JsonLines(out.Text()), "card-end");
        ASSERT_EQ(ends.size(), sawCard ? 2u : 1u) << out.Text();
        const std::vector<json> records = JsonLines(ReadAll(dir.File("cards.jsonl")));
        ASSERT_EQ(records.size(), ends.size());
        EXPECT_EQ(records[0]["outcome"], "completed");
        EXPECT_EQ(records[0]["usb_location"], "1-1.4");
        if (!sawCard) continue;
        EXPECT_EQ(ends[1]["result"], "interrupted (Ctrl-C)");
        EXPECT_EQ(ends[1]["exitCode"], 130);
        EXPECT_EQ(records[1]["card"], 2);
        EXPECT_EQ(records[1]["hardware"], "2.10.00");
        EXPECT_EQ(records[1]["exit_code"], 130);
        EXPECT_EQ(records[1]["outcome"], "cancelled");
        EXPECT_EQ(records[1]["message"], "interrupted (Ctrl-C)");
    }
}

TEST_F(StationTest, AChildThatCannotStartIsAFailedCard) {
    CapturedOutput out;
    cli::JsonOutput events(out, TestStamp);
    cli::CardAfterCardSetup setup = ShellStation([](int) { return std::vector<std::string>{}; });
    setup.program = "/nonexistent/kr9300e-upgrade";
    setup.count = 1;
    cli::CardAfterCard station(setup, events);
    EXPECT_EQ(station.Run(), 1);
    const json end = Events(JsonLines(out.Text()), "card-end")[0];
    EXPECT_THAT(end["result"].get<std::string>(), HasSubstr("cannot start /nonexistent"));
}

}  // namespace
