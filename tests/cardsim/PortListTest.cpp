// The card as the core's port list, on each link: names, descriptions, decoys and opening.

#include <gtest/gtest.h>

#include "ToolSide.h"
#include "cardsim/SimulatedCard.h"
#include "support/ProcessState.h"

namespace {

using cardsim::CardConfig;
using cardsim::CardMode;
using cardsim::DecoyPort;
using cardsim::SimulatedCard;

// Each test here runs once for each link. Process-wide state is reset on both sides of it, so a
// test neither inherits settings nor leaves any behind.
class PortListTest : public ::testing::TestWithParam<cardsim::Link> {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

std::vector<std::string> Names(const std::vector<platform::PortInfo>& ports) {
    std::vector<std::string> names;
    for (const platform::PortInfo& port : ports) names.push_back(port.name);
    return names;
}

TEST_P(PortListTest, ListsTheCardBetweenItsDecoysWithTheDriversTexts) {
    CardConfig config;
    // The last value of a decoy goes with its place in the list: ttyS0 with false comes ahead of
    // the card's port, ttyUSB1 with true after it.
    config.decoys = {{"ttyS0", "Communications Port", true, false},
                     {"ttyUSB1", "Korvan ZOKA PC UI Interface (ttyUSB1)", true, true}};
    SimulatedCard card(config, GetParam());
    ASSERT_TRUE(card.Start()) << card.LastError();
    const std::vector<platform::PortInfo> ports = card.ListPorts();
    EXPECT_EQ(Names(ports), (std::vector<std::string>{"ttyS0", "ttyUSB0", "ttyUSB1"}));
    EXPECT_EQ(ports[1].description, "Korvan ZOKA Diagnoses Interface (ttyUSB0)");
    EXPECT_EQ(ports[1].devicePath, card.AtPortPath());
    const std::string pathStart = GetParam() == cardsim::Link::Pty ? "/dev/pts/" : "memory:";
    // With a start position of 0, rfind can match just at the front, so this tests for a prefix.
    for (const platform::PortInfo& port : ports) EXPECT_EQ(port.devicePath.rfind(pathStart, 0), 0u);

    // A decoy takes bytes and never answers.
    platform::SerialPortHandle decoy = card.OpenPort("ttyS0");
    ASSERT_TRUE(decoy);
    // The same query makes the card itself answer in AFreshOpenSeesNothingLeftOver, so the silence
    // comes from the port and not from the text.
    ASSERT_TRUE(WriteBytes(*decoy, ToBytes("\r\nAT^HVER=\r\n")));
    EXPECT_TRUE(ReadSome(*decoy, 1, 100).empty());
    EXPECT_EQ(card.GetTranscript().versionQueries, 0);
}

TEST_P(PortListTest, NamesAndDescriptionsAreConfigurable) {
    CardConfig config;
    config.atPortName = "ttyUSB3";
    config.downloadPortName = "ttyACM7";
    config.downloadPortDescription = "KR9200 USB VCOM (ttyACM7)";
    config.usbLocation = "3-2.4";
    config.decoys = {{"ttyS0", "Communications Port", true, false}};
    config.rebootDelayMs = 0;
    SimulatedCard card(config, GetParam());
    ASSERT_TRUE(card.Start());
    ASSERT_EQ(card.ListPorts().size(), 2u);
    EXPECT_EQ(card.ListPorts()[1].description, "Korvan ZOKA Diagnoses Interface (ttyUSB3)");
    EXPECT_EQ(card.ListPorts()[1].usbLocation, "3-2.4");
    EXPECT_EQ(card.ListPorts()[0].usbLocation, "");  // a decoy is not on USB
    card.Plug(CardMode::Download);
    const std::vector<platform::PortInfo> ports = card.ListPorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1].name, "ttyACM7");
    EXPECT_EQ(ports[1].description, "KR9200 USB VCOM (ttyACM7)");
    EXPECT_EQ(ports[1].usbLocation, "3-2.4");  // the card's reboot keeps where it is plugged in
}

TEST_P(PortListTest, OpensOnlyPresentOpenablePorts) {
    CardConfig config;
    config.decoys = {{"ttyUSB5", "Korvan ZOKA Diagnoses Interface (ttyUSB5)", false, false}};
    // Refuses the first two opens of the card's own port and lets the third through, as with a
    // port that is not ready yet.
    config.atOpenFailures = 2;
    SimulatedCard card(config, GetParam());
    ASSERT_TRUE(card.Start());
    EXPECT_FALSE(card.OpenPort("ttyACM0")) << "absent";
    EXPECT_FALSE(card.OpenPort("ttyUSB5")) << "held by another program";
    EXPECT_FALSE(card.OpenPort("ttyUSB0")) << "first refused open";
    EXPECT_FALSE(card.OpenPort("ttyUSB0")) << "second refused open";
    platform::SerialPortHandle port = card.OpenPort("ttyUSB0");
    ASSERT_TRUE(port);
    EXPECT_FALSE(card.OpenPort("ttyUSB0")) << "the port is exclusive";
    port->Close();
    platform::SerialPortHandle again = card.OpenPort("ttyUSB0");
    ASSERT_TRUE(again) << "open again once closed";
    // Counts opens that succeeded. Five were tried on ttyUSB0: two refused by the setting, one
    // because the port was in use, and two that worked.
    EXPECT_EQ(card.GetTranscript().atOpens, 2);
}

TEST_P(PortListTest, AFreshOpenSeesNothingLeftOver) {
    SimulatedCard card({}, GetParam());
    ASSERT_TRUE(card.Start());
    platform::SerialPortHandle port = card.OpenPort("ttyUSB0");
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, ToBytes("\r\nAT^HVER=\r\n")));
    // Waiting for the first two bytes proves that the answer has begun before the port is closed.
    // Without this the later silence could just mean that the card had not replied yet.
    ASSERT_EQ(ReadSome(*port, 2), ToBytes("\r\n"));  // leaves the rest unread
    port->Close();
    port.reset();
    platform::SerialPortHandle again = card.OpenPort("ttyUSB0");
    ASSERT_TRUE(again);
    EXPECT_TRUE(ReadSome(*again, 1, 100).empty());
}

TEST_P(PortListTest, UninstallsItselfWhenDestroyed) {
    // Held by pointer so that the test can destroy the card while it is the installed port system.
    auto card = std::make_unique<SimulatedCard>(CardConfig{}, GetParam());
    ASSERT_TRUE(card->Start());
    platform::SetPortSystem(card.get());
    EXPECT_EQ(&platform::CurrentPortSystem(), card.get());
    card.reset();
    EXPECT_NE(&platform::CurrentPortSystem(), static_cast<platform::PortSystem*>(nullptr));
    platform::PortSystem* current = &platform::CurrentPortSystem();
    // The old address can't be used for a comparison once the card is gone, so the type shows that
    // another system has taken its place.
    EXPECT_EQ(dynamic_cast<SimulatedCard*>(current), nullptr);
}

// LinkName supplies the last part of each test's name, so a failure tells which link it happened
// on.
INSTANTIATE_TEST_SUITE_P(Links, PortListTest, kEveryLink, LinkName);

}  // namespace
