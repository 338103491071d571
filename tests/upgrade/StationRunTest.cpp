// Station mode on simulated cards: three cards in a row, the second failing; each upgrade in
// a child process of its own, so that the third is not touched by the second's failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliScenario.h"
#include "ToolRun.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

const std::vector<std::string> kSecondCardFails = {"--card", "2", "--final-reply", "0x02"};

TEST(StationRun, ThreeCardsOfWhichTheSecondFailsEndWithASummaryAndExitCodeOne) {
    CliScenario scenario;
    const ToolResult result = RunTool(scenario.Args({"--count", "3", "--json"}, kSecondCardFails));
    ASSERT_EQ(result.exitCode, 1) << result.out << result.err;
    std::vector<json> ends;
    json summary, end;
    std::set<int> cardsWithProgress;
    for (const std::string& line : Lines(result.out)) {
        const json event = json::parse(line);
        if (event["event"] == "card-end") ends.push_back(event);
        if (event["event"] == "summary") summary = event;
        if (event["event"] == "end") end = event;
        if (event["event"] == "progress") cardsWithProgress.insert(event["card"].get<int>());
    }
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

}  // namespace
