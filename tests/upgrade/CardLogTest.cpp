// The station's log of every card: records appended whole, read back as a spreadsheet or a
// script reads them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "LogFiles.h"
#include "platform/Platform.h"
#include "station/CardLog.h"
#include "support/TempDir.h"

namespace {

using station::CardLog;
using station::CardRecord;

CardRecord Completed() {
    CardRecord r;
    r.card = 1;
    r.startTime = "2027-01-02T09:15:03+08:00";
    r.endTime = "2027-01-02T09:15:41+08:00";
    r.usbLocation = "1-1.3";
    r.atPort = "ttyUSB0";
    r.downloadPort = "ttyACM0";
    r.hardwareVersion = "2.00.00";
    r.configFile = "/opt/升级 工具/sumsang.cfg";
    r.imageFile = "/opt/升级 工具/datafile_s";
    r.imageSize = 3421443;
    r.imageCrc = "0x5a3c";
    r.outcome = "completed";
    r.message = "固件升级完成.\r\n请重新插拔数据卡!";
    r.exitCode = 0;
    r.bytesSent = 3421441;
    r.durationSeconds = 38.26;
    return r;
}

CardRecord Refused() {
    CardRecord r;
    r.card = 2;
    r.usbLocation = "1-1.4";
    r.atPort = "ttyUSB2";
    r.outcome = "version-unsupported";
    r.message = "版本号匹配错误:9.99.99, \"x\"";  // a comma and quotes in a field
    r.exitCode = 3;
    return r;
}

TEST(CardLog, CsvReadsBackInASpreadsheetWithItsChineseTexts) {
    TempDir dir;
    const std::string path = dir.File("日志.csv");
    {
        CardLog log;
        std::string error;
        ASSERT_TRUE(log.Open(path, error)) << error;
        ASSERT_TRUE(log.Append(Completed(), error)) << error;
        ASSERT_TRUE(log.Append(Refused(), error)) << error;
    }
    const std::string text = ReadAll(path);
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "a spreadsheet needs the mark to read UTF-8";
    const auto rows = ParseCsv(text.substr(3));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], station::CardRecordFields());
    EXPECT_EQ(rows[1], station::CardRecordValues(Completed()));
    EXPECT_EQ(rows[2], station::CardRecordValues(Refused()));
    EXPECT_EQ(rows[1][12], "固件升级完成.\r\n请重新插拔数据卡!");
    EXPECT_EQ(rows[1][15], "38.3");
}

TEST(CardLog, JsonLinesReadBackOneObjectARecord) {
    TempDir dir;
    const std::string path = dir.File("cards.jsonl");
    CardLog log;
    std::string error;
    ASSERT_TRUE(log.Open(path, error)) << error;
    ASSERT_TRUE(log.Append(Completed(), error)) << error;
    ASSERT_TRUE(log.Append(Refused(), error)) << error;

    std::istringstream lines(ReadAll(path));
    std::vector<nlohmann::json> records;
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["card"], 1);
    EXPECT_EQ(records[0]["usb_location"], "1-1.3");
    EXPECT_EQ(records[0]["image_size"], 3421443);
    EXPECT_EQ(records[0]["bytes_sent"], 3421441);
    EXPECT_EQ(records[0]["message"], "固件升级完成.\r\n请重新插拔数据卡!");
    EXPECT_DOUBLE_EQ(records[0]["duration_s"].get<double>(), 38.26);
    EXPECT_EQ(records[1]["outcome"], "version-unsupported");
    EXPECT_EQ(records[1]["exit_code"], 3);
}

TEST(CardLog, AppendsAfterEarlierRecordsAndAfterALineACrashCutShort) {
    for (const std::string name : {"log.csv", "log.jsonl"}) {
        TempDir dir;
        const std::string path = dir.File(name);
        std::string error;
        {
            CardLog log;
            ASSERT_TRUE(log.Open(path, error)) << error;
            ASSERT_TRUE(log.Append(Completed(), error)) << error;
        }
        const std::string cut = CardLog::Line(Refused(), CardLog::FormatFor(path)).substr(0, 20);
        dir.Write(name, ReadAll(path) + cut);  // a record the station crashed in the middle of
        {
            CardLog log;
            ASSERT_TRUE(log.Open(path, error)) << error;
            ASSERT_TRUE(log.Append(Refused(), error)) << error;
        }
        const std::string text = ReadAll(path);
        const std::string whole = CardLog::Line(Refused(), CardLog::FormatFor(path));
        EXPECT_EQ(text.substr(text.size() - whole.size()), whole) << name;
        EXPECT_NE(text.find(CardLog::Line(Completed(), CardLog::FormatFor(path))),
                  std::string::npos)
            << name;
        EXPECT_EQ(text.find("card,start"), text.rfind("card,start")) << "one header: " << name;
    }
}

TEST(CardLog, ALogThatCannotBeOpenedSaysWhichAndWhy) {
    TempDir dir;
    for (const std::string& path : {dir.File("no such folder/log.csv"), dir.Path()}) {
        CardLog log;
        std::string error;
        EXPECT_FALSE(log.Open(path, error));
        EXPECT_FALSE(log.IsOpen());
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST(CardLog, AFullDiskIsAFailureOfThatRecord) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    CardLog jsonLog;
    std::string error;
    ASSERT_TRUE(jsonLog.Open("/dev/full", error)) << error;
    EXPECT_FALSE(jsonLog.Append(Completed(), error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

TEST(CardLog, TheFormatFollowsTheFileName) {
    EXPECT_EQ(CardLog::FormatFor("cards.csv"), CardLog::Format::Csv);
    EXPECT_EQ(CardLog::FormatFor("C:\\日志\\CARDS.CSV"), CardLog::Format::Csv);
    EXPECT_EQ(CardLog::FormatFor("cards.jsonl"), CardLog::Format::JsonLines);
    EXPECT_EQ(CardLog::FormatFor("csv"), CardLog::Format::JsonLines);
}

}  // namespace
