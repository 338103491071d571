// The station of several cards with real child processes (shell scripts that speak the event
// lines a card's run would) and a port list of the test's own: each card at its location, the
// lines saying whose they are, a record each as its child ends, one that crashed among them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CapturedOutput.h"
#include "LogFiles.h"
#include "common/CardInterface.h"
#include "support/TempDir.h"
#include "upgrade/CardStation.h"
#include "upgrade/JsonOutput.h"
#include "upgrade/Texts.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;

// The location goes into the port's name as well as its own field, so a name in an event or record
// tells which card it came from: "1-1" gives ttyUSB1-1.
platform::PortInfo AtPort(const std::string& location) {
    platform::PortInfo port("ttyUSB" + location,
                            std::string(card::kAtPortDescription) + " (" + location + ")");
    port.usbLocation = location;
    return port;
}

// A card's run that tells its version and facts, then ends as completed.
std::vector<std::string> CompletedRun(const std::string& location) {
    // The text is handed over as the argument after the script, which sh -c makes $0. The script
    // so needs no quoting of the JSON, and printf with %s writes its backslashes and percent signs
    // as they are. Each event ends in a newline, the last one too.
    const std::string events =
        cli::JsonLine(
            {{"event", "version"}, {"version", "2.10.00"}, {"text", "硬件版本号: 2.10.00"}}) +
        "\n" +
        cli::JsonLine({{"event", "facts"},
                       {"atPort", "ttyUSB" + location},
                       {"usbLocation", location},
                       {"downloadPort", "ttyACM" + location}}) +
        "\n" + cli::JsonLine({{"event", "progress"}, {"percent", 100}}) + "\n" +
        cli::JsonLine({{"event", "end"}, {"exitCode", 0}, {"outcome", "completed"}}) + "\n";
    return {"-c", "printf '%s' \"$0\"; exit 0", events};
}

// Three cards run side by side in one station; the child at 1-2 dies without a word. The outcome
// is checked in three places: the event lines, the text for people and the log.
TEST(CardStation, EachCardHasItsChildAndACrashedChildIsAFailedRecord) {
    cli::SetLanguage(cli::Language::English);
    TempDir dir;
    station::CardLog log;
    std::string error;
    ASSERT_TRUE(log.Open(dir.File("cards.jsonl"), error)) << error;

    cli::CardStationSetup setup;
    setup.program = "/bin/sh";
    setup.count = 3;
    setup.listPorts = [] {
        return std::vector<platform::PortInfo>{AtPort("1-1"), AtPort("1-2"), AtPort("1-3"),
                                               AtPort("1-0")};
    };
    setup.locations = {"1-1", "1-2", "1-3"};  // 1-0, listed first, is not the station's
    // Filled by the callback below while Run is going on. The test fixes no order in which
    // locations get their card numbers, so it looks the number up here when it needs one.
    std::map<std::string, int> cardOf;
    setup.childArguments = [&cardOf](int card, const std::string& location) {
        cardOf[location] = card;
        // $$ is the shell's own process id. SIGKILL can't be caught, so this child writes no end
        // event and the station has only its exit status to go by.
        if (location == "1-2") return std::vector<std::string>{"-c", "kill -9 $$"};
        return CompletedRun(location);
    };
    CapturedOutput human, lines;
    cli::CardStation station(setup, &human, &lines, log);
    // One failed card is enough for 1, though the other two completed; the test below, where no
    // card fails, gets 0.
    EXPECT_EQ(station.Run(), 1) << human.Text();

    EXPECT_EQ(cardOf.size(), 3u);
    EXPECT_EQ(cardOf.count("1-0"), 0u);
    std::map<std::string, json> ends;
    json summary;
    std::istringstream events(lines.Text());
    for (std::string line; std::getline(events, line);) {
        // A line that is not whole JSON makes parse throw and fails the test, so this also checks
        // that the children's lines are not mixed into one another.
        const json event = json::parse(line);
        if (event["event"] == "summary") summary = event;
        // These two speak for the whole station and are left out of the check that a line names
        // its location and card.
        if (event["event"] == "summary" || event["event"] == "end") continue;
        EXPECT_TRUE(event.contains("location") && event.contains("card")) << line;
        // Keyed by location because the children may end in any order.
        if (event["event"] == "card-end") ends[event["location"]] = event;
    }
    ASSERT_EQ(ends.size(), 3u) << lines.Text();
    EXPECT_EQ(ends["1-1"]["completed"], true);
    EXPECT_EQ(ends["1-2"]["completed"], false);
    // A death by signal is reported the shell's way, 128 plus the signal's number: 128 + 9 = 137,
    // the code the log record has to show as well.
    EXPECT_EQ(ends["1-2"]["exitCode"], 128 + 9);
    EXPECT_EQ(summary["locations"]["1-2"]["failed"], 1);
    EXPECT_EQ(summary["completed"], 2);
    // The mark before a card's line is its location and number: were 1-1 given card 1, the line
    // would begin "1-1 #1: ".
    EXPECT_THAT(human.Text(),
                HasSubstr("1-1 #" + std::to_string(cardOf["1-1"]) + ": 硬件版本号: 2.10.00\n"));
    EXPECT_THAT(human.Text(), HasSubstr("  1-2: 0 completed, 1 failed\n"));

    std::map<std::string, json> records;
    std::istringstream logLines(ReadAll(dir.File("cards.jsonl")));
    for (std::string line; std::getline(logLines, line);) {
        const json record = json::parse(line);
        records[record["usb_location"]] = record;
    }
    // Asserted before the lookups, since operator[] on the map would add an empty entry for a
    // location without a record.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records["1-1"]["outcome"], "completed");
    EXPECT_EQ(records["1-1"]["hardware"], "2.10.00");
    EXPECT_EQ(records["1-1"]["download_port"], "ttyACM1-1");
    EXPECT_EQ(records["1-2"]["outcome"], "failed");
    EXPECT_EQ(records["1-2"]["exit_code"], 137);
    EXPECT_EQ(records["1-2"]["message"], "the card's run ended without saying how (exit code 137)");
}

// Without a log the station says nothing of one: each card's lines and its end, no error.
TEST(CardStation, WithoutALogACardEndsWithoutAWordOfTheLog) {
    cli::SetLanguage(cli::Language::English);
    // The station gets this log all the same, and a card that completes must still make Run return
    // 0.
    station::CardLog log;  // not opened
    cli::CardStationSetup setup;
    setup.program = "/bin/sh";
    setup.count = 1;
    setup.listPorts = [] { return std::vector<platform::PortInfo>{AtPort("1-1")}; };
    setup.childArguments = [](int, const std::string& location) { return CompletedRun(location); };
    CapturedOutput human;
    // The null pointer stands where the test above gives the output for JSON lines; here there is
    // only the text for people.
    cli::CardStation station(setup, &human, nullptr, log);
    EXPECT_EQ(station.Run(), 0) << human.Text();
    EXPECT_THAT(human.Text(), HasSubstr("1-1 #1: completed in "));
    // Searches the whole text, so a line with "log" inside a longer word would fail this too.
    EXPECT_THAT(human.Text(), testing::Not(HasSubstr("log"))) << human.Text();
}

}  // namespace
