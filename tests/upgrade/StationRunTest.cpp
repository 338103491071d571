// Station mode on simulated cards: three cards in a row, the second failing; each upgrade in
// a child process of its own, so that the third is not touched by the second's failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "CliScenario.h"
#include "ToolRun.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

const std::vector<std::string> kSecondCardFails = {"--card", "2", "--final-reply", "0x02"};
// The card's pause before each data datagram's answer (scaled): long enough for a signal.
const std::vector<std::string> kSlowCard = {"--flash-delay-ms", "1000"};
constexpr char kAskAgain[] = "Press Ctrl-C again within 5 seconds to give up";

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Starts three cards on a terminal and waits until the second one's image is being written.
void StartUntilCardTwoDownloads(PtyTool& tool, const CliScenario& scenario) {
    ASSERT_TRUE(tool.Start(scenario.Args({"--count", "3"}, kSlowCard)));
    ASSERT_TRUE(tool.WaitFor("card 2: 升级进行中")) << tool.Output();
    ASSERT_TRUE(tool.WaitFor("  0% [", tool.Output().find("card 2: 升级进行中"))) << tool.Output();
}

TEST(StationRun, ThreeCardsOfWhichTheSecondFailsEndWithASummaryAndExitCodeOne) {
    CliScenario scenario;
    const ToolResult result = RunTool(scenario.Args({"--count", "3", "--json"}, kSecondCardFails));
    ASSERT_EQ(result.exitCode, 1) << result.out << result.err;
    std::vector<json> ends;
    json summary, end;
    std::set<int> cardsWithProgress;
    std::vector<json> banners;
    for (const std::string& line : Lines(result.out)) {
        const json event = json::parse(line);
        if (event["event"] == "card-end") ends.push_back(event);
        if (event["event"] == "summary") summary = event;
        if (event["event"] == "end") end = event;
        if (event["event"] == "progress") cardsWithProgress.insert(event["card"].get<int>());
        if (event["event"] == "banner") banners.push_back(event);
        // Every line but the station's own last two says which card it belongs to.
        if (event["event"] != "summary" && event["event"] != "end") {
            EXPECT_TRUE(event.contains("card")) << event;
        }
    }
    // The window's banner once, from the first card.
    ASSERT_EQ(banners.size(), 3u) << result.out;
    for (const json& banner : banners) EXPECT_EQ(banner["card"], 1);
    ASSERT_EQ(ends.size(), 3u) << result.out;
    EXPECT_EQ(ends[0]["completed"], true);
    EXPECT_EQ(ends[1]["completed"], false);
    EXPECT_EQ(ends[1]["exitCode"], 1);
    EXPECT_EQ(ends[1]["result"], "下载程序错误，请重新下载");
    EXPECT_EQ(ends[2]["completed"], true);
    EXPECT_EQ(ends[2]["exitCode"], 0);
    for (const json& card : ends) EXPECT_EQ(card["version"], "2.00.00");
    EXPECT_EQ(cardsWithProgress, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(summary["cards"], 3);
    EXPECT_EQ(summary["completed"], 2);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(end["exitCode"], 1);
    EXPECT_FALSE(end.contains("card"));

    // The same station for people: the table, card by card, and the totals.
    const ToolResult table = RunTool(scenario.Args({"--count", "3"}, kSecondCardFails));
    EXPECT_EQ(table.exitCode, 1);
    EXPECT_THAT(table.out, HasSubstr("card  hardware  exit     time  result\n"));
    EXPECT_THAT(table.out,
                testing::ContainsRegex(
                    "   1  2\\.00\\.00      0 +[0-9:]+  固件升级完成. 请重新插拔数据卡!\n"));
    EXPECT_THAT(table.out, testing::ContainsRegex(
                               "   2  2\\.00\\.00      1 +[0-9:]+  下载程序错误，请重新下载\n"));
    EXPECT_THAT(table.out, testing::ContainsRegex("   3  2\\.00\\.00      0 "));
    EXPECT_THAT(table.out, HasSubstr("totals: 3 cards, 2 completed, 1 failed, "));
    EXPECT_THAT(table.out,
                HasSubstr(" card 2: 设备检测中...\n"));  // each card's lines marked with it
    EXPECT_EQ(Count(table.out, "工具版本号"), 1) << table.out;
}

TEST(StationRun, CtrlCWhileWaitingForTheNextCardEndsTheStationWithItsSummary) {
    CliScenario scenario;
    PtyTool tool;
    // The second card is not plugged in: the station waits for it until Ctrl-C.
    ASSERT_TRUE(tool.Start(scenario.Args({"--repeat"}, {"--card", "2", "--unplugged"})));
    ASSERT_TRUE(tool.WaitFor("card 2: waiting for the card")) << tool.Output();
    ASSERT_TRUE(tool.WaitFor("card 2: 设备检测中...")) << tool.Output();
    tool.Type("\x03");
    // The one card there was completed, and the station was stopped: never 0.
    EXPECT_EQ(tool.Wait(), 130) << tool.Output();
    EXPECT_THAT(tool.Output(), HasSubstr("totals: 1 card, 1 completed, 0 failed"));
    // No row for the card that never came.
    EXPECT_THAT(tool.Output(), Not(HasSubstr("card 2: failed")));
    EXPECT_THAT(tool.Output(), Not(testing::ContainsRegex("\n   2  ")));
}

// One Ctrl-C on the terminal during the second of three cards: the card hears it too, warns
// and goes on; the station stops after it and says that one card was not done.
TEST(StationRun, OneCtrlCDuringACardStopsAfterItWithExitCode130AndTheCardsNotDone) {
    CliScenario scenario;
    PtyTool tool;
    StartUntilCardTwoDownloads(tool, scenario);
    tool.Type("\x03");
    EXPECT_EQ(tool.Wait(), 130) << tool.Output();
    const std::string output = tool.Output();
    EXPECT_THAT(output, HasSubstr("Ctrl-C: the station stops after this card"));
    EXPECT_THAT(output, HasSubstr(kAskAgain));
    EXPECT_THAT(output, HasSubstr("card 2: completed in "));
    EXPECT_THAT(output, HasSubstr("totals: 2 cards, 2 completed, 0 failed, "));
    EXPECT_THAT(output, HasSubstr("; of 3 asked, 1 not done"));
    EXPECT_THAT(output, Not(HasSubstr("card 3: ")));
}

// A supervisor's kill -INT reaches the station alone: the card in hand hears each as it would
// hear a terminal's Ctrl-C, so the second gives it up.
TEST(StationRun, SigintSentToTheStationAloneReachesTheCardInHand) {
    CliScenario scenario;
    PtyTool tool;
    StartUntilCardTwoDownloads(tool, scenario);
    tool.Signal(SIGINT);
    ASSERT_TRUE(tool.WaitFor(kAskAgain)) << tool.Output();
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(), 130) << tool.Output();
    const std::string output = tool.Output();
    EXPECT_THAT(output, HasSubstr("card 2: Ctrl-C again: giving up the upgrade."));
    EXPECT_THAT(output, testing::ContainsRegex("\n   2  2\\.00\\.00    130 +[0-9:]+  interrupted"));
    EXPECT_THAT(output, HasSubstr("totals: 2 cards, 1 completed, 1 failed, "));
    EXPECT_THAT(output, HasSubstr("; of 3 asked, 1 not done"));
}

// SIGTERM: the card being written is finished, then the station ends with 143.
TEST(StationRun, SigtermLetsTheCardBeingWrittenFinishThenEndsWith143) {
    CliScenario scenario;
    PtyTool tool;
    StartUntilCardTwoDownloads(tool, scenario);
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.Wait(), 143) << tool.Output();
    const std::string output = tool.Output();
    EXPECT_THAT(output, HasSubstr("SIGTERM: the station stops after this card"));
    EXPECT_THAT(output, HasSubstr("card 2: SIGTERM: the image is being written to the card"));
    EXPECT_THAT(output, HasSubstr("card 2: completed in "));
    EXPECT_THAT(output, HasSubstr("; of 3 asked, 1 not done"));
    EXPECT_THAT(output, Not(HasSubstr("card 3: ")));
}

}  // namespace

namespace {

// The demo's own station: a rack of simulated cards in the demo's process, both versions in
// turn, each card upgraded by a child of its own through the rack's sysfs tree.
TEST(StationRun, TheDemoStationUpgradesEightCardsOfBothVersionsAtOnce) {
    CliScenario scenario;
    const ToolResult result = RunTool(scenario.Args({"--station", "--cards", "8", "--json"}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    std::map<std::string, json> ends;
    json summary;
    for (const std::string& line : Lines(result.out)) {
        const json event = json::parse(line);
        if (event["event"] == "card-end") ends[event["location"]] = event;
        if (event["event"] == "summary") summary = event;
    }
    ASSERT_EQ(ends.size(), 8u) << result.out;
    std::map<std::string, int> versions;
    for (const auto& [location, end] : ends) {
        EXPECT_EQ(end["completed"], true) << end;
        ++versions[end["version"].get<std::string>()];
    }
    EXPECT_EQ(versions, (std::map<std::string, int>{{"2.00.00", 4}, {"2.10.00", 4}}));
    EXPECT_EQ(summary["completed"], 8);
}

TEST(StationRun, TheDemoStationsFailingCardLeavesTheOthersToComplete) {
    CliScenario scenario;
    const ToolResult result = RunTool(
        scenario.Args({"--station", "--cards", "3"}, {"--card", "2", "--final-reply", "0x02"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_THAT(result.out, testing::ContainsRegex("1-1\\.2 #[1-3]: failed in "));
    EXPECT_THAT(result.out, HasSubstr("  1-1.2: 0 completed, 1 failed\n"));
    EXPECT_THAT(result.out, HasSubstr("totals: 3 cards, 2 completed, 1 failed, "));

    const ToolResult refused = RunTool(scenario.Args({"--cards", "3"}));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("--cards wants a number from 1 to 8, with --station"));
}

}  // namespace
