// A whole upgrade by the real command line in a process of its own, on a card of this test's
// rack that it finds through a sysfs mirror with the real Linux port list, as a station's
// child finds its card: the version query, the switch, the download port after the reboot at
// the same location, the whole image.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "CliScenario.h"
#include "LogFiles.h"
#include "RackRun.h"
#include "ToolRun.h"
#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "common/CardInterface.h"
#include "platform/Platform.h"
#include "support/Environment.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace {

using testing::HasSubstr;

class MirrorRunTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        platform::SetTimeScale(std::stod(kTestTimeScale));  // the card's delays, as the tool's
    }
    void TearDown() override {
        ClearTestVariable("DLV_SYSFS_ROOT");
        ClearTestVariable("DLV_DEV_ROOT");
        ResetProcessState();
    }

    // Starts the rack's seats and shows them to the tools as a sysfs tree.
    void ShowRack() {
        ASSERT_TRUE(rack.Start()) << rack.LastError();
        mirror.emplace(rack);
        ASSERT_TRUE(mirror->Ok()) << mirror->Error();
        variables.emplace(*mirror);
    }

    cardsim::CardRack rack{cardsim::Link::Pty};
    std::optional<cardsim::SysfsMirror> mirror;  // after the rack, which it watches
    std::optional<MirrorVariables> variables;
};

TEST_F(MirrorRunTest, TheCommandLineUpgradesACardOfTheRackThroughTheMirror) {
    cardsim::CardConfig config = cardsim::CardRack::Seat(2);
    config.version = card::kVersionHynix;
    rack.Add(config);
    ASSERT_NO_FATAL_FAILURE(ShowRack());

    CliScenario scenario;
    const ToolResult result = RunTool(scenario.Args({"--trace"}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr(" 硬件版本号: 2.10.00\n"));
    EXPECT_THAT(result.out, HasSubstr("[kr9300e-upgrade_demo] 固件升级完成."));
    const cardsim::Transcript transcript = rack.Card(0).GetTranscript();
    EXPECT_TRUE(transcript.complete);
    EXPECT_EQ(transcript.versionQueries, 1);
    EXPECT_EQ(transcript.downloadModeCommands, 1);
    // The tool's process opened the pty slaves itself, not through the rack.
    EXPECT_EQ(transcript.atOpens + transcript.downloadOpens, 0);
    EXPECT_THAT(result.out, HasSubstr("trace: card: the ports of " + mirror->SysfsRoot()));
}

// Two cards plugged in side by side; the tool pointed at one card's location upgrades that
// card alone, whichever of the two the search would have taken first.
TEST_F(MirrorRunTest, UsbPortUpgradesTheCardAtThatLocationAndLeavesTheOtherAlone) {
    for (const int target : {0, 1}) {
        SCOPED_TRACE("the card of seat " + std::to_string(target));
        cardsim::CardRack rack(cardsim::Link::Pty);
        rack.Add(cardsim::CardRack::Seat(0));
        rack.Add(cardsim::CardRack::Seat(1));
        ASSERT_TRUE(rack.Start()) << rack.LastError();
        cardsim::SysfsMirror mirror(rack);
        ASSERT_TRUE(mirror.Ok()) << mirror.Error();
        SetTestVariable("DLV_SYSFS_ROOT", mirror.SysfsRoot());
        SetTestVariable("DLV_DEV_ROOT", mirror.DevRoot());

        CliScenario scenario;
        const std::string location = cardsim::CardRack::Seat(target).usbLocation;
        const ToolResult result = RunTool(scenario.Args({"--usb-port", location}));
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        const cardsim::Transcript upgraded = rack.Card(target).GetTranscript();
        EXPECT_TRUE(upgraded.complete);
        EXPECT_EQ(upgraded.downloadModeCommands, 1);
        EXPECT_FALSE(rack.Card(target).FlashWrites().empty());

        const int otherSeat = 1 - target;
        const cardsim::Transcript other = rack.Card(otherSeat).GetTranscript();
        EXPECT_EQ(other.versionQueries, 0);
        EXPECT_EQ(other.downloadModeCommands, 0);
        EXPECT_TRUE(rack.Card(otherSeat).FlashWrites().empty());
        EXPECT_EQ(rack.Card(otherSeat).Mode(), cardsim::CardMode::Normal);
    }
}

// --list at a location without a card lists none of the card elsewhere.
TEST_F(MirrorRunTest, ListAtALocationWithoutACardListsNoOtherPort) {
    rack.Add(cardsim::CardRack::Seat(0));
    ASSERT_NO_FATAL_FAILURE(ShowRack());

    CliScenario scenario;
    const ToolResult list = RunTool(scenario.Args({"--list", "--usb-port", "9-9"}));
    EXPECT_EQ(list.exitCode, 1) << list.out << list.err;
    EXPECT_THAT(list.out, HasSubstr("no serial port with a USB parent is present"));
    const ToolResult whole = RunTool(scenario.Args({"--list"}));
    EXPECT_EQ(whole.exitCode, 0) << whole.out << whole.err;
    EXPECT_THAT(whole.out, HasSubstr("  ttyUSB0  USB " + cardsim::CardRack::Seat(0).usbLocation));
}

// Eight cards of both versions at once, each in its own child at its own location: every
// card's flash holding its own version's image, every line saying whose it is, a log record
// each.
TEST_F(MirrorRunTest, TheStationUpgradesTheCardsOfTheRackSideBySide) {
    constexpr int kCards = 8;
    const auto versionOf = [](int seat) {
        return seat % 3 == 1 ? card::kVersionHynix : card::kVersionSamsung;
    };
    for (int seat = 0; seat < kCards; ++seat) {
        cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        config.version = versionOf(seat);
        rack.Add(config);
    }
    ASSERT_NO_FATAL_FAILURE(ShowRack());

    CliScenario scenario;
    TempDir logDir;
    const std::string log = logDir.File("cards.jsonl");
    const ToolResult result =
        RunTool(scenario.Args({"--station", "--count", "8", "--json", "--log", log}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    std::map<std::string, nlohmann::json> ends;
    nlohmann::json summary;
    for (const std::string& line : Lines(result.out)) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event["event"] == "summary") summary = event;
        if (event["event"] == "summary" || event["event"] == "end") continue;
        EXPECT_TRUE(event.contains("location") && event.contains("card")) << line;
        if (event["event"] == "card-end") ends[event["location"]] = event;
    }
    ASSERT_EQ(ends.size(), size_t(kCards)) << result.out;
    std::set<int> numbers;
    for (int seat = 0; seat < kCards; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        const std::string location = cardsim::CardRack::Seat(seat).usbLocation;
        ASSERT_EQ(ends.count(location), 1u);
        EXPECT_EQ(ends[location]["completed"], true);
        EXPECT_EQ(ends[location]["version"], versionOf(seat));
        numbers.insert(ends[location]["card"].get<int>());
        EXPECT_TRUE(rack.Card(seat).GetTranscript().complete);
        EXPECT_TRUE(FlashHoldsImage(rack.Card(seat), versionOf(seat)));
        EXPECT_EQ(rack.Card(seat).GetTranscript().versionQueries, 1);
        EXPECT_EQ(summary["locations"][location]["completed"], 1);
    }
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(summary["completed"], kCards);

    std::map<std::string, nlohmann::json> records;
    for (const std::string& line : Lines(ReadAll(log))) {
        const nlohmann::json record = nlohmann::json::parse(line);
        records[record["usb_location"]] = record;
    }
    ASSERT_EQ(records.size(), size_t(kCards)) << ReadAll(log);
    for (int seat = 0; seat < kCards; ++seat) {
        const cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        const nlohmann::json& record = records[config.usbLocation];
        EXPECT_EQ(record["at_port"], config.atPortName);
        EXPECT_EQ(record["download_port"], config.downloadPortName);
        EXPECT_EQ(record["hardware"], versionOf(seat));
        EXPECT_EQ(record["outcome"], "completed");
    }
}

// One card's final reply is an error: that card fails, its neighbours complete, and the
// station's exit code says not every card completed.
TEST_F(MirrorRunTest, AFailingCardOfTheStationLeavesTheOthersToComplete) {
    for (int seat = 0; seat < 3; ++seat) {
        cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        if (seat == 1) config.replies.SetFinal(cardsim::Reply::Code(0x02));
        rack.Add(config);
    }
    ASSERT_NO_FATAL_FAILURE(ShowRack());

    CliScenario scenario;
    TempDir logDir;
    const std::string log = logDir.File("cards.csv");
    const ToolResult result = RunTool(scenario.Args({"--station", "--count", "3", "--log", log}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const std::string failed = cardsim::CardRack::Seat(1).usbLocation;
    EXPECT_THAT(result.out, testing::ContainsRegex(failed + " #[0-9]: failed in "));
    EXPECT_THAT(result.out, HasSubstr("  " + failed + ": 0 completed, 1 failed\n"));
    EXPECT_THAT(result.out, HasSubstr("totals: 3 cards, 2 completed, 1 failed, "));
    for (int seat : {0, 2}) EXPECT_TRUE(rack.Card(seat).GetTranscript().complete);

    const auto rows = ParseCsv(ReadAll(log).substr(3));
    ASSERT_EQ(rows.size(), 4u) << ReadAll(log);
    int failedRows = 0;
    for (size_t row = 1; row < rows.size(); ++row) {
        const bool isFailed = rows[row][3] == failed;  // usb_location
        failedRows += isFailed ? 1 : 0;
        EXPECT_EQ(rows[row][11], isFailed ? "final-reply-error" : "completed");  // outcome
    }
    EXPECT_EQ(failedRows, 1);
}

// Ctrl-C once on the station's terminal: no card is given up, the cards being written finish,
// and the station ends once they have. Two slots: two rows redrawn in place.
TEST_F(MirrorRunTest, CtrlCOnceLetsTheStationsCardsFinish) {
    for (int seat = 0; seat < 2; ++seat) {
        cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        config.flashWriteDelayMs = 1000;  // scaled: long enough for the keystroke
        rack.Add(config);
    }
    ASSERT_NO_FATAL_FAILURE(ShowRack());

    CliScenario scenario;
    PtyTool tool;
    ASSERT_TRUE(tool.Start(scenario.Args({"--station", "--slots", "2"})));
    // Both cards are in download mode: their images are being written.
    for (int seat = 0; seat < 2; ++seat) {
        ASSERT_TRUE(rack.Card(seat).WaitForMode(cardsim::CardMode::Download)) << tool.Output();
    }
    tool.Type("\x03");
    ASSERT_TRUE(tool.WaitFor("Ctrl-C: no new cards")) << tool.Output();
    EXPECT_EQ(tool.Wait(), 0) << tool.Output();
    for (int seat = 0; seat < 2; ++seat) EXPECT_TRUE(rack.Card(seat).GetTranscript().complete);
    EXPECT_THAT(tool.Output(), HasSubstr("totals: 2 cards, 2 completed, 0 failed, "));
    // On a terminal each slot is a row drawn in place, not a line per step.
    for (int seat = 0; seat < 2; ++seat) {
        const std::string location = cardsim::CardRack::Seat(seat).usbLocation;
        EXPECT_THAT(tool.Output(),
                    testing::ContainsRegex(location + " +#[12] +2\\.00\\.00 +100% +completed"));
        EXPECT_THAT(tool.Output(),
                    testing::Not(testing::ContainsRegex(location + " #[12]: 设备检测中")));
    }
    EXPECT_THAT(tool.Output(), HasSubstr("\x1b[2A\r\x1b[J"));
}

// Ctrl-C twice within 5 seconds: the cards being written give up, and the station says so
// with exit code 1 and each card failed.
TEST_F(MirrorRunTest, CtrlCTwiceGivesUpTheStationsCards) {
    for (int seat = 0; seat < 2; ++seat) {
        cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        config.flashWriteDelayMs = 4000;  // scaled: long enough for both keystrokes
        rack.Add(config);
    }
    ASSERT_NO_FATAL_FAILURE(ShowRack());

    CliScenario scenario;
    TempDir logDir;
    const std::string log = logDir.File("cards.jsonl");
    PtyTool tool;
    ASSERT_TRUE(tool.Start(scenario.Args({"--station", "--slots", "2", "--log", log})));
    for (int seat = 0; seat < 2; ++seat) {
        ASSERT_TRUE(rack.Card(seat).WaitForMode(cardsim::CardMode::Download)) << tool.Output();
    }
    tool.Type("\x03");
    ASSERT_TRUE(tool.WaitFor("Ctrl-C: no new cards")) << tool.Output();
    tool.Type("\x03");
    EXPECT_EQ(tool.Wait(), 1) << tool.Output();
    EXPECT_THAT(tool.Output(), HasSubstr("Ctrl-C again: the cards being written give up"));
    EXPECT_THAT(tool.Output(), HasSubstr("totals: 2 cards, 0 completed, 2 failed, "));
    for (int seat = 0; seat < 2; ++seat) EXPECT_FALSE(rack.Card(seat).GetTranscript().complete);
    int records = 0;
    for (const std::string& line : Lines(ReadAll(log))) {
        const nlohmann::json record = nlohmann::json::parse(line);
        EXPECT_EQ(record["outcome"], "cancelled") << line;
        EXPECT_EQ(record["exit_code"], 130) << line;
        ++records;
    }
    EXPECT_EQ(records, 2);
}

}  // namespace
