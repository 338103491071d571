// --json: every event one object on a line, parsed back here by an independent parser; and
// the outputs as the options choose them, also when one of them goes away mid-run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "CapturedOutput.h"
#include "upgrade/JsonOutput.h"
#include "upgrade/Outputs.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

// Cuts the text at each newline and parses every piece by itself, so an object spread over two
// lines, or a blank line between two, throws. The number of objects returned is thus the number of
// lines written.
std::vector<json> ParseLines(const std::string& text) {
    std::vector<json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(json::parse(line));  // throws, failing the test, on a bad line
    }
    return objects;
}

TEST(JsonOutput, EveryEventIsOneObjectWithItsFields) {
    CapturedOutput out;
    cli::JsonOutput events(out, TestStamp);
    events.Label("升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作");
    events.Version("2.10.00", "硬件版本号: 2.10.00");
    events.Image("/data/\"odd\" name\\datafile_h");
    events.Progress({42, 1499136, 3565577, 831488.0, 2.5});
    events.Progress({3, -1, -1, -1, -1});
    events.Box("ERROR", "stop", "串口读自行超时或有误");
    events.Question("2004-03-01", true, "--yes");
    events.Notice("standard output was closed");
    events.End(1);
    cli::RunFacts facts;
    facts.atPort = "ttyUSB0";
    facts.usbLocation = "1-1.2";
    facts.downloadPort = "ttyACM0";
    facts.configFile = "/data/hynix.cfg";
    facts.imageFile = "/data/datafile_h";
    facts.imageSize = 3565577;
    facts.imageCrc = "0xbeef";
    events.Facts(facts);

    const std::vector<json> lines = ParseLines(out.Text());
    ASSERT_EQ(lines.size(), 10u) << out.Text();
    for (const json& line : lines) EXPECT_EQ(line["time"], "12:34:56.789");
    EXPECT_EQ(lines[0]["event"], "label");
    EXPECT_EQ(lines[0]["text"], "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作");
    EXPECT_EQ(lines[1]["event"], "version");
    EXPECT_EQ(lines[1]["version"], "2.10.00");
    EXPECT_EQ(lines[2]["path"], "/data/\"odd\" name\\datafile_h");
    EXPECT_EQ(lines[3]["percent"], 42);
    EXPECT_EQ(lines[3]["sent"], 1499136);
    EXPECT_EQ(lines[3]["total"], 3565577);
    EXPECT_DOUBLE_EQ(lines[3]["bytesPerSecond"].get<double>(), 831488.0);
    EXPECT_DOUBLE_EQ(lines[3]["secondsLeft"].get<double>(), 2.5);
    EXPECT_FALSE(lines[4].contains("sent"));  // what is not known is left out
    EXPECT_EQ(lines[5]["event"], "box");
    EXPECT_EQ(lines[5]["caption"], "ERROR");
    EXPECT_EQ(lines[5]["icon"], "stop");
    EXPECT_EQ(lines[5]["answer"], "OK");
    EXPECT_EQ(lines[6]["event"], "question");
    EXPECT_EQ(lines[6]["answer"], "yes");
    EXPECT_EQ(lines[6]["by"], "--yes");
    EXPECT_EQ(lines[7]["event"], "notice");
    EXPECT_EQ(lines[8]["event"], "end");
    EXPECT_EQ(lines[8]["exitCode"], 1);
    EXPECT_EQ(lines[9], json::parse(R"({"event": "facts", "time": "12:34:56.789",
        "atPort": "ttyUSB0", "usbLocation": "1-1.2", "downloadPort": "ttyACM0",
        "configFile": "/data/hynix.cfg", "imageFile": "/data/datafile_h", "imageSize": 3565577,
        "imageCrc": "0xbeef"})"));
}

TEST(JsonOutput, StationLinesCarryTheirCard) {
    CapturedOutput out;
    cli::JsonOutput events(out, TestStamp);
    events.BeginCard(2);
    events.Label("设备检测中...");
    events.CardEnded(
        {2, "2.00.00", "下载程序错误，请重新下载", 1, false, 12.5, "final-reply-error"});
    events.Notice("take the card out");  // between two cards: still the card just done
    events.Summary({{1, "2.00.00", "x", 0, true, 1, "completed"},
                    {2, "2.00.00", "y", 1, false, 2, "link-error"}},
                   3);
    events.End(1);

    std::vector<json> lines = ParseLines(out.Text());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3]["event"], "notice");
    EXPECT_EQ(lines[3]["card"], 2);
    lines.erase(lines.begin() + 3);
    EXPECT_EQ(lines[0]["event"], "card");
    EXPECT_EQ(lines[0]["card"], 2);
    EXPECT_EQ(lines[1]["card"], 2);
    EXPECT_EQ(lines[2]["event"], "card-end");
    EXPECT_EQ(lines[2]["completed"], false);
    EXPECT_EQ(lines[2]["exitCode"], 1);
    EXPECT_EQ(lines[2]["result"], "下载程序错误，请重新下载");
    EXPECT_EQ(lines[3]["event"], "summary");
    EXPECT_EQ(lines[3]["cards"], 2);
    EXPECT_EQ(lines[3]["completed"], 1);
    EXPECT_EQ(lines[3]["failed"], 1);
    EXPECT_EQ(lines[3]["asked"], 3);
    EXPECT_EQ(lines[3]["notDone"], 1);
    EXPECT_FALSE(lines[3].contains("card"));
    EXPECT_FALSE(lines[4].contains("card"));  // the station's own end
}

TEST(JsonOutput, AnUpgradesEndSaysItsOutcomeAndTheWindowsExitCodeBesideItsOwn) {
    CapturedOutput out;
    cli::JsonOutput events(out, TestStamp);
    cli::RunEnd end(3);
    end.outcome = "version-unsupported";
    end.windowExitCode = 0;
    events.End(end);
    cli::RunEnd failed(1);
    failed.outcome = "final-reply-error";
    failed.replyCode = 2;
    failed.windowExitCode = 1;
    events.End(failed);
    events.End(cli::RunEnd(130));  // the front end's own end: no window code

    const std::vector<json> lines = ParseLines(out.Text());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], json::parse(R"({"event":"end","time":"12:34:56.789","exitCode":3,)"
                                    R"("outcome":"version-unsupported","windowExitCode":0})"));
    EXPECT_EQ(lines[1]["replyCode"], 2);
    EXPECT_EQ(lines[1]["windowExitCode"], 1);
    EXPECT_FALSE(lines[2].contains("windowExitCode"));
    EXPECT_FALSE(lines[2].contains("replyCode"));
}

// Sets just the options that choose where lines go; all others keep their defaults.
cli::CliOptions Options(bool json, bool quiet = false, bool trace = false) {
    cli::CliOptions options;
    options.json = json;
    options.quiet = quiet;
    options.trace = trace;
    return options;
}

TEST(Outputs, HumanLinesGoToStdoutOrWithJsonToStderr) {
    CapturedOutput out, err;
    {
        cli::Outputs outputs(Options(false), out, err);
        outputs.Label("设备检测中...");
        // Without the trace option this text must reach neither output, so err is expected to be
        // empty below.
        outputs.Trace("status: 找到串口2:");  // without --trace
    }
    EXPECT_THAT(out.Text(), HasSubstr(" 设备检测中...\n"));
    EXPECT_THAT(out.Text(), Not(HasSubstr("找到串口2")));
    EXPECT_EQ(err.Text(), "");

    CapturedOutput jsonOut, humanErr;
    // JSON takes over stdout, so the human lines move to stderr. With trace on, both calls show up
    // in both outputs.
    cli::Outputs outputs(Options(true, false, true), jsonOut, humanErr);
    outputs.Label("设备检测中...");
    outputs.Trace("status: 找到串口2:");
    EXPECT_EQ(ParseLines(jsonOut.Text()).size(), 2u);
    EXPECT_THAT(humanErr.Text(), HasSubstr(" 设备检测中...\n"));
    EXPECT_THAT(humanErr.Text(), HasSubstr(" trace: status: 找到串口2:\n"));

    CapturedOutput quietOut, quietErr;
    // Quiet silences the human lines only: the JSON line is still written, and stderr stays empty.
    cli::Outputs quiet(Options(true, true), quietOut, quietErr);
    quiet.Label("设备检测中...");
    EXPECT_EQ(ParseLines(quietOut.Text()).size(), 1u);
    EXPECT_EQ(quietErr.Text(), "");
}

TEST(Outputs, AClosedStdoutIsSaidOnceOnStderrAndTheRunGoesOn) {
    CapturedOutput out, err;
    cli::Outputs outputs(Options(false), out, err);
    outputs.Label("first");
    // Closed between two labels, so "first" has been delivered, and the write of "second" is the
    // one that meets the closed output. That line must not be lost: it is expected on stderr after
    // the notice.
    out.Close();
    outputs.Label("second");
    outputs.Label("third");
    EXPECT_THAT(out.Text(), HasSubstr("first"));
    // Once, then the human lines carry on on stderr.
    EXPECT_EQ(err.Text().find("standard output was closed"),
              err.Text().rfind("standard output was closed"));
    // Needed besides the comparison above, which would also hold if the notice were absent, as
    // find and rfind then both give npos.
    EXPECT_THAT(err.Text(), HasSubstr("standard output was closed"));
    EXPECT_THAT(err.Text(), HasSubstr(" second\n"));
    EXPECT_THAT(err.Text(), HasSubstr(" third\n"));

    // JSON lines are not mixed into the human lines on stderr.
    CapturedOutput jsonOut, humanErr;
    cli::Outputs json(Options(true), jsonOut, humanErr);
    // Closed before anything is written, so the one JSON line has nowhere to go. Stderr gets the
    // notice and the human form of the end, and a brace there would betray a JSON line.
    jsonOut.Close();
    json.End(0);
    EXPECT_THAT(humanErr.Text(), HasSubstr("standard output was closed"));
    EXPECT_THAT(humanErr.Text(), HasSubstr(" exit code 0\n"));
    EXPECT_THAT(humanErr.Text(), Not(HasSubstr("{")));
}

}  // namespace
