// The command line: what each option sets, and the clear refusals of what does not fit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "upgrade/CliOptions.h"
#include "upgrade/Texts.h"

namespace {

using cli::CliOptions;
using cli::DateAnswer;
using cli::ParseCliOptions;
using testing::HasSubstr;

// The argument list is empty: the parser is given the options alone, without the program's name.
TEST(CliOptions, NoOptionsRunOneUpgradeAskingTheDateQuestion) {
    const cli::ParseResult parsed = ParseCliOptions({});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_FALSE(parsed.options.json || parsed.options.list || parsed.options.repeat ||
                 parsed.options.trace || parsed.options.quiet);
    EXPECT_EQ(parsed.options.dateAnswer, DateAnswer::Ask);
    EXPECT_TRUE(parsed.options.dataDir.empty());
}

// Values are given both ways, as the next argument and after "=". The folder has to exist, because
// the parser refuses one that doesn't, hence the temporary directory.
TEST(CliOptions, EachOptionSetsItsField) {
    TempDir dir;
    const cli::ParseResult parsed =
        ParseCliOptions({"--json", "--trace", "--quiet", "--data-dir", dir.Path(), "--no"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const CliOptions& o = parsed.options;
    EXPECT_TRUE(o.json && o.trace && o.quiet);
    EXPECT_EQ(o.dataDir, dir.Path());
    EXPECT_EQ(o.dateAnswer, DateAnswer::No);

    const cli::ParseResult station =
        ParseCliOptions({"--count=3", "--yes", "--data-dir=" + dir.Path()});
    ASSERT_TRUE(station.ok) << station.error;
    EXPECT_TRUE(station.options.repeat);  // a count is station mode
    EXPECT_EQ(station.options.count, 3u);
    EXPECT_EQ(station.options.dateAnswer, DateAnswer::Yes);
    EXPECT_EQ(station.options.dataDir, dir.Path());

    const cli::ParseResult repeat = ParseCliOptions({"--repeat"});
    ASSERT_TRUE(repeat.ok);
    EXPECT_TRUE(repeat.options.repeat);
    EXPECT_EQ(repeat.options.count, 0u);  // until Ctrl-C
}

// The lines here would be refused otherwise: --list does not go with --repeat, and the folder does
// not exist. Help has to be accepted wherever it stands among the options; for --version the flag
// alone is checked.
TEST(CliOptions, HelpAndVersionWinOverTheRest) {
    for (const char* option : {"--help", "-h"}) {
        const cli::ParseResult parsed = ParseCliOptions({"--list", option, "--repeat"});
        ASSERT_TRUE(parsed.ok) << option;
        EXPECT_TRUE(parsed.options.help);
    }
    EXPECT_TRUE(ParseCliOptions({"--version", "--data-dir", "/nonexistent"}).options.version);
    EXPECT_THAT(cli::HelpText(), HasSubstr("--data-dir DIR"));
}

// One refused command line and a piece of the message it must give. A piece is enough, so the rest
// of the wording can change without touching the table.
struct BadLine {
    std::vector<std::string> args;
    const char* says;
};

class CliOptionsRefuse : public testing::TestWithParam<BadLine> {};

// Runs once for each line of the table below.
TEST_P(CliOptionsRefuse, WithAMessageThatNamesTheFault) {
    const cli::ParseResult parsed = ParseCliOptions(GetParam().args);
    EXPECT_FALSE(parsed.ok);
    EXPECT_THAT(parsed.error, HasSubstr(GetParam().says));
}

// Some lines differ by little. "--data-dir" alone lacks its value, while "--data-dir=" has an
// empty one, and each has its own message. In "--count -3" the -3 is taken as the count and quoted
// back, not read as an option. 99999999999 is beyond 32 bits and must be refused as out of range,
// not cut down to some smaller count. /etc/hostname is there to be a path that exists but is a
// file.
INSTANTIATE_TEST_SUITE_P(
    Lines, CliOptionsRefuse,
    testing::Values(
        BadLine{{"--frobnicate"}, "unknown option --frobnicate"},
        BadLine{{"-x"}, "unknown option -x"},
        BadLine{{"datafile_s"}, "unexpected argument \"datafile_s\""},
        BadLine{{"--data-dir"}, "--data-dir wants a value"},
        BadLine{{"--data-dir="}, "--data-dir wants a folder"},
        BadLine{{"--data-dir", "/nonexistent/folder"}, "no such folder"},
        BadLine{{"--data-dir", "/etc/hostname"}, "not a folder"},
        BadLine{{"--count"}, "--count wants a value"}, BadLine{{"--count", "0"}, "from 1 to"},
        BadLine{{"--count", "-3"}, "not \"-3\""}, BadLine{{"--count", "2x"}, "not \"2x\""},
        BadLine{{"--count", "99999999999"}, "from 1 to"}, BadLine{{"--yes", "--no"}, "contradict"},
        BadLine{{"--json=1"}, "--json takes no value"},
        BadLine{{"--yes=no"}, "--yes takes no value"},
        BadLine{{"--list", "--repeat"}, "--list does not go with"},
        BadLine{{"--list", "--count", "2"}, "--list does not go with"}));

TEST(CliOptions, UsbPortNamesOneLocation) {
    const cli::ParseResult parsed = ParseCliOptions({"--usb-port", "1-1.3", "--json"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.usbPort, "1-1.3");
    EXPECT_EQ(ParseCliOptions({"--usb-port=2-4"}).options.usbPort, "2-4");

    cli::SetLanguage(cli::Language::English);
    EXPECT_THAT(ParseCliOptions({"--usb-port"}).error, HasSubstr("--usb-port wants a value"));
    EXPECT_THAT(ParseCliOptions({"--usb-port="}).error,
                HasSubstr("--usb-port wants a USB location as --list shows it"));
    // Outside station mode a second location is an error; with --station the option may be
    // repeated, as the next test shows.
    EXPECT_THAT(ParseCliOptions({"--usb-port", "1-1", "--usb-port", "1-2"}).error,
                HasSubstr("--usb-port is given once"));
    cli::SetLanguage(cli::Language::Chinese);
    EXPECT_THAT(ParseCliOptions({"--usb-port="}).error, HasSubstr("--usb-port 需要一个USB位置"));
    // The language set stays in force after the test, so it is put back for those that run later
    // in the same process.
    cli::SetLanguage(cli::Language::English);
}

// With --station the repeated locations are gathered in stationPorts, in the order given, and
// --count limits the station without switching on repeat.
TEST(CliOptions, StationTakesItsSlotsCountAndLocations) {
    const cli::ParseResult parsed = ParseCliOptions(
        {"--station", "--slots", "3", "--count=5", "--usb-port", "1-1.2", "--usb-port", "1-1.4"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const CliOptions& o = parsed.options;
    EXPECT_TRUE(o.station);
    EXPECT_FALSE(o.repeat);  // the count is the station's
    EXPECT_EQ(o.slots, 3);
    EXPECT_EQ(o.count, 5u);
    EXPECT_EQ(o.stationPorts, (std::vector<std::string>{"1-1.2", "1-1.4"}));
    // Without --slots the station has 8, which is also the most that can be asked for.
    EXPECT_EQ(ParseCliOptions({"--station"}).options.slots, 8);

    cli::SetLanguage(cli::Language::English);
    // 0 and 9 lie just outside the range on either side; x is no number at all. All three get the
    // same message.
    for (const char* slots : {"0", "9", "x"}) {
        EXPECT_THAT(ParseCliOptions({"--station", "--slots", slots}).error,
                    HasSubstr("--slots wants a number of slots from 1 to 8"));
    }
    EXPECT_THAT(ParseCliOptions({"--station", "--list"}).error,
                HasSubstr("--station does not go with --list or --repeat"));
    EXPECT_THAT(ParseCliOptions({"--station", "--repeat"}).error,
                HasSubstr("--station does not go with --list or --repeat"));
}

TEST(CliOptions, LogNamesTheFileOfOneUpgradeOrOfAStation) {
    // The first list names its type because the loop takes the element type from it; the bare
    // braces after it are then converted to the same type.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--log", "cards.csv"}, {"--count", "2", "--log=cards.csv"}}) {
        const cli::ParseResult parsed = ParseCliOptions(args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.logPath, "cards.csv");
    }
    cli::SetLanguage(cli::Language::English);
    EXPECT_THAT(ParseCliOptions({"--log="}).error, HasSubstr("--log wants a file name"));
    EXPECT_THAT(ParseCliOptions({"--list", "--log", "x.csv"}).error,
                HasSubstr("--log does not go with --list"));
}

// A round trip: a station's line is parsed, ChildArguments turns the options back into arguments,
// and those are parsed as the child would. An option added to the station but not passed on there
// would be lost without any error, so it belongs in this test.
TEST(CliOptions, AStationChildRunsOneCardAsTheStationWasAsked) {
    TempDir dir;
    const cli::ParseResult station =
        ParseCliOptions({"--repeat", "--trace", "--no", "--data-dir", dir.Path(), "--usb-port",
                         "1-1.4", "--log", dir.File("cards.csv")});
    ASSERT_TRUE(station.ok);
    const cli::ParseResult child = ParseCliOptions(cli::ChildArguments(station.options));
    ASSERT_TRUE(child.ok) << child.error;
    // Trace was asked for and is handed on. JSON and quiet were not: ChildArguments adds them
    // itself.
    EXPECT_TRUE(child.options.json && child.options.quiet && child.options.trace);
    // One child is one card; the repeating stays with the station.
    EXPECT_FALSE(child.options.repeat);
    EXPECT_EQ(child.options.dateAnswer, DateAnswer::No);
    EXPECT_EQ(child.options.dataDir, dir.Path());
    EXPECT_EQ(child.options.usbPort, "1-1.4");
    EXPECT_EQ(child.options.logPath, "");  // the station writes the log, not its children
}

}  // namespace
