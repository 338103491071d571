// --list on a fake sysfs tree with real pty slaves behind it: the card's ports marked, each
// opened once, and the one that cannot be opened explained in the platform's own words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/FakeSysfs.h"
#include "platform/PortHints.h"
#include "platform/linux/LinuxPortSystem.h"
#include "platform/posix/PosixSerialPort.h"
#include "pty/PtyPair.h"
#include "support/ProcessState.h"
#include "upgrade/PortListing.h"

namespace {

using cli::ListedPort;
using cli::PortRole;
using testing::HasSubstr;

class PortListingTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        platform::ForgetOpenHints();
    }
    void TearDown() override { ResetProcessState(); }

    FakeSysfs sysfs;
};

TEST_F(PortListingTest, MarksTheCardsPortsAndSaysWhyOneCannotBeOpened) {
    cardsim::PtyPair atPty, downloadPty;
    sysfs.AddUsbSerial("ttyUSB0", "1-1", 2, "Korvan ZOKA Diagnoses Interface (ttyUSB0)", "KR9300E");
    sysfs.LinkDevice("ttyUSB0", atPty.SlavePath());
    sysfs.AddAcm("ttyACM0", "1-2", 0, "KR9200 USB VCOM", "KR9200");
    sysfs.LinkDevice("ttyACM0", downloadPty.SlavePath());
    sysfs.AddUsbSerial("ttyUSB1", "1-3", 0, std::nullopt,
                       "FT232R USB UART");  // no node: not opened
    sysfs.AddPlatformSerial("ttyS0");
    platform::LinuxPortSystem ports(sysfs.Root(), sysfs.DevRoot());

    // Another program holds the download port, as a terminal program would.
    platform::SerialPortHandle holder = platform::OpenSerialDevice(downloadPty.SlavePath());
    ASSERT_NE(holder, nullptr);

    const std::vector<ListedPort> listed = cli::ListSerialPorts(ports);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].info.name, "ttyACM0");
    EXPECT_EQ(listed[0].role, PortRole::DownloadPort);
    EXPECT_TRUE(listed[0].probed);
    EXPECT_FALSE(listed[0].openable);
    EXPECT_THAT(listed[0].problem, HasSubstr("is busy: held by another program"));
    EXPECT_THAT(listed[0].problem, HasSubstr("pid " + std::to_string(getpid())));
    EXPECT_EQ(listed[1].role, PortRole::AtPort);
    EXPECT_TRUE(listed[1].openable);
    EXPECT_EQ(listed[2].role, PortRole::Other);
    EXPECT_FALSE(listed[2].probed);
    EXPECT_TRUE(cli::CardPortUsable(listed));

    const std::string text = cli::PortListText(listed);
    EXPECT_THAT(text, HasSubstr("3 serial ports:\n"));
    EXPECT_THAT(text, HasSubstr("  ttyUSB0  \"Korvan ZOKA Diagnoses Interface (ttyUSB0)\"  <- the "
                                "card's AT port (normal firmware), can be opened\n"));
    EXPECT_THAT(text, HasSubstr("  ttyACM0  \"KR9200 USB VCOM\"  <- the card's download port "
                                "(download mode): "));
    EXPECT_THAT(text, HasSubstr("  ttyUSB1  \"FT232R USB UART\"\n"));

    // The AT port was given back: another program can open it now.
    EXPECT_NE(platform::OpenSerialDevice(atPty.SlavePath()), nullptr);

    std::istringstream lines(cli::PortListJson(listed, "12:00:00.000"));
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["event"], "port");
    EXPECT_EQ(objects[0]["role"], "download");
    EXPECT_EQ(objects[0]["openable"], false);
    EXPECT_EQ(objects[0]["problem"], listed[0].problem);
    EXPECT_EQ(objects[1]["path"], sysfs.DevRoot() + "/ttyUSB0");
    EXPECT_EQ(objects[1]["openable"], true);
    EXPECT_FALSE(objects[2].contains("openable"));
}

TEST_F(PortListingTest, ACardPortWithoutItsDeviceNodeIsNamedAsSuch) {
    sysfs.AddUsbSerial("ttyUSB3", "1-1", 2, "Korvan ZOKA Diagnoses Interface", "KR9300E");
    platform::LinuxPortSystem ports(sysfs.Root(), sysfs.DevRoot());
    const std::vector<ListedPort> listed = cli::ListSerialPorts(ports);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].openable);
    EXPECT_THAT(listed[0].problem, HasSubstr("no such device"));
    EXPECT_FALSE(cli::CardPortUsable(listed));
}

TEST_F(PortListingTest, SaysSoWhenTheCardIsNotThere) {
    sysfs.AddUsbSerial("ttyUSB0", "1-3", 0, std::nullopt, "FT232R USB UART");
    platform::LinuxPortSystem ports(sysfs.Root(), sysfs.DevRoot());
    const std::vector<ListedPort> listed = cli::ListSerialPorts(ports);
    EXPECT_FALSE(cli::CardPortUsable(listed));
    EXPECT_THAT(cli::PortListText(listed), HasSubstr("no port of the KR9300E card is present"));
    EXPECT_FALSE(cli::CardPresent(ports));

    platform::LinuxPortSystem none(sysfs.Root() + "/absent");
    EXPECT_THAT(cli::PortListText(cli::ListSerialPorts(none)),
                HasSubstr("no serial port with a USB parent is present\n"));
}

}  // namespace
