// --log on whole runs of the demo's command line: the record each card leaves, read back and
// compared with what the run itself said and with the files it took.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "CliScenario.h"
#include "LogFiles.h"
#include "ToolRun.h"
#include "imagetool/ImageReport.h"
#include "station/CardLog.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr char kIsoTime[] =
    "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}";

// What the run said on stdout that the record must repeat.
struct Said {
    int64_t lastSent = -1;
    std::map<int, int64_t> lastSentOfCard;
};

Said ReadEvents(const std::string& out) {
    Said said;
    for (const std::string& line : Lines(out)) {
        const json event = json::parse(line);
        if (event["event"] != "progress" || !event.contains("sent")) continue;
        said.lastSent = event["sent"].get<int64_t>();
        if (event.contains("card")) said.lastSentOfCard[event["card"].get<int>()] = said.lastSent;
    }
    return said;
}

std::string Crc(const std::string& path) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x",
                  unsigned(imagetool::InspectImage(ReadFileBytes(path)).computedCrc));
    return text;
}

TEST(CardLogRun, OneUpgradeAppendsItsRecordToTheLinesAlreadyThere) {
    CliScenario scenario;
    TempDir logDir;
    const std::string before = "{\"card\":7}\n";
    const std::string path = logDir.Write("cards.jsonl", before);

    const ToolResult result = RunTool(scenario.Args({"--json", "--log", path}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string text = ReadAll(path);
    ASSERT_EQ(text.compare(0, before.size(), before), 0) << text;
    const std::vector<std::string> lines = Lines(text.substr(before.size()));
    ASSERT_EQ(lines.size(), 1u) << text;
    const json record = json::parse(lines[0]);

    const std::string image = scenario.File("datafile_s");
    EXPECT_EQ(record["card"], 1);
    EXPECT_THAT(record["start"].get<std::string>(), MatchesRegex(kIsoTime));
    EXPECT_THAT(record["end"].get<std::string>(), MatchesRegex(kIsoTime));
    EXPECT_EQ(record["usb_location"], "1-1");
    EXPECT_EQ(record["at_port"], "ttyUSB0");
    EXPECT_EQ(record["download_port"], "ttyACM0");
    EXPECT_EQ(record["hardware"], "2.00.00");
    EXPECT_EQ(record["config_file"], scenario.File("sumsang.cfg"));
    EXPECT_EQ(record["image_file"], image);
    EXPECT_EQ(record["image_size"], ReadFileBytes(image).size());
    EXPECT_EQ(record["image_crc"], Crc(image));
    EXPECT_EQ(record["outcome"], "completed");
    EXPECT_EQ(record["message"], "固件升级完成. 请重新插拔数据卡!");
    EXPECT_EQ(record["exit_code"], 0);
    const Said said = ReadEvents(result.out);
    EXPECT_GT(said.lastSent, 0);
    EXPECT_EQ(record["bytes_sent"], said.lastSent);
    EXPECT_GT(record["duration_s"].get<double>(), 0);
}

// A station of two, the second card failing at its final reply: a CSV row each, as it ended.
TEST(CardLogRun, AStationWritesARowForEveryCardWithItsOwnOutcome) {
    CliScenario scenario;
    TempDir logDir;
    const std::string path = logDir.File("cards.csv");
    const ToolResult result =
        RunTool(scenario.Args({"--count", "2", "--json", "--log", path},
                              {"--version", "2.10.00", "--card", "2", "--final-reply", "0x02"}));
    ASSERT_EQ(result.exitCode, 1) << result.out << result.err;

    const std::string text = ReadAll(path);
    ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
    const std::vector<std::vector<std::string>> rows = ParseCsv(text.substr(3));
    ASSERT_EQ(rows.size(), 3u) << text;
    ASSERT_EQ(rows[0], station::CardRecordFields());
    std::vector<std::map<std::string, std::string>> cards;
    for (size_t row = 1; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), rows[0].size()) << text;
        std::map<std::string, std::string> card;
        for (size_t i = 0; i < rows[0].size(); ++i) card[rows[0][i]] = rows[row][i];
        cards.push_back(card);
    }
    const Said said = ReadEvents(result.out);
    const std::string image = scenario.File("datafile_h");
    for (int card = 1; card <= 2; ++card) {
        SCOPED_TRACE("card " + std::to_string(card));
        const std::map<std::string, std::string>& r = cards[size_t(card - 1)];
        EXPECT_EQ(r.at("card"), std::to_string(card));
        EXPECT_THAT(r.at("start"), MatchesRegex(kIsoTime));
        EXPECT_EQ(r.at("at_port"), "ttyUSB0");
        EXPECT_EQ(r.at("download_port"), "ttyACM0");
        EXPECT_EQ(r.at("hardware"), "2.10.00");
        EXPECT_EQ(r.at("config_file"), scenario.File("hynix.cfg"));
        EXPECT_EQ(r.at("image_file"), image);
        EXPECT_EQ(r.at("image_size"), std::to_string(ReadFileBytes(image).size()));
        EXPECT_EQ(r.at("image_crc"), Crc(image));
        EXPECT_EQ(r.at("bytes_sent"), std::to_string(said.lastSentOfCard.at(card)));
    }
    EXPECT_EQ(cards[0].at("outcome"), "completed");
    EXPECT_EQ(cards[0].at("exit_code"), "0");
    EXPECT_EQ(cards[1].at("outcome"), "final-reply-error");
    EXPECT_EQ(cards[1].at("exit_code"), "1");
    EXPECT_EQ(cards[1].at("message"), "下载程序错误，请重新下载");
}

TEST(CardLogRun, ALogThatCannotBeOpenedStopsBeforeAnyCardIsTouched) {
    CliScenario scenario;
    TempDir logDir;
    const std::string path = logDir.File("no such folder/cards.csv");
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"--count", "2"}}) {
        std::vector<std::string> tool = mode;
        tool.insert(tool.end(), {"--json", "--log", path});
        const ToolResult result = RunTool(scenario.Args(tool));
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_EQ(result.out, "");  // not one event: no card was looked for
        EXPECT_THAT(result.err, HasSubstr("cannot open the log " + path + " for appending"));
    }
}

}  // namespace
