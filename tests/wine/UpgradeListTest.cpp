// kr9300e-upgrade.exe --list under Wine: the ports SetupAPI lists from the prefix's registry,
// the card's marked, each of those opened once. The simulated card's AT port is lent as a real
// COM port; a download port's device without a COM port behind it cannot be opened.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "ComPortBridge.h"
#include "PortDevices.h"
#include "cardsim/SimulatedCard.h"
#include "support/RunProgram.h"

namespace {

using testing::HasSubstr;
using wine_tests::PortDevice;
using wine_tests::ProcessTag;

std::string Instance(const std::string& key) {
    return "USB\\VID_1D6B&PID_0106&MI_01\\" + ProcessTag() + "_" + key;
}

// The COM port the bridge lent for the card's first port; empty when none came in time.
std::string LentComPort(const wine_tests::ComPortBridge& bridge) {
    for (int tries = 0; tries < 1000; ++tries) {
        const std::vector<std::string> history = bridge.History();
        if (!history.empty()) return history[0].substr(history[0].rfind(' ') + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// The line of the listing that names `port`.
std::string LineOf(const std::string& listing, const std::string& port) {
    const size_t at = listing.find("  " + port + "  \"");
    if (at == std::string::npos) return "";
    return listing.substr(at, listing.find('\n', at) - at);
}

TEST(UpgradeList, MarksTheCardsPortsAndSaysWhichCanBeOpened) {
    cardsim::SimulatedCard card;
    ASSERT_TRUE(card.Start()) << card.LastError();
    wine_tests::ComPortBridge bridge(card);
    const std::string atPort = LentComPort(bridge);
    ASSERT_FALSE(atPort.empty()) << "the card's AT port was not lent";
    PortDevice download(Instance("dl"), "KR9200 USB VCOM " + ProcessTag(), "COM96");
    PortDevice other(Instance("other"), "Diagnostics " + ProcessTag(), "COM97");

    const ProgramResult list = RunProgram({KR9300E_UPGRADE, "--list"});
    EXPECT_EQ(list.exitCode, 0) << "a port of the card can be opened\n" << list.out << list.err;
    EXPECT_THAT(LineOf(list.out, atPort),
                HasSubstr("\"  <- the card's AT port (normal firmware), can be opened"))
        << list.out;
    const std::string downloadLine = LineOf(list.out, "COM96");
    EXPECT_THAT(downloadLine, HasSubstr("KR9200 USB VCOM " + ProcessTag() +
                                        "\"  <- the card's download port (download mode): "))
        << list.out;
    EXPECT_THAT(downloadLine, Not(HasSubstr("can be opened")));
    EXPECT_EQ(LineOf(list.out, "COM97"), "  COM97  \"Diagnostics " + ProcessTag() + "\"");
}

// Other tests in the prefix may list ports of their own: only this one's line is certain.
TEST(UpgradeList, JsonHasALineForEveryPortAndOpensNoOtherPort) {
    PortDevice other(Instance("alone"), "Diagnostics " + ProcessTag(), "COM98");
    const ProgramResult list = RunProgram({KR9300E_UPGRADE, "--list", "--json"});
    const size_t at =
        list.out.find("\"name\":\"COM98\",\"description\":\"Diagnostics " + ProcessTag() + "\"");
    ASSERT_NE(at, std::string::npos) << list.out;
    const std::string line = list.out.substr(at, list.out.find('\n', at) - at);
    EXPECT_THAT(line, HasSubstr("\"role\":\"other\""));
    EXPECT_THAT(line, Not(HasSubstr("openable")));  // not the card's: never opened
    EXPECT_THAT(list.out, HasSubstr("{\"event\":\"end\","));
}

// A port on USB: where its device is plugged in, its ids and its serial number, in the text and
// in --json; --usb-port lists that location's ports alone.
TEST(UpgradeList, SaysWhereEachPortIsPluggedInAndKeepsToOneLocation) {
    const std::string here = "Port_#0005.Hub_#0001";
    PortDevice located("USB\\VID_1D6B&PID_0105\\" + ProcessTag() + "SN95",
                       "Diagnostics " + ProcessTag(), "COM95", PortDevice::Parts::Whole, here);
    PortDevice elsewhere(Instance("far"), "Diagnostics " + ProcessTag(), "COM94",
                         PortDevice::Parts::Whole, "Port_#0006.Hub_#0001");
    std::string serial = ProcessTag() + "SN95";
    for (char& c : serial) c = char(std::toupper(static_cast<unsigned char>(c)));

    const ProgramResult list = RunProgram({KR9300E_UPGRADE, "--list"});
    EXPECT_THAT(list.out, HasSubstr("  COM95  USB " + here + "  id 1d6b:0105  serial number " +
                                    serial + "  \"Diagnostics " + ProcessTag() + "\"\n"))
        << list.out;

    const ProgramResult json = RunProgram({KR9300E_UPGRADE, "--list", "--json"});
    const size_t at = json.out.find("\"name\":\"COM95\"");
    ASSERT_NE(at, std::string::npos) << json.out;
    const std::string line = json.out.substr(at, json.out.find('\n', at) - at);
    EXPECT_THAT(line, HasSubstr("\"usbLocation\":\"" + here + "\""));
    EXPECT_THAT(line, HasSubstr("\"vendorId\":\"1d6b\",\"productId\":\"0105\""));
    EXPECT_THAT(line, HasSubstr("\"serialNumber\":\"" + serial + "\""));

    const ProgramResult one = RunProgram({KR9300E_UPGRADE, "--list", "--usb-port", here});
    EXPECT_THAT(one.out, HasSubstr("1 serial port:\n")) << one.out;
    EXPECT_THAT(one.out, HasSubstr("  COM95  USB " + here));
    EXPECT_THAT(one.out, Not(HasSubstr("COM94")));
}

}  // namespace
