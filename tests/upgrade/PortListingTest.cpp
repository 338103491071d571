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
#include "upgrade/Texts.h"

namespace {

using cli::ListedPort;
using cli::PortRole;
using testing::HasSubstr;
using testing::Not;

// Each test enters its devices in its own sysfs tree, builds a LinuxPortSystem over that tree's
// root and device folder, and lists through it. A port gets a node that can be opened only where a
// test calls LinkDevice; without that call the tree still shows the port, which is how the tests
// get card ports that fail to open.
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
    // Both pairs must live to the end of the test: the listing opens their slaves, and so does the
    // check after it.
    cardsim::PtyPair atPty, downloadPty;
    sysfs.AddUsbSerial("ttyUSB0", "1-1", 2, "Korvan ZOKA Diagnoses Interface (ttyUSB0)", "KR9300E");
    sysfs.LinkDevice("ttyUSB0", atPty.SlavePath());
    sysfs.AddAcm("ttyACM0", "1-2", 0, "KR9200 USB VCOM", "KR9200");
    sysfs.LinkDevice("ttyACM0", downloadPty.SlavePath());
    sysfs.AddUsbSerial("ttyUSB1", "1-3", 0, std::nullopt,
                       "FT232R USB UART");  // no node: not opened
    // Has no USB parent, so it must not show up in the listing.
    sysfs.AddPlatformSerial("ttyS0");
    platform::LinuxPortSystem ports(sysfs.Root(), sysfs.DevRoot());

    // Another program holds the download port, as a terminal program would.
    platform::SerialPortHandle holder = platform::OpenSerialDevice(downloadPty.SlavePath());
    // The handle stays open to the end of the test. Without it the download port could be opened
    // and the busy checks below would fail.
    ASSERT_NE(holder, nullptr);

    // The ports are tried here, once; the text and the JSON below are both made from this one
    // result.
    const std::vector<ListedPort> listed = cli::ListSerialPorts(ports);
    // Four ports were added and three are listed: ttyS0 is left out.
    ASSERT_EQ(listed.size(), 3u);
    // The order is not that of adding: ttyACM0 went in second and comes first, before ttyUSB0 and
    // ttyUSB1. The indexes below, in the JSON too, rest on this.
    EXPECT_EQ(listed[0].info.name, "ttyACM0");
    EXPECT_EQ(listed[0].role, PortRole::DownloadPort);
    EXPECT_TRUE(listed[0].probed);
    EXPECT_FALSE(listed[0].openable);
    EXPECT_THAT(listed[0].problem, HasSubstr("is busy: held by another program"));
    // The holder is this very process, so the pid named is the test's own.
    EXPECT_THAT(listed[0].problem, HasSubstr("pid " + std::to_string(getpid())));
    EXPECT_EQ(listed[1].role, PortRole::AtPort);
    EXPECT_TRUE(listed[1].openable);
    EXPECT_EQ(listed[2].role, PortRole::Other);
    // A port that is not the card's is listed but not tried, so its missing node is no problem to
    // report.
    EXPECT_FALSE(listed[2].probed);
    // One card port that opens is enough, even with the download port busy.
    EXPECT_TRUE(cli::CardPortUsable(listed));

    const std::string text = cli::PortListText(listed);
    EXPECT_THAT(text, HasSubstr("3 serial ports:\n"));
    // The quoted name is the fourth argument of AddUsbSerial where there is one; ttyUSB1 got
    // nullopt and shows the fifth instead. A port without a serial number shows "-".
    EXPECT_THAT(text, HasSubstr("  ttyUSB0  USB 1-1  id 1d6b:0104  serial number -  \"Korvan ZOKA "
                                "Diagnoses Interface (ttyUSB0)\"  <- the card's AT port (normal "
                                "firmware), can be opened\n"));
    // The match stops at the colon because the explanation after it holds a pid, which differs
    // from run to run.
    EXPECT_THAT(text, HasSubstr("  ttyACM0  USB 1-2  id 1d6b:0104  serial number -  \"KR9200 USB "
                                "VCOM\"  <- the card's download port (download mode): "));
    // The line break right after the name proves that a foreign port gets neither a role nor a
    // word on opening.
    EXPECT_THAT(text, HasSubstr("  ttyUSB1  USB 1-3  id 1d6b:0104  serial number -  \"FT232R USB "
                                "UART\"\n"));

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
    // The key is absent, not false, so a reader can tell a port that was not tried from one that
    // failed to open.
    EXPECT_FALSE(objects[2].contains("openable"));
}

// Where each port is plugged in, which device it is and that device's serial number: what a
// station's --usb-port is given, and how two cards of one kind are told apart.
TEST_F(PortListingTest, SaysWhereEachPortIsPluggedInAndWhichDeviceItIs) {
    // The device sits behind another one: of the path 1-1/1-1.3 only the last part, 1-1.3, is its
    // location, and the calls below name it by that.
    sysfs.AddUsbSerial("ttyUSB0", "1-1/1-1.3", 2, "Korvan ZOKA Diagnoses Interface", "KR9300E");
    sysfs.SetIds("1-1.3", "05c6", "9a01");
    sysfs.SetSerial("1-1.3", "KR93-0001");
    sysfs.AddUsbSerial("ttyUSB1", "2-4", 0, std::nullopt, "FT232R USB UART");
    platform::LinuxPortSystem ports(sysfs.Root(), sysfs.DevRoot());
    const std::vector<ListedPort> listed = cli::ListSerialPorts(ports);
    ASSERT_EQ(listed.size(), 2u);

    struct Case {
        cli::Language language;
        std::string card, other;
    };
    // The card's text ends at the opening quote: ttyUSB0 has no node here, and what is said about
    // opening it is not this test's matter.
    const Case cases[] = {
        {cli::Language::English, "  ttyUSB0  USB 1-1.3  id 05c6:9a01  serial number KR93-0001  \"",
         "  ttyUSB1  USB 2-4  id 1d6b:0104  serial number -  \"FT232R USB UART\"\n"},
        {cli::Language::Chinese, "  ttyUSB0  USB位置 1-1.3  标识 05c6:9a01  序列号 KR93-0001  \"",
         "  ttyUSB1  USB位置 2-4  标识 1d6b:0104  序列号 -  \"FT232R USB UART\"\n"},
    };
    for (const Case& c : cases) {
        // The language takes effect when the text is made, so one listing serves both rounds.
        cli::SetLanguage(c.language);
        const std::string text = cli::PortListText(listed);
        EXPECT_THAT(text, HasSubstr(c.card));
        EXPECT_THAT(text, HasSubstr(c.other));
    }

    // Chinese is still set from the last round, yet the keys checked below are the English ones.
    std::istringstream lines(cli::PortListJson(listed, "12:00:00.000"));
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["usbLocation"], "1-1.3");
    EXPECT_EQ(objects[0]["vendorId"], "05c6");
    EXPECT_EQ(objects[0]["productId"], "9a01");
    EXPECT_EQ(objects[0]["serialNumber"], "KR93-0001");
    EXPECT_EQ(objects[1]["usbLocation"], "2-4");
    // A missing serial number is an empty string here, where the text shows "-".
    EXPECT_EQ(objects[1]["serialNumber"], "");
}

TEST_F(PortListingTest, ACardPortWithoutItsDeviceNodeIsNamedAsSuch) {
    sysfs.AddUsbSerial("ttyUSB3", "1-1", 2, "Korvan ZOKA Diagnoses Interface", "KR9300E");
    platform::LinuxPortSystem ports(sysfs.Root(), sysfs.DevRoot());
    const std::vector<ListedPort> listed = cli::ListSerialPorts(ports);
    // No LinkDevice call was made, yet the port is listed: a port is found by its sysfs entry, not
    // by its node.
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
    // Asks the port system itself and needs no listing made beforehand.
    EXPECT_FALSE(cli::CardPresent(ports));

    // A sysfs root that does not exist gives an empty listing, not a failure, and the text has its
    // own sentence for that.
    platform::LinuxPortSystem none(sysfs.Root() + "/absent");
    EXPECT_THAT(cli::PortListText(cli::ListSerialPorts(none)),
                HasSubstr("no serial port with a USB parent is present\n"));
}

// A built tree's tool names the document in the sources, whatever folder it runs in; the
// installed tool names the installed one (tests/install).
TEST_F(PortListingTest, NamesTheDocumentOfTheSourcesInABuiltTree) {
    const std::string doc = std::string(DLV_SOURCE_DIR) + "/docs/linux.md";
    sysfs.AddUsbSerial("ttyUSB0", "1-3", 0, std::nullopt, "FT232R USB UART");
    // Made once for the whole test: the tree is read anew at each listing, so the port added
    // further down shows up without a new object.
    platform::LinuxPortSystem ports(sysfs.Root(), sysfs.DevRoot());
    cli::SetLanguage(cli::Language::Chinese);
    EXPECT_THAT(cli::PortListText(cli::ListSerialPorts(ports)),
                HasSubstr("如仍未出现, 请看 " + doc + " (brltty"));
    cli::SetLanguage(cli::Language::English);
    const std::string none = cli::PortListText(cli::ListSerialPorts(ports));
    EXPECT_THAT(none, HasSubstr("if it still does not show, see " + doc + " (brltty"));

    // The card's port is there but cannot be opened: no device node behind it.
    sysfs.AddUsbSerial("ttyUSB3", "1-1", 2, "Korvan ZOKA Diagnoses Interface", "KR9300E");
    // With a card port present the advice changes: it is about opening the port, and the sentence
    // about a missing card must be gone.
    const std::string unopenable = cli::PortListText(cli::ListSerialPorts(ports));
    EXPECT_THAT(unopenable, HasSubstr("a port of the card cannot be opened: see " + doc));
    EXPECT_THAT(unopenable, Not(HasSubstr("no port of the KR9300E card is present")));
    cli::SetLanguage(cli::Language::Chinese);
    EXPECT_THAT(cli::PortListText(cli::ListSerialPorts(ports)),
                HasSubstr("数据卡的端口打不开: 请看 " + doc));
}

}  // namespace
