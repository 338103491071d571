// The card log's writer on the events of a station: a record for each card as it ends, from
// the facts the card's run told, and a failed one for a card whose run never said its end.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "CapturedOutput.h"
#include "LogFiles.h"
#include "support/TempDir.h"
#include "upgrade/CardRecorder.h"
#include "upgrade/JsonOutput.h"
#include "upgrade/Texts.h"

namespace {

using nlohmann::json;

cli::RunFacts Facts(const std::string& location) {
    cli::RunFacts facts;
    facts.atPort = "ttyUSB4";
    facts.usbLocation = location;
    facts.downloadPort = "ttyACM2";
    facts.configFile = "/data/hynix.cfg";
    facts.imageFile = "/data/datafile_h";
    facts.imageSize = 41000;
    facts.imageCrc = "0x1a2b";
    return facts;
}

TEST(CardRecorder, EachCardEndsInItsOwnRecordAndAnUnsaidEndIsAFailure) {
    cli::SetLanguage(cli::Language::English);
    TempDir dir;
    station::CardLog log;
    std::string error;
    ASSERT_TRUE(log.Open(dir.File("cards.jsonl"), error)) << error;
    std::string errors;
    cli::CardRecorder recorder(log, "1-1.9", [&errors](const std::string& e) { errors += e; });

    recorder.BeginCard(1);
    recorder.Version("2.10.00", "硬件版本号: 2.10.00");
    recorder.Facts(Facts("1-1.3"));
    recorder.Progress({100, 41000, 41000, 9000.0, 0});
    recorder.Box("提示", "information", "固件升级完成.\r\n请重新插拔数据卡!");
    cli::CardResult first;
    first.card = 1;
    first.outcome = "completed";
    first.exitCode = 0;
    first.seconds = 4.5;
    recorder.CardEnded(first);

    recorder.BeginCard(2);  // its run said nothing of itself
    cli::CardResult second;
    second.card = 2;
    second.exitCode = 139;
    second.seconds = 0.25;
    recorder.CardEnded(second);
    recorder.End(1);  // the station's own end: no record

    std::vector<json> records;
    std::istringstream lines(ReadAll(dir.File("cards.jsonl")));
    for (std::string line; std::getline(lines, line);) records.push_back(json::parse(line));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["card"], 1);
    EXPECT_EQ(records[0]["usb_location"], "1-1.3");  // the AT port's own, over --usb-port's
    EXPECT_EQ(records[0]["at_port"], "ttyUSB4");
    EXPECT_EQ(records[0]["download_port"], "ttyACM2");
    EXPECT_EQ(records[0]["hardware"], "2.10.00");
    EXPECT_EQ(records[0]["config_file"], "/data/hynix.cfg");
    EXPECT_EQ(records[0]["image_file"], "/data/datafile_h");
    EXPECT_EQ(records[0]["image_size"], 41000);
    EXPECT_EQ(records[0]["image_crc"], "0x1a2b");
    EXPECT_EQ(records[0]["outcome"], "completed");
    EXPECT_EQ(records[0]["message"], "固件升级完成. 请重新插拔数据卡!");
    EXPECT_EQ(records[0]["bytes_sent"], 41000);
    EXPECT_DOUBLE_EQ(records[0]["duration_s"].get<double>(), 4.5);

    // Nothing of the first card is carried over into the second's record.
    EXPECT_EQ(records[1]["card"], 2);
    EXPECT_EQ(records[1]["usb_location"], "1-1.9");
    EXPECT_EQ(records[1]["at_port"], "");
    EXPECT_EQ(records[1]["hardware"], "");
    EXPECT_EQ(records[1]["bytes_sent"], 0);
    EXPECT_EQ(records[1]["outcome"], "failed");
    EXPECT_EQ(records[1]["exit_code"], 139);
    EXPECT_EQ(records[1]["message"], "the card's run ended without saying how (exit code 139)");
    EXPECT_EQ(errors, "");  // every record was written
}

}  // namespace
